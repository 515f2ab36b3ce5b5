#!/usr/bin/env bash
# Sets up and runs the main job: installs what is missing, builds the optimised
# library and runs the demonstration program on a page tree.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DOCRK_BUILD_TESTS=OFF
cmake --build build -j "$(nproc)"
./build/apps/pool_demo
