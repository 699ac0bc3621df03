#!/usr/bin/env bash
# Supabase's own auth client (@supabase/auth-js, installed by install.sh)
# against a real vornel-services on 127.0.0.1: sign in with PKCE, read the
# user, refresh, sign out, and sign in again (sign_in_again.cjs).
#
#   sign_in_again.sh VORNEL_SERVICES NODE_MODULES
#
# The service runs in a temporary home of its own and is stopped at the end.
set -euo pipefail

services=$1
modules=$2
here=$(cd "$(dirname "$0")" && pwd)
home=$(mktemp -d "${TMPDIR:-/tmp}/vornel-supabase-client.XXXXXX")
service=
cleanup() {
  if [ -n "$service" ]; then
    kill "$service" 2>/dev/null || true
    wait "$service" 2>/dev/null || true
  fi
  rm -rf "$home"
}
trap cleanup EXIT
fail() {
  echo "sign_in_again: $*" >&2
  [ -f "$home/services.log" ] && { echo "--- services.log" >&2; tail -n 40 "$home/services.log" >&2; }
  exit 1
}

command -v node >/dev/null || fail "node is not installed (scripts/install-deps.sh installs it)"
[ -d "$modules/@supabase/auth-js" ] || fail "@supabase/auth-js is not installed in $modules (install.sh)"
mkdir -m 700 "$home/runtime"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
  XDG_RUNTIME_DIR=$home/runtime
unset VORNEL_LLM_UPSTREAM VORNEL_LLM_MODEL VORNEL_LLM_API_KEY VORNEL_LLM_MONTHLY_LIMIT

publication=$XDG_RUNTIME_DIR/vornel-services.json
"$services" --state "$XDG_DATA_HOME/Vornel/services" --publish "$publication" >"$home/services.log" 2>&1 &
service=$!
for ((i = 0; i < 120; i++)); do
  [ -s "$publication" ] && break
  kill -0 "$service" 2>/dev/null || fail "the service exited"
  sleep 0.25
done
[ -s "$publication" ] || fail "the service did not publish its address within 30 s"

timeout 60 node "$here/sign_in_again.cjs" "$modules" "$publication" || fail "the client's flow failed"
