#!/usr/bin/env bash
# The browser of a developer session (tools/signed-in-session.sh puts it on
# PATH as xdg-open). An http(s) address is followed as a browser would, up to
# the first redirect outside the web: a vornel:// callback, which is handed to
# a new launch of the program, as the desktop does with the scheme handler.
# Anything else is logged and ignored.
#
# Needs VORNEL_CALLBACK_PROGRAM (the program to launch with the callback) and
# writes what it did to VORNEL_BROWSER_LOG when that is set.
set -uo pipefail

log() { [ -n "${VORNEL_BROWSER_LOG:-}" ] && printf '%s browser: %s\n' "$(date +%T)" "$*" >>"$VORNEL_BROWSER_LOG"; }

hand_over() {
  log "launching the program with ${1%%\?*}"
  "$VORNEL_CALLBACK_PROGRAM" "$1" >>"${VORNEL_BROWSER_LOG:-/dev/null}" 2>&1 &
}

address=${1:-}
case "$address" in
  vornel:*) hand_over "$address" ;;
  http://* | https://*)
    log "opening ${address%%\?*}"
    # Follow redirects by hand: curl's own following stops at the custom scheme.
    for _ in 1 2 3 4 5 6 7 8; do
      next=$(curl -sS -o /dev/null -w '%{redirect_url}' --max-time 10 "$address") || { log "request failed"; exit 1; }
      case "$next" in
        '') log "the page did not redirect; nothing to hand over"; exit 0 ;;
        vornel:*) hand_over "$next"; exit 0 ;;
        *) address=$next ;;
      esac
    done
    log "too many redirects"
    exit 1
    ;;
  *) log "ignored ${address:-an empty address}" ;;
esac
