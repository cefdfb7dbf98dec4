#!/usr/bin/env bash
# Installs the Debian packages that are missing for building and running the
# show ("run"), for cross-building it for Windows ("windows") or the browser
# ("web"; "web-test" adds what testing it there needs), for making a
# release ("release": scripts/release.sh, which includes the Windows and the
# browser builds), for measuring the desktop's sound ("sound-bench") or
# for building and testing all of them ("test"). Quick when nothing is
# missing.
set -euo pipefail

build_packages=(
  cmake g++ make pkg-config ccache
  libsdl1.2-compat-dev libsdl-image1.2-dev
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri libglx-mesa0
  libftgl-dev libfreetype-dev libfontconfig-dev fonts-liberation2
  libopenmpt-dev libkissfft-dev
  libegl-dev libegl-mesa0 libx11-dev libpng-dev
  # The sound server's headers; its library is loaded when the show runs.
  libpulse-dev
)
test_packages=(
  googletest libgtest-dev fonts-dejavu-core
  xvfb xauth x11-utils xdotool imagemagick
  # A window manager, for the tests of what a desktop does to the window
  # (minimising it).
  openbox
  openmpt123 xmp ffmpeg
  clang libclang-rt-14-dev
  # Backtraces of crashed test processes.
  gdb
  # Minimal Debian systems to try the Linux release in.
  debootstrap debian-archive-keyring zstd
)
# The x86-64 mingw-w64 compilers with POSIX threads (std::thread and
# std::mutex need them), the tools that fetch and build the libraries from
# source, and zip for the handout.
windows_packages=(
  cmake make pkg-config ccache
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  autoconf automake libtool dpkg-dev xz-utils zip
)
# The browser build: Debian's emscripten (its JS optimizer needs node-acorn),
# the tools that fetch and build the libraries from source, the font that
# travels with it and zip for the handout.
web_packages=(
  cmake make pkg-config emscripten node-acorn
  dpkg-dev xz-utils zip fonts-liberation2
)
# Testing and measuring the browser build: the two browsers, a virtual display
# for the one that needs a screen, npm for the library that drives them,
# unzip for the zip they are given and ImageMagick to hold the screenshots
# against the stills.
web_test_packages=(chromium firefox-esr xvfb xauth x11-utils unzip imagemagick)
# Running the Windows build: Wine, and icoutils to look into its icon.
windows_test_packages=(wine wine64 icoutils)
# A real sound server for the tests of what the show does when it goes away,
# and for measuring the desktop's sound against it (scripts/bench-sound.sh):
# PulseAudio with a sink that plays to nowhere, and its command-line tools.
sound_server_packages=(pulseaudio pulseaudio-utils)
# Measuring the show itself against it: a virtual X server whose screen is a
# file, ffmpeg for the capture tool's frames, and PipeWire run privately on
# a bus of its own (scripts/pipewire-server.bash). A Windows zip needs Wine
# as well (the test list has it).
sound_bench_packages=("${sound_server_packages[@]}" xvfb xauth ffmpeg
  pipewire pipewire-pulse wireplumber dbus-daemon)
# Making a release: the Linux folder's libraries, the video and the archives.
release_packages=(
  patchelf binutils ffmpeg zip unzip
)

case "${1:-run}" in
  run) packages=("${build_packages[@]}") ;;
  windows) packages=("${windows_packages[@]}") ;;
  web) packages=("${web_packages[@]}") ;;
  web-test) packages=("${web_packages[@]}" "${web_test_packages[@]}") ;;
  release) packages=("${build_packages[@]}" "${windows_packages[@]}" "${web_packages[@]}" "${release_packages[@]}") ;;
  sound-bench) packages=("${build_packages[@]}" "${sound_bench_packages[@]}") ;;
  test)
    packages=("${build_packages[@]}" "${test_packages[@]}" "${windows_packages[@]}"
      "${windows_test_packages[@]}" "${web_packages[@]}" "${web_test_packages[@]}" "${release_packages[@]}"
      "${sound_server_packages[@]}")
    ;;
  *)
    echo "install-deps.sh: unknown list '$1' (run, windows, web, web-test, release, sound-bench or test)" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  if [[ "$status" != "install ok installed" ]]; then
    missing+=("$package")
  fi
done

# npm comes with Node.js from elsewhere than Debian, whose package would
# clash with Debian's npm; only ask for Debian's when there is none at all.
if [[ "${1:-run}" == web-test || "${1:-run}" == test ]] && ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi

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
