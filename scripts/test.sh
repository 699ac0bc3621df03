#!/usr/bin/env bash
# Builds Vornel with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# Line tables are all a sanitizer report needs; full debug information made
# the tree too large for a small disk.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORNEL_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DVORNEL_BUILD_TESTS=ON
cmake --build build/test
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build/test --output-on-failure -j "$(nproc)" "$@"
