# How the project's own code is compiled: the sanitizers of a build, the warnings of its own
# targets (errors where KELVARRO_WERROR is on, as CI sets it) and the linker.
#
#   KELVARRO_SANITIZE   OFF, ON (AddressSanitizer and UndefinedBehaviorSanitizer) or thread
#   KELVARRO_WERROR     warnings of the project's own targets are errors (OFF by default)
#   KELVARRO_LINKER     the linker the compiler drives: lld in sanitizer builds where installed

set(KELVARRO_SANITIZE OFF CACHE STRING
  "Sanitizers of the build: OFF, ON (address and undefined) or thread")
option(KELVARRO_WERROR "Warnings of the project's own targets are errors (CI turns this on)" OFF)

# Every warning the house keeps at zero, on the project's own targets only: the outside
# libraries' headers come in as system headers and are not ours to mend.
set(KELVARRO_WARNINGS -Wall -Wextra)
if(KELVARRO_WERROR)
  list(APPEND KELVARRO_WARNINGS -Werror)
endif()

if(KELVARRO_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(KELVARRO_SANITIZE)
  # A report stops the program (both compilers), so a test cannot pass over undefined behaviour.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND NOT EMSCRIPTEN)
    # clang links its sanitizer runtime into each program, where it comes before any library
    # preloaded into the program: the fault tests' malloc (tests/support/preload) would never
    # be called. The shared runtime comes after a preloaded library, as GCC's does.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-runtime-dir
      OUTPUT_VARIABLE runtime_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
    add_link_options(-shared-libasan -Wl,-rpath,${runtime_dir})
  endif()
endif()

# lld links the sanitizer builds' test programs faster than the BFD linker (docs/ci.md has the
# figures); both compilers drive it with -fuse-ld=lld. A build without sanitizers (the program a
# player gets, the benchmarks) keeps the system's linker. Emscripten has its own.
if(NOT EMSCRIPTEN)
  find_program(KELVARRO_LLD ld.lld)
  if(KELVARRO_LLD AND KELVARRO_SANITIZE)
    set(default_linker lld)
  else()
    set(default_linker "")
  endif()
  set(KELVARRO_LINKER "${default_linker}" CACHE STRING "Linker (-fuse-ld=...); empty: the compiler's own")
  if(KELVARRO_LINKER)
    add_link_options(-fuse-ld=${KELVARRO_LINKER})
  endif()
endif()

# Called once every target exists: the warnings go to each target the project declares (its
# layers, programs, tests, benchmarks and tools), and not to the outside code some of them
# compile (the browser build's GoogleTest).
set(KELVARRO_FOREIGN_TARGETS web_gtest)
function(kelvarro_warnings_on_own_targets dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$|^EXECUTABLE$"
        AND NOT t IN_LIST KELVARRO_FOREIGN_TARGETS)
      target_compile_options(${t} PRIVATE ${KELVARRO_WARNINGS})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    kelvarro_warnings_on_own_targets(${sub})
  endforeach()
endfunction()
