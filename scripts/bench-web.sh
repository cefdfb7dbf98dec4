#!/usr/bin/env bash
# How fast the show runs in a browser, beside the desktop: the frame rate of
# each scene in the native benchmark and in the browser build's
# (index.html?bench) in Chromium and Firefox ESR, in one run; the bytes a
# load of the page fetches from a server that does not compress, and each
# file of the zip as it is and gzip -9 (as a server that compresses would
# send it); the time from the click on the start screen to the first frame
# and to the first sound heard;
# and how the show keeps to its music, watched from outside the program over
# the first --sync-seconds of it (70): the pictures against the music, the
# gaps in the sound, the spectrum against the music heard and the longest
# frames. Figures only: it fails when something cannot be measured, never on
# speed.
#
#   scripts/bench-web.sh [--frames N] [--runs N] [--sync-seconds N] [--no-build] [--raw FILE]
#
# It runs scripts/build-web.sh --zip first (only our code is rebuilt when
# the libraries are cached), unless --no-build. The native benchmark is
# build/invitation-bench, or the one INVITATION_NATIVE_BENCH names; it is
# not built here. Firefox and the native benchmark draw on the test display
# (Mesa's llvmpipe), Chromium headless with SwiftShader. --runs is how many
# loads of the page the times to the first frame and sound are the median
# of; --raw FILE
# keeps every figure as JSON.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

usage() {
  sed -n '15p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
frames=200
runs=5
sync_seconds=70
build=true
raw=""
while (($# > 0)); do
  case "$1" in
    --frames) (($# >= 2)) || usage; frames=$2; shift 2 ;;
    --runs) (($# >= 2)) || usage; runs=$2; shift 2 ;;
    --sync-seconds) (($# >= 2)) || usage; sync_seconds=$2; shift 2 ;;
    --no-build) build=false; shift ;;
    --raw) (($# >= 2)) || usage; raw=$(realpath "$2"); shift 2 ;;
    *) usage ;;
  esac
done

native=${INVITATION_NATIVE_BENCH:-$repo/build/invitation-bench}
[[ -x "$native" ]] || {
  echo "bench-web.sh: no native benchmark at $native;" \
    "cmake --build build --target invitation-bench makes it" >&2
  exit 1
}
$build && scripts/build-web.sh --zip
site=$repo/build-web
zip=$repo/dist/duska-tarnik-3-invitation-web.zip
for file in "$site/invitation-bench.js" "$zip"; do
  [[ -f "$file" ]] || {
    echo "bench-web.sh: no $file; scripts/build-web.sh --zip makes it" >&2
    exit 1
  }
done

# shellcheck source=scripts/web-browsers.bash
source scripts/web-browsers.bash
prepare_web_browsers

work=$(mktemp -d)
cleanup() {
  rm -rf "$work"
  stop_test_display 2>/dev/null || true
}
trap cleanup EXIT
source scripts/test-display.sh
start_test_display
trap cleanup EXIT

echo "native benchmark ($native)..." >&2
"$native" --json --frames "$frames" >"$work/native.json"
echo "browsers..." >&2
node scripts/bench-web.mjs "$site" --native "$work/native.json" --frames "$frames" --runs "$runs" \
  --sync-seconds "$sync_seconds" ${raw:+--raw "$raw"}

echo
echo "the zip's files ($(basename "$zip")), each gzip -9 (and as it is):"
mkdir "$work/zip"
unzip -q "$zip" -d "$work/zip"
total=0
while read -r file; do
  bytes=$(gzip -9 -c "$work/zip/$file" | wc -c)
  total=$((total + bytes))
  printf '  %-22s %9d bytes  (%d as it is)\n' "$file" "$bytes" "$(stat -c %s "$work/zip/$file")"
done < <(cd "$work/zip" && find . -type f -printf '%P\n' | LC_ALL=C sort)
printf '  %-22s %9d bytes  (%s MB; the zip itself %d bytes)\n' total "$total" \
  "$(awk -v bytes="$total" 'BEGIN { printf "%.2f", bytes / 1e6 }')" "$(stat -c %s "$zip")"
