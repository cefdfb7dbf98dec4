#!/usr/bin/env bash
# The zip unpacked into an empty folder runs under Wine as the Linux program
# does: the same log lines, the first picture pixel for pixel as the capture
# tool draws it, page 1 of the reader over its backdrop, the same music
# through SDL's disk audio driver, and status 255 on ESC and on a request
# to close the window.
#
#   zip_run.sh ZIP BUILD_DIR
set -uo pipefail
zip=$1
build_dir=$2
source "$(dirname "$0")/common.bash"
install_show_fonts

# The Linux program's pictures and sound at the same show times.
pic1=$work_dir/pic1.png
page1=$work_dir/page1.png
capture --at 600 -o "$pic1"
capture --at 5900 --fps 10 -o "$page1"
capture --from 0 --to 5000 --fps 1 -o "$work_dir/intro/"
page1_rows=$(text_rows "$page1")
[[ -n "$page1_rows" ]] || fail "the capture tool drew no text on page 1"
g++ -std=c++17 -O2 -Wall -Wextra -Werror -I "$windows_tests/../.." -o "$work_dir/audio_match" "$windows_tests/audio_match.cpp" ||
  fail "audio_match does not build"

page1_shown() {
  page_rests "$1" "$page1"
}

start_windows_show SDL_AUDIODRIVER=disk
wait_for_window || fail "no window appeared"
# The first picture is alone and fully in from 5.5 to 7 seconds of show time.
grab_until_match "$work_dir/shots" "$pic1" 40
pic1_shown=$?
echo "$grab_count screens against the first picture: closest mean difference $best_difference"
((pic1_shown == 0)) || fail "the first picture never filled the screen ($best_difference)"
[[ -n "${INVITATION_TEST_SHOTS:-}" ]] && convert "$matching_grab" "$INVITATION_TEST_SHOTS/windows-pic1.png"

# The reader starts at 50 seconds; page 1's last line is in at 56.
wait_for_screen 120 page1_shown ||
  fail "page 1 never stood over the backdrop (text rows '$rows', the still's '$page1_rows'; backdrop difference $backdrop)"
echo "page 1: text rows $rows as in the still, backdrop difference $backdrop"
[[ -n "${INVITATION_TEST_SHOTS:-}" ]] && cp "$screen" "$INVITATION_TEST_SHOTS/windows-page1.png"

quit_with_escape
expect_in_order "$log" "${start_up_log[@]}" "$escape_log"
grep -q "MULTISAMPLE" "$log" && fail "multisampling was reported"

# The sound the program handed to the device is the music from its first
# sample: the disk driver writes some silence first, as much as it takes.
[[ -s "$folder/sdlaudio.raw" ]] || fail "the disk audio driver wrote no sound"
music=$("$work_dir/audio_match" "$work_dir/intro/audio.wav" "$folder/sdlaudio.raw") || fail "no sound to compare"
echo "music against the capture tool's: $music"
awk -v m="$music" 'BEGIN {
  n = split(m, fields, /[ =]/)
  for (i = 1; i < n; i += 2) value[fields[i]] = fields[i + 1]
  exit !(value["overlap"] >= 40 && value["correlation"] > 0.9 && value["level"] > 0.9 && value["level"] < 1.1)
}' || fail "the sound is not the music at its level ($music)"

# A request to close the window (taskkill without /F sends one) ends it the
# same way. With SDL_STDIO_REDIRECT=0 the log lines come on standard output.
start_windows_show SDL_STDIO_REDIRECT=0
wait_for_window || fail "close request: no window appeared"
wait_for_screen 60 is_drawing || fail "close request: the show drew nothing"
wine taskkill /IM invitation.exe >/dev/null 2>&1 || fail "taskkill found no invitation.exe"
wait_for_exit
[[ $show_status -eq 255 ]] || fail "close request: exit status $show_status"
[[ -e "$folder/stdout.txt" ]] && fail "stdout.txt was written despite SDL_STDIO_REDIRECT=0"
log=$(log_lines "$show_out")
expect_in_order "$log" "${start_up_log[@]}" "Application terminating..."
grep -q "key 'escape'" "$log" && fail "close request: ESC was reported"

pass
