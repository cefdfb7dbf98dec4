#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Tests that
# need OpenGL run on virtual X servers with Mesa's software renderer, started
# here (or by the scripts below) and stopped afterwards.
#
# What runs, in lanes side by side (scripts/phases.bash), with the time each
# phase took in a table at the end:
# - first, alone: the packages, and a check that every library source the
#   Windows, Linux release and browser builds need can still be had
#   (scripts/check-sources.sh), since a build from source runs only where
#   its cache is empty;
# - the Linux build and suite (CTest; arguments go to ctest), then the suite
#   once more under the sanitizers (skipped with INVITATION_QUICK=1);
# - the libraries built from source, Windows, browser and Linux release,
#   each followed by what needs it: the Windows program under Wine, the
#   browser build in Chromium and Firefox ESR, the release set made in its
#   quick form and checked, in minimal Debian systems among others (made
#   meanwhile).
# The builds keep the processor busy and the whole-program tests mostly
# wait for the show to play in real time, so they run together: a cold
# machine builds its libraries while the Linux suites run.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/phases.bash
source scripts/test-display.sh
# A crashing test leaves a core, and its backtrace goes into the failure's
# output (tests/support/run_test.sh).
source scripts/cores.bash

declare_phases install sources "linux build" "linux suite" sanitizer "windows build" "web libraries" \
  "release libraries" "windows tests" "web build" "web tests" "debian roots" "release tests"
ctest_arguments=("$@")

finish() {
  local status=$?
  stop_lanes
  release_core_pattern
  phase_table
  rm -rf "$phases_dir"
  exit "$status"
}
trap finish EXIT

phase --live install scripts/install-deps.sh test
after install || exit 1
# Quick, and the one check that a new machine's run would pass where this
# machine's caches hide a recipe that no longer works.
phase --live sources scripts/check-sources.sh
after sources || exit 1
claim_core_pattern

# Each suite on a display of its own: the whole-program tests move the
# keyboard focus and read the screen back.
linux_build() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DINVITATION_TESTS=ON -DINVITATION_WERROR=ON >/dev/null
  cmake --build build -j"$(nproc)"
}
linux_suite() (
  unset DISPLAY
  start_test_display
  cd build
  ctest --output-on-failure -j2 "${ctest_arguments[@]}"
)
# No other lane waits for the sanitizer suite, so its build yields the
# processor to the library builds, which they do wait for. (Its tests keep
# the ordinary priority: a show starved of the processor draws too slowly
# to be watched.)
sanitizer() (
  unset DISPLAY
  SANITIZE_BUILD_NICENESS=10 scripts/sanitize.sh "${ctest_arguments[@]}"
)
linux_lane() {
  phase "linux build" linux_build
  if after "linux build"; then
    phase "linux suite" linux_suite
  else
    skip "linux suite"
  fi
}
# The sanitizer build waits for the Linux build, which the tests of the
# other lanes need first.
sanitizer_lane() {
  if [[ -n "${INVITATION_QUICK:-}" ]]; then
    skip sanitizer
  elif after "linux build"; then
    phase sanitizer sanitizer
  else
    skip sanitizer
  fi
}

# The libraries take long to build the first time (the Windows ones most),
# one after another in the order their tests can start.
libraries_lane() {
  phase "windows build" scripts/build-windows.sh --zip
  phase "web libraries" env INVITATION_WEB_LIBRARIES_ONLY=1 scripts/build-web.sh
  phase "release libraries" scripts/build-linux-libraries.sh
}

# The tests take a copy of the zip they test: the release check builds the
# zips again, through dist/.
windows_tests() (
  unset DISPLAY
  cp dist/duska-tarnik-3-invitation-win64.zip "$phases_dir/win64.zip"
  scripts/test-windows.sh --zip "$phases_dir/win64.zip"
)
windows_lane() {
  if after "windows build" "linux build"; then
    phase "windows tests" windows_tests
  else
    skip "windows tests"
  fi
}

web_build() {
  scripts/build-web.sh --zip
  cp dist/duska-tarnik-3-invitation-web.zip "$phases_dir/web.zip"
}
web_tests() (
  unset DISPLAY
  scripts/test-web.sh --zip "$phases_dir/web.zip"
)
web_lane() {
  if after "web libraries"; then
    phase "web build" web_build
  else
    skip "web build"
  fi
  if after "web build" "linux build"; then
    phase "web tests" web_tests
  else
    skip "web tests"
  fi
}

# The minimal Debian systems the Linux release is tried in are fetched
# while everything else builds, side by side (the time goes mostly to
# downloads); making them needs root, as does trying the release in them.
debian_roots() {
  local suite pids=() status=0
  for suite in bookworm trixie sid; do
    scripts/debian-roots.sh "$suite" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || status=1
  done
  return "$status"
}
release_tests() (
  unset DISPLAY
  scripts/test-release.sh
)
release_lane() {
  if [[ $(id -u) -eq 0 ]]; then
    phase "debian roots" debian_roots
  else
    skip "debian roots"
  fi
  if after "windows build" "web build" "release libraries"; then
    phase "release tests" release_tests
  else
    skip "release tests"
  fi
}

lane linux_lane
lane sanitizer_lane
lane libraries_lane
lane windows_lane
lane web_lane
lane release_lane
wait_for_lanes
