#!/usr/bin/env bash
# The show's sound against a real output: a PulseAudio server of its own
# with a sink that plays to nowhere, and the sink's monitor recorded (parec)
# to say which frame of the music it played when.
#
# The desktop: the show's module played there through the server's own
# output and through SDL's (SDL_AUDIODRIVER=pulseaudio); prints the lead of the sound layer's heard
# position, where the spectrum's window ends, for each run
# (build/invitation-sound-bench does the measuring). The sink hands its
# monitor a block as it renders it, a few ms before its own clock plays it,
# so the true lead is that much larger than measured.
#
# The browsers (scripts/bench-sound-web.mjs): the show in build-web/ played
# there by Chromium and Firefox ESR in windows on the test display; prints
# the pictures, the show's clock and the browser's own account of its
# output against the music as the sink played it. The capture tool of
# build/ renders the music they are matched against.
#
# Figures only: it fails when something cannot be measured, never on them.
#
#   scripts/bench-sound.sh [--runs N] [--seconds N] [--browsers LIST] [--site DIR]
#
# Nothing is built here: build/invitation-sound-bench (or the one
# INVITATION_SOUND_BENCH names), build/invitation-capture and build-web/
# (scripts/build-web.sh; --site names another such folder) must be there.
# --browsers "" leaves the browsers out, --runs 0 the desktop.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  sed -n '21p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
runs=3
seconds=15
browsers="chromium firefox"
site=$PWD/build-web
while (($# > 0)); do
  case "$1" in
    --runs) (($# >= 2)) || usage; runs=$2; shift 2 ;;
    --seconds) (($# >= 2)) || usage; seconds=$2; shift 2 ;;
    --browsers) (($# >= 2)) || usage; browsers=$2; shift 2 ;;
    --site) (($# >= 2)) || usage; site=$(realpath "$2"); shift 2 ;;
    *) usage ;;
  esac
done

tool=${INVITATION_SOUND_BENCH:-$PWD/build/invitation-sound-bench}
[[ "$runs" == 0 || -x "$tool" ]] || {
  echo "bench-sound.sh: no $tool; cmake --build build --target invitation-sound-bench makes it" >&2
  exit 1
}
for needed in "$PWD/build/invitation-capture" "$site/invitation.js"; do
  [[ -z "$browsers" || -e "$needed" ]] || {
    echo "bench-sound.sh: no $needed for the browsers; ./test.sh and scripts/build-web.sh make it" >&2
    exit 1
  }
done
scripts/install-deps.sh sound-bench
if [[ -n "$browsers" ]]; then
  # shellcheck source=scripts/web-browsers.bash
  source scripts/web-browsers.bash
  prepare_web_browsers
fi

# A server of our own (scripts/sound-server.bash): the machine's sound, if
# it has any, is left alone.
# shellcheck source=scripts/sound-server.bash
source scripts/sound-server.bash
runtime=$(mktemp -d)
cleanup() {
  remove_sound_server
  [[ -n "$browsers" ]] && stop_test_display 2>/dev/null
  rm -rf "$runtime"
}
trap cleanup EXIT
start_sound_server || {
  echo "bench-sound.sh: the sound server did not start" >&2
  exit 1
}

((runs == 0)) || echo "the sound layer's heard position against PulseAudio's null sink, $seconds s a run"
# Both of the desktop's outputs: the server's own, which the show takes
# when a server answers, and SDL's, which it takes when SDL_AUDIODRIVER
# names a driver.
for run in $(seq "$runs"); do
  for output in server sdl; do
    echo "run $run, $output output:"
    if [[ $output == sdl ]]; then driver=(SDL_AUDIODRIVER=pulseaudio); else driver=(-u SDL_AUDIODRIVER); fi
    env "${driver[@]}" "$tool" --seconds "$seconds" \
      --record "parec --raw --format=s16le --rate=44100 --channels=2 --latency-msec=2 -d nowhere.monitor" |
      sed 's/^/  /'
  done
done

[[ -n "$browsers" ]] || exit 0
echo
echo "the browsers' show against PulseAudio's null sink, the first 45 s of the music"
# The capture tool's music from show time 0; one frame a second is drawn
# along with it.
"$PWD/build/invitation-capture" --from 0 --to 5000 --fps 1 -o "$runtime/reference/" >/dev/null
source scripts/test-display.sh
start_test_display
# The display sets a trap of its own; ours stops it and the server.
trap cleanup EXIT
node scripts/bench-sound-web.mjs "$site" \
  "$runtime/reference/audio.wav" --seconds 45 --browsers "$browsers"
