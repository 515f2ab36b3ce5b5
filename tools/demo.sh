#!/usr/bin/env bash
# Sets up and runs the main job: installs what is missing, builds the optimised
# library and the page tool, and runs the tool on the sample business card and on
# a hard one (a phone photo of a card with a frame, a logo, rules and mixed sizes,
# rendered by tools/render_samples.py), writing their block-list dumps and
# pictures of what the kernel found to build/demo/; then reads the sample card
# into its text and fields with the recogniser and writes its vCard.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DOCRK_BUILD_TESTS=OFF
cmake --build build -j "$(nproc)"
mkdir -p build/demo
./build/apps/ocrpage/ocrpage --codeset big5 --dump build/demo/card_tc.dump \
  --overlay build/demo/card_tc.png data/samples/card_tc.pbm
/usr/bin/python3 tools/render_samples.py --page card_logo_photo --out build/demo
./build/apps/ocrpage/ocrpage --dump build/demo/card_logo_photo.dump \
  --overlay build/demo/card_logo_photo.png build/demo/card_logo_photo.jpg
./build/apps/ocrpage/ocrpage --read --vcard build/demo/card_tc.vcf --text build/demo/card_tc.txt \
  --utf8 data/samples/card_tc.pbm
cat build/demo/card_tc.vcf
