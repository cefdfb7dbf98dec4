#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan and runs the whole test suite on the test display. Any sanitizer
# report fails the run: the sanitizers abort the process that finds it, and
# every report is also kept in a file and counted at the end, because a
# process that a test starts (an e2e script's program, a death test's child)
# might otherwise fail only in a way that the test does not look at.
#
#   scripts/sanitize.sh [ctest arguments...]
#
# Built with clang (scripts/install-deps.sh installs it); SANITIZE_BUILD_DIR
# puts the build elsewhere, SANITIZE_BUILD_NICENESS lowers the build's
# priority (the tests keep theirs).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build_dir=${SANITIZE_BUILD_DIR:-$root/build-asan}

# clang's runtime is linked into each program, which lets the Mesa driver
# be preloaded below without preloading a sanitizer into every tool.
export CC=clang CXX=clang++

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DINVITATION_TESTS=ON \
  -DINVITATION_SANITIZE=ON -DINVITATION_WERROR=ON >/dev/null
nice -n "${SANITIZE_BUILD_NICENESS:-0}" cmake --build "$build_dir" -j"$(nproc)"

source scripts/test-display.sh
start_test_display
source scripts/cores.bash
claim_core_pattern

report_dir=$(mktemp -d)
cleanup() {
  rm -rf "$report_dir"
  stop_test_display
  release_core_pattern
}
trap cleanup EXIT

# log_path puts every report in a file of its own, whoever started the
# process (a test, an e2e script, a death test's child), so none is lost in
# output that nobody looks at.
# disable_coredump=0: the process that aborts leaves a core like any other
# crashing test, for its backtrace (the sanitizer's own report names only the
# thread that found the fault).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1:disable_coredump=0:log_path=$report_dir/report"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$report_dir/report"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0"

# Mesa unloads its driver when the program closes the display, before the
# leak check runs at exit; the blocks the driver's statics still pointed to
# would then look leaked, with no library name left to suppress them by.
# Loading the driver up front keeps it mapped to the end.
driver=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n1 || true)
if [[ -n "$driver" ]]; then
  export LD_PRELOAD=$driver
fi

status=0
(cd "$build_dir" && ctest --output-on-failure -j2 "$@") || status=$?

shopt -s nullglob
reports=("$report_dir"/*)
if ((${#reports[@]} > 0)); then
  for report in "${reports[@]}"; do
    echo "=== sanitizer report: $(basename "$report")"
    cat "$report"
  done
  echo "sanitize.sh: ${#reports[@]} sanitizer report(s)" >&2
  ((status != 0)) || status=1
fi
exit "$status"
