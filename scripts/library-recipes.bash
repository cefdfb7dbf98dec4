# Sourced by the scripts that build the show's libraries from source
# (build-windows.sh, build-linux-libraries.sh, build-web.sh), after
# libraries.bash: how each library is built, once for every target. A
# target's script says how its toolchain configures and makes, and what a
# library needs on it alone:
#   configure_dep ARGS...   runs the library's configure script ($src) for
#                           the target, into $final, with its flags
#   cmake_dep ARGS...       configures and makes a CMake library
#   make_dep ARGS...        runs make for the target
#   NAME_target_options     options a recipe adds on that target (dashes as
#                           underscores), where the targets differ
# A recipe runs in an empty build folder, fetches its source into $src and
# installs into $stage (DESTDIR); source-libraries.bash calls it.

# Bump when a recipe here, or a target's toolchain functions, change what
# gets built: it joins every target's cache key.
recipe_version=3

# install_dep [MAKE ARGUMENTS]: make's install step, or the targets named,
# into $stage.
install_dep() {
  make DESTDIR="$stage" "${@:-install}" >>install.log 2>&1
}

# compile_archive LIBRARY COMPILER FLAGS... -- SOURCES...: compiles each
# source into an object and puts them all into $stage$final/lib/LIBRARY with
# $archiver, for a library whose own build cannot run for the target.
compile_archive() {
  local library=$1 compiler=$2
  shift 2
  local flags=()
  while [[ $1 != -- ]]; do
    flags+=("$1")
    shift
  done
  shift
  local object_files=() source object
  for source in "$@"; do
    # Named by the path inside the source, not by where the cache is.
    object=${source#"$src"/}
    object="objects/${object//\//_}.o"
    object_files+=("$object")
  done
  mkdir -p objects "$stage$final/lib"
  printf '%s\n' "$@" | paste -d' ' - <(printf '%s\n' "${object_files[@]}") |
    xargs -P "$jobs" -L1 sh -c "$compiler $(printf '%q ' "${flags[@]}") -c \"\$0\" -o \"\$1\"" >>make.log 2>&1
  $archiver rcsD "$stage$final/lib/$library" "${object_files[@]}" >>make.log 2>&1
}

build_sdl2() {
  fetch_debian_source sdl2 "$src"
  # The show needs video with OpenGL, events, audio, timers and threads;
  # the disk and dummy audio drivers stay for running it without a device.
  # sdl12-compat only wants the 2D renderer for modes without OpenGL.
  cmake_dep -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL_TESTS=OFF \
    -DSDL2_DISABLE_SDL2MAIN=ON -DSDL2_DISABLE_UNINSTALL=ON -DSDL_CCACHE=OFF \
    -DSDL_RENDER=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF \
    -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_XINPUT=OFF -DSDL_VULKAN=OFF \
    -DSDL_OPENGLES=OFF -DSDL_DISKAUDIO=ON -DSDL_DUMMYAUDIO=ON
  install_dep
}

build_sdl12_compat() {
  unpack_third_party sdl12-compat "$src"
  cmake_dep -DSDL2_INCLUDE_DIR="$deps/sdl2/include/SDL2" -DSDL12TESTS=OFF -DSDL12DEVEL=ON
  install_dep
}

build_sdl_image() {
  unpack_third_party sdl-image "$src"
  # The pictures are TGA, which needs no codec library; the target says
  # which others stay.
  configure_dep --enable-static --disable-shared --disable-sdltest \
    --disable-jpg --disable-tif --disable-webp "${sdl_image_target_options[@]}"
  make_dep libSDL_image.la
  install_dep install-libLTLIBRARIES install-libSDL_imageincludeHEADERS install-pkgconfigDATA
}

build_freetype() {
  fetch_debian_source freetype "$src"
  # TrueType outlines from memory need none of its codecs.
  cmake_dep -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  install_dep
}

# OpenGL 1.x on WebGL, for the browser.
build_gl4es() {
  unpack_third_party gl4es "$src"
  # Its version line would carry the day and hour it was built (clang 14
  # does not read SOURCE_DATE_EPOCH), and so would the show's program.
  local day hour
  day=$(date -u -d "@${SOURCE_DATE_EPOCH:?}" '+%b %e %Y')
  hour=$(date -u -d "@$SOURCE_DATE_EPOCH" +%T)
  sed -i "s/__DATE__, __TIME__/\"$day\", \"$hour\"/" "$src/src/gl/build_info.c"
  grep -q "\"$day\"" "$src/src/gl/build_info.c" || die "gl4es: its build date is no longer where it was"
  cmake_dep -DNOX11=ON -DNOEGL=ON -DSTATICLIB=ON
  # It has no install step for a static build; the library lands in the
  # source tree.
  mkdir -p "$stage$final/lib" "$stage$final/include"
  cp "$src/lib/libGL.a" "$stage$final/lib/"
  cp -r "$src/include/." "$stage$final/include/"
  cp "$src/LICENSE" "$stage$final/"
}

# GLU where the system has none (the browser): the tessellator, which
# FTGL's polygon fonts need, and the utilities (the 2D projection among
# them); not the NURBS renderer.
build_libglu() {
  fetch_debian_source libglu "$src"
  # priorityq.c includes priorityq-heap.c, which is no unit of its own.
  local sources
  mapfile -t sources < <(ls "$src"/src/libtess/*.c "$src"/src/libutil/*.c | grep -v '/priorityq-heap\.c$')
  compile_archive libGLU.a "$c_compiler" $dep_cflags -DNDEBUG -DLIBRARYBUILD -I"$src/include" \
    -I"$src/src/include" "${libglu_target_options[@]}" -- "${sources[@]}"
  mkdir -p "$stage$final/include/GL"
  cp "$src/include/GL/glu.h" "$stage$final/include/GL/"
}

build_ftgl() {
  fetch_debian_source ftgl "$src"
  # Its CMake file lists a header that is not there, so it is its configure
  # script where that finds the system's OpenGL, and its sources as they are
  # where it cannot (the browser).
  if [[ -n "${ftgl_by_sources:-}" ]]; then
    cat >config.h <<EOF
#define PACKAGE_VERSION "${upstream_version[ftgl]}"
#define HAVE_STRNDUP 1
#define HAVE_WCSDUP 1
#define __FUNC__ __func__
EOF
    local sources build_folder=$PWD
    mapfile -t sources < <(cd "$src/src" && find . -name '*.cpp' | sort)
    (cd "$src/src" && compile_archive libftgl.a "$cxx_compiler" $dep_cflags -DNDEBUG -I"$build_folder" -I. \
      -I"$deps/freetype/include/freetype2" "${ftgl_target_options[@]}" -- "${sources[@]}")
    mv "$src/src/make.log" . 2>/dev/null || true
    mkdir -p "$stage$final/include/FTGL"
    cp "$src"/src/FTGL/*.h "$stage$final/include/FTGL/"
    return
  fi
  (cd "$src" && autoreconf -fi >autoreconf.log 2>&1) || die "autoreconf failed in $src"
  configure_dep --enable-static --disable-shared "${ftgl_target_options[@]}"
  make_dep -C src
  install_dep -C src install
  install_dep install-pkgconfigDATA
}

build_libopenmpt() {
  fetch_debian_source libopenmpt "$src"
  # Plain tracker modules only, no compressed samples or containers, and the
  # library alone.
  configure_dep --enable-static --disable-shared \
    --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile \
    --without-portaudio --without-portaudiocpp --without-pulseaudio --without-sndfile --without-flac \
    --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc
  make_dep
  install_dep
}

build_kissfft() {
  fetch_debian_source kissfft "$src"
  # The float transform as a static library.
  cmake_dep -DKISSFFT_STATIC=ON -DKISSFFT_DATATYPE=float -DKISSFFT_TEST=OFF -DKISSFFT_TOOLS=OFF \
    -DKISSFFT_OPENMP=OFF "${kissfft_target_options[@]}"
  install_dep
}
