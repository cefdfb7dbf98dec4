#!/usr/bin/env bash
# Keyboard focus taken away by another window and given back: the show
# reports both on the console and plays on.
set -uo pipefail
build_dir=$1
source "$(dirname "$0")/common.bash"
# A display of its own: another test's window could take the focus too.
use_own_display

start_show "$build_dir/invitation"
wait_for_window || fail "no window appeared"
sleep 1

# Any other client's window will do to take the focus.
xmessage -name focus-thief -title focus-thief "elsewhere" &
extra_pids+=($!)
other_id=""
for _ in $(seq 100); do
  other_id=$(xdotool search --name focus-thief 2>/dev/null | head -n1) && [[ -n "$other_id" ]] && break
  sleep 0.1
done
[[ -n "$other_id" ]] || fail "the other window did not appear"

xdotool windowfocus --sync "$other_id"
sleep 0.5
xdotool windowfocus --sync "$window_id"
sleep 0.5
kill -0 "$show_pid" 2>/dev/null || fail "the show ended on a focus change"

hold_escape
[[ $show_status -eq 255 ]] || fail "ESC exit status $show_status"
expect_in_order "$show_out" \
  "--- Application started ---" \
  $'app lost input focus\n' \
  $'app gained input focus\n' \
  "key 'escape' pressed.Application terminating..."
grep -qE "AddressSanitizer|LeakSanitizer|runtime error" "$show_err" && fail "sanitizer report"

pass
