#!/usr/bin/env bash
# Sets up and runs every test: installs what is missing, checks that the generated
# tables match their sources, builds the test build (AddressSanitizer +
# UndefinedBehaviorSanitizer) and runs CTest (the fuzz targets' corpora replayed
# included), installs the library into a temporary prefix and builds and runs
# the downstream projects against it (tools/downstream.sh), builds and runs the
# same suites for Linux i386 and for Windows i686 and x86-64 under Wine
# (tools/platforms.sh), runs every fuzz target for a short while, runs the
# optimised build of every test program under valgrind memcheck, then checks
# that the optimised build and the benchmarks compile. Exits non-zero on any
# failure.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash tools/setup.sh
# the sample pages of data/samples/ are what the renderer makes today
/usr/bin/python3 tools/render_samples.py --check
# the generated character-code tables are what the generator makes today
python3 tools/gen_codecvt_tables.py --check
# the code-page tables and the code-table files of data/codetables/ likewise
python3 tools/gen_codepage_tables.py --check
jobs=$(nproc)

cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DOCRK_SANITIZE=ON
cmake --build build-test -j "$jobs"
ctest --test-dir build-test -j "$jobs" --output-on-failure --timeout 600

# the library installed into a temporary prefix and used from outside the tree
bash tools/downstream.sh

# the same suites on Linux i386 and, under Wine, on Windows i686 and x86-64
bash tools/platforms.sh

# every libFuzzer target for 20 seconds, as many side by side as there are processors
bash tools/fuzz.sh 20

# the optimised build of every test program under valgrind memcheck: no error, no leak
cmake -S . -B build-memcheck -DCMAKE_BUILD_TYPE=Release -DOCRK_BUILD_TESTS=ON -DOCRK_BUILD_APPS=OFF
cmake --build build-memcheck -j "$jobs"
python3 tools/memcheck.py build-memcheck "$jobs"

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DOCRK_BUILD_BENCH=ON -DOCRK_BUILD_TESTS=OFF
cmake --build build -j "$jobs"
