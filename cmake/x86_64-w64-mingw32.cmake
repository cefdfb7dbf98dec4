# Cross-compiling for 64-bit Windows with Debian's mingw-w64 toolchain.
#
# The -posix compilers are the ones whose C++ library has std::thread and
# std::mutex (on top of winpthreads).
#
# INVITATION_WINDOWS_PREFIXES: folders the Windows builds of the libraries
# were installed into; they are searched like the toolchain's own root.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_host x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_host}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_host}-g++-posix)
set(CMAKE_RC_COMPILER ${_host}-windres)
set(CMAKE_AR ${_host}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_host}-ranlib CACHE FILEPATH "")

# try_compile() projects read this file again; hand them the prefixes too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES INVITATION_WINDOWS_PREFIXES)

set(CMAKE_FIND_ROOT_PATH /usr/${_host} ${INVITATION_WINDOWS_PREFIXES})
# Programs run on the build machine; everything else is for Windows.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
