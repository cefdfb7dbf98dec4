#!/usr/bin/env bash
# The release set's checks (tests/release/), on the set made in its quick
# form first (scripts/release.sh --quick), in minimal Debian systems among
# others.
# CTest runs them (tests/other_builds.cmake), as ./test.sh does with the
# rest; the Linux build in build/ draws the references.
#
#   scripts/test-release.sh [ctest arguments...]
#
# INVITATION_TEST_SHOTS=DIR keeps the tests' screenshots there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DINVITATION_TESTS=ON -DINVITATION_WERROR=ON \
  -DINVITATION_OTHER_BUILDS=ON >/dev/null
cmake --build build -j"$(nproc)"
exec ctest --test-dir build --output-on-failure -L release "$@"
