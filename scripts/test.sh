#!/usr/bin/env bash
# Builds Vornel with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# Line tables are all a sanitizer report needs; full debug information made
# the tree too large for a small disk. Clang compiles the instrumented tests and
# application in about half the processor time GCC takes. The benchmarks are
# compiled here too (not run): a change that breaks one fails the build.
cmake -S . -B build/test -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DVORNEL_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DVORNEL_BUILD_TESTS=ON -DVORNEL_BUILD_BENCH=ON
cmake --build build/test
export QT_QPA_PLATFORM=offscreen
status=0
ctest --test-dir build/test --output-on-failure -j "$(nproc)" "$@" || status=$?
# The ten slowest tests: CTest keeps each test's average time across runs.
costs=build/test/Testing/Temporary/CTestCostData.txt
if [ -f "$costs" ]; then
  echo "Slowest tests (seconds):"
  # awk reads to the end: a reader that stops early would kill sort with
  # SIGPIPE, and pipefail would fail the run.
  sed '/^---/,$d' "$costs" | sort -k3 -g -r | awk 'NR <= 10 {printf "  %8.1f  %s\n", $3, $1}'
fi
exit "$status"
