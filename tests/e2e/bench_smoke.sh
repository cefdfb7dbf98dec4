#!/usr/bin/env bash
# The benchmark keeps building and running: a few frames a scene, and the
# JSON it prints has the shape tools expect. No timing is judged here.
set -uo pipefail
build_dir=$1
source "$(dirname "$0")/common.bash"
# Full screen: the other tests' windows stay off its display.
use_own_display

json=$("$build_dir/invitation-bench" --frames 3 --json) || fail "the benchmark failed"
echo "$json"
[[ "$json" =~ ^\{\"empty_fps\":\ [0-9.]+,\ \"startup_ms\":\ [0-9.]+,\ \"peak_rss_kb\":\ [0-9]+,\ \"scenes\":\ \[ ]] \
  || fail "unexpected head: $json"
scenes=$(grep -o '"name": "[^"]*", "median_ms": [0-9.]*, "p95_ms": [0-9.]*, "fps": [0-9.]*, "ratio_to_empty": [0-9.]*' <<<"$json" | wc -l)
[[ $scenes -eq 12 ]] || fail "expected 12 scenes, got $scenes"

"$build_dir/invitation-bench" --frames 0 2>/dev/null && fail "--frames 0 was accepted"
pass
