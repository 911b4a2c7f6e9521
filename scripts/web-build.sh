#!/usr/bin/env bash
# Builds the browser version into build/web/: the libraries once (scripts/web-deps.sh), then
# the game with Emscripten, and the cipher's known-answer tests for Node.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
JOBS=${JOBS:-$(nproc)}
PREFIX=$(bash "$ROOT/scripts/web-deps.sh" | tail -1)
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
BUILD=$ROOT/build/web-cmake
mkdir -p "$ROOT/build"
emcmake cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKELVARRO_WEB_DEPS="$PREFIX" \
  -DWEB_OUT="$ROOT/build/web" ${KELVARRO_PASSPHRASE:+"-DKELVARRO_PASSPHRASE=$KELVARRO_PASSPHRASE"} \
  >"$BUILD.log" 2>&1 || { tail -30 "$BUILD.log" >&2; exit 1; }
cmake --build "$BUILD" -j "$JOBS" --target kelvarro kelvarro_files test_crypto_web
echo "built $ROOT/build/web"
