#!/usr/bin/env bash
# Builds and runs every test: the normal build, the sanitizer build, the Windows build of the
# material-library loader (cross-built, its tests under wine64), and a short fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh clang libclang-rt-14-dev
scripts/deps.sh --no-install-recommends g++-mingw-w64-x86-64-posix wine64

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

echo "=== windows build (mingw-w64; tests under wine64) ==="
start=${SECONDS}
cmake --preset windows >/dev/null
cmake --build --preset windows
ctest --preset windows
echo "=== windows build and tests took $((SECONDS - start)) s ==="

if [[ -x scripts/fuzz-short.sh ]]; then
  echo "=== short fuzz run ==="
  scripts/fuzz-short.sh
fi
echo "All tests passed."
