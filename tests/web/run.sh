#!/usr/bin/env bash
# One file of the browser tests, as CTest runs it, in Chromium and Firefox
# ESR (INVITATION_BROWSERS names fewer) on a virtual display of its own,
# against the site tests/web/prepare.sh unpacked.
#
#   tests/web/run.sh FILE STATE_DIR
#
# INVITATION_TEST_SHOTS=DIR keeps the tests' screenshots there.
set -uo pipefail
cd "$(dirname "$0")/../.."
file=$1 state=$2
unset DISPLAY
source scripts/test-display.sh
start_test_display || exit 1
INVITATION_WEB_FOLDER="$state/site" INVITATION_STILLS="$state/stills" \
  INVITATION_BROWSERS="${INVITATION_BROWSERS:-chromium firefox}" \
  node --test --test-reporter=spec "$file"
