#!/usr/bin/env bash
# Runs one test command as CTest would, with core dumps on and in a working
# folder of its own, where the kernel writes the core of any process of the
# test that crashes (the test program, or a program it starts there). Each
# core is kept in KEEP_FOLDER and its backtrace printed into the test's
# output; a core fails the test even when the test itself passed.
#
#   run_test.sh KEEP_FOLDER COMMAND [ARGS...]
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/cores.bash"

keep=$1
shift
mkdir -p "$keep"
run_folder=$(mktemp -d "$keep/run.XXXXXX")
# The e2e scripts start the show in folders of their own and look there.
export INVITATION_CORE_FOLDER=$keep

enable_cores
(cd "$run_folder" && exec "$@")
status=$?

if ((status > 128 && status <= 128 + 64)); then
  signal=$(kill -l "$((status - 128))" 2>/dev/null || echo "$((status - 128))")
  echo "run_test.sh: '$*' ended with status $status (signal SIG$signal?)"
fi
if ! report_cores "$run_folder" "$keep"; then
  ((status != 0)) || status=1
elif ((status > 128)) && ! cores_land_in_working_folder; then
  echo "run_test.sh: no core here: kernel.core_pattern is '$(cat /proc/sys/kernel/core_pattern)'"
fi
rm -rf "$run_folder"
exit "$status"
