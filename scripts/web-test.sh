#!/usr/bin/env bash
# The browser build's tests (make test-web): the page in headless Chromium driven over its
# DevTools pipe (tests/web/chromium.mjs, nothing to download), and the cipher's known-answer
# tests under Node. Expects make web to have run.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
[ -f build/web/kelvarro.js ] || { echo "no browser build: run make web" >&2; exit 1; }
# The page's frame is compared with the desktop program's; build one when make test has not.
if [ ! -x build/release/kelvarro ] && [ ! -x build/debug/kelvarro ]; then
  make --no-print-directory release
fi
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
cd tests/web
node --test page.test.mjs analytics.test.mjs
