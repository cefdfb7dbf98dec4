# Which folders of platform/ each target is built from: platform/*.cpp is
# every platform's, and each folder below it holds what one system, or a
# family of them, provides behind the headers of platform/ (see
# platform/README.md). A new platform is a folder and a line here. The
# media's pictures and glyphs come in a desktop and a browser form, in
# media/desktop and media/web, taken by the same names.
set(INVITATION_PLATFORM_FOLDERS_Linux desktop linux posix)
set(INVITATION_PLATFORM_FOLDERS_Windows desktop windows)
set(INVITATION_PLATFORM_FOLDERS_Emscripten web posix)

# invitation_core_sources(VARIABLE): the engine, the media, the sound layer,
# the show and this target's platform sources.
function(invitation_core_sources variable)
  set(folders ${INVITATION_PLATFORM_FOLDERS_${CMAKE_SYSTEM_NAME}})
  if(NOT folders)
    message(FATAL_ERROR "No platform folders for ${CMAKE_SYSTEM_NAME} (cmake/Platform.cmake)")
  endif()
  set(patterns engine/*.cpp media/*.cpp sound/*.cpp show/*.cpp platform/*.cpp)
  foreach(folder ${folders})
    list(APPEND patterns platform/${folder}/*.cpp media/${folder}/*.cpp)
  endforeach()
  list(TRANSFORM patterns PREPEND "${CMAKE_SOURCE_DIR}/")
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  set(${variable} ${sources} PARENT_SCOPE)
endfunction()
