#!/usr/bin/env bash
# Sets up and runs the main job: installs what is missing, builds the optimised
# library and the page tool, and runs the tool on the sample business card,
# writing its block-list dump and a picture of what the kernel found to
# build/demo/card_tc.dump and build/demo/card_tc.png.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DOCRK_BUILD_TESTS=OFF
cmake --build build -j "$(nproc)"
mkdir -p build/demo
./build/apps/ocrpage --codeset big5 --dump build/demo/card_tc.dump \
  --overlay build/demo/card_tc.png data/samples/card_tc.pbm
