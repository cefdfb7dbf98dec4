#!/usr/bin/env bash
# The real program on the test display: it reports its mode, quits on a real
# ESC key press, and treats SIGTERM as a quit request.
set -uo pipefail
build_dir=$1
source "$(dirname "$0")/common.bash"
# The keyboard focus is this test's alone.
use_own_display

# ESC: the pass that sees it ends at once through the termination path.
start_show "$build_dir/invitation"
wait_for_window || fail "no window appeared"
sleep 1
hold_escape
[[ $show_status -eq 255 ]] || fail "ESC exit status $show_status"
expect_in_order "$show_out" "${start_up_log[@]}" "$escape_log"
grep -q "MULTISAMPLE" "$show_out" && fail "multisampling was reported"

# SIGTERM arrives as a quit request: one more frame, then the same path.
start_show "$build_dir/invitation"
wait_for_window || fail "no window appeared"
sleep 1
kill -TERM "$show_pid"
wait_for_exit
[[ $show_status -eq 255 ]] || fail "SIGTERM exit status $show_status"
expect_in_order "$show_out" "--- Application started ---" "Application terminating..."

pass
