# Checks that every folder of the program includes only folders on lower layers.
#
#   cmake -DROOT=<source folder> -DTABLE=<layer table> -P check_layers.cmake
#
# The table holds one folder a line, "<layer> <folder>", lowest layer first; '#' starts a
# comment. A source file belongs to the longest folder of the table its path starts with.
# Each #include "folder/file.h" of a file in a listed folder must name its own folder or one
# on a lower layer; a folder the table does not list counts as the top, so naming it fails.
# Folders the table does not list are not checked (tests, tools added later: they are above
# everything listed).
cmake_minimum_required(VERSION 3.25)

if(NOT ROOT OR NOT TABLE)
  message(FATAL_ERROR "usage: cmake -DROOT=<source folder> -DTABLE=<layer table> -P check_layers.cmake")
endif()

file(STRINGS "${TABLE}" rows)
set(folders)
foreach(row IN LISTS rows)
  string(REGEX REPLACE "#.*" "" row "${row}")
  string(STRIP "${row}" row)
  if(row STREQUAL "")
    continue()
  endif()
  if(NOT row MATCHES "^([0-9]+)[ \t]+([A-Za-z0-9_./-]+)$")
    message(FATAL_ERROR "${TABLE}: a row is \"<layer> <folder>\": ${row}")
  endif()
  set(layer_${CMAKE_MATCH_2} ${CMAKE_MATCH_1})
  list(APPEND folders ${CMAKE_MATCH_2})
endforeach()
if(NOT folders)
  message(FATAL_ERROR "${TABLE}: no folder listed")
endif()

# The listed folder a path (relative to ROOT) lies in, longest match first; empty when none.
function(folder_of path out)
  set(best "")
  set(best_length 0)
  foreach(folder IN LISTS folders)
    string(FIND "${path}/" "${folder}/" at)
    string(LENGTH "${folder}" length)
    if(at EQUAL 0 AND length GREATER best_length)
      set(best "${folder}")
      set(best_length ${length})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(faults 0)
set(checked 0)
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    get_filename_component(directory "${source}" DIRECTORY)
    folder_of("${directory}" owner)
    if(NOT owner STREQUAL folder)
      continue()  # a subfolder listed on its own is checked as that folder
    endif()
    math(EXPR checked "${checked} + 1")
    file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/[^\"]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
      get_filename_component(included_directory "${included}" DIRECTORY)
      folder_of("${included_directory}" target)
      if(target STREQUAL folder)
        continue()
      endif()
      if(target STREQUAL "")
        message(NOTICE "${source}: includes ${included}, which no folder of the layer table holds")
        math(EXPR faults "${faults} + 1")
      elseif(NOT layer_${target} LESS layer_${folder})
        message(NOTICE "${source}: ${folder} (layer ${layer_${folder}}) includes ${included} of ${target} (layer ${layer_${target}}), which is not below it")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no source file found below ${ROOT} in the folders of ${TABLE}")
endif()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) against the layers of ${TABLE}")
endif()
message(STATUS "${checked} files follow the layers of ${TABLE}")
