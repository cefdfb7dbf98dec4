#!/usr/bin/env bash
# Tests of the release: makes the quick set (scripts/release.sh --quick) in
# a folder of its own, so a full set in dist/ stays as it is, and runs each
# test in tests/release/ on it. With --set DIR it tests a set made before
# instead, a full one for example. Tests that start the show use the test
# display, started here when no display is usable. One runs the Linux
# folder in minimal Debian systems (scripts/debian-roots.sh), which takes
# root.
#
#   scripts/test-release.sh [--set DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

set_dir=""
case "${1:-}" in
  --set)
    [[ $# -eq 2 ]] || { echo "usage: scripts/test-release.sh [--set DIR]" >&2; exit 2; }
    set_dir=$(cd "$2" && pwd)
    ;;
  "") ;;
  *) echo "usage: scripts/test-release.sh [--set DIR]" >&2; exit 2 ;;
esac

scripts/install-deps.sh test

# The tests draw their references with the release build's own tools.
if [[ -n "$set_dir" ]]; then
  for tool in invitation-capture invitation-pages; do
    if [[ ! -x "$root/build-release/$tool" ]]; then
      echo "test-release.sh: no $root/build-release/$tool; run this in the checkout whose scripts/release.sh made $set_dir" >&2
      exit 2
    fi
  done
fi

made_dir=""
cleanup() {
  [[ -n "$made_dir" ]] && rm -rf "$made_dir"
  stop_test_display 2>/dev/null || true
}
trap cleanup EXIT

if [[ -z "$set_dir" ]]; then
  made_dir=$(mktemp -d)
  scripts/release.sh --quick --out "$made_dir"
  set_dir=$made_dir
fi

source scripts/test-display.sh
start_test_display
# start_test_display sets a trap of its own when it starts a display.
trap cleanup EXIT

passed=0
failed=0
failures=()
for test in tests/release/*.sh; do
  echo
  echo "=== $(basename "$test" .sh)"
  if bash "$test" "$set_dir" "$root/build-release"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failures+=("$(basename "$test" .sh)")
  fi
done

echo
((failed == 0)) || echo "failed: ${failures[*]}"
echo "$passed passed, $failed failed"
((failed == 0))
