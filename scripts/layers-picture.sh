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
# An outside library linked by its path is named by its file alone, so that the picture is the
# same on every machine; a library of only the ignored targets (the sound generator's) goes.
python3 - "$BUILD/graph/kelvarro.dot" "$BUILD/graph/layers.dot" <<'PY'
import re, sys
lines = open(sys.argv[1]).read().splitlines()
lines = [l.split(" // ")[0] for l in lines]  # the comments repeat the paths
linked = {n for l in lines if " -> " in l for n in re.findall(r'"(node\d+)"', l)}
out = []
for l in lines:
    node = re.match(r'\s*"(node\d+)" \[ label', l)
    if node and node.group(1) not in linked:
        continue
    out.append(re.sub(r'label = "/[^"]*/([^"/]+)"', r'label = "\1"', l))
open(sys.argv[2], "w").write("\n".join(out) + "\n")
PY
# Bottom to top, as the layers are drawn in ARCHITECTURE.md.
dot -Grankdir=BT -Tsvg "$BUILD/graph/layers.dot" -o "$ROOT/docs/layers.svg"
echo "wrote $ROOT/docs/layers.svg"
