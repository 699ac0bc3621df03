#!/usr/bin/env bash
# The house rules that need no build: includes stay inside the libraries
# their target links, the libraries form no cycle and no folders of app/
# include each other round a loop (every file), and the format and the
# function-size limits hold (the files changed since the base).
#
#   scripts/check.sh [BASE]
#
# BASE is the commit the changes are measured from: by default the merge base
# with origin/main, or the previous commit when HEAD is already on it (CI on
# main). Uncommitted changes count as changed.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

build=build/check
status=0

# The targets and their sources from CMake's file API, what they link from
# its graph of the targets (configuring builds nothing; a second run is quick).
mkdir -p "$build/.cmake/api/v1/query"
touch "$build/.cmake/api/v1/query/codemodel-v2"
printf 'set(GRAPHVIZ_%s FALSE)\n' GENERATE_PER_TARGET GENERATE_DEPENDERS EXTERNAL_LIBS >"$build/CMakeGraphVizOptions.cmake"
cmake -S . -B "$build" -G Ninja -DVORNEL_BUILD_TESTS=ON --graphviz="$build/targets.dot" >"$build/configure.log" 2>&1 || {
  cat "$build/configure.log"
  exit 1
}
echo "== layers"
python3 scripts/check_layers.py . "$build" || status=1
echo "== folders"
python3 scripts/check_folders.py --self-test || status=1
python3 scripts/check_folders.py . || status=1

base=${1:-}
if [ -z "$base" ]; then
  if git rev-parse -q --verify origin/main >/dev/null; then
    base=$(git merge-base origin/main HEAD)
  fi
  if [ -z "$base" ] || [ "$base" = "$(git rev-parse HEAD)" ]; then
    base=$(git rev-parse -q --verify HEAD~1 || true)
  fi
fi
if [ -z "$base" ]; then
  # A shallow clone of one commit has nothing to compare with.
  echo "== format and function size: no base commit (fetch more history), skipped"
  exit "$status"
fi

echo "== format (changes since $(git rev-parse --short "$base"))"
format_diff=$(git clang-format --diff "$base" -- app engine rawd services tests bench tools)
case "$format_diff" in
  "" | "no modified files to format" | "clang-format did not modify any files") ;;
  *)
    echo "$format_diff"
    echo "check: run 'git clang-format $base' to format the lines above" >&2
    status=1
    ;;
esac

echo "== function size"
mapfile -t changed < <(git diff --name-only --diff-filter=d "$base" -- 'app/*.cpp' 'engine/*.cpp' 'rawd/*.cpp' \
  'services/*.cpp' 'tests/*.cpp' 'bench/*.cpp' | grep -Fxf <(python3 -c '
import json, os, sys
for entry in json.load(open(sys.argv[1])):
    print(os.path.relpath(entry["file"], os.getcwd()))' "$build/compile_commands.json") || true)
if ((${#changed[@]})); then
  printf '%s\n' "${changed[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet 2>/dev/null ||
    status=1
fi

exit "$status"
