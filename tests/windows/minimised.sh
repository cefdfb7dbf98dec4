#!/usr/bin/env bash
# Minimised under Wine, with a window manager to minimise it: the program
# says so in its log and draws nothing, so it takes next to no processor
# time, a tenth at most of what it takes on the screen; restored, it says
# so too and draws the show again; and ESC ends it.
#
#   minimised.sh ZIP BUILD_DIR
set -uo pipefail
zip=$1
build_dir=$2
source "$(dirname "$0")/common.bash"
install_show_fonts
start_window_manager

# The third picture is alone and fully in from 22 to 23 seconds of show
# time, well after the show is back from being minimised in its first
# seconds.
pic3=$work_dir/pic3.png
capture --at 2250 -o "$pic3"

# wait_for_log TEXT: waits (bounded) until the program's log has TEXT.
wait_for_log() {
  for _ in $(seq 100); do
    grep -qF -e "$1" "$folder/stdout.txt" 2>/dev/null && return 0
    kill -0 "$show_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

start_windows_show
wait_for_window || fail "no window appeared"
# Wine runs the program in the process it started as.
[[ $(cat "/proc/$show_pid/comm" 2>/dev/null) == invitation.exe ]] ||
  fail "process $show_pid is not invitation.exe but '$(cat "/proc/$show_pid/comm" 2>/dev/null)'"
# Measured once the show is drawing, not while it starts.
wait_for_screen 30 is_drawing || fail "the show drew nothing"

visible=$(ticks_over 3)
xdotool windowminimize "$window_id" || fail "xdotool could not minimise the window"
wait_for_log "app lost active focus" || fail "minimised: the log never said 'app lost active focus'"
# A frame under way may still finish.
sleep 0.5
hidden=$(ticks_over 3)
echo "processor time over 3 s: $visible ticks on the screen, $hidden minimised"
((hidden * 10 < visible)) || fail "minimised, the program took $hidden ticks against $visible on the screen"

xdotool windowactivate "$window_id" || fail "xdotool could not restore the window"
wait_for_log "app gained active focus" || fail "restored: the log never said 'app gained active focus'"
grab_until_match "$work_dir/shots" "$pic3" 40 ||
  fail "restored, the third picture never filled the screen ($best_difference)"
echo "restored: the third picture, closest mean difference $best_difference"

quit_with_escape
expect_in_order "$log" "${start_up_log[@]}" \
  $'app lost active focus\n' $'app gained active focus\n' "$escape_log"

pass
