# Sourced: PipeWire run privately, with its session manager and its
# PulseAudio server, in a folder of its own, and one null sink that plays
# to nowhere ("nowhere", its monitor "nowhere.monitor"), as
# scripts/sound-server.bash makes with PulseAudio itself. Clients reach it
# through PULSE_SERVER, exported here.

pipewire_runtime=""
pipewire_pids=()

# start_pipewire_server: starts it and waits until the sink answers; status
# 1, with the logs, when it does not within ten seconds.
start_pipewire_server() {
  pipewire_runtime=$(mktemp -d)
  chmod 700 "$pipewire_runtime"
  export PULSE_SERVER=unix:$pipewire_runtime/pulse/native
  # The session manager wants a session bus: one of its own, so that the
  # machine's is left alone too.
  dbus-daemon --session --nofork --address="unix:path=$pipewire_runtime/bus" \
    >>"$pipewire_runtime/dbus.log" 2>&1 &
  pipewire_pids+=($!)
  local program
  for program in pipewire wireplumber pipewire-pulse; do
    sleep 0.3
    HOME="$pipewire_runtime" XDG_RUNTIME_DIR="$pipewire_runtime" XDG_CONFIG_HOME="$pipewire_runtime/config" \
      XDG_STATE_HOME="$pipewire_runtime/state" DBUS_SESSION_BUS_ADDRESS="unix:path=$pipewire_runtime/bus" \
      "$program" >>"$pipewire_runtime/$program.log" 2>&1 &
    pipewire_pids+=($!)
  done
  for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  pactl load-module module-null-sink sink_name=nowhere rate=44100 format=s16le channels=2 >/dev/null &&
    { pactl set-default-sink nowhere 2>/dev/null || true; }
  for _ in $(seq 50); do
    pactl list sinks short 2>/dev/null | grep -q nowhere && return 0
    sleep 0.1
  done
  tail -n 20 "$pipewire_runtime"/*.log >&2
  echo "PipeWire did not start" >&2
  return 1
}

# remove_pipewire_server: ends it and removes its folder.
remove_pipewire_server() {
  local pid
  for pid in "${pipewire_pids[@]}"; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  pipewire_pids=()
  [[ -n "$pipewire_runtime" ]] && rm -rf "$pipewire_runtime"
  pipewire_runtime=""
}
