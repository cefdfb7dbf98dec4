#!/usr/bin/env bash
# Builds the show for web browsers with Debian's emscripten.
#
#   scripts/build-web.sh [--zip | --check-sources]
#
# Leaves build-web/ with index.html, invitation.js, invitation.wasm and
# invitation.data (the pictures, the music and the fonts), those two gzip'd
# and in scripts: a folder that plays from any static web server and from
# its index.html opened as a file; and the benchmark, invitation-bench.js
# and .wasm, which index.html?bench runs. --zip also writes
# dist/duska-tarnik-3-invitation-web.zip for handing out. --check-sources
# builds nothing: it checks that every library source can still be had.
#
# The libraries are built from source once and kept outside the checkout, in
# ${INVITATION_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/invitation-web}/<key>,
# where the key follows from the library versions, the toolchain's package
# versions and the recipes' version (library-recipes.bash): a second run
# only builds our own code. FreeType, FTGL, libopenmpt, kissfft and GLU come
# from Debian's source packages; gl4es (OpenGL 1.x on WebGL) from the folder
# named by INVITATION_THIRD_PARTY, as for the Windows build.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  sed -n '2,12s/^# \{0,1\}//p' "$0"
}

make_zip=false
check_only=false
for arg in "$@"; do
  case "$arg" in
    --zip) make_zip=true ;;
    --check-sources) check_only=true ;;
    -h | --help)
      usage
      exit 0
      ;;
    *)
      echo "build-web.sh: unknown argument '$arg'" >&2
      usage >&2
      exit 2
      ;;
  esac
done

$check_only || "$repo/scripts/install-deps.sh" web

jobs=2

# shellcheck source=scripts/libraries.bash
source "$repo/scripts/libraries.bash"
# shellcheck source=scripts/library-recipes.bash
source "$repo/scripts/library-recipes.bash"
# In build order: each needs only those before it. The slowest comes first
# so that a run that is stopped and started again has the most to show.
dependencies=(libopenmpt gl4es freetype libglu ftgl kissfft)
toolchain_packages=(emscripten clang-14 lld-14 llvm-14 binaryen)

cache_root="${INVITATION_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/invitation-web}"
builder=build-web

# shellcheck source=scripts/source-libraries.bash
source "$repo/scripts/source-libraries.bash"
if $check_only; then
  check_sources
  exit 0
fi
prepare_library_cache
third_party="${INVITATION_THIRD_PARTY:-$(third_party_default)}"

# Debian's emscripten comes with its C and C++ libraries built, in a cache it
# never changes.
unset EM_CACHE
# The JS optimizer needs acorn, which a node that is not Debian's finds only
# here.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export SOURCE_DATE_EPOCH=1158883200

# ---------------------------------------------------------------------------
# The toolchain for the recipes (library-recipes.bash)

# No debug information and no build paths in what we ship.
dep_cflags="-O2 -ffile-prefix-map=$deps=."

cmake_dep() {
  emcmake cmake -S "$src" -B . -G "Unix Makefiles" --no-warn-unused-cli \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="$dep_cflags -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELEASE="$dep_cflags -DNDEBUG" \
    -DCMAKE_INSTALL_PREFIX="$final" \
    -DCMAKE_INSTALL_BINDIR=bin -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_INSTALL_INCLUDEDIR=include \
    "$@" >configure.log 2>&1
  make_dep
}

# No threads (libopenmpt's): the browser would need cross-origin isolation
# for them. A config.sub does not know emscripten as a system; a bare wasm32
# host is enough to make configure cross-compile with what emconfigure sets.
configure_dep() {
  emconfigure "$src/configure" --host=wasm32-unknown-none --prefix="$final" \
    CFLAGS="$dep_cflags" CXXFLAGS="$dep_cflags" "$@" >configure.log 2>&1
}

make_dep() {
  emmake make -j"$jobs" "$@" >>make.log 2>&1
}

c_compiler=emcc
cxx_compiler=em++
archiver=emar
# FTGL's configure script looks for a desktop OpenGL.
ftgl_by_sources=1
libglu_target_options=(-I"$deps/gl4es/include")
ftgl_target_options=(-I"$deps/libglu/include" -I"$deps/gl4es/include")
kissfft_target_options=(-DKISSFFT_PKGCONFIG=OFF)

