# ocrk_read_exports(FILE OUT_VAR): the names of kernel/exports.txt, in order,
# without blank lines and '#' comments.
function(ocrk_read_exports file out_var)
  file(STRINGS ${file} _lines)
  set(_names "")
  foreach(_line IN LISTS _lines)
    string(STRIP "${_line}" _line)
    if(_line STREQUAL "" OR _line MATCHES "^#")
      continue()
    endif()
    list(APPEND _names ${_line})
  endforeach()
  set(${out_var} ${_names} PARENT_SCOPE)
endfunction()
