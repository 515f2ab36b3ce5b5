#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer, the library instrumented for coverage) in
# build-fuzz/ and runs each of them for a bounded time.
#
#     bash tools/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS is the time per target (default 60); the targets are the names of
# fuzz/*_fuzz.cpp (default: all). They run side by side, OCRK_FUZZ_JOBS at a time
# (default: the number of processors). Each starts from its seeds in
# fuzz/corpus/TARGET/ and keeps the inputs it finds in build-fuzz/corpus/TARGET/
# (the committed seeds are never written); the input of a fault goes to
# build-fuzz/crashes/TARGET/ and the command fails. The last lines give, for every
# target, the executions reached and the size of its corpus.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
seconds=${1:-60}
if [ $# -gt 0 ]; then shift; fi
case "$seconds" in '' | *[!0-9]*) echo "usage: $0 [SECONDS] [TARGET...]" >&2; exit 2 ;; esac
jobs=${OCRK_FUZZ_JOBS:-$(nproc)}

bash tools/setup.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Release -DOCRK_BUILD_FUZZ=ON \
  -DOCRK_BUILD_TESTS=OFF -DOCRK_BUILD_APPS=OFF >/dev/null
cmake --build build-fuzz -j "$jobs"

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < build-fuzz/fuzz/targets.txt
fi

out=build-fuzz/runs
rm -rf "$out"
mkdir -p "$out"
run_one() {
  local t=$1
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/crashes/$t"
  if "build-fuzz/fuzz/$t" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -max_len=4096 \
      -print_final_stats=1 -artifact_prefix="build-fuzz/crashes/$t/" \
      "build-fuzz/corpus/$t" "fuzz/corpus/$t" >"$out/$t.log" 2>&1; then
    echo ok >"$out/$t.status"
  else
    echo failed >"$out/$t.status"
  fi
}

echo "fuzzing ${#targets[@]} targets for ${seconds} s each, $jobs at a time"
for t in "${targets[@]}"; do
  [ -x "build-fuzz/fuzz/$t" ] || { echo "no fuzz target $t" >&2; exit 2; }
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$t" &
done
wait

failed=0
printf '%-22s %14s %8s  %s\n' target executions corpus result
for t in "${targets[@]}"; do
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$t.log" | tail -n 1)
  files=$(find "build-fuzz/corpus/$t" "fuzz/corpus/$t" -type f | wc -l)
  status=$(cat "$out/$t.status")
  printf '%-22s %14s %8s  %s\n' "$t" "${execs:-?}" "$files" "$status"
  if [ "$status" != ok ]; then
    failed=1
    echo "---- $t: the end of build-fuzz/runs/$t.log"
    tail -n 40 "$out/$t.log"
  fi
done
exit "$failed"
