#!/usr/bin/env bash
# Minimised, the show draws nothing and takes next to no processor; the
# clock and the music go on, and when the window is back the show draws the
# moment it has reached at once. It still ends on ESC.
set -uo pipefail
build_dir=$1
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/screen.bash"
# A display of its own with a window manager, which is what minimises.
use_own_display
start_window_manager

# The first picture is alone and fully in from 5.5 to 7 seconds of show time.
pic1=$work_dir/pic1.png
env -u DISPLAY "$build_dir/invitation-capture" --at 600 -o "$pic1" >/dev/null || fail "the capture tool failed"

# The window manager's word on the window: Iconic or Normal.
window_state() {
  xprop -id "$window_id" WM_STATE 2>/dev/null | sed -n 's/.*window state: //p'
}

# wait_for_window_state STATE: until the window manager says so (five
# seconds at most); it may say so a moment after the request returned.
wait_for_window_state() {
  for _ in $(seq 50); do
    [[ $(window_state) == "$1" ]] && return 0
    sleep 0.1
  done
  return 1
}

start_show "$build_dir/invitation"
wait_for_window || fail "no window appeared"
sleep 1
visible=$(ticks_over 1.5)

xdotool windowminimize --sync "$window_id" || fail "the window manager did not minimise the show"
wait_for_window_state Iconic || fail "the window manager did not minimise the show ($(window_state))"
sleep 0.5
minimised=$(ticks_over 1.5)
echo "processor ticks over 1.5 s: $visible visible, $minimised minimised"
((minimised * 10 < visible)) || fail "minimised, the show still uses the processor ($minimised against $visible ticks)"

xdotool windowactivate --sync "$window_id" 2>/dev/null || xdotool windowmap --sync "$window_id"
wait_for_window_state Normal || fail "the window did not come back ($(window_state))"
grab_until_match "$work_dir/shots" "$pic1" 40
matched=$?
echo "$grab_count screens after the window came back: closest mean difference $best_difference"
((matched == 0)) || fail "back from minimised, the show did not draw its moment ($best_difference)"

hold_escape
[[ $show_status -eq 255 ]] || fail "ESC exit status $show_status"
expect_in_order "$show_out" "--- Application started ---" $'app lost active focus\n' \
  $'app gained active focus\n' "key 'escape' pressed.Application terminating..."

pass
