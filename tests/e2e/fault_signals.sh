#!/usr/bin/env bash
# SIGINT and SIGTERM arrive as quit requests, also while the show is still
# loading: the same termination lines and status as a closed window.
set -uo pipefail
build_dir=$1
source "$(dirname "$0")/common.bash"
# The keyboard focus is this test's alone.
use_own_display

for signal in INT TERM; do
  # Right as the window appears the show is still loading its pictures and
  # fonts; the request waits for the first frame.
  start_show "$build_dir/invitation"
  wait_for_window || fail "SIG$signal: no window appeared"
  kill -"$signal" "$show_pid"
  wait_for_exit
  [[ $show_status -eq 255 ]] || fail "SIG$signal while loading: exit status $show_status"
  expect_in_order "$show_out" "--- Application started ---" "Application terminating..."
  grep -qE "AddressSanitizer|LeakSanitizer|runtime error" "$show_err" && fail "SIG$signal: sanitizer report"

  # In the middle of the intro.
  start_show "$build_dir/invitation"
  wait_for_window || fail "SIG$signal: no window appeared"
  sleep 4
  kill -"$signal" "$show_pid"
  wait_for_exit
  [[ $show_status -eq 255 ]] || fail "SIG$signal in the intro: exit status $show_status"
  expect_in_order "$show_out" "--- Application started ---" "Application terminating..."
  grep -qE "AddressSanitizer|LeakSanitizer|runtime error" "$show_err" && fail "SIG$signal: sanitizer report"
done

pass
