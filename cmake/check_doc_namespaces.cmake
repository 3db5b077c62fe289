# Fails unless docs/groups.dox documents every namespace that a public header
# opens (outside detail): Doxygen lists, and checks for a comment, only the
# members of documented namespaces, so an undocumented one would hide its
# functions from the reference without a warning.
file(GLOB_RECURSE headers ${INCLUDE_DIR}/tabulon/*.hpp)
file(READ ${GROUPS} groups)
foreach(h IN LISTS headers)
  file(STRINGS ${h} lines REGEX "^namespace [A-Za-z_:]+ {")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^namespace ([A-Za-z_:]+) {.*" "\\1" ns "${line}")
    if(ns MATCHES "(^|::)detail(::|$)")
      continue()
    endif()
    string(REGEX MATCH "@namespace ${ns}\n" found "${groups}")
    if(NOT found)
      list(APPEND missing ${ns})
    endif()
  endforeach()
endforeach()
if(missing)
  list(REMOVE_DUPLICATES missing)
  message(FATAL_ERROR "docs/groups.dox documents no namespace ${missing}")
endif()
