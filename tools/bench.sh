#!/usr/bin/env bash
# Builds the optimised library with the benchmarks and runs every benchmark
# program, each measuring ours against its peer in the same run, then prints one
# table of every pair: what was measured, our time, the peer's time, the ratio.
# Each program's own output is kept in build/bench/<program>.txt. Arguments go
# to every program (Google Benchmark flags, e.g. --benchmark_min_time=0.1). Last,
# tools/layout_bench.py scores the page tool's layout and Tesseract's on every
# sample page, with the time of each per page (build/bench/layout_bench.txt),
# and tools/read_bench.py what the page tool's reader and Tesseract read of every
# sample card and page, with the warm time of each per page
# (build/bench/read_bench.txt), and tools/batch_bench.py the Dask batch's pages a
# second beside `ocrpage -j N` (build/bench/batch_bench.txt).
# Each program pins itself to one core (bench/ratio_reporter.h): the highest
# this script may run on, or OCRK_BENCH_CPU when that names one of them; run
# under taskset -c N to choose the core from outside.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DOCRK_BUILD_BENCH=ON -DOCRK_BUILD_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)" >/dev/null
rows=$(mktemp)
trap 'rm -f "$rows"' EXIT
for b in build/bench/*_bench; do
  name=$(basename "$b")
  echo "running $name" >&2
  printf '#\t%s\n' "$name" >>"$rows"
  if ! OCRK_BENCH_TABLE="$rows" "$b" "$@" >"build/bench/$name.txt" 2>&1; then
    tail -n 20 "build/bench/$name.txt" >&2
    echo "bench.sh: $name failed (its output: build/bench/$name.txt)" >&2
    exit 1
  fi
done
# the layout of every sample page against Tesseract's, scored the same way
echo "running layout_bench" >&2
printf '#\t%s\n' layout_bench >>"$rows"
if ! OCRK_BENCH_TABLE="$rows" python3 tools/layout_bench.py --ocrpage build/apps/ocrpage/ocrpage \
    >build/bench/layout_bench.txt 2>&1; then
  tail -n 20 build/bench/layout_bench.txt >&2
  echo "bench.sh: layout_bench failed (its output: build/bench/layout_bench.txt)" >&2
  exit 1
fi
# what the reader reads of every sample card and page against Tesseract alone,
# scored by tools/score_read.py, with the warm time per page of each
echo "running read_bench" >&2
printf '#\t%s\n' read_bench >>"$rows"
if ! OCRK_BENCH_TABLE="$rows" python3 tools/read_bench.py --ocrpage build/apps/ocrpage/ocrpage \
    --peer-fields build/bench/read_peer_fields >build/bench/read_bench.txt 2>&1; then
  tail -n 20 build/bench/read_bench.txt >&2
  echo "bench.sh: read_bench failed (its output: build/bench/read_bench.txt)" >&2
  exit 1
fi
# the Dask batch beside the tool's own workers on the same cores, 1 to 8 of
# them, with and without --read (Debian's interpreter: it has dask.distributed)
echo "running batch_bench" >&2
printf '#\t%s\n' batch_bench >>"$rows"
if ! OCRK_BENCH_TABLE="$rows" /usr/bin/python3 tools/batch_bench.py --build build \
    >build/bench/batch_bench.txt 2>&1; then
  tail -n 20 build/bench/batch_bench.txt >&2
  echo "bench.sh: batch_bench failed (its output: build/bench/batch_bench.txt)" >&2
  exit 1
fi
echo >&2
python3 tools/bench_table.py "$rows"
