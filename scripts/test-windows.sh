#!/usr/bin/env bash
# Tests of the Windows program: runs each test in tests/windows/ on the zip
# that scripts/build-windows.sh --zip writes, under Wine, each on a virtual
# display of its own. Where the Windows program is held against the Linux
# one, the Linux build's capture tool draws the reference. Neither is built
# here: make the zip and the Linux build first.
#
#   scripts/test-windows.sh [--zip FILE] [--build DIR]
#
# By default the zip in dist/ and the Linux build in build/. One Wine prefix
# is made for all tests (that takes a while); each test leaves it as it
# found it. INVITATION_TEST_SHOTS=DIR keeps the tests' screenshots there.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

usage() {
  sed -n '8p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
zip=$root/dist/duska-tarnik-3-invitation-win64.zip
build=$root/build
while (($# > 0)); do
  case "$1" in
    --zip) (($# >= 2)) || usage; zip=$(realpath "$2"); shift 2 ;;
    --build) (($# >= 2)) || usage; build=$(realpath "$2"); shift 2 ;;
    *) usage ;;
  esac
done
[[ -f "$zip" ]] || {
  echo "test-windows.sh: no zip at $zip; scripts/build-windows.sh --zip makes it" >&2
  exit 1
}
[[ -x "$build/invitation-capture" ]] || {
  echo "test-windows.sh: no capture tool at $build/invitation-capture; ./test.sh builds it" >&2
  exit 1
}

scripts/install-deps.sh test

source scripts/test-display.sh
source tests/windows/wine.bash
prefix=""
clean_listing=""
cleanup() {
  if [[ -n "$prefix" ]]; then
    stop_wine "$prefix"
    rm -rf "$prefix"
  fi
  [[ -n "$clean_listing" ]] && rm -f "$clean_listing"
  stop_test_display 2>/dev/null || true
}
trap cleanup EXIT
start_test_display
# start_test_display sets a trap of its own when it starts a display.
trap cleanup EXIT

started=$SECONDS
prefix=$(mktemp -d)
echo "making a Wine prefix in $prefix"
make_wine_prefix "$prefix" || {
  echo "test-windows.sh: wineboot could not make a Wine prefix" >&2
  exit 1
}
export WINE_TEST_PREFIX=$prefix
# What a test leaves in the shared prefix would change the tests after it.
listing() {
  (cd "$prefix" && find drive_c | LC_ALL=C sort)
}
clean_listing=$(mktemp)
listing >"$clean_listing"

passed=0
failed=0
failures=()
for test in tests/windows/*.sh; do
  name=$(basename "$test" .sh)
  echo
  echo "=== $name"
  ok=true
  bash "$test" "$zip" "$build" || ok=false
  if ! listing | diff "$clean_listing" - >/dev/null; then
    echo "FAIL: $name left the Wine prefix changed:"
    listing | diff "$clean_listing" - | sed -n 's/^[<>]/  &/p'
    ok=false
  fi
  if $ok; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failures+=("$name")
  fi
done

echo
echo "took $((SECONDS - started)) s"
((failed == 0)) || echo "failed: ${failures[*]}"
echo "$passed passed, $failed failed"
((failed == 0))
