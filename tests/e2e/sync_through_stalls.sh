#!/usr/bin/env bash
# The pictures stay on the music through what delays the sound: the program
# stopped for 300 ms (as a busy machine stops it) and its output suspended
# for a second and resumed. Seen from outside, as a viewer would: the screen
# read as it changes and the sound server's sink recorded, both matched
# against the capture tool's frames and music (the sync bench). Where the
# show's clock ran on by itself, the pictures would lead the music by the
# length of the delay from then on.
set -uo pipefail
build_dir=$1
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/../../scripts/sound-server.bash"
# Small, so that the capture tool's frames are quick to make; the show
# fills the screen at its size.
test_display_size=512x384
test_display_fbdir=$work_dir/screen
mkdir -p "$test_display_fbdir"
use_own_display
exit_hooks+=(remove_sound_server)
start_sound_server || fail "no sound server"

seconds=10
# How far the pictures may move against the music: well under the shortest
# delay below, and well over what the measure itself wanders by.
allowed_ms=100
reference=$work_dir/reference
env -u DISPLAY "$build_dir/invitation-capture" --from 0 --to $((seconds * 100)) --fps 100 \
  --size "$test_display_size" -o "$reference/" >/dev/null || fail "the capture tool failed"

# Each case: its name and the sync bench's commands during the show.
# shellcheck disable=SC2016 # the sync bench's shell expands SHOW_PID
cases=(
  'stopped for 300 ms|--at|5|kill -STOP $SHOW_PID|--at|5.3|kill -CONT $SHOW_PID'
  'output suspended for 1 s|--at|5|pactl suspend-sink nowhere 1|--at|6|pactl suspend-sink nowhere 0'
)
for case in "${cases[@]}"; do
  IFS='|' read -r -a fields <<<"$case"
  name=${fields[0]} actions=("${fields[@]:1}")
  result=$work_dir/result
  (cd "$work_dir" && env -u SDL_AUDIODRIVER "$build_dir/invitation-sync-bench" --reference "$reference" \
    --screen "$test_display_fbdir/Xvfb_screen0" --seconds "$seconds" \
    --record "parec --raw --format=s16le --rate=44100 --channels=2 --latency-msec=2 -d nowhere.monitor" \
    --show "'$build_dir/invitation' >'$work_dir/show.log' 2>&1" "${actions[@]}") >"$result" 2>&1 ||
    { cat "$result" >&2; fail "$name: the show could not be measured"; }
  pactl suspend-sink nowhere 0 2>/dev/null
  moved=$(sed -n 's/^result .*moved_ms=\([-+0-9]*\)$/\1/p' "$result")
  echo "$name: $(grep '^picture - music heard before' "$result")"
  [[ -n "$moved" ]] || { cat "$result" >&2; fail "$name: no pictures to compare before and after"; }
  ((${moved#+} <= allowed_ms && ${moved#+} >= -allowed_ms)) ||
    { cat "$result" >&2; fail "$name: the pictures moved by $moved ms against the music"; }
done

pass
