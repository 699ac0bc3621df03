#!/usr/bin/env bash
# Runs a command in a signed-in developer session of Vornel, for looking at
# the workspace past the sign-in card (screenshots under Xvfb).
#
#   tools/signed-in-session.sh [options] [--] command [arguments…]
#
# The command gets:
#   - a private HOME and XDG folders (a new one in /tmp, or --home DIR, kept
#     between runs), so the user's own settings and keyring are never touched;
#   - a D-Bus session with an unlocked Secret Service (gnome-keyring) in it;
#   - no account service named, so the program starts this computer's own
#     (vornel-services, built beside it) for that home, ended with the
#     session;
#   - a stand-in browser as xdg-open (tools/browser_stand_in.sh): it follows
#     the sign-in address and hands the vornel:// callback to a second launch,
#     as the desktop does.
# Unless the keyring of that home already holds a session, the script first
# signs in through the program's own flow: it starts the program, presses the
# provider's button on the sign-in card, waits for the session to reach the
# keyring and quits. The command's program then restores the stored session
# (verified against the account service at launch) and opens on the workspace.
#
# Options:
#   --home DIR        private home to use and keep (default: a new one)
#   --program PATH    the vornel executable for the sign-in and the callback
#                     (default: build/test/bin/vornel, else build/release/bin/vornel)
#   --provider NAME   apple, google or microsoft (default: apple)
#   --gate            sign nobody in first: the card shows, with a configured
#                     service behind its buttons
#
# Without a DISPLAY the session runs under its own Xvfb (1600×1000).
# gnome-keyring, libsecret and xdotool are installed when missing (as root).
# What the browser did is logged in HOME/.vornel-session/, what the account
# service did in HOME/.local/share/Vornel/services/services.log.
#
# Example, a screenshot of the workspace:
#   tools/signed-in-session.sh bash -c 'build/test/bin/vornel & sleep 10;
#     xwd -root -silent | convert xwd:- /tmp/workspace.png; kill %1'
set -euo pipefail

tools=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$tools")
keyring_password=vornel-session
keychain_service=com.vornel.Vornel.auth

usage() {
  sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2
  exit 2
}

home=${VORNEL_SESSION_HOME:-}
program=""
provider=apple
gate=false
while (($#)); do
  case "$1" in
    --home) home=$2; shift 2 ;;
    --program) program=$2; shift 2 ;;
    --provider) provider=$2; shift 2 ;;
    --gate) gate=true; shift ;;
    --help | -h) usage ;;
    --) shift; break ;;
    -*) echo "signed-in-session: unknown option $1" >&2; usage ;;
    *) break ;;
  esac
done
(($#)) || usage
case "$provider" in
  apple) presses=0 ;;
  google) presses=1 ;;
  microsoft) presses=2 ;;
  *) echo "signed-in-session: --provider is apple, google or microsoft" >&2; exit 2 ;;
esac
if [ -z "$program" ]; then
  for candidate in "$repo/build/test/bin/vornel" "$repo/build/release/bin/vornel"; do
    [ -x "$candidate" ] && { program=$candidate; break; }
  done
fi
[ -n "$program" ] && [ -x "$program" ] || { echo "signed-in-session: build vornel first, or pass --program" >&2; exit 2; }
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")

# The outer run: tools, folders, a display and a D-Bus session, then the
# same script again inside them.
if [ -z "${VORNEL_SESSION_INNER:-}" ]; then
  needed=()
  command -v gnome-keyring-daemon >/dev/null || needed+=(gnome-keyring)
  command -v secret-tool >/dev/null || needed+=(libsecret-tools)
  command -v xdotool >/dev/null || needed+=(xdotool)
  command -v dbus-run-session >/dev/null || needed+=(dbus-daemon)
  # The program reaches the Secret Service through libsecret, loaded at run time.
  ldconfig -p | grep 'libsecret-1\.so\.0' >/dev/null || needed+=(libsecret-1-0)
  if ((${#needed[@]})); then
    [ "$(id -u)" -eq 0 ] || { echo "signed-in-session: install ${needed[*]} first" >&2; exit 1; }
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${needed[@]}" >&2
  fi
  [ -n "$home" ] || home=$(mktemp -d /tmp/vornel-session.XXXXXX)
  mkdir -p "$home"
  home=$(cd "$home" && pwd)
  mkdir -p -m 700 "$home/.runtime"
  chmod 700 "$home/.runtime"
  export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/.runtime
  export VORNEL_SESSION_INNER=1 VORNEL_SESSION_HOME=$home
  inner=("$0" --program "$program" --provider "$provider")
  $gate && inner+=(--gate)
  inner+=(-- "$@")
  if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- "${inner[@]}"
  fi
  exec dbus-run-session -- "${inner[@]}"
fi

logs=$HOME/.vornel-session
mkdir -p "$logs"
started=()
cleanup() {
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  # The account service outlives the program; this home's ends with it.
  local service
  service=$(sed -n 's/.*"pid":\([0-9]*\).*/\1/p' "$XDG_RUNTIME_DIR/vornel-services.json" 2>/dev/null)
  [ -n "$service" ] && kill "$service" 2>/dev/null || true
}
trap cleanup EXIT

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
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}

# The keyring: the "login" collection, created with the password on first use
# and unlocked with it afterwards.
printf '%s' "$keyring_password" | gnome-keyring-daemon --foreground --unlock --components=secrets \
  >>"$logs/keyring.log" 2>&1 &
started+=($!)
wait_for 20 bus_has org.freedesktop.secrets || { echo "signed-in-session: the keyring did not start" >&2; exit 1; }

unset VORNEL_SUPABASE_URL VORNEL_SUPABASE_ANON_KEY VORNEL_ACCOUNT_BASE VORNEL_LLM_BASE

mkdir -p "$logs/bin"
ln -sf "$tools/browser_stand_in.sh" "$logs/bin/xdg-open"
export PATH=$logs/bin:$PATH BROWSER=$logs/bin/xdg-open
export VORNEL_CALLBACK_PROGRAM=$program VORNEL_BROWSER_LOG=$logs/browser.log

session_stored() { secret-tool search --all server "$keychain_service" 2>&1 | grep '^attribute\.user = session$' >/dev/null; }

sign_in() {
  echo "signed-in-session: signing in with $provider…" >&2
  "$program" >>"$logs/sign-in.log" 2>&1 &
  local pid=$!
  started+=("$pid")
  local window
  window=$(timeout 120 xdotool search --sync --onlyvisible --pid "$pid" | head -n 1) || true
  if [ -z "$window" ]; then
    echo "signed-in-session: the program's window did not appear (see $logs/sign-in.log)" >&2
    return 1
  fi
  # The first provider button takes the focus when the window is activated.
  sleep 2
  xdotool windowfocus --sync "$window"
  sleep 0.5
  for ((i = 0; i < presses; i++)); do xdotool key Tab; done
  xdotool key space
  if ! wait_for 60 session_stored; then
    echo "signed-in-session: no session reached the keyring (see $logs/*.log)" >&2
    return 1
  fi
  xdotool key --clearmodifiers ctrl+q
  wait_for 30 eval "! kill -0 $pid 2>/dev/null" || kill "$pid"
  wait "$pid" 2>/dev/null || true
}

if ! $gate && ! session_stored; then
  sign_in || exit 1
fi

status=0
"$@" || status=$?
exit "$status"
