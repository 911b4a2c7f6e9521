# Writes the commit the build is made from into OUT as BuildSettings::Commit(), rewriting the
# file only when the commit changed, so that only that one file is compiled again.
#   cmake -DSOURCE_DIR=... -DGIT=... -DOUT=... -P Commit.cmake
set(commit "unknown")
if(GIT)
  # Only the game's own checkout counts, not a repository that happens to hold an unpacked copy.
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --show-toplevel
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  file(REAL_PATH "${SOURCE_DIR}" source)
  if(status EQUAL 0 AND NOT top STREQUAL "")
    file(REAL_PATH "${top}" top)
  endif()
  if(status EQUAL 0 AND top STREQUAL source)
    execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" describe --always --dirty --abbrev=12
      OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
    if(status EQUAL 0 AND NOT described STREQUAL "")
      set(commit "${described}")
    endif()
  endif()
endif()
set(text "// Written by cmake/Commit.cmake at build time.\n#include \"BuildSettings.h\"\n\nconst char* BuildSettings::Commit() {\n    return \"${commit}\";\n}\n")
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
