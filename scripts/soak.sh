#!/usr/bin/env bash
# The long run: the whole show driven frame after frame with SPACE held, for
# thirty minutes of show time unless told otherwise, on the test display. It
# fails on an OpenGL error, on reader state out of bounds, or when the
# process grows after the first five minutes; it prints the resident size
# after the warm-up and at the end.
#
#   scripts/soak.sh [MINUTES]
#
# SOAK_BUILD_DIR builds elsewhere than build/ (a release build: the memory
# figures of a sanitizer build mean nothing).
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-30}
build_dir=${SOAK_BUILD_DIR:-build}

scripts/install-deps.sh test
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DINVITATION_TESTS=ON >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target soak_test

source scripts/test-display.sh
start_test_display

INVITATION_SOAK_MINUTES=$minutes "$build_dir/soak_test"
