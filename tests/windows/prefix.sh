#!/usr/bin/env bash
# The Wine prefix the Windows tests share, as CTest sets it up and takes it
# down around them (tests/windows/run.sh runs each test in it):
#
#   tests/windows/prefix.sh setup|cleanup STATE_DIR
#
# Making it takes a while; each test must leave it as it found it, which
# the listing of its files kept here tells.
set -euo pipefail
cd "$(dirname "$0")/../.."
action=$1 state=$2
source tests/windows/wine.bash
case "$action" in
  setup)
    rm -rf "$state"
    mkdir -p "$state"
    unset DISPLAY
    source scripts/test-display.sh
    start_test_display
    echo "making a Wine prefix in $state/prefix"
    make_wine_prefix "$state/prefix" || { echo "wineboot could not make a Wine prefix" >&2; exit 1; }
    (cd "$state/prefix" && find drive_c | LC_ALL=C sort) >"$state/clean-listing"
    ;;
  cleanup)
    [[ -d "$state/prefix" ]] && stop_wine "$state/prefix"
    rm -rf "$state"
    ;;
  *) echo "usage: tests/windows/prefix.sh setup|cleanup STATE_DIR" >&2; exit 2 ;;
esac
