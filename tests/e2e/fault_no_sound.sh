#!/usr/bin/env bash
# No sound device: the music player says so on the console, and the show
# runs silent through its intro into the page reader until ESC.
set -uo pipefail
build_dir=$1
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/screen.bash"
# A display of its own: other tests' windows would otherwise cover the
# screen this test reads back.
use_own_display

SDL_AUDIODRIVER=no-such-driver start_show "$build_dir/invitation"
wait_for_window || fail "no window appeared"
# Past the fifty-second intro and the backdrop's three-second fade.
sleep 56
kill -0 "$show_pid" 2>/dev/null || fail "the show ended before the page reader"
mean=$(screen_mean)
echo "screen mean in the reader: $mean"
awk -v m="$mean" 'BEGIN { exit !(m > 0.02) }' || fail "the page reader drew nothing ($mean)"

hold_escape
[[ $show_status -eq 255 ]] || fail "ESC exit status $show_status"
expect_in_order "$show_out" \
  "--- Application started ---Error!"$'\n'"Error initializing output device."$'\n' \
  "key 'escape' pressed.Application terminating..."
grep -qE "AddressSanitizer|LeakSanitizer|runtime error" "$show_err" && fail "sanitizer report"

pass
