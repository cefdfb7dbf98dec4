# The Linux release's C++ libraries, linked into the program: FTGL and GLU
# from Debian's static archives, libopenmpt and SDL_image (with libpng) from
# the folders scripts/build-linux-libraries.sh fills, and the C++ and GCC
# runtimes. The program then needs no C++ runtime from anywhere, and the
# system's OpenGL driver, C++ itself, loads the system's own.

# static_archive(VARIABLE NAME [FOLDERS...]): the full path of libNAME.a,
# never its shared library; from the folders alone when they are given.
function(static_archive variable name)
  if(ARGN)
    find_library(_archive NAMES lib${name}.a PATHS ${ARGN} NO_DEFAULT_PATH NO_CACHE)
  else()
    find_library(_archive NAMES lib${name}.a NO_CACHE)
  endif()
  if(NOT _archive)
    message(FATAL_ERROR "no static lib${name}.a ${ARGN}")
  endif()
  set(${variable} "${_archive}" PARENT_SCOPE)
  unset(_archive)
endfunction()

set(_release_library_dirs "")
set(_release_include_dirs "")
foreach(prefix ${INVITATION_RELEASE_PREFIXES})
  list(APPEND _release_library_dirs "${prefix}/lib")
  list(APPEND _release_include_dirs "${prefix}/include")
endforeach()

static_archive(_openmpt openmpt ${_release_library_dirs})
static_archive(_sdl_image SDL_image ${_release_library_dirs})
static_archive(_png png16)
static_archive(_ftgl ftgl)
static_archive(_glu GLU)
find_package(ZLIB REQUIRED)

add_library(Release::OpenMPT INTERFACE IMPORTED)
target_include_directories(Release::OpenMPT INTERFACE ${_release_include_dirs})
target_link_libraries(Release::OpenMPT INTERFACE "${_openmpt}" Threads::Threads m)

# SDL_image's header is included as <SDL_image.h>, beside SDL's own.
add_library(Release::SDL_image INTERFACE IMPORTED)
foreach(folder ${_release_include_dirs})
  if(EXISTS "${folder}/SDL/SDL_image.h")
    target_include_directories(Release::SDL_image INTERFACE "${folder}/SDL")
  endif()
endforeach()
target_link_libraries(Release::SDL_image INTERFACE "${_sdl_image}" "${_png}" ZLIB::ZLIB PkgConfig::SDL m)

add_library(Release::FTGL INTERFACE IMPORTED)
target_include_directories(Release::FTGL INTERFACE ${FREETYPE_INCLUDE_DIRS})
target_link_libraries(Release::FTGL INTERFACE "${_ftgl}" "${_glu}" PkgConfig::FREETYPE OpenGL::GL)

set(MEDIA_LIBRARIES Release::SDL_image Release::FTGL Release::OpenMPT)
add_link_options(-static-libstdc++ -static-libgcc)
