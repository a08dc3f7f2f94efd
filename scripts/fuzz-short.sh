#!/usr/bin/env bash
# A short fuzzing run of the scene-file reader: builds the fuzz preset, writes the seed corpus
# with the tests' scene writer and fuzzes for about a minute. Fails when the fuzzer finds a crash,
# a sanitizer report, a leak, a timeout or an out-of-memory input.
#   FUZZ_SECONDS   run time (default 60)
#   FUZZ_BUILD_DIR build folder (default: the fuzz preset's build/fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-60}"
build="${FUZZ_BUILD_DIR:-build/fuzz}"

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target loader_fuzz make_sample

seeds="$build/fuzz-seeds"
corpus="fuzz/corpus-run"  # kept between runs (ignored by git)
artifacts="$build/fuzz-artifacts/"
rm -rf "$seeds"
mkdir -p "$corpus" "$artifacts"
"$build/examples/make_sample" --seeds "$seeds"

# Inputs written to /tmp by the target are per process; the reader's run on one input is quick,
# so a few seconds per input is already a hang.
"$build/fuzz/loader_fuzz" \
  -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=256 \
  -print_final_stats=1 -artifact_prefix="$artifacts" \
  "$corpus" "$seeds"
echo "Fuzzing found nothing in ${seconds} s."
