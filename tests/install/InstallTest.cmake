# The program as a player gets it: the built program and an installed copy each play two levels
# from a folder of their own, and a broken asset ends the program with one line before anything
# is written into the data folder.
#   cmake -DBUILD_DIR=... -DPROGRAM=... -P InstallTest.cmake
execute_process(COMMAND mktemp -d OUTPUT_VARIABLE tmp OUTPUT_STRIP_TRAILING_WHITESPACE)
set(prefix ${tmp}/prefix)
set(work ${tmp}/work)
file(MAKE_DIRECTORY ${work})
set(failures "")

function(fail message)
  set(failures "${failures}\n  ${message}" PARENT_SCOPE)
endfunction()

# Runs a program from the work folder, as a player would, with no assets folder named.
function(play name program data)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=KELVARRO_ASSETS ALSOFT_DRIVERS=null
            ${program} --headless --autoplay --levels 2 --data-dir ${data} ${ARGN}
    WORKING_DIRECTORY ${work} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${name}_status "${status}" PARENT_SCOPE)
  set(${name}_out "${out}" PARENT_SCOPE)
  set(${name}_err "${err}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  fail("cmake --install failed: ${status}")
endif()
foreach(file bin/kelvarro share/kelvarro/weapons.json share/kelvarro/Sounds/slash01.wav
             share/kelvarro/Sounds/melee_hit3.wav share/kelvarro/Sounds/dead02.wav)
  if(NOT EXISTS ${prefix}/${file})
    fail("the install has no ${file}")
  endif()
endforeach()

foreach(copy built installed)
  if(copy STREQUAL built)
    set(program ${PROGRAM})
  else()
    set(program ${prefix}/bin/kelvarro)
  endif()
  play(run ${program} ${tmp}/data-${copy})
  if(NOT run_status EQUAL 0 OR NOT run_out MATCHES "level 1: [a-z]+ after [0-9]+ frames\nlevel 2: ")
    fail("the ${copy} program did not play two levels (exit ${run_status}): ${run_out}${run_err}")
  endif()
  if(NOT EXISTS ${tmp}/data-${copy}/save.dat)
    fail("the ${copy} program kept no save file")
  endif()
endforeach()

# Broken assets, named with KELVARRO_ASSETS: one line, exit 1, no data folder.
set(broken ${tmp}/broken)
file(COPY ${prefix}/share/kelvarro/ DESTINATION ${broken}/no-sound)
file(REMOVE ${broken}/no-sound/Sounds/dead02.wav)
file(COPY ${prefix}/share/kelvarro/ DESTINATION ${broken}/no-attack)
file(WRITE ${broken}/no-attack/weapons.json "{\"weapons\":[{\"name\":\"Club\",\"animationSets\":[]}]}")
foreach(case no-sound no-attack)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env KELVARRO_ASSETS=${broken}/${case} ALSOFT_DRIVERS=null
            ${prefix}/bin/kelvarro --headless --frames 10 --data-dir ${tmp}/data-${case}
    WORKING_DIRECTORY ${work} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX MATCHALL "\n" lines "${err}")
  list(LENGTH lines count)
  if(NOT status EQUAL 1 OR NOT count EQUAL 1 OR NOT err MATCHES "^kelvarro: ")
    fail("${case}: expected one line and exit 1, got exit ${status}: ${err}")
  endif()
  if(case STREQUAL no-sound AND NOT err MATCHES "Sounds/dead02.wav \\(no such file\\)")
    fail("${case}: the line does not name the file: ${err}")
  endif()
  if(case STREQUAL no-attack AND NOT err MATCHES "weapon 1 'Club': 'animationSets' is empty")
    fail("${case}: the line does not name the record and the field: ${err}")
  endif()
  if(EXISTS ${tmp}/data-${case})
    fail("${case}: the data folder was made before the assets were checked")
  endif()
endforeach()

file(REMOVE_RECURSE ${tmp})
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
