#!/usr/bin/env bash
# Tests of the browser build: the zip that scripts/build-web.sh --zip writes,
# unpacked into an empty folder, served on 127.0.0.1 and played in Debian's
# Chromium (headless, WebGL through SwiftShader) and Firefox ESR (on the test
# display, WebGL through Mesa), driven by puppeteer-core (tests/web/). The
# Linux build's capture tool draws the stills the screenshots are held
# against. Neither is built here: make the zip and the Linux build first.
#
#   scripts/test-web.sh [--zip FILE] [--build DIR] [--browsers "chromium firefox"]
#
# INVITATION_TEST_SHOTS=DIR keeps the screenshots there.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

usage() {
  sed -n '9p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
zip=$root/dist/duska-tarnik-3-invitation-web.zip
build=$root/build
browsers="chromium firefox"
while (($# > 0)); do
  case "$1" in
    --zip) (($# >= 2)) || usage; zip=$(realpath "$2"); shift 2 ;;
    --build) (($# >= 2)) || usage; build=$(realpath "$2"); shift 2 ;;
    --browsers) (($# >= 2)) || usage; browsers=$2; shift 2 ;;
    *) usage ;;
  esac
done
[[ -f "$zip" ]] || {
  echo "test-web.sh: no zip at $zip; scripts/build-web.sh --zip makes it" >&2
  exit 1
}
[[ -x "$build/invitation-capture" ]] || {
  echo "test-web.sh: no capture tool at $build/invitation-capture; ./test.sh builds it" >&2
  exit 1
}

# shellcheck source=scripts/web-browsers.bash
source scripts/web-browsers.bash
prepare_web_browsers

work=$(mktemp -d)
cleanup() {
  rm -rf "$work"
  stop_test_display 2>/dev/null || true
}
trap cleanup EXIT

mkdir "$work/site" "$work/stills"
unzip -q "$zip" -d "$work/site"
# The stills around each moment the tests catch, one every hundredth of a
# second: a screenshot is taken when the browser gets to it, so the test
# looks for the frame it shows (see tests/web/show.test.mjs).
for window in 590-610 3600-3800 5650-5950; do
  "$build/invitation-capture" --from "${window%-*}" --to "${window#*-}" --fps 100 \
    -o "$work/stills/$window" >/dev/null
done
"$build/invitation-capture" --at 600 --size 1280x720 -o "$work/stills/pic1-1280x720.png" >/dev/null

source scripts/test-display.sh
start_test_display
trap cleanup EXIT

INVITATION_WEB_FOLDER="$work/site" INVITATION_STILLS="$work/stills" INVITATION_BROWSERS="$browsers" \
  node --test --test-reporter=spec tests/web/
