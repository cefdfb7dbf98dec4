#!/usr/bin/env bash
# Builds, for the Linux release, the libraries that Debian does not ship as
# static archives, so that no C++ library and no C++ runtime travels with
# the program as a shared library of its own: a newer system's OpenGL
# driver, itself written in C++, then loads the system's runtime and not an
# older one of ours.
#
#   scripts/build-linux-libraries.sh [--check-sources]
#
# (--check-sources builds nothing: it checks that every source can still be
# had.)
#
# libopenmpt comes from Debian's source package, SDL_image (for its TGA,
# BMP and PNG decoders, with libpng linked in) from the third-party folder
# as for the Windows build. Both are static, position-independent and kept
# outside the checkout in
# ${INVITATION_LINUX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/invitation-linux}/<key>.
# The last line printed is "prefixes=" and the libraries' folders, separated
# by semicolons, for CMake's INVITATION_RELEASE_PREFIXES.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
check_only=false
case "$*" in
  "") ;;
  --check-sources) check_only=true ;;
  *)
    sed -n '2,18s/^# \{0,1\}//p' "$0" >&2
    exit 2
    ;;
esac

$check_only || "$repo/scripts/install-deps.sh" release

jobs=$(nproc)

# shellcheck source=scripts/libraries.bash
source "$repo/scripts/libraries.bash"
# shellcheck source=scripts/library-recipes.bash
source "$repo/scripts/library-recipes.bash"
dependencies=(libopenmpt sdl-image)

builder=build-linux-libraries
toolchain_packages=(gcc-12 g++-12 binutils libc6-dev libpng-dev libsdl1.2-compat-dev)
cache_root="${INVITATION_LINUX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/invitation-linux}"
source "$repo/scripts/source-libraries.bash"
if $check_only; then
  check_sources
  exit 0
fi
prepare_library_cache

# The toolchain for the recipes (library-recipes.bash). No debug
# information and no build paths in what we ship; position independent,
# since the program is.
dep_cflags="-O2 -fPIC -ffile-prefix-map=$deps=."

configure_dep() {
  "$src/configure" --prefix="$final" --with-pic CFLAGS="$dep_cflags" CXXFLAGS="$dep_cflags" \
    "$@" >configure.log 2>&1
}

make_dep() {
  make -j"$jobs" "$@" >>make.log 2>&1
}

# BMP and PNG stay offered as in the normal build, with libpng linked in
# rather than opened at run time.
sdl_image_target_options=(--enable-png --disable-png-shared)

build_dependencies
echo "prefixes=$(
  IFS=';'
  echo "${prefixes[*]}"
)"
