#!/usr/bin/env bash
# Builds the optimised library with the benchmarks and runs every benchmark,
# each against its peer in the same run; each prints its ratio.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DOCRK_BUILD_BENCH=ON -DOCRK_BUILD_TESTS=OFF
cmake --build build -j "$(nproc)"
for b in build/bench/*_bench; do
  echo "== $(basename "$b")"
  "$b" "$@"
done
