# Sourced by the release script and its tests: the shared libraries that the
# Linux release takes from the system instead of shipping them, told by
# their names (sonames), and how a library file names itself and those it
# needs.
#
# These are the ones every desktop Linux has: the C library and its parts,
# OpenGL and what it loads (the vendor-neutral dispatch libraries, Mesa's
# own and the drivers), the X11 client libraries, the sound system's client
# libraries (ALSA, PulseAudio, PipeWire), fontconfig, FreeType, zlib and
# expat. A copy of our own of any of them could clash with the system's:
# an OpenGL driver must come with the dispatch and buffer libraries it was
# built with, and a sound client must speak the system's own server's
# protocol. What these libraries need in turn is the system's business.

# is_base_library SONAME: true when the system is trusted to provide it.
is_base_library() {
  case "$1" in
    linux-vdso.so.* | ld-linux-x86-64.so.* | libc.so.* | libm.so.* | libmvec.so.* | \
      libdl.so.* | libpthread.so.* | librt.so.* | libresolv.so.* | libutil.so.*) ;;
    libGL.so.* | libGLX.so.* | libGLX_*.so.* | libGLdispatch.so.* | libOpenGL.so.* | \
      libEGL.so.* | libEGL_*.so.* | libGLES*.so.* | libglapi.so.* | libgbm.so.* | \
      libdrm.so.* | libdrm_*.so.* | *_dri.so) ;;
    libX11.so.* | libX11-xcb.so.* | libX[A-Za-z0-9]*.so.* | libxcb.so.* | libxcb-*.so.* | \
      libxshmfence.so.*) ;;
    libasound.so.* | libpulse.so.* | libpulse-simple.so.* | libpipewire-0.3.so.*) ;;
    libfontconfig.so.* | libfreetype.so.* | libz.so.* | libexpat.so.*) ;;
    *) return 1 ;;
  esac
}

# runtimes_needed FILE: the C++ and GCC runtimes FILE asks for, which the
# release must not carry: the system's OpenGL driver needs the system's own.
runtimes_needed() {
  needed_libraries "$1" | { grep -E '^(libstdc\+\+|libgcc_s)\.so\.' || true; } | tr '\n' ' ' | sed 's/ $//'
}

# opengl_needed FILE: the OpenGL libraries FILE asks for, on one line.
opengl_needed() {
  needed_libraries "$1" | { grep -E '^lib(GL|OpenGL|GLX|GLU|EGL)[._]' || true; } | tr '\n' ' ' | sed 's/ $//'
}

# needed_libraries FILE: the sonames FILE asks the dynamic linker for.
needed_libraries() {
  readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'
}

# soname_of FILE: the name FILE is known by; empty when it has none.
soname_of() {
  readelf -d "$1" 2>/dev/null | sed -n 's/.*(SONAME).*\[\(.*\)\]$/\1/p'
}
