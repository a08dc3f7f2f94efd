#!/usr/bin/env bash
# Benchmark only (never part of the tests or CI): the whole import of this plug-in beside a generic
# importer, assimp's command-line tool, on the same geometry. For each size the generated building
# is written as a scene file and, with the same points, texture coordinates and polygons, as OBJ;
# the plug-in's import runs through the import command's driver (bench/import_bench) and assimp
# loads the OBJ with `assimp info`. Prints both times and how many times faster the plug-in is.
# Installs Debian's assimp-utils (as root) when the `assimp` tool is missing.
#
#   scripts/assimp-compare.sh [POLYGONS...]     (default: 100000 1000000)
set -euo pipefail
cd "$(dirname "$0")/.."
if command -v assimp >/dev/null; then
  scripts/deps.sh
else
  scripts/deps.sh assimp-utils
fi

# The release build, as for every other figure of speed; both sides take their best of three runs
# (the plug-in's imports each in a fresh process).
cmake --preset release >/dev/null
cmake --build --preset release --target import_bench KELVO_import_2024 >/dev/null
bench=build/release/bench/import_bench
runs=3
work=$(mktemp -d /tmp/assimp-compare.XXXXXX)
trap 'rm -rf "$work"' EXIT

(($# > 0)) || set -- 100000 1000000
# Targets: at least 10x faster than assimp at 100,000 polygons, at least 100x at 1,000,000.
target_for() { if (($1 >= 1000000)); then echo 100; else echo 10; fi; }

printf '%12s %12s %14s %14s %10s\n' polygons "OBJ MB" "plug-in s" "assimp s" "faster"
for polygons in "$@"; do
  "$bench" --polygons "$polygons" --write-scene "$work/building.KELVO" --write-obj "$work/building.obj"
  ours=$("$bench" --polygons "$polygons" --repeats "$runs" | awk '/^result/ {print $5}')
  theirs=""
  for ((run = 0; run < runs; ++run)); do
    start=$(date +%s.%N)
    assimp info "$work/building.obj" >/dev/null
    end=$(date +%s.%N)
    took=$(echo "$end - $start" | bc -l)
    if [[ -z $theirs ]] || (($(echo "$took < $theirs" | bc -l))); then theirs=$took; fi
  done
  obj_mb=$(echo "$(stat -c %s "$work/building.obj") / 1048576" | bc -l)
  ratio=$(echo "$theirs / $ours" | bc -l)
  target=$(target_for "$polygons")
  met=$(echo "$ratio >= $target" | bc -l)
  # One decimal, or more where one would round the ratio onto the target (99.96 shown as 100.0).
  decimals=$(awk -v r="$ratio" -v t="$target" \
    'BEGIN { for (d = 1; d < 6; ++d) { s = sprintf("%." d "f", r) + 0; if ((s >= t) == (r >= t)) break } print d }')
  printf '%12s %12.1f %14.3f %14.3f %9.*fx  (target at least %sx: %s)\n' "$polygons" "$obj_mb" "$ours" "$theirs" \
    "$decimals" "$ratio" "$target" "$([[ $met == 1 ]] && echo met || echo 'NOT met')"
  rm -f "$work"/building.*
done
