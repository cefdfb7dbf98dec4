#!/usr/bin/env bash
# The real program runs through its intro into the page reader; real SPACE
# presses turn the pages, and ESC ends it.
set -uo pipefail
build_dir=$1
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/screen.bash"
# The keyboard focus is this test's alone.
use_own_display

# Pages are told apart by the lowest screen row of their text: page 1 has 25
# lines, page 2 has 19, so page 2 ends well above page 1.

start_show "$build_dir/invitation"
wait_for_window || fail "no window appeared"
# Fifty seconds of intro, then the first page slides in and settles.
sleep 58
kill -0 "$show_pid" 2>/dev/null || fail "the show ended during the intro"

# SPACE held for a second and a half, as a reader might: the show reads
# keys as held once a frame, so a short press can fall between two frames
# of a show drawing slowly (a loaded machine) and never be seen; and held
# for less than the leaving scroll (2.56 seconds) it turns one page only.
page_hold=1.5
page1=$(lowest_text_row)
press_key space "$page_hold"
sleep 9  # the leaving scroll takes 2.56 seconds, then page 2 slides in
page2=$(lowest_text_row)
echo "lowest text row: page 1 at $page1, page 2 at $page2"
((page1 > 560 && page1 < 700)) || fail "page 1 is not on the screen ($page1)"
((page2 > 420 && page2 < 560)) || fail "SPACE did not bring page 2 ($page2)"
press_key space "$page_hold"
sleep 9
page3=$(lowest_text_row)
echo "page 3 at $page3"
((page3 > 600)) || fail "the second SPACE did not bring page 3 ($page3)"

hold_escape
[[ $show_status -eq 255 ]] || fail "ESC exit status $show_status"
expect_in_order "$show_out" "key 'space' pressed." "key 'space' pressed." "key 'escape' pressed.Application terminating..."

pass
