#!/usr/bin/env bash
# Takes the README's pictures again with the program itself, on SDL's offscreen driver (no
# display needed). Usage: docs/screenshots/make.sh [path/to/kelvarro]
set -eu
cd "$(dirname "$0")/../.."
bin=${1:-build/release/kelvarro}
here=docs/screenshots
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
shot() {
  local out=$1
  shift
  local data
  data=$(mktemp -d)
  "$bin" --fixed-step --data-dir "$data" "$@" --screenshot "docs/$out" >/dev/null 2>&1
  rm -rf "$data"
  echo "docs/$out"
}
shot drawing.png --script "$here/draw-sword.script" --frames 110
shot shape-in-flight.png --autoplay --frames 185
shot duel.png --autoplay --frames 360
shot hit.png --script "$here/draw-and-strike.script" --frames 425
shot win.png --script "$here/draw-and-win.script" --frames 800
shot loss.png --script "$here/draw-and-wait.script" --frames 2010
shot settings.png --script "$here/settings.script" --frames 130
shot shop.png --script "$here/shop.script" --frames 110
