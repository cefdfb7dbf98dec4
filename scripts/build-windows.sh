#!/usr/bin/env bash
# Cross-builds the show for 64-bit Windows with Debian's mingw-w64 toolchain.
#
#   scripts/build-windows.sh [--zip | --check-sources]
#
# Leaves build-windows/invitation.exe with SDL.dll (sdl12-compat) and SDL2.dll
# beside it; everything else is linked into the program. --zip also writes
# dist/duska-tarnik-3-invitation-win64.zip for handing out. --check-sources
# builds nothing: it checks that every library source can still be had.
#
# The libraries are built from source once and kept outside the checkout, in
# ${INVITATION_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/invitation-windows}/<key>,
# where the key follows from the library versions, the toolchain's package
# versions and the recipes' version (library-recipes.bash): a second run
# only builds our own code. SDL2, FreeType, FTGL, libopenmpt and kissfft come from Debian's source
# packages. sdl12-compat and SDL_image are taken from the folder named by
# INVITATION_THIRD_PARTY (by default shared/third_party beside the checkout,
# or beside the checkout a local clone was made from),
# whose README lists where they come from.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  sed -n '2,10s/^# \{0,1\}//p' "$0"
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
      echo "build-windows.sh: unknown argument '$arg'" >&2
      usage >&2
      exit 2
      ;;
  esac
done

$check_only || "$repo/scripts/install-deps.sh" windows

host=x86_64-w64-mingw32
jobs=2
toolchain_file="$repo/cmake/x86_64-w64-mingw32.cmake"

# shellcheck source=scripts/libraries.bash
source "$repo/scripts/libraries.bash"
# shellcheck source=scripts/library-recipes.bash
source "$repo/scripts/library-recipes.bash"
# In build order: each needs only those before it.
dependencies=(sdl2 sdl12-compat sdl-image freetype ftgl libopenmpt kissfft)

builder=build-windows
toolchain_packages=(gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-x86-64-dev)
cache_root="${INVITATION_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/invitation-windows}"
source "$repo/scripts/source-libraries.bash"
if $check_only; then
  check_sources
  exit 0
fi
prepare_library_cache

pkg_config_libdir=$(printf '%s/lib/pkgconfig:' "${prefixes[@]}")
export PKG_CONFIG_LIBDIR="${pkg_config_libdir%:}"
export PKG_CONFIG_PATH=""
unset PKG_CONFIG_SYSROOT_DIR
# configure scripts would otherwise look for $host-pkg-config first.
export PKG_CONFIG=pkg-config
export PATH="$deps/sdl12-compat/bin:$PATH"
cmake_prefixes=$(
  IFS=';'
  echo "${prefixes[*]}"
)

# ---------------------------------------------------------------------------
# The toolchain for the recipes (library-recipes.bash): each is called in an
# empty build folder with the source in $src, configures for the final
# folder $final and installs into $stage (DESTDIR).

# No debug information, and no build paths, link times or build dates
# (__DATE__, __TIME__) in what we ship.
dep_cflags="-O2 -ffile-prefix-map=$deps=."
dep_ldflags="-Wl,--no-insert-timestamp"
export SOURCE_DATE_EPOCH=1158883200

cmake_dep() {
  cmake -S "$src" -B . -G "Unix Makefiles" --no-warn-unused-cli \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" \
    -DINVITATION_WINDOWS_PREFIXES="$cmake_prefixes" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="$dep_cflags -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELEASE="$dep_cflags -DNDEBUG" \
    -DCMAKE_SHARED_LINKER_FLAGS="$dep_ldflags" \
    -DCMAKE_INSTALL_PREFIX="$final" \
    -DCMAKE_INSTALL_BINDIR=bin -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_INSTALL_INCLUDEDIR=include \
    "$@" >configure.log 2>&1
  make_dep
}

configure_dep() {
  "$src/configure" --host=$host --prefix="$final" \
    CC=$host-gcc-posix CXX=$host-g++-posix \
    CFLAGS="$dep_cflags" CXXFLAGS="$dep_cflags" \
    "$@" >configure.log 2>&1
}

make_dep() {
  make -j"$jobs" "$@" >>make.log 2>&1
}

# Only the TGA decoder is used, and SDL is the one just built.
sdl_image_target_options=(--disable-png --with-sdl-prefix="$deps/sdl12-compat")
kissfft_target_options=(-DKISSFFT_PKGCONFIG=ON)

build_dependencies

# ---------------------------------------------------------------------------
# The program

build="$repo/build-windows"
# A build folder set up with other library folders (another cache, an older
# key) would go on finding those.
if [[ -f "$build/CMakeCache.txt" && "$(cat "$build/.libraries" 2>/dev/null)" != "$cmake_prefixes" ]]; then
  rm -rf "$build"
fi
mkdir -p "$build"
echo "$cmake_prefixes" >"$build/.libraries"
cmake -S "$repo" -B "$build" -G "Unix Makefiles" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" \
  -DINVITATION_WINDOWS_PREFIXES="$cmake_prefixes" \
  -DCMAKE_BUILD_TYPE=Release -DINVITATION_WERROR=ON >/dev/null
cmake --build "$build" -j"$jobs"

# Everything but the two SDL libraries is linked in, so nothing may be
# imported but those two and what every Windows installation has.
system_dlls=(advapi32.dll gdi32.dll glu32.dll imm32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll
  opengl32.dll rpcrt4.dll setupapi.dll shell32.dll user32.dll version.dll winmm.dll)
check_imports() {
  local file=$1
  shift
  local -A allowed=()
  local dll bad=()
  for dll in "${system_dlls[@]}" "$@"; do
    allowed[$dll]=1
  done
  while read -r dll; do
    [[ -n "${allowed[${dll,,}]:-}" ]] || bad+=("$dll")
  done < <($host-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
  ((${#bad[@]} == 0)) || die "$(basename "$file") imports ${bad[*]}, which a stock Windows does not have"
  log "$(basename "$file") imports: $($host-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p' | tr '\n' ' ')"
}
check_imports "$build/invitation.exe" sdl.dll
check_imports "$build/SDL.dll"
check_imports "$build/SDL2.dll"
log "built $build/invitation.exe with SDL.dll and SDL2.dll; they import only system libraries"

$make_zip || exit 0

# ---------------------------------------------------------------------------
# The zip, the same bytes for the same program (write_handout_zip).

zip_file="$repo/dist/duska-tarnik-3-invitation-win64.zip"
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
cp "$build/invitation.exe" "$build/SDL.dll" "$build/SDL2.dll" "$staging/"
sed 's/$/\r/' >"$staging/README.txt" <<'EOF'
Duska Tarnik 3 Invitation
=========================

A real-time audiovisual invitation to Duska Tarnik 3, a scene party held on
22-24 September 2006 in Horvalla, Zad Izo, Sweden. It opens a full-screen
1024x768 OpenGL mode, plays its own tracker music and runs a fifty-second
intro, then turns into a four-page text reader with the party's details.

Start invitation.exe. SDL.dll and SDL2.dll must stay in the same folder.

Keys
  SPACE  turns the page (held, it keeps turning)
  ESC    quits

What it needs
  64-bit Windows 10 or 11 with an OpenGL driver for the graphics card.
  A sound device is optional: without one the show runs silent.

Log lines
  The program writes its log lines to stdout.txt in its own folder. With
  the environment variable SDL_STDIO_REDIRECT set to 0 they go to standard
  output instead, for a console or a pipe.
EOF
write_handout_zip "$zip_file" "$staging"
