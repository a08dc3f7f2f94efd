#!/usr/bin/env bash
# A short fuzzing run: builds the fuzz preset, writes the seed corpus with the tests' scene writer
# and fuzzes two targets side by side, one processor each, for about a minute: the scene-file
# reader (loader_fuzz) and whole imports through the import driver (import_fuzz). Fails when
# either finds a crash, a sanitizer report, a leak, a timeout, an out-of-memory input or (the
# import target) a broken check after an import.
#   FUZZ_SECONDS   run time of each target (default 55)
#   FUZZ_BUILD_DIR build folder (default: the fuzz preset's build/fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-55}"
build="${FUZZ_BUILD_DIR:-build/fuzz}"

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target loader_fuzz import_fuzz make_sample

seeds="$build/fuzz-seeds"
artifacts="$build/fuzz-artifacts/"
rm -rf "$seeds"
mkdir -p "$artifacts"
"$build/examples/make_sample" --seeds "$seeds"

# One target in the background: its output goes to a log that is shown when it ends.
# The corpus folders are kept between runs (ignored by git). Inputs written to /tmp by the
# targets are per process. A single input takes milliseconds, so ten seconds is a hang.
fuzz() {
  local target="$1" corpus="$2" max_len="$3"
  mkdir -p "$corpus"
  "$build/fuzz/$target" \
    -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=256 \
    -print_final_stats=1 -artifact_prefix="$artifacts$target-" \
    "$corpus" "$seeds" >"$build/$target.log" 2>&1
}

fuzz loader_fuzz fuzz/corpus-run 16384 &
reader=$!
fuzz import_fuzz fuzz/corpus-import 16384 &
import=$!

status=0
for job in "loader_fuzz:$reader" "import_fuzz:$import"; do
  name="${job%%:*}"
  if wait "${job##*:}"; then
    echo "=== $name: nothing found in ${seconds} s ==="
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$build/$name.log" || true
  else
    echo "=== $name found a fault; its log: ==="
    tail -n 80 "$build/$name.log"
    status=1
  fi
done
if ((status != 0)); then
  echo "Fuzzing found a fault; the inputs are in $artifacts" >&2
  exit 1
fi
echo "Fuzzing found nothing in ${seconds} s."
