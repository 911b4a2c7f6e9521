# The layers of the code as libraries. Each layer compiles against a folder of its own under
# build/layers/ that holds links to its own sources and to the layers beneath it, and to nothing
# else: the source tree itself is on no include path, so an include that points up names a file
# the compiler cannot find. `core/` holds two layers: the single-instance base and the event bus
# below `data`, and the boot (`GameManager`) above `scenes`.
#
#   kelvarro_layer(<target> <what it sees>... SOURCES <folders>... [FILES <files>...]
#                  [LINKS <targets>...])
# What a layer sees: folder names, or `core-base` for the lower half of core/ alone.

set(KELVARRO_LAYER_VIEWS ${CMAKE_BINARY_DIR}/layers)
# A layer's sources compile while the layers beneath it still build: a static library needs
# the others only when a program links them all.
set(CMAKE_OPTIMIZE_DEPENDENCIES ON)
# The boot's files in core/; every other file there belongs to the base.
set(KELVARRO_CORE_BOOT GameManager)

file(GLOB KELVARRO_CORE_FILES CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/core
  ${CMAKE_SOURCE_DIR}/core/*)
set(KELVARRO_CORE_BASE_FILES)
foreach(f ${KELVARRO_CORE_FILES})
  get_filename_component(stem ${f} NAME_WE)
  if(NOT stem IN_LIST KELVARRO_CORE_BOOT)
    list(APPEND KELVARRO_CORE_BASE_FILES ${f})
  endif()
endforeach()

# A folder of links: one per folder seen, one per file for the base of core.
function(kelvarro_view view)
  set(dir ${KELVARRO_LAYER_VIEWS}/${view})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  foreach(seen ${ARGN})
    if(seen STREQUAL "core-base")
      file(MAKE_DIRECTORY ${dir}/core)
      foreach(f ${KELVARRO_CORE_BASE_FILES})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/core/${f} ${dir}/core/${f} SYMBOLIC)
      endforeach()
    else()
      get_filename_component(parent ${dir}/${seen} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${seen} ${dir}/${seen} SYMBOLIC)
    endif()
  endforeach()
endfunction()

function(kelvarro_layer name)
  cmake_parse_arguments(L "" "" "SOURCES;FILES;LINKS" ${ARGN})
  set(srcs ${L_FILES})
  foreach(d ${L_SOURCES})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${found})
  endforeach()
  add_library(${name} STATIC ${srcs})
  kelvarro_view(${name} ${L_UNPARSED_ARGUMENTS})
  # Public: a program or test that links a layer sees that layer and what lies beneath it.
  target_include_directories(${name} PUBLIC ${KELVARRO_LAYER_VIEWS}/${name}
    ${CMAKE_BINARY_DIR}/generated)
  if(L_LINKS)
    target_link_libraries(${name} PUBLIC ${L_LINKS})
  endif()
endfunction()

# The two halves of core/, by file.
set(KELVARRO_CORE_BASE_SOURCES)
set(KELVARRO_CORE_BOOT_SOURCES)
foreach(f ${KELVARRO_CORE_FILES})
  if(f MATCHES "\\.cpp$")
    get_filename_component(stem ${f} NAME_WE)
    if(stem IN_LIST KELVARRO_CORE_BOOT)
      list(APPEND KELVARRO_CORE_BOOT_SOURCES ${CMAKE_SOURCE_DIR}/core/${f})
    else()
      list(APPEND KELVARRO_CORE_BASE_SOURCES ${CMAKE_SOURCE_DIR}/core/${f})
    endif()
  endif()
endforeach()

# From the bottom up. Each game layer sees the engine, the services' interfaces and every game
# layer beneath it; the platform is seen by the engine's backends and by app alone.
set(base engine sdk util)
kelvarro_layer(kelvarro_engine engine SOURCES engine)
kelvarro_layer(kelvarro_sdk engine sdk SOURCES sdk LINKS kelvarro_engine)
kelvarro_layer(kelvarro_sdl engine platform/sdl SOURCES platform/sdl LINKS kelvarro_engine)
kelvarro_layer(kelvarro_util ${base} SOURCES util LINKS kelvarro_sdk)
kelvarro_layer(kelvarro_core_base ${base} core-base FILES ${KELVARRO_CORE_BASE_SOURCES}
  LINKS kelvarro_util)
kelvarro_layer(kelvarro_data ${base} core-base data SOURCES data LINKS kelvarro_core_base)
kelvarro_layer(kelvarro_feedback ${base} core-base data feedback SOURCES feedback
  LINKS kelvarro_data)
kelvarro_layer(kelvarro_scenes ${base} core-base data feedback scenes SOURCES scenes
  LINKS kelvarro_feedback)
set(game ${base} core data feedback scenes)
kelvarro_layer(kelvarro_boot ${game} FILES ${KELVARRO_CORE_BOOT_SOURCES} LINKS kelvarro_scenes)
kelvarro_layer(kelvarro_battle ${game} battle SOURCES battle LINKS kelvarro_boot)
kelvarro_layer(kelvarro_services ${game} battle services SOURCES services LINKS kelvarro_battle)
kelvarro_layer(kelvarro_content ${game} battle services content SOURCES content
  LINKS kelvarro_services)
set(KELVARRO_APP_SEES ${game} battle services content app)

# The browser's page glue, beside the desktop backends.
if(EMSCRIPTEN)
  kelvarro_layer(kelvarro_web engine sdk platform/web SOURCES platform/web LINKS kelvarro_sdk)
endif()
