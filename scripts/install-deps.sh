#!/usr/bin/env bash
# Installs the Debian packages that are missing for building and running the
# show ("run"), for making a release ("release": scripts/release.sh) or for
# building and testing it ("test", which includes the release's). Quick when
# nothing is missing.
set -euo pipefail

build_packages=(
  cmake g++ make pkg-config
  libsdl1.2-compat-dev libsdl-image1.2-dev
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri libglx-mesa0
  libftgl-dev libfreetype-dev libfontconfig-dev fonts-liberation2
  libopenmpt-dev libkissfft-dev
  libegl-dev libegl-mesa0 libx11-dev libpng-dev
)
test_packages=(
  googletest libgtest-dev fonts-dejavu-core
  xvfb xauth x11-utils xdotool imagemagick
  openmpt123 xmp ffmpeg
  clang libclang-rt-14-dev
)
release_packages=(
  patchelf binutils ffmpeg zip unzip
)

packages=("${build_packages[@]}")
case "${1:-run}" in
  release) packages+=("${release_packages[@]}") ;;
  test) packages+=("${test_packages[@]}" "${release_packages[@]}") ;;
esac

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  if [[ "$status" != "install ok installed" ]]; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
