#!/usr/bin/env bash
# What the browser tests share, as CTest sets it up before them: the
# browsers and puppeteer-core, the zip unpacked as a site, and the capture
# tool's stills of the moments the tests look for (see show.test.mjs).
#
#   tests/web/prepare.sh ZIP LINUX_BUILD_DIR STATE_DIR
set -euo pipefail
cd "$(dirname "$0")/../.."
zip=$1 build=$2 state=$3
source scripts/web-browsers.bash
prepare_web_browsers
rm -rf "$state"
mkdir -p "$state/site" "$state/stills"
unzip -q "$zip" -d "$state/site"
for window in 590-610 3600-3800 5650-5950; do
  "$build/invitation-capture" --from "${window%-*}" --to "${window#*-}" --fps 100 \
    -o "$state/stills/$window" >/dev/null
done
"$build/invitation-capture" --at 600 --size 1280x720 -o "$state/stills/pic1-1280x720.png" >/dev/null
