#!/usr/bin/env bash
# The Windows program plays through the system's own audio (WASAPI, which
# INVITATION_SOUND_OUTPUT=wasapi asks for) into a PulseAudio server of the
# test's own, by way of Wine's PulseAudio driver;
# the server goes away in the middle of the show and comes back: the show
# runs on meanwhile (its clock follows the music and must not stand still
# with an output that plays nothing), the music comes back when the server
# does, and ESC ends it as always. tests/e2e/sound_server.sh is the Linux
# program's.
#
#   sound_server.sh ZIP BUILD_DIR
set -uo pipefail
zip=$1
build_dir=$2
source "$(dirname "$0")/common.bash"
source "$windows_tests/../e2e/server_outage.bash"
install_show_fonts
exit_hooks+=(remove_sound_server)

# The program's own WASAPI output plays the mixer's 16-bit stereo, where
# SDL's would hand Wine the device's mix format (32-bit floats). Wine starts
# its own services along with the program, so it may take a while.
wasapi_stream="s16le 2ch 44100Hz"

# The second picture is alone and fully in from 12 to 13 seconds of show
# time: the show reaches it without a server.
pic2=$work_dir/pic2.png
capture --at 1250 -o "$pic2"

start_sound_server || fail "no sound server"
# The tests' display asks for SDL's dummy driver (scripts/test-display.sh);
# without SDL_AUDIODRIVER the program takes the output asked for.
start_windows_show -u SDL_AUDIODRIVER INVITATION_SOUND_OUTPUT=wasapi
wait_for_window || fail "no window appeared"
wait_for_stream 60 "$wasapi_stream" || fail "the program does not play into the sound server through its WASAPI output"
echo "the program plays into the sound server"
sleep 1

server_goes_and_comes_back "$pic2" "the second picture" 60 "$wasapi_stream"

quit_with_escape
expect_in_order "$log" "${start_up_log[@]}" "$escape_log"
grep -q "Error" "$log" && fail "the log has an error"

pass
