# The show for web browsers, built with emscripten against the libraries
# scripts/build-web.sh builds (INVITATION_WEB_PREFIX holds one folder per
# library): OpenGL 1.x through gl4es on WebGL, emscripten's own SDL 1.2 for
# the canvas, the keys and the sound. Only the show itself is built here.

set(_prefix "${INVITATION_WEB_PREFIX}")
if(NOT IS_DIRECTORY "${_prefix}/gl4es")
  message(FATAL_ERROR "INVITATION_WEB_PREFIX must name the libraries scripts/build-web.sh built")
endif()

add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.)

invitation_core_sources(CORE_SOURCES)
add_library(invitation_core STATIC ${CORE_SOURCES})
# OpenGL's header is gl4es's, which renames every call to its own; GLU's is
# GLU's own, unrenamed like the library; and the extension header is
# emscripten's, as new as the desktop's (gl4es's lacks types the engine
# names).
set(_glext "${CMAKE_BINARY_DIR}/glext/GL")
file(MAKE_DIRECTORY "${_glext}")
configure_file("${EMSCRIPTEN_ROOT_PATH}/system/include/GL/glext.h" "${_glext}/glext.h" COPYONLY)
target_include_directories(invitation_core PUBLIC
  ${CMAKE_SOURCE_DIR} "${CMAKE_BINARY_DIR}/glext"
  "${_prefix}/libglu/include" "${_prefix}/gl4es/include" "${_prefix}/ftgl/include"
  "${_prefix}/freetype/include/freetype2" "${_prefix}/libopenmpt/include"
  "${_prefix}/kissfft/include/kissfft")
# The picture decoder emscripten links in with STB_IMAGE.
target_include_directories(invitation_core SYSTEM PRIVATE "${EMSCRIPTEN_ROOT_PATH}/third_party")
target_link_libraries(invitation_core PUBLIC
  "${_prefix}/ftgl/lib/libftgl.a" "${_prefix}/libglu/lib/libGLU.a" "${_prefix}/gl4es/lib/libGL.a"
  "${_prefix}/freetype/lib/libfreetype.a" "${_prefix}/libopenmpt/lib/libopenmpt.a"
  "${_prefix}/kissfft/lib/libkissfft-float.a")

add_executable(invitation main.cpp)
target_link_libraries(invitation PRIVATE invitation_core)
# The data package's id, random as emscripten writes it, follows from the
# data (cmake/StablePackageId.cmake).
set(_stable_package_id ${CMAKE_COMMAND} -DJS=invitation.js -DDATA=invitation.data
  -P "${CMAKE_SOURCE_DIR}/cmake/StablePackageId.cmake")
add_custom_command(TARGET invitation POST_BUILD COMMAND ${_stable_package_id}
  WORKING_DIRECTORY "${CMAKE_BINARY_DIR}" VERBATIM)

# What the program reads at run time, packed into invitation.data: the
# embedded resources by name, and the two fonts where the font lookup looks.
set(_preload "")
set(_link_depends "")
foreach(name file IN ZIP_LISTS INVITATION_ASSET_NAMES INVITATION_ASSET_FILES)
  list(APPEND _preload "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/${file}@/resources/${name}")
  list(APPEND _link_depends "${CMAKE_SOURCE_DIR}/${file}")
endforeach()
foreach(face regular bold)
  if(NOT EXISTS "${INVITATION_WEB_FONT_${face}}")
    message(FATAL_ERROR "INVITATION_WEB_FONT_${face} must name the ${face} font file to ship")
  endif()
endforeach()
# (SHELL: keeps CMake from folding the repeated option into one.)
list(APPEND _preload "SHELL:--preload-file ${INVITATION_WEB_FONT_regular}@/fonts/arial.ttf"
  "SHELL:--preload-file ${INVITATION_WEB_FONT_bold}@/fonts/arialbd.ttf")
list(APPEND _link_depends "${INVITATION_WEB_FONT_regular}" "${INVITATION_WEB_FONT_bold}")
list(APPEND _link_depends "${CMAKE_SOURCE_DIR}/platform/web/viewer_start.js")
set_property(TARGET invitation APPEND PROPERTY LINK_DEPENDS ${_link_depends})

set(_link_options
  ${_preload}
  # The loop yields to the browser once a frame, as it presents the frame;
  # only the direct calls from main down to it need to be able to unwind,
  # and waitForNextFrame (platform/web/screen_mode.cpp) is where it suspends.
  "SHELL:-s ASYNCIFY=1" "SHELL:-s ASYNCIFY_IGNORE_INDIRECT=1"
  "SHELL:-s ASYNCIFY_IMPORTS=['waitForNextFrame']"
  "SHELL:-s FULL_ES2=1" "SHELL:-s ALLOW_MEMORY_GROWTH=1" "SHELL:-s STB_IMAGE=1"
  # The page starts the show when the viewer asks, and learns when it ends;
  # the static objects are destroyed as at any process exit.
  "SHELL:-s MODULARIZE=1" "SHELL:-s EXPORT_NAME=createInvitation" "SHELL:-s INVOKE_RUN=0"
  "SHELL:-s EXIT_RUNTIME=1" "SHELL:-s ENVIRONMENT=web"
  "SHELL:-s EXPORTED_RUNTIME_METHODS=['callMain']"
  # ... and the program makes itself ready behind the start screen, and
  # waits there for the viewer.
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/platform/web/viewer_start.js"
  # The web platform takes over the event poll, a few OpenGL calls and the
  # exit (see platform/web/key_events.cpp, polygon_smoothing.cpp and
  # screen_mode.cpp).
  "-Wl,--wrap=exit" "-Wl,--wrap=SDL_PollEvent"
  "-Wl,--wrap=gl4es_glEnable" "-Wl,--wrap=gl4es_glDisable" "-Wl,--wrap=gl4es_glHint")
target_link_options(invitation PRIVATE ${_link_options})

# The benchmark, for the page's ?bench: the same program as on the desktop,
# its swaps not held to the display's rate (tools/bench/host_web.cpp). It
# packs the same files in the same order, so its data package is the show's
# byte for byte and the page fetches invitation.data for both; the build
# fails if the two ever differ. The two link side by side (each link is
# long, and most of it one process), and the check runs once both are done.
add_executable(invitation-bench tools/invitation-bench.cpp tools/bench/host_web.cpp)
target_link_libraries(invitation-bench PRIVATE invitation_core)
set_property(TARGET invitation-bench APPEND PROPERTY LINK_DEPENDS ${_link_depends})
target_link_options(invitation-bench PRIVATE ${_link_options})
add_custom_command(TARGET invitation-bench POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DJS=invitation-bench.js -DDATA=invitation-bench.data
    -P "${CMAKE_SOURCE_DIR}/cmake/StablePackageId.cmake"
  WORKING_DIRECTORY "${CMAKE_BINARY_DIR}" VERBATIM)
add_custom_target(bench_data_is_the_shows ALL
  COMMAND ${CMAKE_COMMAND} -E compare_files invitation-bench.data invitation.data
  WORKING_DIRECTORY "${CMAKE_BINARY_DIR}" VERBATIM)
add_dependencies(bench_data_is_the_shows invitation invitation-bench)
