#!/usr/bin/env bash
# Runs one fuzz target for a while: scripts/fuzz.sh TARGET SECONDS [JOBS]
# (targets: json_requests cube_lut dng_opcodes raw_protocol image_decoders rawd_file
# backup_records xmp_packets).
# Builds the engine with clang, AddressSanitizer, UndefinedBehaviorSanitizer
# and libFuzzer in build/fuzz, starts from the committed corpus and keeps
# new inputs in build/fuzz/corpus/TARGET; a crashing input, or one that takes
# longer than the time one input may take, is written to build/fuzz/ — add
# it to tests/fuzz/corpus/TARGET once it is fixed. Every input of the
# committed corpus runs within that time (the slowest, at the bound on the
# comparisons of attributes, in about 16 s).
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?target}
seconds=${2:?seconds}
jobs=${3:-1}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORNEL_SANITIZE=ON -DVORNEL_BUILD_FUZZ=ON -DVORNEL_BUILD_APP=ON -DVORNEL_BUILD_TESTS=ON >/dev/null
cmake --build build/fuzz -j "${VORNEL_BUILD_JOBS:-3}" --target "fuzz_${target}"
mkdir -p "build/fuzz/corpus/${target}"
cd build/fuzz
"./bin/fuzz_${target}" -max_total_time="${seconds}" -timeout=20 -jobs="${jobs}" -workers="${jobs}" -rss_limit_mb=4096 \
  -max_len=1048576 "corpus/${target}" "../../tests/fuzz/corpus/${target}"
