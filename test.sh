#!/usr/bin/env bash
# Installs what is missing, builds the Linux program and runs every test
# with CTest: the Linux suite, the same suite under the sanitizers, the
# Windows program under Wine, the browser build in Chromium and Firefox ESR,
# and the release set in its quick form, in minimal Debian systems among
# others. The other builds are fixtures of their tests
# (tests/other_builds.cmake), so they build side by side with the Linux
# suite, and each test runs as soon as what it needs is there. Tests that
# need OpenGL run on virtual X servers with Mesa's software renderer,
# started here or by the tests themselves.
#
#   ./test.sh [ctest arguments...]     e.g. -L web, -R windows_, -LE sanitizer
#
# INVITATION_QUICK=1 leaves the sanitizer run out. CTest prints each test's
# time as it ends, a failing test's output whole, and the failures at the
# end; build/test-results.xml has them all in JUnit's form.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/test-display.sh
# A crashing test leaves a core, and its backtrace goes into the failure's
# output (tests/support/run_test.sh).
source scripts/cores.bash

started=$SECONDS
scripts/install-deps.sh test
# Quick, and the one check that a new machine's run would pass where this
# machine's caches hide a recipe that no longer works.
scripts/check-sources.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DINVITATION_TESTS=ON -DINVITATION_WERROR=ON \
  -DINVITATION_OTHER_BUILDS=ON >/dev/null
cmake --build build -j"$(nproc)"

claim_core_pattern
trap release_core_pattern EXIT
# The Linux suite's display; the other tests start displays of their own.
unset DISPLAY
start_test_display
trap 'stop_test_display; release_core_pattern' EXIT

selection=()
[[ -z "${INVITATION_QUICK:-}" ]] || selection=(-LE sanitizer)
status=0
ctest --test-dir build --output-on-failure --output-junit test-results.xml -j6 "${selection[@]}" "$@" ||
  status=$?
echo "test.sh: $((SECONDS - started)) s in all"
exit "$status"
