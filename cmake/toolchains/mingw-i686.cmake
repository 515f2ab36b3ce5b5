# Cross-build for 32-bit Windows (i686), the platform the engine's modules run on,
# with Debian's mingw-w64 (g++-mingw-w64-i686):
#   cmake -S . -B build-win32 --toolchain cmake/toolchains/mingw-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR x86)
set(OCRK_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
