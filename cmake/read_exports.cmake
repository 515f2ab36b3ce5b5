# ocrk_read_exports(FILE OUT_VAR [WITHOUT_TEST_CONTROLS]): the names of an export
# list (kernel/exports.txt, corral/exports.txt), in order, without blank lines
# and '#' comments. With WITHOUT_TEST_CONTROLS the list ends at the line
# "#@test-controls": the names after it are exported only by a build with tests.
function(ocrk_read_exports file out_var)
  file(STRINGS ${file} _lines)
  list(FIND ARGN WITHOUT_TEST_CONTROLS _without)
  set(_names "")
  foreach(_line IN LISTS _lines)
    string(STRIP "${_line}" _line)
    if(_line STREQUAL "#@test-controls" AND NOT _without EQUAL -1)
      break()
    endif()
    if(_line STREQUAL "" OR _line MATCHES "^#")
      continue()
    endif()
    list(APPEND _names ${_line})
  endforeach()
  set(${out_var} ${_names} PARENT_SCOPE)
endfunction()
