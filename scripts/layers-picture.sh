#!/usr/bin/env bash
# Draws the build's targets and their links, as CMake sees them, into docs/layers.svg:
#   make layers        (or: scripts/layers-picture.sh [build folder])
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build/layers-picture}
command -v dot >/dev/null || { echo "dot is missing: apt-get install graphviz (scripts/deps.sh)" >&2; exit 1; }
cmake -S "$ROOT" -B "$BUILD" -DKELVARRO_TESTS=OFF >/dev/null
rm -rf "$BUILD/graph" && mkdir -p "$BUILD/graph"
(cd "$BUILD" && cmake --graphviz=graph/kelvarro.dot . >/dev/null)
# Bottom to top, as the layers are drawn in ARCHITECTURE.md.
dot -Grankdir=BT -Tsvg "$BUILD/graph/kelvarro.dot" -o "$ROOT/docs/layers.svg"
echo "wrote $ROOT/docs/layers.svg"
