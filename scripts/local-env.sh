# The local stand-ins the demo and the benchmarks run the client against: the reference service
# (tools/devservice) on a loopback port and the stand-in core (tools/devcore) where the engine
# looks for the core. Sourced by scripts/demo and scripts/bench; nothing here talks to anything
# but 127.0.0.1.

# torvel_start_devservice BUILD_DIR STATE_DIR LISTEN [devservice options...]
# Starts the service with its database, stdout and log in STATE_DIR and waits until it listens.
# Sets TORVEL_SERVICE_PID and TORVEL_SERVICE_URL (http://127.0.0.1:<port>; LISTEN may use port 0).
# Answers non-zero (with the service's log on stderr) when it does not come up.
torvel_start_devservice() {
  local build_dir="$1" state_dir="$2" listen="$3"
  shift 3
  local out="$state_dir/devservice.out" log="$state_dir/devservice.log"
  mkdir -p "$state_dir"
  : >"$out"
  "$build_dir/bin/torvel-devservice" --listen "$listen" --db "$state_dir/devservice.db" "$@" \
    >"$out" 2>"$log" &
  TORVEL_SERVICE_PID=$!
  TORVEL_SERVICE_URL=""
  local _
  for _ in $(seq 1 200); do
    grep -q '^LISTENING ' "$out" && break
    if ! kill -0 "$TORVEL_SERVICE_PID" 2>/dev/null; then
      echo "The local service did not start (is another one listening on $listen?):" >&2
      cat "$log" >&2
      return 1
    fi
    sleep 0.05
  done
  if ! grep -q '^LISTENING ' "$out"; then
    echo "The local service did not come up; see $log" >&2
    return 1
  fi
  TORVEL_SERVICE_URL="http://$(sed -n 's/^LISTENING //p' "$out" | head -n 1)"
}

# torvel_stop_pid PID...: SIGTERM to each one still running, then waits for it.
torvel_stop_pid() {
  local pid
  for pid in "$@"; do
    [ -n "$pid" ] || continue
    if kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
}

# torvel_client_env SERVICE_URL DATA_DIR
# Points the client's settings at the local service (service, egress and exit-address endpoints)
# and its data folder at DATA_DIR.
torvel_client_env() {
  local url="$1" data="$2"
  mkdir -p "$data"
  export TORVEL_DATA_DIR="$data"
  export TORVEL_API_BASE_URL="$url"
  export TORVEL_EGRESS_URLS="$url/generate_204"
  export TORVEL_EXIT_IP_URLS="$url/ip"
}

# torvel_place_devcore BUILD_DIR CORE_DIR
# The stand-in core under the real core's name, with the rule-set files smart mode asks for,
# compiled from tools/devcore/rule-sets; the engine looks in TORVEL_CORE_DIR first. When
# TORVEL_CORE_DIR is already set (a folder holding a real sing-box), that one is kept.
torvel_place_devcore() {
  local build_dir="$1" core_dir="$2" name sources
  [ -n "${TORVEL_CORE_DIR:-}" ] && return 0
  sources="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tools/devcore/rule-sets"
  export TORVEL_CORE_DIR="$core_dir"
  mkdir -p "$TORVEL_CORE_DIR"
  cp -f "$build_dir/bin/torvel-devcore" "$TORVEL_CORE_DIR/sing-box"
  for name in geosite-cn geoip-cn; do
    "$TORVEL_CORE_DIR/sing-box" rule-set compile --output "$TORVEL_CORE_DIR/$name.srs" \
      "$sources/$name.json" || return 1
  done
}
