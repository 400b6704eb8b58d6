#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a Linux desktop
# looks for: the program, a valid desktop entry named as MPRIS reports it, and
# the icon that entry names in the hicolor theme.
set -euo pipefail
build="$1"; desktop_id="$2"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

entry="$prefix/share/applications/$desktop_id.desktop"
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -x "$prefix/bin/velnoria" ] || fail "bin/velnoria is not installed"
[ -f "$entry" ] || fail "share/applications/$desktop_id.desktop is not installed"
desktop-file-validate "$entry" || fail "desktop-file-validate refused $entry"

exec_bin="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")"
[ -x "$prefix/bin/$exec_bin" ] || fail "Exec names $exec_bin, which is not in bin/"
icon="$(sed -n 's/^Icon=//p' "$entry")"
svg="$prefix/share/icons/hicolor/scalable/apps/$icon.svg"
[ -f "$svg" ] || fail "the icon $icon is not in hicolor/scalable/apps"
grep -q '<svg' "$svg" || fail "$svg is not an SVG"
echo "1 passed, 0 failed"
