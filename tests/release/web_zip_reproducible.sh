#!/usr/bin/env bash
# The same sources give the same web zip: the checkout's tracked files are
# copied into a folder elsewhere, the browser build is made there from
# scratch (its own build folder, the same cached libraries) and its zip
# must be the set's byte for byte. A build path, a time or a random id
# that reached the zip would tell the two apart.
#
#   web_zip_reproducible.sh RELEASE_DIR BUILD_DIR
set -uo pipefail
release_dir=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/common.bash"
repo=$(cd "$here/../.." && pwd)

name=duska-tarnik-3-invitation
zip=$release_dir/$name-web.zip
[[ -f "$zip" ]] || fail "no $zip"

# The copy is no checkout: it is told where the third-party folder is, as
# the checkout's own scripts find it.
third_party=$(repo=$repo builder=web_zip_reproducible bash -c \
  'source "$repo/scripts/source-libraries.bash" && echo "$third_party"') || fail "no third-party folder"
copy=$work_dir/copy
mkdir -p "$copy"
(cd "$repo" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$copy" || fail "could not copy the sources"

# Giving way to the tests beside it, as the release set does.
INVITATION_THIRD_PARTY=$third_party nice -n 10 "$copy/scripts/build-web.sh" --zip >"$work_dir/build.log" 2>&1 || {
  tail -n 30 "$work_dir/build.log" >&2
  fail "the second web build failed"
}
again=$copy/dist/$name-web.zip
first_sum=$(sha256sum "$zip" | cut -d' ' -f1)
second_sum=$(sha256sum "$again" | cut -d' ' -f1)
echo "web zip: $first_sum from the checkout, $second_sum from a copy built elsewhere"
if [[ "$first_sum" != "$second_sum" ]]; then
  mkdir -p "$work_dir/one" "$work_dir/two"
  unzip -q "$zip" -d "$work_dir/one"
  unzip -q "$again" -d "$work_dir/two"
  diff -rq "$work_dir/one" "$work_dir/two" >&2
  fail "the same sources gave two different web zips"
fi

pass
