# Fails when a header of one game folder includes a header of a folder that comes after it in the
# one-way order below (host/ never includes game code). Source files are free to include what they
# use; headers keep such references as forward declarations.
# Usage: cmake -DSOURCE_DIR=<repo>/src -P check_include_order.cmake
set(order host util voxels physics character control input ai hud flow)
file(GLOB_RECURSE headers RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h")
set(violations "")
foreach(header IN LISTS headers)
  string(REGEX MATCH "^[^/]+" folder "${header}")
  list(FIND order "${folder}" rank)
  if(rank EQUAL -1)
    continue()  # app/ and anything outside the game's folders
  endif()
  file(STRINGS "${SOURCE_DIR}/${header}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" target "${line}")
    string(REGEX MATCH "^[^/]+" targetFolder "${target}")
    list(FIND order "${targetFolder}" targetRank)
    if(targetRank GREATER rank)
      string(APPEND violations "  ${header} includes ${target} (${targetFolder}/ comes after ${folder}/)\n")
    endif()
  endforeach()
endforeach()
if(violations)
  message(FATAL_ERROR "Headers must include only folders before their own (${order}):\n${violations}"
    "Move the include into the .cpp file and forward-declare what the header names.")
endif()
list(LENGTH headers count)
message(STATUS "include order: ${count} headers checked, none runs against the order")
