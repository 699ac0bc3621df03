#!/usr/bin/env bash
# A new user's first launch, end to end, against the real program: a new
# home with no account service named, a photo on the command line, the first
# provider button pressed on the sign-in card, the browser (a stand-in that
# follows the redirect and hands the vornel:// callback to a second launch)
# and this computer's account service in between. Passes when the photo's
# canvas is on screen, that is the workspace and not the card.
#
#   local_sign_in.sh VORNEL BROWSER_STAND_IN [SCREENSHOT.png]
#
# Runs under its own Xvfb and D-Bus session with an unlocked keyring; the
# temporary home is removed afterwards.
set -euo pipefail

if [ -z "${VORNEL_E2E_INNER:-}" ]; then
  home=$(mktemp -d "${TMPDIR:-/tmp}/vornel-local-sign-in.XXXXXX")
  trap 'rm -rf "$home"' EXIT
  mkdir -m 700 "$home/runtime"
  export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
    XDG_RUNTIME_DIR=$home/runtime VORNEL_E2E_INNER=1
  unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM VORNEL_SUPABASE_URL \
    VORNEL_SUPABASE_ANON_KEY VORNEL_ACCOUNT_BASE VORNEL_LLM_BASE VORNEL_UPDATE_FEED VORNEL_UI_PROBE
  status=0
  xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- "$0" "$@" || status=$?
  exit "$status"
fi

absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
program=$(absolute "$1")
browser=$(absolute "$2")
screenshot=${3:-}
log=$HOME/vornel.log
started=()
service_pid() { sed -n 's/.*"pid":\([0-9]*\).*/\1/p' "$XDG_RUNTIME_DIR/vornel-services.json" 2>/dev/null; }
cleanup() {
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  local service
  service=$(service_pid)
  [ -n "$service" ] && kill "$service" 2>/dev/null || true
}
trap cleanup EXIT
fail() {
  echo "local_sign_in: $*" >&2
  for file in "$log" "$HOME/browser.log" "$XDG_DATA_HOME/Vornel/services/services.log"; do
    [ -f "$file" ] && { echo "--- $file" >&2; tail -n 40 "$file" >&2; }
  done
  exit 1
}
# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds=$1
  shift
  for ((i = 0; i < seconds * 4; i++)); do
    "$@" && return 0
    sleep 0.25
  done
  return 1
}
bus_has() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

printf '%s' e2e-keyring | gnome-keyring-daemon --foreground --unlock --components=secrets >"$HOME/keyring.log" 2>&1 &
started+=($!)
wait_for 30 bus_has org.freedesktop.secrets || fail "the keyring did not start"

# The browser the program opens (xdg-open), which hands the callback on.
mkdir -p "$HOME/bin"
ln -s "$browser" "$HOME/bin/xdg-open"
export PATH=$HOME/bin:$PATH BROWSER=$HOME/bin/xdg-open VORNEL_CALLBACK_PROGRAM=$program \
  VORNEL_BROWSER_LOG=$HOME/browser.log

# A photo: a 96×64 gradient PNG.
photo=$HOME/photo.png
python3 - "$photo" <<'PY'
import struct, sys, zlib
w, h = 96, 64
rows = b"".join(b"\0" + bytes(v for x in range(w) for v in (x * 2, y * 3, 128)) for y in range(h))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
with open(sys.argv[1], "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY

"$program" "$photo" >"$log" 2>&1 &
pid=$!
started+=("$pid")
window=$(timeout 90 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n 1) || true
[ -n "$window" ] || fail "the program's window did not appear"
[ -s "$XDG_RUNTIME_DIR/vornel-services.json" ] || fail "no account service of this computer was started"
canvas_shown() { grep -q 'Display surface attached' "$log"; }
sleep 3
canvas_shown && fail "the workspace was shown before anyone signed in"

# The first provider button has the focus once the window is active.
xdotool windowfocus --sync "$window"
sleep 0.5
xdotool key space
wait_for 90 canvas_shown || fail "the workspace did not open after signing in"
grep -q 'launching the program with vornel://auth/callback' "$HOME/browser.log" ||
  fail "the browser did not hand the callback to a second launch"
grep -q 'POST /auth/v1/token 200' "$XDG_DATA_HOME/Vornel/services/services.log" ||
  fail "the account service issued no tokens"
if [ -n "$screenshot" ]; then
  sleep 3
  xwd -root -silent >"$HOME/screen.xwd" && convert "xwd:$HOME/screen.xwd" "$screenshot" || true
fi
xdotool key --window "$window" --clearmodifiers ctrl+q || true
wait_for 30 eval "! kill -0 $pid 2>/dev/null" || true
echo "local_sign_in: signed in through this computer's account service; the workspace shows the photo"
