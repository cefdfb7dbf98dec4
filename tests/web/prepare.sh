#!/usr/bin/env bash
# What the browser tests share, as CTest sets it up before them, in two
# parts: the capture tool's stills of the moments the tests look for (see
# show.test.mjs), which need only the Linux build and so are drawn while
# the browser build is still going; and the site, the zip unpacked, with
# the browsers and puppeteer-core.
#
#   tests/web/prepare.sh stills LINUX_BUILD_DIR STATE_DIR
#   tests/web/prepare.sh site ZIP STATE_DIR
set -euo pipefail
cd "$(dirname "$0")/../.."
usage() {
  echo "usage: tests/web/prepare.sh stills LINUX_BUILD_DIR STATE_DIR | site ZIP STATE_DIR" >&2
  exit 2
}
(($# == 3)) || usage
part=$1 from=$2 state=$3
case "$part" in
  stills)
    rm -rf "$state/stills"
    mkdir -p "$state/stills"
    for window in 590-610 3600-3800 5650-5950; do
      "$from/invitation-capture" --from "${window%-*}" --to "${window#*-}" --fps 100 \
        -o "$state/stills/$window" >/dev/null
    done
    "$from/invitation-capture" --at 600 --size 1280x720 -o "$state/stills/pic1-1280x720.png" >/dev/null
    ;;
  site)
    source scripts/web-browsers.bash
    prepare_web_browsers
    rm -rf "$state/site"
    mkdir -p "$state/site"
    unzip -q "$from" -d "$state/site"
    ;;
  *) usage ;;
esac
