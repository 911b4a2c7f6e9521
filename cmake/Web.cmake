# The browser build: WebAssembly and WebGL 2 through Emscripten, against the static libraries
# that scripts/web-deps.sh builds from Debian's source packages. The top-level CMakeLists.txt
# includes this under the Emscripten tool chain (`make web`) before it declares the layers, so
# that these settings reach them, and calls kelvarro_web_libraries() and kelvarro_web_program()
# once the layers and the program exist.
set(KELVARRO_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH
  "Prefix of the WebAssembly libraries (scripts/web-deps.sh)")
set(WEB_PREFIX ${KELVARRO_WEB_DEPS})
foreach(lib SDL2 SDL2_ttf freetype BulletDynamics BulletCollision LinearMath)
  if(NOT EXISTS ${WEB_PREFIX}/lib/lib${lib}.a)
    message(FATAL_ERROR "lib${lib}.a is missing under ${WEB_PREFIX}: run scripts/web-deps.sh")
  endif()
endforeach()

# No threads (the services' workers run inline, see sdk/common/SerialWorker.h) and no libcrypto
# (engine/crypto has its own key derivation): the page needs no special headers and stays small.
add_compile_definitions(KELVARRO_NO_THREADS KELVARRO_NO_OPENSSL)
# WebAssembly's own exceptions: Emscripten's JavaScript ones send every call that may throw
# through a JavaScript trampoline (invoke_*), a fifth of the page's work per frame.
add_compile_options(-fwasm-exceptions)
# clang 14 has coroutines only under std::experimental (engine/sequence/Sequence.h) and warns about it.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions)

# Header-only libraries come from the machine's Debian packages; a folder of links to just those
# keeps the rest of /usr/include (the machine's C library) out of the WebAssembly build.
set(WEB_SYSTEM_INCLUDE ${CMAKE_BINARY_DIR}/system-include)
file(MAKE_DIRECTORY ${WEB_SYSTEM_INCLUDE})
foreach(dir nlohmann CLI stb)
  if(NOT EXISTS ${WEB_SYSTEM_INCLUDE}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${WEB_SYSTEM_INCLUDE}/${dir} SYMBOLIC)
  endif()
endforeach()
include_directories(SYSTEM ${WEB_SYSTEM_INCLUDE} ${WEB_PREFIX}/include)

# The outside libraries of the layers, built for the browser.
macro(kelvarro_web_libraries)
  target_include_directories(kelvarro_engine PRIVATE ${WEB_PREFIX}/include/bullet)
  target_link_libraries(kelvarro_engine PRIVATE ${WEB_PREFIX}/lib/libBulletDynamics.a
    ${WEB_PREFIX}/lib/libBulletCollision.a ${WEB_PREFIX}/lib/libLinearMath.a)
  foreach(t kelvarro_sdl kelvarro_web kelvarro_app_platform)
    target_include_directories(${t} PRIVATE ${WEB_PREFIX}/include/SDL2)
  endforeach()
  target_link_libraries(kelvarro_sdl PUBLIC ${WEB_PREFIX}/lib/libSDL2_ttf.a
    ${WEB_PREFIX}/lib/libfreetype.a ${WEB_PREFIX}/lib/libSDL2.a)
endmacro()

