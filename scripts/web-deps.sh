#!/usr/bin/env bash
# Everything the browser build needs, from Debian alone: the Emscripten tool chain, Node, Chromium
# and, built once from Debian's source packages into build/web-deps/prefix, static WebAssembly
# libraries of SDL2, freetype, SDL2_ttf and Bullet. A finished library is reused; delete
# build/web-deps to start over. Prints the prefix on its last line.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
DEPS=${KELVARRO_WEB_DEPS:-$ROOT/build/web-deps}
PREFIX=$DEPS/prefix
JOBS=${JOBS:-$(nproc)}
mkdir -p "$DEPS" "$PREFIX"

# --- Debian packages -------------------------------------------------------------------------
PACKAGES=(emscripten nodejs dpkg-dev chromium cmake make python3 fonts-dejavu-core)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Node from elsewhere (for example a newer one) serves as well as Debian's nodejs.
if command -v node >/dev/null; then
  missing=("${missing[@]/nodejs/}")
fi
read -r -a missing <<<"${missing[*]:-}"
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages; run: sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >/dev/null
  apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
fi
# Emscripten's optimiser finds acorn and friends only through NODE_PATH.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# --- Debian source packages --------------------------------------------------------------------
# A private apt configuration whose deb-src lines are the machine's own Debian entries (the
# archive addresses and suites of this release), so that nothing here names an archive.
APT=$DEPS/apt
src_dir=$DEPS/src
fetch_sources() {
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  mkdir -p "$APT/lists/partial" "$APT/parts" "$APT/archives/partial" "$src_dir"
  : >"$APT/sources.list"
  # deb822 entries: URIs, Suites and Components of each stanza.
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v cn="$codename" '
      function flush() {
        if (types ~ /deb/ && uris != "" && suites != "")
          for (i = 1; i <= split(uris, u, " "); i++)
            for (j = 1; j <= split(suites, s, " "); j++)
              if (s[j] ~ ("^" cn "($|-)")) print "deb-src " u[i] " " s[j] " " comps
        types = uris = suites = comps = ""
      }
      /^[ \t]*$/ { flush(); next }
      /^Types:/ { sub(/^Types:[ \t]*/, ""); types = $0 }
      /^URIs:/ { sub(/^URIs:[ \t]*/, ""); uris = $0 }
      /^Suites:/ { sub(/^Suites:[ \t]*/, ""); suites = $0 }
      /^Components:/ { sub(/^Components:[ \t]*/, ""); comps = $0 }
      END { flush() }' "$f" >>"$APT/sources.list"
  done
  # One-line entries.
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -nE 's/^deb[ \t]+(\[[^]]*\][ \t]+)?([^ \t]+)[ \t]+([^ \t]+)[ \t]+(.*)$/deb-src \2 \3 \4/p' "$f" |
      awk -v cn="$codename" '$3 ~ ("^" cn "($|-)")' >>"$APT/sources.list"
  done
  sort -u -o "$APT/sources.list" "$APT/sources.list"
  if [ ! -s "$APT/sources.list" ]; then
    echo "no Debian apt source entries for '$codename' on this machine" >&2
    exit 1
  fi
  local opts=(-o "Dir::Etc::SourceList=$APT/sources.list" -o "Dir::Etc::SourceParts=$APT/parts"
    -o "Dir::State::Lists=$APT/lists" -o "Dir::Cache::Archives=$APT/archives" -o "APT::Sandbox::User=root")
  apt-get "${opts[@]}" -q update >"$APT/update.log" 2>&1 || { cat "$APT/update.log" >&2; exit 1; }
  # A mirror can list an update whose files it no longer has; the release's own version serves
  # as well then.
  local p
  for p in "$@"; do
    (cd "$src_dir" && apt-get "${opts[@]}" -q source --download-only "$p" >"$APT/source.log" 2>&1) ||
      (cd "$src_dir" && apt-get "${opts[@]}" -q source --download-only "$p/$codename" >>"$APT/source.log" 2>&1) ||
      { cat "$APT/source.log" >&2; exit 1; }
  done
}

# unpack NAME PATTERN: unpacks the source package whose .dsc matches into src/NAME once.
unpack() {
  local name=$1 dsc
  [ -d "$src_dir/$name" ] && return 0
  dsc=$(ls "$src_dir"/$2_*.dsc | head -1)
  (cd "$src_dir" && dpkg-source --no-check -x "$dsc" "$name" >/dev/null)
}

