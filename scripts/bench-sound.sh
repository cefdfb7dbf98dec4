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
# The show itself (--show, build/invitation unless told; a zip of the
# Windows build, dist/duska-tarnik-3-invitation-win64.zip say, is run under
# Wine in a prefix of its own): the program run
# full screen on a virtual X server of its own whose screen is a file,
# playing there, in each case of --cases (quiet, stopped twice for 300 ms,
# the sink suspended until half a second after the start, the sink
# suspended 3 s mid-show) against each server of --servers (pulseaudio,
# pipewire: PipeWire with its PulseAudio server run privately), with
# SDL_AUDIODRIVER set only when --sdl-audio names a driver.
# build/invitation-sync-bench finds each picture on the screen among the
# capture tool's frames and the recording in its music, and prints the
# picture against the music heard, the gaps where the sound ran dry and
# the music's first sample against show time 0.
#
# The browsers (scripts/bench-sound-web.mjs): the show in build-web/ played
# there by Chromium and Firefox ESR in windows on the test display; prints
# the pictures, the show's clock and the browser's own account of its
# output against the music as the sink played it. The capture tool of
# build/ renders the music they are matched against.
#
# Figures only: it fails when something cannot be measured, never on them.
#
# Nothing is built here: build/invitation-sound-bench and
# build/invitation-sync-bench (or the ones INVITATION_SOUND_BENCH and
# INVITATION_SYNC_BENCH name), build/invitation-capture and build-web/
# (scripts/build-web.sh; --site names another such folder) must be there.
# --browsers "" leaves the browsers out, --runs 0 the desktop's sound
# layer, --show "" the show. The capture tool's frames for the show are
# kept in ~/.cache/invitation-sync-bench, one set per capture tool.
set -euo pipefail
cd "$(dirname "$0")/.."

usage_line="scripts/bench-sound.sh [--runs N] [--seconds N] [--browsers LIST] [--site DIR]
    [--show PROGRAM] [--show-seconds N] [--cases LIST] [--servers LIST] [--sdl-audio DRIVER]"
