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

# No X server to talk to, and one that does not answer: the windowing
# library would fall back to drawing off screen, where nobody sees the show.
# Both with the library's own choice of driver and with X asked for by name.
for driver in "" x11; do
  if [[ -n "$driver" ]]; then choice=(SDL_VIDEODRIVER="$driver"); else choice=(-u SDL_VIDEODRIVER); fi
  start_show env -u DISPLAY "${choice[@]}" "$build_dir/invitation"
  expect_clean_end "no DISPLAY (driver '$driver')"
  expect_in_order "$show_out" "Couldn't initialize SDL: " "Application terminating..."
  grep -q "Screen BPP" "$show_out" && fail "no DISPLAY (driver '$driver'): a mode was reported"

  start_show env "${choice[@]}" DISPLAY=:4321 "$build_dir/invitation"
  expect_clean_end "dead DISPLAY (driver '$driver')"
  expect_in_order "$show_out" "Couldn't initialize SDL: " "Application terminating..."
  grep -q "Screen BPP" "$show_out" && fail "dead DISPLAY (driver '$driver'): a mode was reported"
done

# A video driver without OpenGL.
start_show env SDL_VIDEODRIVER=dummy "$build_dir/invitation"
expect_clean_end "no OpenGL"
expect_in_order "$show_out" "Couldn't set GL mode: " "Application terminating..."
grep -q "Screen BPP" "$show_out" && fail "no OpenGL: a mode was reported"

pass
