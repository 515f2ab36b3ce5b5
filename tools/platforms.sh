#!/usr/bin/env bash
# Builds and tests the kernel on the other platforms it is made for, each in a
# build folder of its own with the same suites:
#   build-m32    Linux i386 (gcc -m32), run natively
#   build-win32  Windows i686 (mingw-w64), run under Wine
#   build-win64  Windows x86-64 (mingw-w64), run under Wine
# Usage: bash tools/platforms.sh [m32] [win32] [win64]   (all three by default)
# The Windows programs run in a Wine prefix of their own (build-wine/), made on
# first use. Exits non-zero on any failure.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=$(nproc)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(m32 win32 win64)

export WINEPREFIX="$top/build-wine"
export WINEDEBUG=-all
# no prompt to install Wine's .NET and HTML engines, which nothing here needs
export WINEDLLOVERRIDES="mscoree,mshtml="

wine_ready=0
start_wine() {
  [ "$wine_ready" -eq 0 ] || return 0
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "making the Wine prefix $WINEPREFIX"
    wineboot --init >/dev/null 2>&1 || true
    wineserver -w
  fi
  # one server for the whole run, so that each program starts quickly, with the
  # prefix's own services started now: a service started by the first test
  # program would hold that test's output open, and CTest would wait on it
  wineserver -p
  wine wineboot </dev/null >/dev/null 2>&1 || true
  wine_ready=1
}
stop_wine() {
  [ "$wine_ready" -eq 0 ] || wineserver -k 2>/dev/null || true
}
trap stop_wine EXIT

build_and_test() {
  local dir=$1 toolchain=$2
  echo "== $dir ($toolchain)"
  cmake -S . -B "$dir" --toolchain "cmake/toolchains/$toolchain" -DCMAKE_BUILD_TYPE=Release
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600
}

for t in "${targets[@]}"; do
  case "$t" in
    m32) build_and_test build-m32 linux-i386.cmake ;;
    win32) start_wine; build_and_test build-win32 mingw-i686.cmake ;;
    win64) start_wine; build_and_test build-win64 mingw-x86_64.cmake ;;
    *) echo "unknown platform: $t (m32, win32 or win64)" >&2; exit 2 ;;
  esac
done
