#!/usr/bin/env bash
# Installs Supabase's auth client, at the version package-lock.json pins, into
# a folder of the build tree (npm ci), for sign_in_again.sh. Nothing is done
# when that folder already holds this lock's install.
#
#   install.sh SOURCE_DIR PREFIX
#
# Fails within minutes, saying so, when the npm registry cannot be reached.
set -euo pipefail

source_dir=$1
prefix=$2
stamp=$prefix/node_modules/.installed-lock.json
if cmp -s "$source_dir/package-lock.json" "$stamp"; then
  exit 0
fi
command -v npm >/dev/null || {
  echo "install: npm is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
}
mkdir -p "$prefix"
cp "$source_dir/package.json" "$source_dir/package-lock.json" "$prefix/"
# Bounded: a registry that does not answer fails the install, not the clock.
if ! timeout 150 npm ci --prefix "$prefix" --no-audit --no-fund --fetch-retries=1 --fetch-timeout=30000 \
  --loglevel=error; then
  echo "install: npm could not install @supabase/auth-js from the npm registry (is it reachable?)" >&2
  exit 1
fi
cp "$source_dir/package-lock.json" "$stamp"
