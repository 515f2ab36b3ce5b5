# install.cmake - installing ocrkernel and using it from other projects, included
# by the top-level CMakeLists.txt once the targets corral and ocrkernel exist.
#
# Three ways in, with the same target names:
#   find_package(ocrkernel)   an install's lib/cmake/ocrkernel, or a build folder
#                             (its own ocrkernelConfig.cmake, made by export());
#   add_subdirectory(...)     the ALIAS targets below;
#   pkg-config                ocrkernel.pc (Requires: corral) and corral.pc.
# ocrkernel::ocrkernel links ocrkernel::corral; each carries its include folder.
# A build with the apps adds ocrkernel::ocrpage (libocrpage, the page reader)
# to the same package, and ocrpage.pc (apps/libocrpage/CMakeLists.txt).
# The package sets OCRKERNEL_CODETABLE_DIR and the .pc files have a codetabledir
# variable: the folder of the code-table files (big5.bin, gb.bin, sjis.bin,
# ksc.bin), without a trailing separator. set_code_converte_path joins its text
# directly in front of a file name, so a caller appends one.
include(CMakePackageConfigHelpers)

add_library(ocrkernel::ocrkernel ALIAS ocrkernel)
add_library(ocrkernel::corral ALIAS corral)

set(OCRK_CODETABLE_SOURCE_DIR ${PROJECT_SOURCE_DIR}/data/codetables)
set(OCRK_CODETABLE_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/ocrkernel/codetables)
# The word lists of the page tool's field rules (data/wordlists), installed beside
# the code tables.
set(OCRK_WORDLIST_SOURCE_DIR ${PROJECT_SOURCE_DIR}/data/wordlists)
if(NOT PROJECT_IS_TOP_LEVEL)
  # taken in with add_subdirectory: the tables of the source tree
  set(OCRKERNEL_CODETABLE_DIR ${OCRK_CODETABLE_SOURCE_DIR} PARENT_SCOPE)
endif()

# ---- RPATH -------------------------------------------------------------------------
# Installed, libocrkernel finds libcorral beside itself ($ORIGIN) and every
# installed program finds both through the path from the program folder to the
# library folder ($ORIGIN/../lib for the usual folders), so that an install
# works from any prefix, moved or not, without LD_LIBRARY_PATH. The build tree
# keeps CMake's absolute build RPATHs. CMAKE_SKIP_INSTALL_RPATH=ON leaves the
# installed files without RPATH (an install into the system's own folders).
# OCRK_INSTALL_CODETABLES_FROM_BINDIR is the code-table folder relative to the
# program folder ("../share/ocrkernel/codetables" for the usual folders), and
# OCRK_INSTALL_WORDLISTS_FROM_BINDIR the word-list folder ("../share/ocrkernel/wordlists").
file(RELATIVE_PATH OCRK_INSTALL_LIBDIR_FROM_BINDIR
  ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
file(RELATIVE_PATH OCRK_INSTALL_CODETABLES_FROM_BINDIR
  ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/ocrkernel/codetables)
file(RELATIVE_PATH OCRK_INSTALL_WORDLISTS_FROM_BINDIR
  ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/ocrkernel/wordlists)
# The same two folders relative to the library folder, for libocrpage, which
# finds them from where it was loaded.
file(RELATIVE_PATH OCRK_INSTALL_CODETABLES_FROM_LIBDIR
  ${CMAKE_INSTALL_FULL_LIBDIR} ${CMAKE_INSTALL_FULL_DATADIR}/ocrkernel/codetables)
file(RELATIVE_PATH OCRK_INSTALL_WORDLISTS_FROM_LIBDIR
  ${CMAKE_INSTALL_FULL_LIBDIR} ${CMAKE_INSTALL_FULL_DATADIR}/ocrkernel/wordlists)
if(NOT WIN32)
  set_target_properties(ocrkernel PROPERTIES INSTALL_RPATH "$ORIGIN")
  if(NOT CMAKE_INSTALL_RPATH)
    # every program made from here on (apps/)
    set(CMAKE_INSTALL_RPATH "$ORIGIN/${OCRK_INSTALL_LIBDIR_FROM_BINDIR}")
  endif()
endif()

# ---- install -----------------------------------------------------------------------
install(TARGETS ocrkernel corral EXPORT ocrkernelTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ocrkernel DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/corral/include/corral/corral.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/corral)
install(DIRECTORY ${OCRK_CODETABLE_SOURCE_DIR} DESTINATION ${CMAKE_INSTALL_DATADIR}/ocrkernel)
install(DIRECTORY ${OCRK_WORDLIST_SOURCE_DIR} DESTINATION ${CMAKE_INSTALL_DATADIR}/ocrkernel)

# ---- the CMake package -------------------------------------------------------------
# Installed: lib/cmake/ocrkernel, every path in it relative to its own folder, so
# the prefix can move. In the build folder: the same targets at the built files,
# the code tables of the source tree.
set(OCRK_PACKAGE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ocrkernel)
install(EXPORT ocrkernelTargets NAMESPACE ocrkernel:: DESTINATION ${OCRK_PACKAGE_INSTALL_DIR})
export(EXPORT ocrkernelTargets NAMESPACE ocrkernel:: FILE ${PROJECT_BINARY_DIR}/ocrkernelTargets.cmake)

write_basic_package_version_file(${PROJECT_BINARY_DIR}/ocrkernelConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)

set(OCRK_PACKAGE_CODETABLE_DIR ${OCRK_CODETABLE_INSTALL_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ocrkernelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/ocrkernelConfig.cmake
  INSTALL_DESTINATION ${OCRK_PACKAGE_INSTALL_DIR}
  PATH_VARS OCRK_PACKAGE_CODETABLE_DIR)
set(OCRK_PACKAGE_CODETABLE_DIR ${OCRK_CODETABLE_SOURCE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ocrkernelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ocrkernelConfig.cmake
  INSTALL_DESTINATION ${PROJECT_BINARY_DIR} INSTALL_PREFIX ${PROJECT_BINARY_DIR}
  PATH_VARS OCRK_PACKAGE_CODETABLE_DIR)
install(FILES ${PROJECT_BINARY_DIR}/package/ocrkernelConfig.cmake
  ${PROJECT_BINARY_DIR}/ocrkernelConfigVersion.cmake DESTINATION ${OCRK_PACKAGE_INSTALL_DIR})

# ---- pkg-config --------------------------------------------------------------------
# The prefix is found from the .pc file's own folder (${pcfiledir}) when the
# library, include and data folders all lie inside it, so that a moved prefix
# still answers its own paths; when one of them was given as an absolute path
# outside the prefix, every path is written out whole.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}"
   OR IS_ABSOLUTE "${CMAKE_INSTALL_DATADIR}")
  set(OCRK_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
  set(OCRK_PC_LIBDIR ${CMAKE_INSTALL_FULL_LIBDIR})
  set(OCRK_PC_INCLUDEDIR ${CMAKE_INSTALL_FULL_INCLUDEDIR})
  set(OCRK_PC_DATADIR ${CMAKE_INSTALL_FULL_DATADIR})
else()
  file(RELATIVE_PATH _up ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" _up "${_up}")
  set(OCRK_PC_PREFIX "\${pcfiledir}/${_up}")
  set(OCRK_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(OCRK_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
  set(OCRK_PC_DATADIR "\${prefix}/${CMAKE_INSTALL_DATADIR}")
endif()
foreach(_pc IN ITEMS ocrkernel corral)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${_pc}.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/${_pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${_pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
