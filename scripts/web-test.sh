#!/usr/bin/env bash
# The browser build's tests (make test-web): the page in headless Chromium driven by
# puppeteer-core, and the cipher's known-answer tests under Node. Expects make web to have run.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
[ -f build/web/kelvarro.js ] || { echo "no browser build: run make web" >&2; exit 1; }
# The page's frame is compared with the desktop program's; build one when make test has not.
if [ ! -x build/release/kelvarro ] && [ ! -x build/debug/kelvarro ]; then
  make --no-print-directory release
fi
# puppeteer-core from the lock file, once.
if [ ! -f tests/web/node_modules/.package-lock.json ] ||
  [ tests/web/package-lock.json -nt tests/web/node_modules/.package-lock.json ]; then
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
fi
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
cd tests/web
node --test page.test.mjs
