#!/usr/bin/env bash
# No sound device: the program says so in its log, "Error!" and the
# reason, and runs silent: the first picture shows as it does with sound,
# and ESC ends it.
#
#   fault_no_sound.sh ZIP BUILD_DIR
set -uo pipefail
zip=$1
build_dir=$2
source "$(dirname "$0")/common.bash"
install_show_fonts

pic1=$work_dir/pic1.png
capture --at 600 -o "$pic1"

# SDL knows no driver of that name, so no device opens.
start_windows_show SDL_AUDIODRIVER=no-such-driver
wait_for_window || fail "no window appeared"
grab_until_match "$work_dir/shots" "$pic1" 40
pic1_shown=$?
echo "$grab_count screens against the first picture: closest mean difference $best_difference"
((pic1_shown == 0)) || fail "the first picture never filled the screen ($best_difference)"

quit_with_escape
expect_in_order "$log" \
  "--- Application started ---Error!"$'\n'"Error initializing output device."$'\n' \
  "$escape_log"
[[ -e "$folder/sdlaudio.raw" ]] && fail "sound was written"

pass
