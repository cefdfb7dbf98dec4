#!/usr/bin/env bash
# The show's sound server goes away in the middle of the show and comes back,
# for each of the desktop's outputs that play into it: the show runs on
# meanwhile (its clock, which follows the music, must not stand still with an
# output that plays nothing), the music comes back when the server does, and
# ESC ends it as always.
set -uo pipefail
build_dir=$1
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/screen.bash"
source "$(dirname "$0")/server_outage.bash"
use_own_display
exit_hooks+=(remove_sound_server)

# The first picture is alone and fully in from 5.5 to 7 seconds: the show
# reaches it without a server.
pic1=$work_dir/pic1.png
env -u DISPLAY "$build_dir/invitation-capture" --at 600 -o "$pic1" >/dev/null || fail "the capture tool failed"

# Each output: what chooses it, and the properties its stream has in the
# server's list.
outputs=(
  "the server's own|-u SDL_AUDIODRIVER|media.name = \"Music\"|application.name = \"Duska Tarnik 3 Invitation!\""
  "SDL's|SDL_AUDIODRIVER=pulseaudio|media.name = \"Audio Stream\""
)
for case in "${outputs[@]}"; do
  IFS='|' read -r -a fields <<<"$case"
  name=${fields[0]} choice=${fields[1]} properties=("${fields[@]:2}")
  echo "$name output:"
  start_sound_server || fail "no sound server"
  # shellcheck disable=SC2086
  start_show env $choice "$build_dir/invitation"
  wait_for_window || fail "no window appeared"
  wait_for_stream 10 "${properties[@]}" || fail "the show does not play into the sound server through $name output"
  sleep 1

  server_goes_and_comes_back "$pic1" "the first picture" 10 "${properties[@]}"

  hold_escape
  [[ $show_status -eq 255 ]] || fail "ESC exit status $show_status"
  expect_in_order "$show_out" "--- Application started ---" "key 'escape' pressed.Application terminating..."
  stop_sound_server
done

pass
