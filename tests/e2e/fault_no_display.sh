#!/usr/bin/env bash
# Without a display or without an OpenGL mode the program says why and ends
# through its one termination path, status 255, nothing crashing on the way.
set -uo pipefail
build_dir=$1
source "$(dirname "$0")/common.bash"

expect_clean_end() {
  wait_for_exit
  [[ $show_status -eq 255 ]] || fail "$1: exit status $show_status"
  grep -qE "AddressSanitizer|LeakSanitizer|runtime error" "$show_err" && fail "$1: sanitizer report"
  return 0
}

# No X server to talk to. Left to itself the windowing library would fall
# back to drawing off screen, so it is held to X as on a desktop.
start_show env -u DISPLAY SDL_VIDEODRIVER=x11 "$build_dir/invitation"
expect_clean_end "no DISPLAY"
expect_in_order "$show_out" "Couldn't initialize SDL: " "Application terminating..."
grep -q "Screen BPP" "$show_out" && fail "no DISPLAY: a mode was reported"

# A display that does not answer.
start_show env DISPLAY=:4321 SDL_VIDEODRIVER=x11 "$build_dir/invitation"
expect_clean_end "dead DISPLAY"
expect_in_order "$show_out" "Couldn't initialize SDL: " "Application terminating..."

# A video driver without OpenGL.
start_show env SDL_VIDEODRIVER=dummy "$build_dir/invitation"
expect_clean_end "no OpenGL"
expect_in_order "$show_out" "Couldn't set GL mode: " "Application terminating..."
grep -q "Screen BPP" "$show_out" && fail "no OpenGL: a mode was reported"

pass
