# ocrk_find_leptonica(): the imported target PkgConfig::LEPT where the platform
# has Leptonica (the image-file reader of the page tool and the peer of the
# component suites). The native 64-bit build needs it; cross and 32-bit builds
# go without it where the platform has none, and say so.
#
# pkg-config finds it where its development package is installed for the
# platform. Debian's libleptonica-dev cannot be installed for two architectures
# at once, so a 32-bit Linux build takes the i386 library itself (liblept5:i386)
# with the headers of the installed development package, which are the same for
# every architecture.
function(ocrk_find_leptonica)
  if(TARGET PkgConfig::LEPT)
    return()
  endif()
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(LEPT IMPORTED_TARGET GLOBAL lept)
  endif()
  if(NOT TARGET PkgConfig::LEPT AND NOT WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4
     AND CMAKE_LIBRARY_ARCHITECTURE)
    find_file(OCRK_LEPT_LIBRARY liblept.so.5
      PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} /lib/${CMAKE_LIBRARY_ARCHITECTURE} NO_DEFAULT_PATH)
    find_path(OCRK_LEPT_INCLUDE_DIR leptonica/allheaders.h)
    if(OCRK_LEPT_LIBRARY AND OCRK_LEPT_INCLUDE_DIR)
      add_library(PkgConfig::LEPT SHARED IMPORTED GLOBAL)
      set_target_properties(PkgConfig::LEPT PROPERTIES IMPORTED_LOCATION ${OCRK_LEPT_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES "${OCRK_LEPT_INCLUDE_DIR};${OCRK_LEPT_INCLUDE_DIR}/leptonica")
      message(STATUS "Leptonica: ${OCRK_LEPT_LIBRARY}")
    endif()
  endif()
  if(NOT TARGET PkgConfig::LEPT)
    if(NOT CMAKE_CROSSCOMPILING AND CMAKE_SIZEOF_VOID_P EQUAL 8)
      # the native 64-bit build is where the page tool and the comparisons run
      message(FATAL_ERROR "Leptonica not found (pkg-config lept: Debian's libleptonica-dev)")
    endif()
    message(STATUS "Leptonica not found for this platform: the page tool and the suites that compare with it are not built")
  endif()
endfunction()
