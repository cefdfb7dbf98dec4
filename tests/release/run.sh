#!/usr/bin/env bash
# One check of the release set, as CTest runs it, on a virtual display of
# its own:
#
#   tests/release/run.sh TEST SET_DIR RELEASE_BUILD_DIR
set -uo pipefail
cd "$(dirname "$0")/../.."
test=$1 set_dir=$2 build=$3
unset DISPLAY
source scripts/test-display.sh
start_test_display || exit 1
bash "tests/release/$test.sh" "$set_dir" "$build"
