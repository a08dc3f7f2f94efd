#!/usr/bin/env bash
# Builds and runs every test: the normal build, the sanitizer build, and a short fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh clang libclang-rt-14-dev

jobs="$(nproc)"
echo "=== ${jobs} processors ==="
for preset in default sanitize; do
  echo "=== ${preset} build ==="
  start=${SECONDS}
  cmake --preset "${preset}" >/dev/null
  cmake --build --preset "${preset}"
  echo "=== ${preset} build took $((SECONDS - start)) s ==="
  start=${SECONDS}
  ctest --preset "${preset}" -j "${jobs}"
  echo "=== ${preset} tests took $((SECONDS - start)) s ==="
done

if [[ -x scripts/fuzz-short.sh ]]; then
  echo "=== short fuzz run ==="
  scripts/fuzz-short.sh
fi
echo "All tests passed."
