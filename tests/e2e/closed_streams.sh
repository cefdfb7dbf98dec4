#!/usr/bin/env bash
# Started with standard descriptors closed, as a launcher may start it, the
# show runs as if they were the null device: neither the display connection
# nor any file takes their numbers (the log would be written into it, and a
# display connection that gets the log lines never answers again), and ESC
# ends it as always.
set -uo pipefail
build_dir=$1
source "$(dirname "$0")/common.bash"
# The keyboard focus is this test's alone.
use_own_display

# start_closed REDIRECTIONS: the show with those descriptors closed.
start_closed() {
  run_count=$((run_count + 1))
  mkdir -p "$work_dir/cwd"
  show_out=""
  show_err=""
  case $1 in
    out) (cd "$work_dir/cwd" && exec "$build_dir/invitation" >&-) & ;;
    err) (cd "$work_dir/cwd" && exec "$build_dir/invitation" >"$work_dir/out.$run_count" 2>&-) & ;;
    out-err) (cd "$work_dir/cwd" && exec "$build_dir/invitation" >&- 2>&-) & ;;
    all) (cd "$work_dir/cwd" && exec "$build_dir/invitation" <&- >&- 2>&-) & ;;
  esac
  show_pid=$!
}

for closed in out err out-err all; do
  start_closed "$closed"
  wait_for_window || fail "no window appeared with standard $closed closed"
  table=""
  for fd in 0 1 2; do
    table+="$fd:$(readlink "/proc/$show_pid/fd/$fd") "
  done
  echo "standard $closed closed: $table"
  # Whatever was open stays what it was; only the closed ones are new.
  for fd in 1 2; do
    case "$closed:$fd" in
      out:1 | err:2 | out-err:* | all:*)
        [[ $(readlink "/proc/$show_pid/fd/$fd") == /dev/null ]] ||
          fail "with standard $closed closed, descriptor $fd is not the null device ($table)" ;;
    esac
  done
  if [[ $closed == all ]]; then
    [[ $(readlink "/proc/$show_pid/fd/0") == /dev/null ]] || fail "standard input is not the null device ($table)"
  fi
  hold_escape
  [[ $show_status -eq 255 ]] || fail "with standard $closed closed, ESC exit status $show_status"
done

pass
