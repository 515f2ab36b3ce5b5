# What the mingw-w64 toolchain files share; each sets OCRK_MINGW_TRIPLET and
# CMAKE_SYSTEM_PROCESSOR, then includes this file.
#
# The posix thread model gives GoogleTest the std::mutex it needs; every program
# and DLL links its runtime (GCC, C++, winpthread) in whole (-static). The test
# programs run under Wine (the emulator below) when CTest runs them.
set(CMAKE_SYSTEM_NAME Windows)

find_program(CMAKE_C_COMPILER NAMES ${OCRK_MINGW_TRIPLET}-gcc-posix ${OCRK_MINGW_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${OCRK_MINGW_TRIPLET}-g++-posix ${OCRK_MINGW_TRIPLET}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${OCRK_MINGW_TRIPLET}-windres)
find_program(CMAKE_OBJDUMP NAMES ${OCRK_MINGW_TRIPLET}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${OCRK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config looks only among the target's packages, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${OCRK_MINGW_TRIPLET}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

find_program(OCRK_WINE NAMES wine)
if(OCRK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${OCRK_WINE})
endif()
