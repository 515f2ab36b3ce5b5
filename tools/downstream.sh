#!/usr/bin/env bash
# The library as a user installs and uses it: builds it (Release, without tests,
# with the tools) in a temporary folder, installs it into a temporary prefix,
# checks what the install holds, then builds and runs the downstream projects of
# tests/downstream/, copied to a folder outside the source tree, without
# LD_LIBRARY_PATH:
#   cmake/      find_package(ocrkernel) from the install and from the build
#               folder, and the source tree taken in with add_subdirectory;
#   pkgconfig/  pkg-config --cflags --libs ocrkernel;
# both also build downstream_read over libocrpage (ocrkernel::ocrpage, ocrpage.pc),
# which reads the sample card through the library;
# and runs the installed ocrpage; the Python module's pytest suite runs
# against the install alone. The install is then moved to another folder, the
# build folder removed, and the install used there the same way: nothing in it
# depends on where it lies. Keeps the temporary folder when OCRK_KEEP_TMP=1.
# Exits non-zero on any failure.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/ocrk-downstream.XXXXXX")
[ "${OCRK_KEEP_TMP:-0}" = 1 ] || trap 'rm -rf "$tmp"' EXIT
unset LD_LIBRARY_PATH
prefix=$tmp/prefix
fail() { echo "downstream: $*" >&2; exit 1; }

echo "== build and install into $prefix"
cmake -S "$top" -B "$tmp/build" -DCMAKE_BUILD_TYPE=Release -DOCRK_BUILD_TESTS=OFF \
  -DOCRK_BUILD_APPS=ON -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build "$tmp/build" -j "$jobs"
cmake --install "$tmp/build" >/dev/null

echo "== what the install holds"
for f in include/ocrkernel/ocrkernel.h include/corral/corral.h lib/cmake/ocrkernel/ocrkernelConfig.cmake \
         lib/cmake/ocrkernel/ocrkernelConfigVersion.cmake lib/pkgconfig/ocrkernel.pc \
         lib/pkgconfig/corral.pc share/ocrkernel/codetables/big5.bin bin/ocrpage \
         include/ocrpage/ocrpage.h lib/libocrpage.so lib/pkgconfig/ocrpage.pc; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done
for f in bin/pool_demo include/corral_testing.h include/corral/corral_testing.h; do
  [ ! -e "$prefix/$f" ] || fail "installed but for the build tree only: $f"
done
if nm -D --defined-only "$prefix/lib/libcorral.so" | grep -q ' corral_'; then
  fail "the installed libcorral exports test controls"
fi
[ "$(nm -D --defined-only "$prefix/lib/libocrkernel.so" | grep -c ' T ')" -eq 162 ] ||
  fail "the installed libocrkernel does not export exactly 162 functions"
# libocrpage lets out its C functions and nothing else
diff <(nm -D --defined-only "$prefix/lib/libocrpage.so" | awk '$2 != "A" {print $3}' | sort) \
  <(grep -v '^#' "$top/apps/libocrpage/exports.txt" | sed '/^$/d' | sort) >/dev/null ||
  fail "the installed libocrpage does not export exactly the names of apps/libocrpage/exports.txt"

# use_install PREFIX NAME: the CMake and pkg-config projects built in NAME and
# run against the install at PREFIX, and its ocrpage run.
use_install() {
  local at=$1 name=$2
  local projects=$tmp/$name/projects
  mkdir -p "$projects"
  cp -r "$top/tests/downstream" "$projects/"
  projects=$projects/downstream

  # the CMake project runs its program through CTest, with the code-table
  # folder that the package names
  echo "== $name: find_package(ocrkernel)"
  cmake -S "$projects/cmake" -B "$tmp/$name/cmake" -DCMAKE_PREFIX_PATH="$at" \
    -DOCRK_SAMPLE_PAGE="$top/data/samples/card_tc.pbm" >/dev/null
  cmake --build "$tmp/$name/cmake" >/dev/null
  ctest --test-dir "$tmp/$name/cmake" -V >"$tmp/$name/check.log" ||
    { cat "$tmp/$name/check.log"; fail "$name: find_package project"; }
  grep -q "downstream_read" "$tmp/$name/check.log" || fail "$name: the package has no ocrkernel::ocrpage"
  sed -n 's/^[0-9]*: \(ok: .*\)/  \1/p' "$tmp/$name/check.log"

  echo "== $name: pkg-config --cflags --libs ocrkernel"
  PKG_CONFIG_PATH="$at/lib/pkgconfig" make -s -C "$projects/pkgconfig" check >/dev/null ||
    fail "$name: pkg-config project"
  echo "== $name: pkg-config --cflags --libs ocrpage"
  PKG_CONFIG_PATH="$at/lib/pkgconfig" make -s -C "$projects/pkgconfig" check-read \
    SAMPLE="$top/data/samples/card_tc.pbm" >/dev/null || fail "$name: pkg-config project over ocrpage.pc"

  echo "== $name: the libraries loaded by path, and ocrpage"
  # loaded by a program without an RPATH of its own, libocrkernel finds
  # libcorral beside itself
  python3 -c 'import ctypes, sys; ctypes.CDLL(sys.argv[1])' "$at/lib/libocrkernel.so.0" ||
    fail "$name: libocrkernel loaded by path does not find libcorral"
  python3 -c 'import ctypes, sys; ctypes.CDLL(sys.argv[1]).ocrpage_version' "$at/lib/libocrpage.so.0" ||
    fail "$name: libocrpage loaded by path does not find libocrkernel"
  "$at/bin/ocrpage" --help >/dev/null || fail "$name: ocrpage --help"
  "$at/bin/ocrpage" "$top/data/samples/card_tc.pbm" >/dev/null || fail "$name: ocrpage on the sample card"
}

use_install "$prefix" install
# the program tells the table from the platform's conversion
! "$tmp/install/cmake/downstream_check" "$tmp/no-such-folder" >/dev/null ||
  fail "downstream_check passes without the code tables"

echo "== find_package(ocrkernel) from the build folder"
cmake -S "$tmp/install/projects/downstream/cmake" -B "$tmp/use-build" -Docrkernel_DIR="$tmp/build" \
  -DOCRK_SAMPLE_PAGE="$top/data/samples/card_tc.pbm" >/dev/null
cmake --build "$tmp/use-build" >/dev/null
ctest --test-dir "$tmp/use-build" --output-on-failure >/dev/null || fail "find_package from the build folder"

echo "== add_subdirectory of the source tree"
cmake -S "$tmp/install/projects/downstream/cmake" -B "$tmp/use-source" -DCMAKE_BUILD_TYPE=Release \
  -DOCRKERNEL_SOURCE_DIR="$top" >/dev/null
cmake --build "$tmp/use-source" -j "$jobs" >/dev/null
ctest --test-dir "$tmp/use-source" --output-on-failure >/dev/null || fail "add_subdirectory"

echo "== the Python module against the install"
(cd "$tmp" && PYTHONPATH="$prefix/lib/python3/dist-packages" \
  /usr/bin/python3 -m pytest -q -p no:cacheprovider "$top/python/tests")

# the install moved, with the build folder gone
mv "$prefix" "$tmp/moved"
rm -rf "$tmp/build"
use_install "$tmp/moved" moved
echo "downstream: all passed"
