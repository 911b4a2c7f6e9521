#!/usr/bin/env bash
# Runs every benchmark program in a build folder and prints one table.
set -eu
dir=${1:-build/bench}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for b in "$dir"/bench/bench_*; do
  [ -x "$b" ] || continue
  "$b" --benchmark_format=json --benchmark_min_time=0.2 >"$out/$(basename "$b").json" 2>/dev/null ||
    echo "warning: $(basename "$b") failed" >&2
done
python3 - "$out" <<'PY'
import json, sys, glob, os
rows = []
for f in sorted(glob.glob(os.path.join(sys.argv[1], "*.json"))):
    try:
        data = json.load(open(f))
    except Exception:
        continue
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate":
            continue
        unit = b.get("time_unit", "ns")
        extra = ""
        if "bytes_per_second" in b:
            extra = "%.1f MiB/s" % (b["bytes_per_second"] / 2**20)
        rows.append((os.path.basename(f)[:-5], b["name"], "%.3f %s" % (b["real_time"], unit), extra, b.get("label", "")))
w = [max(len(r[i]) for r in rows + [("program", "benchmark", "time", "throughput", "note")]) for i in range(5)]
head = ("program", "benchmark", "time", "throughput", "note")
print(" | ".join(h.ljust(w[i]) for i, h in enumerate(head)))
print("-+-".join("-" * x for x in w))
for r in rows:
    print(" | ".join(c.ljust(w[i]) for i, c in enumerate(r)))
PY
