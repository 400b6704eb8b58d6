#!/usr/bin/env bash
# Runs a command against a private, unlocked GNOME Keyring on a private D-Bus
# session, in a temporary HOME, so keyring tests never touch the user's own.
set -euo pipefail
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p -m 700 "$tmp/run"
export HOME="$tmp" XDG_RUNTIME_DIR="$tmp/run" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config"
exec dbus-run-session -- bash -c '
  printf "test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  for _ in $(seq 1 50); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.ListNames 2>/dev/null \
      | grep -q org.freedesktop.secrets && break
    sleep 0.1
  done
  exec "$@"' keyring "$@"
