# Sourced by ./test.sh: runs its phases in lanes side by side, each lane a
# background job that takes its phases in order, a phase waiting where it
# needs what a phase of another lane makes. Each phase's output goes to a
# log of its own, printed whole when the phase ends, so that lanes running
# together do not mix their lines. At the end, a table of when each phase
# ran, how long it took and how it went.

phases_dir=$(mktemp -d)
phases_started=$SECONDS
lane_pids=()
# The phases in the order they were declared, for the table.
phase_names=()

# say TEXT: one line on the console, stamped with the time since the start.
say() {
  local elapsed=$((SECONDS - phases_started))
  (
    flock 8
    printf '[test.sh %2d:%02d] %s\n' $((elapsed / 60)) $((elapsed % 60)) "$*"
  ) 8>>"$phases_dir/.console"
}

# phase [--live] NAME COMMAND...: runs COMMAND as the phase NAME, and
# records how it went for `after`. Its output is printed when it ends, or
# as it comes with --live (for a phase that runs alone, and may ask for a
# password to install packages). Call it as a command of its own, never in
# a condition: a function called where its status is tested runs with
# errexit off, and would go on past a failing step.
phase() {
  local live=false
  if [[ "$1" == --live ]]; then
    live=true
    shift
  fi
  local name=$1
  shift
  local log="$phases_dir/$name.log"
  echo $((SECONDS - phases_started)) >"$phases_dir/$name.start"
  say "$name: started"
  local status=0
  if $live; then
    "$@" &
  else
    "$@" >"$log" 2>&1 </dev/null &
  fi
  wait $! || status=$?
  local took=$((SECONDS - phases_started - $(cat "$phases_dir/$name.start")))
  if ! $live; then
    (
      flock 8
      echo "=== $name"
      cat "$log"
    ) 8>>"$phases_dir/.console"
  fi
  if ((status == 0)); then
    say "$name: passed in $((took / 60))m $((took % 60))s"
    echo "$took passed" >"$phases_dir/$name.end"
  else
    say "$name: FAILED (status $status) after $((took / 60))m $((took % 60))s"
    echo "$took failed" >"$phases_dir/$name.end"
  fi
}

# after NAME...: waits until each named phase has ended; false, with the
# phase's name said, when one of them did not pass.
after() {
  local name result
  for name in "$@"; do
    until [[ -f "$phases_dir/$name.end" ]]; do
      sleep 1
    done
    read -r _ result <"$phases_dir/$name.end"
    [[ "$result" == passed ]] || return 1
  done
}

# skip NAME...: records phases that cannot run, because a phase they need
# failed.
skip() {
  local name
  for name in "$@"; do
    [[ -f "$phases_dir/$name.end" ]] && continue
    say "$name: skipped"
    echo "0 skipped" >"$phases_dir/$name.end"
  done
}

# declare_phases NAME...: the phases, in the order the table lists them.
declare_phases() {
  phase_names+=("$@")
}

# lane FUNCTION [ARGS...]: runs FUNCTION in the background, in a process
# group of its own (job control), so that stopping the lane stops
# everything it started. A lane deals with its own failures: a phase that
# fails, or waits for one that failed, skips the rest of what needs it.
lane() {
  set -m
  (
    set +m
    "$@"
  ) &
  lane_pids+=($!)
  set +m
}

# stop_lanes: ends every lane still running, and what it started.
stop_lanes() {
  local pid
  for pid in "${lane_pids[@]}"; do
    kill -- "-$pid" 2>/dev/null || true
  done
  for pid in "${lane_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  lane_pids=()
}

# wait_for_lanes: waits for every lane; false when a phase did not pass.
wait_for_lanes() {
  local pid
  for pid in "${lane_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  lane_pids=()
  local name result
  for name in "${phase_names[@]}"; do
    [[ -f "$phases_dir/$name.end" ]] || return 1
    read -r _ result <"$phases_dir/$name.end"
    [[ "$result" == passed ]] || return 1
  done
}

# phase_table: when each phase started, how long it took and how it went.
phase_table() {
  local name start took result
  printf '\n%-22s %8s %8s  %s\n' phase started took result
  for name in "${phase_names[@]}"; do
    start=""
    took=""
    result="did not run"
    [[ -f "$phases_dir/$name.start" ]] && start=$(cat "$phases_dir/$name.start")
    [[ -f "$phases_dir/$name.end" ]] && read -r took result <"$phases_dir/$name.end"
    printf '%-22s %8s %8s  %s\n' "$name" "$(minutes "$start")" "$(minutes "$took")" "$result"
  done
  local total=$((SECONDS - phases_started))
  printf '%-22s %8s %8s\n' "all of ./test.sh" "" "$(minutes "$total")"
}

minutes() {
  [[ -n "$1" ]] || return 0
  printf '%d:%02d' $(($1 / 60)) $(($1 % 60))
}
