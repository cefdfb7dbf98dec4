# Sourced by the test scripts: makes sure an X display with OpenGL is there.
# Tests never need a sound card: SDL's dummy audio driver stands in.

xvfb_pid=""
xvfb_log=""

stop_test_display() {
  if [[ -n "$xvfb_pid" ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  fi
  if [[ -n "$xvfb_log" ]]; then
    rm -f "$xvfb_log"
    xvfb_log=""
  fi
}

# display_report: one line on whether the display answers, for a failing
# test's message; the virtual server's own output when it does not.
display_report() {
  if xdpyinfo >/dev/null 2>&1; then
    echo "display $DISPLAY answers"
    return
  fi
  echo "display ${DISPLAY:-(none)} does not answer"
  if [[ -n "$xvfb_pid" ]] && ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "its virtual X server (pid $xvfb_pid) has ended"
  fi
  [[ -n "$xvfb_log" && -s "$xvfb_log" ]] && { echo "--- virtual X server:"; cat "$xvfb_log"; }
  return 0
}

# Fails (status 1, with the server's output) when no display answers within
# ten seconds. The screen is 1024x768 unless test_display_size says
# otherwise (WIDTHxHEIGHT); with test_display_fbdir naming a folder, the
# screen is also a file there (Xvfb_screen0), for a reader of the screen
# as it changes.
start_test_display() {
  export LIBGL_ALWAYS_SOFTWARE=1
  export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
  if [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then
    return 0
  fi
  local display_file
  display_file=$(mktemp)
  xvfb_log=$(mktemp)
  # -noreset: by default the server starts over whenever its last client
  # leaves, and a client connecting meanwhile is turned away. Tests start
  # the show right after a check or another show has gone, and it would
  # then find no display (here about 1 in 25 connections made right after
  # the last one closed).
  local screen_file=()
  [[ -z "${test_display_fbdir:-}" ]] || screen_file=(-fbdir "$test_display_fbdir")
  Xvfb -displayfd 3 -screen 0 "${test_display_size:-1024x768}x24" "${screen_file[@]}" -nolisten tcp -noreset \
    +extension GLX 3>"$display_file" 2>"$xvfb_log" &
  xvfb_pid=$!
  trap stop_test_display EXIT
  # The server writes its display number once it takes connections.
  for _ in $(seq 100); do
    [[ -s "$display_file" ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  export DISPLAY=":$(head -n1 "$display_file")"
  rm -f "$display_file"
  for _ in $(seq 100); do
    xdpyinfo >/dev/null 2>&1 && return 0
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "test display: no virtual X server answers" >&2
  display_report >&2
  return 1
}
