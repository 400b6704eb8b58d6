# Shared by the scripts: paths, the build step and small process helpers.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${VEL_BUILD_DIR:-$ROOT/build}"
STATE="${VEL_STATE_DIR:-$ROOT/.local}"

vel_build() {
  # Resource files carry their files' modification times unless told a fixed
  # one; a fresh clone's files are all new, so every resource source would
  # differ from the cached one and compile anew.
  export QT_RCC_SOURCE_DATE_OVERRIDE=1700000000
  # The local profile: the app talks to the service emulator on 127.0.0.1.
  # A script that needs more settings puts them in the array VEL_CMAKE_ARGS.
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DVEL_PROFILE=local -DVEL_STATE_DIR="$STATE" \
    ${VEL_CMAKE_ARGS[@]+"${VEL_CMAKE_ARGS[@]}"} >/dev/null
  cmake --build "$BUILD" --parallel "$@"
}

vel_cache_value() {
  sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt"
}

vel_port_busy() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Picks a display number with no server on it.
vel_free_display() {
  local n=99
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  echo "$n"
}

# Starts Xvfb on :$1 with a screen of $2 (WxH) and waits until it accepts clients.
vel_start_xvfb() {
  Xvfb ":$1" -screen 0 "$2x24" -nolisten tcp +extension GLX >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$1" ] && return 0
    sleep 0.05
  done
  echo "Xvfb did not start on :$1" >&2
  return 1
}

vel_start_emulator() {
  local port="$1" tls="$2"
  mkdir -p "$STATE/emulator-data"
  # The provider of the local sign-in accepts the client the local build names.
  if [ -f "$STATE/keys/oauth-client-secret" ]; then
    export VEL_EMULATOR_OAUTH_CLIENT_ID=velnoria-local
    VEL_EMULATOR_OAUTH_CLIENT_SECRET="$(cat "$STATE/keys/oauth-client-secret")"
    export VEL_EMULATOR_OAUTH_CLIENT_SECRET
  fi
  "$BUILD/tools/service-emulator/velnoria-service-emulator" \
    --port "$port" --tls-port "$tls" \
    --cert "$STATE/keys/emulator-cert.pem" --key "$STATE/keys/emulator-key.pem" \
    --config-key "$STATE/keys/config-signing.pem" \
    --data "$STATE/emulator-data" --media "$STATE/media" >"$STATE/emulator.log" 2>&1 &
  EMULATOR_PID=$!
  for _ in $(seq 1 100); do
    grep -q '^listening http' "$STATE/emulator.log" 2>/dev/null && return 0
    kill -0 "$EMULATOR_PID" 2>/dev/null || break
    sleep 0.05
  done
  echo "the service emulator did not start; see $STATE/emulator.log" >&2
  return 1
}
