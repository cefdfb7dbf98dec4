#!/usr/bin/env bash
# The web zip plays as a viewer meets it, in Chromium and Firefox ESR with
# no flags that loosen what a page may do: unpacked into an empty folder,
# from its index.html opened as a file (a double click) and from Python's
# plain web server, which sends the files as they are. Each way the show
# must reach 3 s of its music with its sound running
# (tests/web/play-once.mjs).
#
#   web_zip_plays.sh RELEASE_DIR BUILD_DIR
set -uo pipefail
release_dir=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/common.bash"
repo=$(cd "$here/../.." && pwd)

zip=$release_dir/duska-tarnik-3-invitation-web.zip
[[ -f "$zip" ]] || fail "no $zip"
(cd "$repo" && source scripts/web-browsers.bash && prepare_web_browsers) >"$work_dir/prepare.log" 2>&1 || {
  tail -n 20 "$work_dir/prepare.log" >&2
  fail "the browsers could not be prepared"
}
mkdir "$work_dir/site"
unzip -q "$zip" -d "$work_dir/site" || fail "the zip does not unpack"

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work_dir/site" >"$work_dir/server.log" 2>&1 &
extra_pids+=($!)
for _ in $(seq 50); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done

shots=${INVITATION_TEST_SHOTS:-$work_dir}
mkdir -p "$shots"
failed=0
for browser in chromium firefox; do
  for way in file server; do
    if [[ $way == file ]]; then
      url=file://$work_dir/site/index.html
    else
      url=http://127.0.0.1:$port/
    fi
    node "$repo/tests/web/play-once.mjs" "$browser" "$url" "$shots/release-$browser-$way.png" || failed=1
  done
done
((failed == 0)) || fail "the web zip does not play every way"
pass
