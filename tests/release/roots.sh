#!/usr/bin/env bash
# The minimal Debian systems the Linux release is tried in
# (scripts/debian-roots.sh), made side by side, as CTest sets them up before
# the check that needs them: the time goes mostly to downloads. Making them
# needs root; without it they are skipped (status 77), and so is that check.
set -uo pipefail
cd "$(dirname "$0")/../.."
if [[ $(id -u) -ne 0 ]]; then
  echo "not root: no Debian roots"
  exit 77
fi
pids=()
for suite in bookworm trixie sid; do
  scripts/debian-roots.sh "$suite" &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
exit "$status"
