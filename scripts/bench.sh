#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs the ones named (all when none are).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORNEL_BUILD_TESTS=OFF -DVORNEL_BUILD_BENCH=ON
cmake --build build/bench
for b in "${@:-$(cd bench && ls *.cpp | sed 's/\.cpp$//')}"; do
  build/bench/bin/"$b"
done
