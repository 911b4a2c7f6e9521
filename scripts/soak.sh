#!/usr/bin/env bash
# The long runs made by hand (too long for CI), on a Release build:
#   1. the built-in player plays LEVELS levels headless; the resident memory of the process is
#      read after every level, and the save file is checked at the end;
#   2. a seeded random player presses, drags and presses back for FRAMES frames, checking the
#      game's invariants every frame.
# Usage: scripts/soak.sh [build folder (build/release)] [LEVELS (1000)] [SEED (7)] [FRAMES (100000)]
# `make release` builds the folder's kelvarro. For the per-level reload latency under the
# sanitizers, run the soak test: KELVARRO_SOAK_LEVELS=1000 build/debug/tests/test_soak --gtest_filter=Soak.*
set -eu
dir=${1:-build/release}
levels=${2:-1000}
seed=${3:-7}
frames=${4:-100000}
bin="$dir/kelvarro"
[ -x "$bin" ] || { echo "no $bin: run make release first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}

echo "== $bin --headless --autoplay --levels $levels"
python3 - "$bin" "$levels" "$work/autoplay" <<'PY'
import re, subprocess, sys, time, json
binary, levels, data = sys.argv[1], int(sys.argv[2]), sys.argv[3]
start = time.monotonic()
p = subprocess.Popen([binary, "--headless", "--autoplay", "--levels", str(levels), "--data-dir", data],
                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
def rss():
    try:
        for line in open("/proc/%d/status" % p.pid):
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    except OSError:
        return None
resident, results, frames = {}, {"win": 0, "loss": 0}, []
for line in p.stdout:
    m = re.match(r"level (\d+): (win|loss) after (\d+) frames", line)
    if not m:
        continue
    n = int(m.group(1))
    results[m.group(2)] += 1
    frames.append(int(m.group(3)))
    resident[n] = rss()
err = p.stderr.read()
code = p.wait()
wall = time.monotonic() - start
print("exit %d after %.1f s; %d levels: %d won, %d lost; frames per level %d..%d" % (
    code, wall, len(frames), results["win"], results["loss"], min(frames or [0]), max(frames or [0])))
for n in sorted({1, 20, 200, 500, 1000, len(frames)}):
    if n in resident and resident[n]:
        print("  resident after level %d: %.1f MiB" % (n, resident[n] / 1024))
if 20 in resident and len(frames) in resident and resident[20] and resident[len(frames)]:
    print("  change from level 20 to %d: %+.1f %%" % (len(frames), 100.0 * (resident[len(frames)] / resident[20] - 1)))
lines = [l for l in err.splitlines() if l.startswith("[error]") or l.startswith("[warning]")]
print("  error and warning lines: %d%s" % (len(lines), (" (" + "; ".join(sorted(set(lines))[:5]) + ")") if lines else ""))
show = subprocess.run([binary, "profile", "show", "--data-dir", data], capture_output=True, text=True)
try:
    record = json.loads(show.stdout)
    print("  save file: valid, playCount %d" % record["playCount"])
    ok = record["playCount"] == len(frames)
except Exception:
    print("  save file: does not open (%s)" % show.stdout.strip()[:80])
    ok = False
sys.exit(0 if code == 0 and ok and len(frames) == levels else 1)
PY

echo "== $bin --headless --random-play --seed $seed --frames $frames"
start=$(date +%s%N)
status=0
"$bin" --headless --random-play --seed "$seed" --frames "$frames" --data-dir "$work/random" 2>"$work/random.err" || status=$?
end=$(date +%s%N)
echo "exit $status after $(((end - start) / 1000000)) ms; error and warning lines: $(grep -c '^\[error\]\|^\[warning\]' "$work/random.err" || true)"
"$bin" profile show --data-dir "$work/random" >/dev/null && echo "  save file: valid"
exit $status