build_dependencies

[[ "${INVITATION_WEB_LIBRARIES_ONLY:-}" == 1 ]] && exit 0

# ---------------------------------------------------------------------------
# The program

build="$repo/build-web"
objects="$build/cmake"
# A build folder set up with other library folders (another cache, an older
# key) would go on finding those.
if [[ -f "$objects/CMakeCache.txt" && "$(cat "$objects/.libraries" 2>/dev/null)" != "$deps" ]]; then
  rm -rf "$objects"
fi
mkdir -p "$objects"
echo "$deps" >"$objects/.libraries"

font_folder=/usr/share/fonts/truetype/liberation2
emcmake cmake -S "$repo" -B "$objects" -G "Unix Makefiles" \
  -DINVITATION_WEB_PREFIX="$deps" \
  -DINVITATION_WEB_FONT_regular="$font_folder/LiberationSans-Regular.ttf" \
  -DINVITATION_WEB_FONT_bold="$font_folder/LiberationSans-Bold.ttf" \
  -DCMAKE_BUILD_TYPE=Release -DINVITATION_WERROR=ON >/dev/null
cmake --build "$objects" -j"$jobs"

# The program and its data travel gzip'd whatever the server does, and the
# page unpacks them: FILE.gz, the same bytes on every build (no name, no
# time in it), for the page to fetch, and FILE.gz.js, those bytes in base64
# in a script, for a page opened as a file, which may fetch nothing (the
# page reads them from invitationPacked).
pack() {
  gzip -9 -n -c "$objects/$1" >"$build/$1.gz"
  {
    printf 'invitationPacked["%s.gz"] = "' "$1"
    base64 -w0 "$build/$1.gz"
    printf '";\n'
  } >"$build/$1.gz.js"
}
shipped=(index.html still.jpg invitation.js invitation.wasm.gz invitation.data.gz
  invitation.wasm.gz.js invitation.data.gz.js)
rm -f "$build/invitation.wasm" "$build/invitation.data" "$build/invitation-bench.wasm"
cp "$objects/invitation.js" "$build/"
pack invitation.wasm
pack invitation.data
cp "$repo/web/index.html" "$repo/web/still.jpg" "$build/"
# The benchmark (index.html?bench) stays here, out of the zip: viewers have
# no use for it, and it would add most of the show's program size again.
# It reads the show's data.
cp "$objects/invitation-bench.js" "$build/"
pack invitation-bench.wasm
log "built $build: ${shipped[*]} invitation-bench.js invitation-bench.wasm.gz"

$make_zip || exit 0

# ---------------------------------------------------------------------------
# The zip, the same bytes for the same program (write_handout_zip).

zip_file="$repo/dist/duska-tarnik-3-invitation-web.zip"
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
for file in "${shipped[@]}"; do
  cp "$build/$file" "$staging/"
done
sed 's/$/\r/' >"$staging/README.txt" <<'TEXT'
Duska Tarnik 3 Invitation - in a web browser
============================================

A real-time audiovisual invitation to Duska Tarnik 3, a scene party held on
22-24 September 2006 in Horvalla, Zad Izo, Sweden: a fifty-second intro with
its own tracker music, then a four-page text reader with the party's details.

To watch it on your own machine, open index.html in this folder (a double
click will do). To show it on the web, put the files of this folder on any
web server and open index.html there. Nothing is loaded from anywhere else.

Keys
  click or any key  starts the show (and its music)
  SPACE             turns the page (held, it keeps turning); a tap on the
                    picture does the same on a touch screen
  F                 full screen on and off (or the button in the corner)
  ESC               ends the show

What it needs
  A browser with WebAssembly and WebGL: current Firefox, Chromium, Chrome,
  Edge or Safari. Sound is optional: without it the show runs silent.

Fonts
  The words are drawn with Liberation Sans (regular and bold), under the
  SIL Open Font License 1.1, shipped inside invitation.data.
TEXT
write_handout_zip "$zip_file" "$staging"
