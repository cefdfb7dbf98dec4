# Sourced by the tests whose sound server goes away in the middle of the
# show (the Linux program's and the Windows program's), after common.bash
# and screen.bash.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/sound-server.bash"

# server_goes_and_comes_back STILL WHAT SECONDS PROPERTY...: kills the sound
# server while the show plays into it; the show must run on to STILL (WHAT
# names it), and when the server starts again, the music must come back to
# it, as a stream with all the PROPERTY... within SECONDS.
server_goes_and_comes_back() {
  local still=$1 what=$2 seconds=$3
  shift 3
  stop_sound_server KILL
  grab_until_match "$work_dir/shots" "$still" 40
  local matched=$?
  echo "  without a sound server: $grab_count screens, closest mean difference $best_difference to $what"
  ((matched == 0)) || fail "without its sound server the show stood still ($best_difference)"

  start_sound_server || fail "the sound server did not start again"
  wait_for_stream "$seconds" "$@" || fail "the music did not come back with the server"
  echo "  the show plays into the server again"
}
