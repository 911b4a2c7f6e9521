# No file includes a layer above its own. The build already refuses such an include in every
# source it compiles (each layer sees only its own folder and those beneath it, see
# Layers.cmake); this check also covers the headers that no source of their own layer includes.
#   cmake -DSOURCE_DIR=... -P CheckLayers.cmake
# Must agree with Layers.cmake: the order, and core/'s boot files.
cmake_minimum_required(VERSION 3.20)
set(boot GameManager)
set(order engine sdk util core-base data feedback scenes core-boot battle services content app)

# The layer of a file, from its folder (and, in core/, its name).
function(layer_of path out)
  string(REGEX MATCH "^[^/]+" top "${path}")
  if(top STREQUAL "core")
    get_filename_component(stem "${path}" NAME_WE)
    if(stem IN_LIST boot)
      set(top core-boot)
    else()
      set(top core-base)
    endif()
  endif()
  set(${out} ${top} PARENT_SCOPE)
endfunction()

set(problems "")
foreach(folder engine sdk platform util core data feedback scenes battle services content app)
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h
    ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(file ${files})
    layer_of(${file} own)
    list(FIND order ${own} ownRank)
    file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^#include \"[a-z]+/")
    foreach(line ${lines})
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
      layer_of(${included} theirs)
      if(theirs STREQUAL "platform")
        # The backends are seen by app alone (and by each other).
        if(NOT own STREQUAL "app" AND NOT own STREQUAL "platform")
          string(APPEND problems "\n  ${file} includes ${included}")
        endif()
        continue()
      endif()
      list(FIND order ${theirs} theirRank)
      if(theirRank LESS 0)
        continue()  # not a layer (a generated header, a test's own folder)
      endif()
      if(own STREQUAL "platform")
        set(ownRank 1)  # the backends sit on the engine and the services' interfaces
      endif()
      if(theirRank GREATER ownRank)
        string(APPEND problems "\n  ${file} (${own}) includes ${included} (${theirs})")
      endif()
    endforeach()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "includes that point up the layers:${problems}")
endif()
