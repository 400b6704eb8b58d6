#!/usr/bin/env bash
# Runs a command on a private D-Bus session bus, so bus tests never touch the user's own.
set -euo pipefail
exec dbus-run-session -- "$@"
