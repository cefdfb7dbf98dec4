#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Tests that
# need OpenGL run on a virtual X server with Mesa's software renderer; it is
# started here when no display is usable and stopped afterwards.
#
# In order: the Linux suite (CTest; arguments go to ctest), the Windows
# program cross-built and tested under Wine, the browser build played in
# Chromium and Firefox ESR, the release set made in its
# quick form and checked, and the Linux suite once more under the
# sanitizers.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh test

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DINVITATION_TESTS=ON -DINVITATION_WERROR=ON >/dev/null
cmake --build build -j"$(nproc)"

source scripts/test-display.sh
start_test_display
# A crashing test leaves a core, and its backtrace goes into the failure's
# output (tests/support/run_test.sh).
source scripts/cores.bash
claim_core_pattern

# The Windows build's libraries, the Linux release's static ones and the
# browser build's take long to build the first time; they are built at low
# priority while the Linux suite runs, whose whole-program tests leave the
# processor idle much of the time.
libraries_log=$(mktemp)
# A session of its own, so that stopping it stops its compilers too.
setsid nice -n 10 bash -c 'scripts/build-windows.sh --zip && scripts/build-linux-libraries.sh &&
  INVITATION_WEB_LIBRARIES_ONLY=1 scripts/build-web.sh' \
  >"$libraries_log" 2>&1 &
libraries_pid=$!
finish() {
  if [[ -n "$libraries_pid" ]]; then
    kill -- "-$libraries_pid" 2>/dev/null || true
    wait "$libraries_pid" 2>/dev/null || true
  fi
  rm -f "$libraries_log"
  stop_test_display
  release_core_pattern
}
trap finish EXIT

(cd build && ctest --output-on-failure -j2 "$@")

# The Windows program, cross-built with mingw-w64 and run under Wine.
libraries_status=0
wait "$libraries_pid" || libraries_status=$?
libraries_pid=""
cat "$libraries_log"
if ((libraries_status != 0)); then
  echo "test.sh: building the Windows, Linux release or web libraries failed (status $libraries_status)" >&2
  exit "$libraries_status"
fi
scripts/test-windows.sh

scripts/build-web.sh --zip
scripts/test-web.sh

# Every file of a release, made in its quick form and checked.
scripts/test-release.sh

# The whole suite once more under AddressSanitizer, UndefinedBehaviorSanitizer
# and LeakSanitizer; any report fails the run. INVITATION_QUICK=1 skips it.
if [[ -z "${INVITATION_QUICK:-}" ]]; then
  scripts/sanitize.sh "$@"
fi
