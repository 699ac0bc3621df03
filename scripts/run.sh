#!/usr/bin/env bash
# Builds Vornel in release mode and starts the application.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORNEL_BUILD_TESTS=OFF
cmake --build build/release
if [ -x build/release/bin/Vornel ]; then
  exec build/release/bin/Vornel "$@"
fi
echo "Built the engine (build/release/bin/libvornel_macos_ffi.so), the RAW decoder and the application model library;"
echo "the Vornel application window is not built yet."
