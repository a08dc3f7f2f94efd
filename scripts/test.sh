#!/usr/bin/env bash
# Builds and runs every test: the normal build, the sanitizer build, and a short fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh clang libclang-rt-14-dev

for preset in default sanitize; do
  echo "=== ${preset} build ==="
  cmake --preset "${preset}" >/dev/null
  cmake --build --preset "${preset}"
  ctest --preset "${preset}"
done

if [[ -x scripts/fuzz-short.sh ]]; then
  echo "=== short fuzz run ==="
  scripts/fuzz-short.sh
fi
echo "All tests passed."
