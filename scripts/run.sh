#!/usr/bin/env bash
# Builds Vornel in release mode, registers it with the desktop for photos,
# folders and vornel:// links, and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORNEL_BUILD_TESTS=OFF
cmake --build build/release

applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$applications"
install -m 644 build/release/share/applications/com.vornel.Vornel.desktop "$applications/"
update-desktop-database "$applications" 2>/dev/null || true
xdg-mime default com.vornel.Vornel.desktop x-scheme-handler/vornel 2>/dev/null || true

exec build/release/bin/vornel "$@"