# What only the browser's program has: its link options, the fonts and assets it preloads, the
# page around it, and the cipher's known-answer tests under Node.
macro(kelvarro_web_program)
  set(WEB_ASSETS ${KELVARRO_ASSETS_OUT})
  set(FONT_DIR /usr/share/fonts/truetype/dejavu)
  foreach(font DejaVuSans.ttf DejaVuSans-Bold.ttf)
    if(NOT EXISTS ${FONT_DIR}/${font})
      message(FATAL_ERROR "${FONT_DIR}/${font} is missing: apt-get install fonts-dejavu-core")
    endif()
  endforeach()

  set(WEB_OUT ${CMAKE_SOURCE_DIR}/build/web CACHE PATH "Folder of the finished page")
  set_target_properties(kelvarro PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${WEB_OUT} SUFFIX ".js")
  target_link_options(kelvarro PRIVATE
    -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2 -lopenal -lidbfs.js
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sEXIT_RUNTIME=1
    -sFORCE_FILESYSTEM=1 -sENVIRONMENT=web,node
    "-sEXPORTED_RUNTIME_METHODS=['FS','addRunDependency','removeRunDependency']"
    "SHELL:--preload-file ${WEB_ASSETS}@/assets"
    "SHELL:--preload-file ${FONT_DIR}/DejaVuSans.ttf@${FONT_DIR}/DejaVuSans.ttf"
    "SHELL:--preload-file ${FONT_DIR}/DejaVuSans-Bold.ttf@${FONT_DIR}/DejaVuSans-Bold.ttf"
    "SHELL:--exclude-file ${WEB_ASSETS}/.stamp"
    "SHELL:--extern-pre-js ${CMAKE_SOURCE_DIR}/platform/web/node-paths.js")
  set_property(TARGET kelvarro APPEND PROPERTY LINK_DEPENDS ${WEB_ASSETS}/.stamp
    ${CMAKE_SOURCE_DIR}/platform/web/node-paths.js)

  # The page around the program: its HTML, manifest, icon and offline service worker.
  file(GLOB PAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/web/page/*)
  set(PAGE_OUTPUTS)
  foreach(f ${PAGE_FILES})
    get_filename_component(name ${f} NAME)
    add_custom_command(OUTPUT ${WEB_OUT}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy ${f} ${WEB_OUT}/${name} DEPENDS ${f})
    list(APPEND PAGE_OUTPUTS ${WEB_OUT}/${name})
  endforeach()
  add_custom_target(kelvarro_page ALL DEPENDS ${PAGE_OUTPUTS})
  add_dependencies(kelvarro kelvarro_page)
  # The list of the page's files, written again whenever one of them changes.
  add_custom_command(OUTPUT ${WEB_OUT}/files.json
    COMMAND ${CMAKE_COMMAND} -DWEB_OUT=${WEB_OUT} -P ${CMAKE_SOURCE_DIR}/platform/web/FileList.cmake
    DEPENDS kelvarro ${PAGE_OUTPUTS} ${CMAKE_SOURCE_DIR}/platform/web/FileList.cmake)
  add_custom_target(kelvarro_files ALL DEPENDS ${WEB_OUT}/files.json)

  # The cipher's known-answer tests, run under Node (the host's files through NODERAWFS).
  find_path(GTEST_SOURCE NAMES googletest/src/gtest-all.cc PATHS /usr/src/googletest NO_DEFAULT_PATH
    NO_CMAKE_FIND_ROOT_PATH)
  if(GTEST_SOURCE)
    add_library(web_gtest STATIC ${GTEST_SOURCE}/googletest/src/gtest-all.cc
      ${GTEST_SOURCE}/googletest/src/gtest_main.cc)
    target_include_directories(web_gtest PUBLIC ${GTEST_SOURCE}/googletest/include
      PRIVATE ${GTEST_SOURCE}/googletest)
    target_compile_definitions(web_gtest PUBLIC GTEST_HAS_PTHREAD=0)
    file(GLOB CRYPTO_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/crypto/*.cpp)
    add_executable(test_crypto_web ${CRYPTO_TESTS})
    set_target_properties(test_crypto_web PROPERTIES SUFFIX ".js")
    target_link_libraries(test_crypto_web PRIVATE kelvarro_engine web_gtest)
    target_compile_definitions(test_crypto_web PRIVATE
      KELVARRO_SHARED_DIR="${CMAKE_SOURCE_DIR}/tests/shared")
    target_link_options(test_crypto_web PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1
      -sALLOW_MEMORY_GROWTH=1)
  endif()
endmacro()
