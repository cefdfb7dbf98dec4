#!/usr/bin/env bash
# The Windows program's tests under Wine (tests/windows/), with the zip they
# test built first (scripts/build-windows.sh --zip).
# CTest runs them (tests/other_builds.cmake), as ./test.sh does with the
# rest; the Linux build in build/ draws the references.
#
#   scripts/test-windows.sh [ctest arguments...]
#
# INVITATION_TEST_SHOTS=DIR keeps the tests' screenshots there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DINVITATION_TESTS=ON -DINVITATION_WERROR=ON \
  -DINVITATION_OTHER_BUILDS=ON >/dev/null
cmake --build build -j"$(nproc)"
exec ctest --test-dir build --output-on-failure -L windows "$@"
