#!/usr/bin/env bash
# One of the Windows program's tests, as CTest runs it: under Wine in the
# shared prefix (tests/windows/prefix.sh), on a virtual display of its own,
# on the zip given and with the Linux build's capture tool for references.
# It fails as well when the test leaves the prefix changed.
#
#   tests/windows/run.sh TEST ZIP LINUX_BUILD_DIR STATE_DIR
#
# INVITATION_TEST_SHOTS=DIR keeps the test's screenshots there.
set -uo pipefail
cd "$(dirname "$0")/../.."
test=$1 zip=$2 build=$3 state=$4
unset DISPLAY
source scripts/test-display.sh
start_test_display || exit 1
export WINE_TEST_PREFIX=$state/prefix
bash "tests/windows/$test.sh" "$zip" "$build"
status=$?
listing() { (cd "$WINE_TEST_PREFIX" && find drive_c | LC_ALL=C sort); }
if ! listing | diff "$state/clean-listing" - >/dev/null; then
  echo "FAIL: $test left the Wine prefix changed:"
  listing | diff "$state/clean-listing" - | sed -n 's/^[<>]/  &/p'
  status=1
fi
exit "$status"
