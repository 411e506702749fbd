# quorva_add_folders(<parent> [NAMES <name>...] [SKIP <name>...])
# Adds the folders under <parent> that have their own CMakeLists.txt: the ones
# in NAMES, in that order, or else every folder in name order; names in SKIP
# are left out (a partial development build).
function(quorva_add_folders parent)
  cmake_parse_arguments(PARSE_ARGV 1 _quorva "" "" "NAMES;SKIP")
  if(NOT DEFINED _quorva_NAMES)
    # CONFIGURE_DEPENDS: a folder given its CMakeLists.txt later is found by
    # the next build of an existing build folder too, not only by a new one.
    file(GLOB _quorva_lists CONFIGURE_DEPENDS ${parent}/*/CMakeLists.txt)
    set(_quorva_NAMES "")
    foreach(_quorva_list ${_quorva_lists})
      get_filename_component(_quorva_dir ${_quorva_list} DIRECTORY)
      get_filename_component(_quorva_name ${_quorva_dir} NAME)
      list(APPEND _quorva_NAMES ${_quorva_name})
    endforeach()
    list(SORT _quorva_NAMES)
  endif()
  foreach(_quorva_name ${_quorva_NAMES})
    if(_quorva_name IN_LIST _quorva_SKIP)
      continue()
    endif()
    if(EXISTS ${parent}/${_quorva_name}/CMakeLists.txt)
      add_subdirectory(${parent}/${_quorva_name})
    endif()
  endforeach()
endfunction()
