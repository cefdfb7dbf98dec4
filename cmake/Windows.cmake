# The show for 64-bit Windows, cross-compiled with mingw-w64 (the toolchain
# file beside this one) against the libraries scripts/build-windows.sh
# builds: SDL.dll and SDL2.dll travel beside the program, everything else is
# linked in. Only the show itself is built here, not the tools or the tests.

enable_language(RC)

# Paths in the program relative to the source folder, wherever that is.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.)

# The libraries' own pkg-config files, and nothing of the build machine's.
set(_pkg_config_dirs "")
foreach(prefix ${INVITATION_WINDOWS_PREFIXES})
  list(APPEND _pkg_config_dirs "${prefix}/lib/pkgconfig")
endforeach()
string(REPLACE ";" ":" _pkg_config_libdir "${_pkg_config_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${_pkg_config_libdir}")
set(ENV{PKG_CONFIG_PATH} "")

# windows_library(TARGET PREFIX MODULE): an imported target for a library
# found through pkg-config, with what a static build of it needs itself (its
# private libraries and requirements) linked in too. Libraries of its own
# folder are named by their full path: the program links with -static, under
# which a bare name would never find a DLL's import library.
function(windows_library target prefix module)
  pkg_check_modules(${prefix} REQUIRED ${module})
  set(libraries "")
  foreach(name ${${prefix}_STATIC_LIBRARIES})
    find_library(_library NAMES ${name} PATHS ${${prefix}_STATIC_LIBRARY_DIRS}
      NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH NO_CACHE)
    if(_library)
      list(APPEND libraries "${_library}")
    else()
      list(APPEND libraries "${name}")
    endif()
    unset(_library)
  endforeach()
  add_library(${target} INTERFACE IMPORTED)
  target_include_directories(${target} INTERFACE ${${prefix}_STATIC_INCLUDE_DIRS})
  target_compile_options(${target} INTERFACE ${${prefix}_STATIC_CFLAGS_OTHER})
  target_link_libraries(${target} INTERFACE ${libraries})
  target_link_options(${target} INTERFACE ${${prefix}_STATIC_LDFLAGS_OTHER})
endfunction()

windows_library(Windows::SDL SDL sdl12_compat)
windows_library(Windows::SDL_image SDL_IMAGE SDL_image)
windows_library(Windows::FTGL FTGL ftgl)
windows_library(Windows::FreeType FREETYPE freetype2)
windows_library(Windows::OpenMPT OPENMPT libopenmpt)
windows_library(Windows::KissFFT KISSFFT kissfft-float)
# FTGL's headers would otherwise import it from a DLL.
target_compile_definitions(Windows::FTGL INTERFACE FTGL_LIBRARY_STATIC)

invitation_core_sources(CORE_SOURCES)
add_library(invitation_core STATIC ${CORE_SOURCES})
target_include_directories(invitation_core PUBLIC ${CMAKE_SOURCE_DIR})
# windows.h, which OpenGL's header brings in, would otherwise define min and
# max as macros.
target_compile_definitions(invitation_core PUBLIC NOMINMAX WIN32_LEAN_AND_MEAN)
target_link_libraries(invitation_core PUBLIC
  Windows::SDL Windows::SDL_image Windows::FTGL Windows::FreeType Windows::OpenMPT Windows::KissFFT
  opengl32 glu32 shell32 ole32)

# The program's icon, and the pictures and the music as raw data, looked up
# by name at run time: resources of the program, in a resource script made
# from the list of them.
set(_script "// Made by cmake/Windows.cmake from cmake/Assets.cmake.\n")
string(APPEND _script "ICONEN ICON \"${CMAKE_SOURCE_DIR}/assets/ICONEN.ico\"\n")
set(_resource_paths "${CMAKE_SOURCE_DIR}/assets/ICONEN.ico")
foreach(name file IN ZIP_LISTS INVITATION_ASSET_NAMES INVITATION_ASSET_FILES)
  string(APPEND _script "${name} RCDATA \"${CMAKE_SOURCE_DIR}/${file}\"\n")
  list(APPEND _resource_paths "${CMAKE_SOURCE_DIR}/${file}")
endforeach()
foreach(path ${_resource_paths})
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "${path} is missing; the program carries it as a resource")
  endif()
endforeach()
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/invitation.rc" CONTENT "${_script}")
set_source_files_properties("${CMAKE_BINARY_DIR}/invitation.rc" PROPERTIES OBJECT_DEPENDS "${_resource_paths}")

add_executable(invitation WIN32 main.cpp "${CMAKE_BINARY_DIR}/invitation.rc")
target_link_libraries(invitation PRIVATE invitation_core)
# Nothing of the compiler's runtime to carry along: the C++ library, the
# compiler's support library and the threads underneath both are linked in.
# No symbols, no link time and no build folder in the file, so the same
# sources give the same program wherever they are built.
target_link_options(invitation PRIVATE -static -s -Wl,--no-insert-timestamp)

# The two libraries that stay DLLs go beside the program, so the build folder
# runs as it is.
foreach(dll SDL SDL2)
  find_file(_dll ${dll}.dll PATHS ${INVITATION_WINDOWS_PREFIXES} PATH_SUFFIXES bin
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH NO_CACHE REQUIRED)
  add_custom_command(TARGET invitation POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${_dll}" "$<TARGET_FILE_DIR:invitation>")
  unset(_dll)
endforeach()