usage() {
  echo "usage: $usage_line" >&2
  exit 2
}
runs=3
seconds=15
browsers="chromium firefox"
site=$PWD/build-web
show=$PWD/build/invitation
show_seconds=56
cases="quiet stopped suspended-at-start suspended-mid-show"
servers=pulseaudio
sdl_audio=""
while (($# > 0)); do
  case "$1" in
    --runs) (($# >= 2)) || usage; runs=$2; shift 2 ;;
    --seconds) (($# >= 2)) || usage; seconds=$2; shift 2 ;;
    --browsers) (($# >= 2)) || usage; browsers=$2; shift 2 ;;
    --site) (($# >= 2)) || usage; site=$(realpath "$2"); shift 2 ;;
    --show) (($# >= 2)) || usage; show=${2:+$(realpath "$2")}; shift 2 ;;
    --show-seconds) (($# >= 2)) || usage; show_seconds=$2; shift 2 ;;
    --cases) (($# >= 2)) || usage; cases=$2; shift 2 ;;
    --servers) (($# >= 2)) || usage; servers=$2; shift 2 ;;
    --sdl-audio) (($# >= 2)) || usage; sdl_audio=$2; shift 2 ;;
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
sync_tool=${INVITATION_SYNC_BENCH:-$PWD/build/invitation-sync-bench}
for needed in "$sync_tool" "$PWD/build/invitation-capture" "$show"; do
  [[ -z "$show" || -x "$needed" || ("$needed" == "$show" && "$show" == *.zip && -f "$show") ]] || {
    echo "bench-sound.sh: no $needed for the show; cmake --build build makes it" >&2
    exit 1
  }
done
scripts/install-deps.sh sound-bench
# What the show's part needs beyond that list, as Debian packages.
needs=()
[[ -z "$show" ]] || needs+=(Xvfb:xvfb ffmpeg:ffmpeg)
[[ "$show" != *.zip ]] || needs+=(wine:wine unzip:unzip)
[[ -z "$show" || " $servers " != *" pipewire "* ]] ||
  needs+=(pipewire:pipewire pipewire-pulse:pipewire-pulse wireplumber:wireplumber dbus-daemon:dbus-daemon)
for need in "${needs[@]}"; do
  command -v "${need%%:*}" >/dev/null || {
    echo "bench-sound.sh: no ${need%%:*} for the show (Debian package ${need#*:})" >&2
    exit 1
  }
done
if [[ -n "$browsers" ]]; then
  # shellcheck source=scripts/web-browsers.bash
  source scripts/web-browsers.bash
  prepare_web_browsers
fi

# A server of our own (scripts/sound-server.bash): the machine's sound, if
# it has any, is left alone.
# shellcheck source=scripts/sound-server.bash
source scripts/sound-server.bash
# shellcheck source=scripts/pipewire-server.bash
source scripts/pipewire-server.bash
runtime=$(mktemp -d)
show_display_pid=""
slow_group_dir=""
cleanup() {
  [[ -n "${WINEPREFIX:-}" && "$show" == *.zip ]] && stop_wine "$WINEPREFIX"
  remove_pipewire_server
  remove_sound_server
  [[ -n "$show_display_pid" ]] && kill "$show_display_pid" 2>/dev/null
  [[ -n "$browsers" ]] && stop_test_display 2>/dev/null
  [[ -z "$slow_group_dir" ]] || rmdir "$slow_group_dir" 2>/dev/null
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

# slow_group: a group of processes held to 30 % of one processor (a cgroup:
# version 2's cpu.max, or version 1's quota), where the show can draw no
# more than about ten frames a second, and $runtime/in-slow-group, which
# runs its command in it. Needs root.
slow_group() {
  [[ -z "$slow_group_dir" ]] || return 0
  local name=invitation-bench-$$
  if [[ -f /sys/fs/cgroup/cgroup.controllers ]]; then
    slow_group_dir=/sys/fs/cgroup/$name
    echo +cpu >/sys/fs/cgroup/cgroup.subtree_control 2>/dev/null
    mkdir "$slow_group_dir" && echo "30000 100000" >"$slow_group_dir/cpu.max"
  else
    slow_group_dir=/sys/fs/cgroup/cpu/$name
    mkdir "$slow_group_dir" && echo 100000 >"$slow_group_dir/cpu.cfs_period_us" &&
      echo 30000 >"$slow_group_dir/cpu.cfs_quota_us"
  fi || {
    echo "bench-sound.sh: no group of processes held to 30 % of a processor (needs root and cgroups)" >&2
    return 1
  }
  printf '#!/bin/sh\necho $$ >%s/cgroup.procs && exec "$@"\n' "$slow_group_dir" >"$runtime/in-slow-group"
  chmod +x "$runtime/in-slow-group"
}

# The show on a virtual X server of its own whose screen is a file
# (Xvfb -fbdir), at the show's own 1024 by 768, read by the sync bench.
show_case() {
  local server=$1 case=$2 actions=()
  case "$case" in
    quiet) ;;
    stopped)
      # shellcheck disable=SC2016 # the sync bench's shell expands SHOW_PID
      actions=(--at 15 'kill -STOP $SHOW_PID' --at 15.3 'kill -CONT $SHOW_PID'
        --at 30 'kill -STOP $SHOW_PID' --at 30.3 'kill -CONT $SHOW_PID') ;;
    suspended-at-start)
      actions=(--at -0.3 'pactl suspend-sink nowhere 1' --at 0.5 'pactl suspend-sink nowhere 0') ;;
    suspended-mid-show)
      actions=(--at 20 'pactl suspend-sink nowhere 1' --at 23 'pactl suspend-sink nowhere 0') ;;
    slow-machine) slow_group || exit 1 ;;
    *)
      echo "bench-sound.sh: no case '$case' (quiet, stopped, suspended-at-start, suspended-mid-show, slow-machine)" >&2
      exit 2 ;;
  esac
  echo "$server, $case:"
  local log=$runtime/show-$server-$case.log out=$runtime/result-$server-$case command
  if [[ "$show" == *.zip ]]; then
    # The Windows program writes its log beside itself (stdout.txt).
    command="env -C '$runtime/windows' wine ./invitation.exe >'$log' 2>&1"
  else
    command="'$show' >'$log' 2>&1"
  fi
  [[ "$case" != slow-machine ]] || command="'$runtime/in-slow-group' $command"
  # SDL_AUDIODRIVER only when --sdl-audio names one: the show chooses its
  # output as it does for anyone who starts it.
  local driver=(-u SDL_AUDIODRIVER)
  [[ -z "$sdl_audio" ]] || driver=(SDL_AUDIODRIVER="$sdl_audio")
  (cd "$runtime" && env "${driver[@]}" DISPLAY="$show_display" LIBGL_ALWAYS_SOFTWARE=1 \
    "$sync_tool" --reference "$frames" --screen "$runtime/screen/Xvfb_screen0" --seconds "$show_seconds" \
    --moments "$moments" --record "parec --raw --format=s16le --rate=44100 --channels=2 --latency-msec=2 -d nowhere.monitor" \
    --show "$command" "${actions[@]}") | tee "$out" | grep -v '^result' | sed 's/^/  /'
  pactl suspend-sink nowhere 0 2>/dev/null || true
  [[ "$show" != *.zip ]] || stop_wine "$WINEPREFIX"
  summary+=("$(printf '%-11s %-19s %s' "$server" "$case" "$(grep '^result' "$out" | cut -d' ' -f2-)")")
}

if [[ -n "$show" ]]; then
  # The intro's moments where a picture or a phrase appears, as the show
  # lists them.
  moments=$("$PWD/build/invitation-capture" --moments | grep -oE '"at": [0-9]+' | grep -oE '[0-9]+$' |
    sort -n -u | paste -sd,)
  [[ -n "$moments" ]] || { echo "bench-sound.sh: build/invitation-capture --moments listed none" >&2; exit 1; }
  mkdir -p "$runtime/screen"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -fbdir "$runtime/screen" -nolisten tcp -noreset +extension GLX \
    3>"$runtime/display" 2>"$runtime/xvfb.log" &
  show_display_pid=$!
  for _ in $(seq 100); do
    [[ -s "$runtime/display" ]] && break
    sleep 0.1
  done
  show_display=":$(head -n1 "$runtime/display")"
  [[ -s "$runtime/display" ]] || { cat "$runtime/xvfb.log" >&2; echo "bench-sound.sh: no virtual X server" >&2; exit 1; }
  capture=(build/invitation-capture)
  key=$(sha256sum build/invitation-capture | cut -c1-16)-$show_seconds
  if [[ "$show" == *.zip ]]; then
    # The Windows program takes arial.ttf and arialbd.ttf from the Windows
    # font folder; Liberation Sans has the same metrics, and the capture
    # tool is given the same files (as tests/windows/common.bash does).
    # shellcheck source=tests/windows/wine.bash
    source tests/windows/wine.bash
    liberation=/usr/share/fonts/truetype/liberation2
    export WINEPREFIX=$runtime/prefix
    echo "a Wine prefix for the Windows program"
    DISPLAY=$show_display make_wine_prefix "$WINEPREFIX" || { echo "bench-sound.sh: wineboot could not make a Wine prefix" >&2; exit 1; }
    cp "$liberation/LiberationSans-Regular.ttf" "$WINEPREFIX/drive_c/windows/Fonts/arial.ttf"
    cp "$liberation/LiberationSans-Bold.ttf" "$WINEPREFIX/drive_c/windows/Fonts/arialbd.ttf"
    unzip -q "$show" -d "$runtime/windows"
    capture=(env INVITATION_FONT_REGULAR="$liberation/LiberationSans-Regular.ttf"
      INVITATION_FONT_BOLD="$liberation/LiberationSans-Bold.ttf" build/invitation-capture)
    key+=-liberation
  fi
  # The capture tool's frames, one a hundredth, and its music, made once
  # for each capture tool (a few minutes); only the frames' reductions are
  # kept (150 MB against 2 GB of pictures).
  frames=${XDG_CACHE_HOME:-$HOME/.cache}/invitation-sync-bench/$key
  if [[ ! -f "$frames/thumbnails.bin" ]]; then
    echo "the capture tool's frames for the show (once, a few minutes)"
    rm -rf "$frames.partial"
    "${capture[@]}" --from 0 --to $((show_seconds * 100)) --fps 100 -o "$frames.partial/" >/dev/null
    "$sync_tool" --reference "$frames.partial" --prepare
    find "$frames.partial" -name '*.png' -delete
    mv "$frames.partial" "$frames"
  fi
  summary=()
  echo
  echo "the show ($show) against a null sink, $show_seconds s a case (ms; picture - music: negative is picture early)"
  for server in $servers; do
    case "$server" in
      pulseaudio) ;;
      pipewire)
        stop_sound_server TERM
        start_pipewire_server || { echo "bench-sound.sh: PipeWire did not start" >&2; exit 1; } ;;
      *) echo "bench-sound.sh: no server '$server' (pulseaudio, pipewire)" >&2; exit 2 ;;
    esac
    for case in $cases; do
      show_case "$server" "$case"
    done
    if [[ "$server" == pipewire ]]; then
      remove_pipewire_server
      start_sound_server || { echo "bench-sound.sh: the sound server did not start again" >&2; exit 1; }
    fi
  done
  echo
  printf '%-11s %-19s %s\n' server case "picture - music at the moments (median), each picture (median, worst); gaps; first sample after show time 0"
  printf '%s\n' "${summary[@]}"
fi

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
