# Helpers for driving the real program on the test display.

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/test-display.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/cores.bash"
enable_cores

build_dir=$(cd "${build_dir:-.}" && pwd)
work_dir=$(mktemp -d)
show_pid=""
# Other processes a test starts, ended with it.
extra_pids=()
# Commands run first when the test ends, for what killing a process does
# not undo.
exit_hooks=()
own_display=false
# How long the window may take to appear.
window_wait_seconds=30

on_exit() {
  local hook
  for hook in "${exit_hooks[@]}"; do
    eval "$hook"
  done
  kill "$show_pid" "${extra_pids[@]}" 2>/dev/null
  # The show runs in the work folder, so its core, if it crashed, is there.
  local crashed=false
  report_cores "$work_dir" "${INVITATION_CORE_FOLDER:-$build_dir/test-cores}" || crashed=true
  rm -rf "$work_dir"
  if $own_display; then stop_test_display; fi
  if $crashed; then
    echo "FAIL: a program that the test started crashed" >&2
    exit 1
  fi
}
trap on_exit EXIT

# use_own_display: a virtual X display for this test alone, for tests that
# read the whole screen back or move the focus, where another test's window
# would get in the way. It is stopped when the test ends.
use_own_display() {
  unset DISPLAY
  own_display=true
  local started=0
  start_test_display || started=$?
  trap on_exit EXIT
  ((started == 0)) || { echo "FAIL: no virtual X display of its own" >&2; exit 1; }
}
show_status=""
show_out=""
show_err=""
run_count=0

fail() {
  echo "FAIL: $*" >&2
  [[ -n "$show_out" && -f "$show_out" ]] && { echo "--- stdout:" >&2; cat "$show_out" >&2; echo >&2; }
  [[ -n "$show_err" && -f "$show_err" ]] && { echo "--- stderr:" >&2; cat "$show_err" >&2; }
  display_report >&2
  exit 1
}

pass() {
  echo "PASS"
  exit 0
}

# start_show PROGRAM [ARGS...]: starts it in the background, from an empty
# working directory so nothing can be read from the source tree.
start_show() {
  run_count=$((run_count + 1))
  show_out="$work_dir/out.$run_count"
  show_err="$work_dir/err.$run_count"
  mkdir -p "$work_dir/cwd"
  (cd "$work_dir/cwd" && exec "$@" >"$show_out" 2>"$show_err") &
  show_pid=$!
}

# Waits (bounded) until the show's window exists.
wait_for_window() {
  for _ in $(seq $((window_wait_seconds * 10))); do
    # This process's own window: another copy of the show may still be open,
    # or closing. Without --all, xdotool takes windows matching any one of
    # the conditions.
    if window_id=$(xdotool search --all --pid "$show_pid" --name "Duska Tarnik 3 Invitation!" 2>/dev/null | head -n1) && [[ -n "$window_id" ]]; then
      return 0
    fi
    kill -0 "$show_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# press_key KEY [HOLD_SECONDS]: a real key press through the X server.
press_key() {
  xdotool windowfocus --sync "$window_id" 2>/dev/null || true
  xdotool keydown "$1"
  sleep "${2:-0.2}"
  xdotool keyup "$1"
}

# hold_escape: holds ESC down until the show ends (half a minute at most),
# then lets go; the exit status lands in show_status. The show reads keys as
# held once a frame, so a press and release that both fall within one frame
# are never seen held, and a press of fixed length is lost when a frame
# outlasts it (a loaded machine, a sanitizer build). A person holds ESC
# until the show is gone; the server's repeats of the held key reach it too.
hold_escape() {
  xdotool windowfocus --sync "$window_id" 2>/dev/null || true
  xdotool keydown Escape
  for _ in $(seq 300); do
    kill -0 "$show_pid" 2>/dev/null || break
    sleep 0.1
  done
  xdotool keyup Escape
  wait_for_exit
}

# Waits (bounded) for the show to end; its exit status lands in show_status.
wait_for_exit() {
  for _ in $(seq 600); do
    if ! kill -0 "$show_pid" 2>/dev/null; then
      wait "$show_pid"
      show_status=$?
      return 0
    fi
    sleep 0.1
  done
  kill -KILL "$show_pid" 2>/dev/null
  wait "$show_pid"
  fail "the show did not end"
}

# What the program logs as it starts, in order, and as it ends on ESC.
start_up_log=(
  "Screen BPP: 24"
  "Vendor     : " "Renderer   : " "Version    : " "Extensions : "
  "SDL_GL_RED_SIZE: requested 8, got "
  "SDL_GL_GREEN_SIZE: requested 8, got "
  "SDL_GL_BLUE_SIZE: requested 8, got "
  "SDL_GL_DEPTH_SIZE: requested 24, got "
  "SDL_GL_DOUBLEBUFFER: requested 1, got "
  "Title set to: Duska Tarnik 3 Invitation! --- Application started ---"
)
escape_log="key 'escape' pressed.Application terminating..."

# expect_in_order FILE TEXT...: each text occurs after the previous one.
expect_in_order() {
  local text piece rest
  text=$(cat "$1")
  shift
  for piece in "$@"; do
    rest=${text#*"$piece"}
    if [[ "$rest" == "$text" ]]; then
      fail "missing (in this order): '$piece'"
    fi
    text=$rest
  done
}

# start_window_manager: openbox on the test's display, ended with the test
# or by stop_window_manager; returns once it has taken the screen, so that
# the show's window is managed from the start.
manager_pid=""
start_window_manager() {
  openbox >/dev/null 2>&1 &
  manager_pid=$!
  extra_pids+=("$manager_pid")
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    kill -0 "$manager_pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "openbox did not take the screen"
}

stop_window_manager() {
  [[ -n "$manager_pid" ]] || return 0
  kill "$manager_pid" 2>/dev/null
  wait "$manager_pid" 2>/dev/null
  manager_pid=""
}

# processor_ticks: the processor time the show's process has taken so far,
# all its threads (the software renderer draws in threads of its own), in
# clock ticks.
processor_ticks() {
  local stat fields
  stat=$(<"/proc/$show_pid/stat") || fail "the show's process is gone"
  # The fields after the name, which is in brackets, from the state on.
  stat=${stat##*) }
  read -r -a fields <<<"$stat"
  echo $((fields[11] + fields[12]))
}

# ticks_over SECONDS: the processor time the show takes in that while.
ticks_over() {
  local before
  before=$(processor_ticks)
  sleep "$1"
  echo $(($(processor_ticks) - before))
}
