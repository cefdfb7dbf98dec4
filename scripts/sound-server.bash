# Sourced: a PulseAudio server of our own, in a folder of our own, with one
# sink that plays to nowhere ("nowhere", its monitor "nowhere.monitor"):
# the machine's sound, if it has any, is left alone. Clients reach it
# through PULSE_SERVER, exported here.

sound_runtime=""
sound_server_pid=""

# start_sound_server: starts it (again, in the same folder, after
# stop_sound_server) and waits until it answers; status 1, with its log,
# when it does not within five seconds.
start_sound_server() {
  if [[ -z "$sound_runtime" ]]; then
    sound_runtime=$(mktemp -d)
    chmod 700 "$sound_runtime"
  fi
  export PULSE_SERVER=unix:$sound_runtime/pulse/native
  HOME=$sound_runtime XDG_RUNTIME_DIR=$sound_runtime PULSE_RUNTIME_PATH=$sound_runtime/pulse \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    --load="module-null-sink sink_name=nowhere rate=44100 format=s16le channels=2" \
    --load="module-native-protocol-unix auth-anonymous=1" >>"$sound_runtime/server.log" 2>&1 &
  sound_server_pid=$!
  for _ in $(seq 50); do
    pactl info >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  cat "$sound_runtime/server.log" >&2
  echo "the sound server did not start" >&2
  return 1
}

# stop_sound_server [SIGNAL]: ends it (with SIGNAL, TERM by default).
stop_sound_server() {
  [[ -n "$sound_server_pid" ]] || return 0
  kill "-${1:-TERM}" "$sound_server_pid" 2>/dev/null
  wait "$sound_server_pid" 2>/dev/null
  sound_server_pid=""
}

# remove_sound_server: ends it and removes its folder.
remove_sound_server() {
  stop_sound_server
  [[ -n "$sound_runtime" ]] && rm -rf "$sound_runtime"
  sound_runtime=""
}

# wait_for_stream SECONDS PROPERTY...: whether the server plays a stream
# with all the given properties (as its list of streams shows them) within
# SECONDS; the list goes to standard error when not.
wait_for_stream() {
  local seconds=$1 inputs property found
  shift
  for _ in $(seq $((seconds * 10))); do
    inputs=$(pactl list sink-inputs 2>/dev/null)
    found=true
    for property in "$@"; do
      [[ $inputs == *"$property"* ]] || found=false
    done
    $found && return 0
    sleep 0.1
  done
  echo "--- the server's streams:" >&2
  pactl list sink-inputs >&2
  return 1
}