need=()
[ -f "$PREFIX/lib/libSDL2.a" ] || need+=(libsdl2)
[ -f "$PREFIX/lib/libfreetype.a" ] || need+=(freetype)
[ -f "$PREFIX/lib/libSDL2_ttf.a" ] || need+=(libsdl2-ttf)
[ -f "$PREFIX/lib/libBulletDynamics.a" ] || need+=(bullet)
todo=()
for p in "${need[@]}"; do ls "$src_dir"/${p}_*.dsc >/dev/null 2>&1 || todo+=("$p"); done
[ ${#todo[@]} -eq 0 ] || fetch_sources "${todo[@]}"

stamp() { echo "$(date +%T) $*" >&2; }
build_install() {  # build_install BUILD: build and install a configured CMake project
  cmake --build "$1" -j "$JOBS" >>"$1.log" 2>&1 || { tail -40 "$1.log" >&2; exit 1; }
  cmake --install "$1" >/dev/null
}
cmake_lib() {  # cmake_lib SRC BUILD ARGS...: configure a CMake project
  local src=$1 bld=$2
  shift 2
  emcmake cmake -S "$src" -B "$bld" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX" "$@" >"$bld.log" 2>&1 ||
    { tail -40 "$bld.log" >&2; exit 1; }
}

# --- SDL2 --------------------------------------------------------------------------------------
# SDL's own configure runs hundreds of compiler checks; its shipped Emscripten configuration
# header (which SDL_config.h picks under Emscripten) already holds their answers, so a file list
# of the parts the browser uses is compiled directly. Without -pthread the header leaves threads
# out: the game's workers run inline in the browser.
if [ ! -f "$PREFIX/lib/libSDL2.a" ]; then
  stamp "SDL2"
  unpack sdl2 libsdl2
  S=$src_dir/sdl2
  B=$DEPS/build/sdl2
  mkdir -p "$B"
  cat >"$B/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.16)
project(sdl2_web C)
set(S "$S")
file(GLOB SRCS
  \${S}/src/*.c \${S}/src/atomic/*.c \${S}/src/audio/*.c \${S}/src/audio/emscripten/*.c
  \${S}/src/audio/dummy/*.c \${S}/src/audio/disk/*.c \${S}/src/cpuinfo/*.c \${S}/src/dynapi/*.c
  \${S}/src/events/*.c \${S}/src/file/*.c \${S}/src/filesystem/emscripten/*.c
  \${S}/src/haptic/*.c \${S}/src/haptic/dummy/*.c \${S}/src/hidapi/*.c
  \${S}/src/joystick/*.c \${S}/src/joystick/emscripten/*.c \${S}/src/joystick/virtual/*.c
  \${S}/src/loadso/dlopen/*.c \${S}/src/locale/*.c \${S}/src/locale/emscripten/*.c
  \${S}/src/misc/*.c \${S}/src/misc/emscripten/*.c \${S}/src/power/*.c \${S}/src/power/emscripten/*.c
  \${S}/src/render/*.c \${S}/src/render/opengles2/*.c \${S}/src/render/software/*.c
  \${S}/src/sensor/*.c \${S}/src/sensor/dummy/*.c \${S}/src/stdlib/*.c
  \${S}/src/thread/*.c \${S}/src/thread/generic/*.c \${S}/src/timer/*.c \${S}/src/timer/unix/*.c
  \${S}/src/video/*.c \${S}/src/video/emscripten/*.c \${S}/src/video/yuv2rgb/*.c
  \${S}/src/libm/*.c)
add_library(SDL2 STATIC \${SRCS})
add_library(SDL2main STATIC \${S}/src/main/dummy/SDL_dummy_main.c)
foreach(t SDL2 SDL2main)
  target_include_directories(\${t} PRIVATE \${S}/include \${S}/src)
endforeach()
install(TARGETS SDL2 SDL2main ARCHIVE DESTINATION lib)
EOF
  cmake_lib "$B" "$B/out"
  build_install "$B/out"
  mkdir -p "$PREFIX/include/SDL2"
  cp "$S"/include/*.h "$PREFIX/include/SDL2/"
  # A version file so that SDL2_ttf's CMake finds this SDL the usual way.
  ver=$(sed -n 's/^#define SDL_\(MAJOR\|MINOR\|PATCH\)LEVEL[ \t]*\([0-9]*\).*/\2/p' "$S/include/SDL_version.h" | paste -sd.)
  mkdir -p "$PREFIX/lib/cmake/SDL2"
  cat >"$PREFIX/lib/cmake/SDL2/SDL2Config.cmake" <<EOF
set(SDL2_FOUND TRUE)
set(SDL2_INCLUDE_DIRS "$PREFIX/include/SDL2")
if(NOT TARGET SDL2::SDL2-static)
  add_library(SDL2::SDL2-static STATIC IMPORTED)
  set_target_properties(SDL2::SDL2-static PROPERTIES IMPORTED_LOCATION "$PREFIX/lib/libSDL2.a"
    INTERFACE_INCLUDE_DIRECTORIES "$PREFIX/include/SDL2;$PREFIX/include")
endif()
if(NOT TARGET SDL2::SDL2)
  add_library(SDL2::SDL2 INTERFACE IMPORTED)
  set_target_properties(SDL2::SDL2 PROPERTIES INTERFACE_LINK_LIBRARIES SDL2::SDL2-static)
endif()
if(NOT TARGET SDL2::SDL2main)
  add_library(SDL2::SDL2main STATIC IMPORTED)
  set_target_properties(SDL2::SDL2main PROPERTIES IMPORTED_LOCATION "$PREFIX/lib/libSDL2main.a")
endif()
EOF
  cat >"$PREFIX/lib/cmake/SDL2/SDL2ConfigVersion.cmake" <<EOF
set(PACKAGE_VERSION "$ver")
set(PACKAGE_VERSION_COMPATIBLE TRUE)
if(PACKAGE_FIND_VERSION VERSION_EQUAL PACKAGE_VERSION)
  set(PACKAGE_VERSION_EXACT TRUE)
endif()
EOF
fi

# --- freetype ----------------------------------------------------------------------------------
if [ ! -f "$PREFIX/lib/libfreetype.a" ]; then
  stamp "freetype"
  unpack freetype freetype
  B=$DEPS/build/freetype
  mkdir -p "$B"
  cmake_lib "$src_dir/freetype" "$B" -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  build_install "$B"
fi

# --- SDL2_ttf ----------------------------------------------------------------------------------
if [ ! -f "$PREFIX/lib/libSDL2_ttf.a" ]; then
  stamp "SDL2_ttf"
  unpack sdl2-ttf libsdl2-ttf
  B=$DEPS/build/sdl2-ttf
  mkdir -p "$B"
  cmake_lib "$src_dir/sdl2-ttf" "$B" -DBUILD_SHARED_LIBS=OFF -DSDL2TTF_SAMPLES=OFF \
    -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2_DIR="$PREFIX/lib/cmake/SDL2"
  build_install "$B"
fi

# --- Bullet ------------------------------------------------------------------------------------
if [ ! -f "$PREFIX/lib/libBulletDynamics.a" ]; then
  stamp "Bullet"
  unpack bullet bullet
  B=$DEPS/build/bullet
  mkdir -p "$B"
  cmake_lib "$src_dir/bullet" "$B" -DBUILD_SHARED_LIBS=OFF -DBUILD_EXTRAS=OFF -DBUILD_BULLET2_DEMOS=OFF \
    -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
    -DBUILD_BULLET3=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF -DBULLET2_MULTITHREADING=OFF \
    -DUSE_DOUBLE_PRECISION=OFF -DINSTALL_LIBS=ON
  cmake --build "$B" -j "$JOBS" --target BulletDynamics BulletCollision LinearMath >>"$B.log" 2>&1 ||
    { tail -40 "$B.log" >&2; exit 1; }
  mkdir -p "$PREFIX/include/bullet"
  (cd "$src_dir/bullet/src" && find . -name '*.h' -exec cp --parents {} "$PREFIX/include/bullet/" \;)
  for l in LinearMath BulletCollision BulletDynamics; do
    cp "$(find "$B" -name "lib$l.a" | head -1)" "$PREFIX/lib/"
  done
fi

stamp "web libraries ready"
echo "$PREFIX"
