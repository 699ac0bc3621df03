#!/usr/bin/env bash
# Runs the real program's layout self-check offscreen, signed in through the
# desktop keyring of a private D-Bus session:
#
#   run_ui_probe.sh SESSION_PROGRAM VORNEL
#
# Everything it touches lives in a temporary home (settings, keyring, the
# program's runtime folder), removed afterwards.
set -euo pipefail

if [ -z "${VORNEL_PROBE_INNER:-}" ]; then
  home=$(mktemp -d "${TMPDIR:-/tmp}/vornel-ui-probe.XXXXXX")
  trap 'rm -rf "$home"' EXIT
  mkdir -m 700 "$home/runtime"
  export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
    XDG_RUNTIME_DIR=$home/runtime VORNEL_PROBE_INNER=1
  unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY
  status=0
  dbus-run-session -- "$0" "$@" || status=$?
  exit "$status"
fi

session_program=$1
program=$2

# One screen larger than the window's 1100×680 minimum (Qt's offscreen
# default is smaller), and frames without margins.
config=$HOME/offscreen.json
cat >"$config" <<'EOF'
{
  "windowFrameMargins": false,
  "screens": [{ "name": "probe", "x": 0, "y": 0, "width": 1920, "height": 1200, "logicalDpi": 96 }]
}
EOF

# The Secret Service: a keyring created and unlocked with a password on stdin.
printf '%s' probe-keyring | gnome-keyring-daemon --foreground --unlock --components=secrets \
  >"$HOME/keyring.log" 2>&1 &
keyring=$!
trap 'kill "$keyring" 2>/dev/null || true' EXIT
for ((i = 0; i < 120; i++)); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
    break
  fi
  sleep 0.25
done

"$session_program" "$program" "$config"
