#!/usr/bin/env bash
# Runs every benchmark program in a build folder, one after another, and prints one table of the
# figures that matter (Markdown, ready for the README) with the machine it ran on. The full
# results of every program stay in the folder's bench-results/ as JSON.
#   scripts/bench.sh [build folder]        (make bench builds build/bench and calls this)
#   BENCH_MIN_TIME=0.5 scripts/bench.sh     longer runs for steadier figures
set -eu
dir=${1:-build/bench}
out="$dir/bench-results"
rm -rf "$out"
mkdir -p "$out"
min_time=${BENCH_MIN_TIME:-0.2}
# The rendered frame runs on SDL's offscreen driver (Mesa's software rasteriser); sound plays
# into OpenAL's null driver. Neither needs a display or a device.
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
# Programs that start the game without a data folder of their own use this one, not the
# player's save.
export XDG_DATA_HOME="$out/data"
mkdir -p "$XDG_DATA_HOME"
found=0
for b in "$dir"/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  found=1
  name=$(basename "$b")
  echo "running $name" >&2
  if ! "$b" --benchmark_format=json --benchmark_min_time="$min_time" >"$out/$name.json" 2>"$out/$name.log"; then
    echo "warning: $name failed (see $out/$name.log)" >&2
  fi
done
[ "$found" = 1 ] || { echo "no benchmark programs in $dir/bench" >&2; exit 1; }

python3 - "$out" "$(git rev-parse --short HEAD 2>/dev/null || echo unknown)" <<'PY'
import json, os, re, sys, platform, subprocess

out, commit = sys.argv[1], sys.argv[2]
results, context = {}, {}
for f in sorted(os.listdir(out)):
    if not f.endswith(".json"):
        continue
    try:
        data = json.load(open(os.path.join(out, f)))
    except Exception:
        continue
    context = context or data.get("context", {})
    results[f[:-5]] = [b for b in data.get("benchmarks", []) if b.get("run_type") != "aggregate"]

# What the table shows: (what, program, benchmark name pattern, how to show it).
ROWS = [
    ("engine frame, battle scene attached", "bench_engine_frame", r"^EngineFrameWithBattleAttached", "time"),
    ("duel frame (step only)", "bench_duel", r"^DuelFrame", "time"),
    ("rendered duel frame: step and draw, 540x960 offscreen", "bench_render", r"^DuelFrameSteppedAndRendered", "time"),
    ("rendered duel frame: draw only", "bench_render", r"^DuelFrameRendered", "time"),
    ("rendered duel frame: draw only, unbatched", "bench_render", r"^DuelFrameRendered", "counter:unbatched_us"),
    ("save: main thread's part (record text, hand-over)", "bench_save", r"^BM_ProfileSaveMainThread", "time"),
    ("save (encrypt + durable write, background)", "bench_save", r"^BM_ProfileSave$", "time"),
    ("load (read + decrypt)", "bench_save", r"^BM_ProfileLoad$", "time"),
    ("two bare PBKDF2-HMAC-SHA1 derivations (1000 it.)", "bench_save", r"^BM_TwoKeyDerivations", "time"),
    ("Rijndael-256 block encryption, 64 KiB", "bench_save", r"^BM_Rijndael256Encrypt/65536", "throughput"),
    ("Rijndael-256 block decryption, 64 KiB", "bench_save", r"^BM_Rijndael256Decrypt/65536", "throughput"),
    ("battle scene reload, request to drawing phase", "bench_reload", r"^BattleSceneReload", "time"),
    ("process start to first drawing frame, first start", "bench_startup", r"^ProcessStartToDrawingPhase/0", "time"),
    ("process start to first drawing frame, returning player", "bench_startup", r"^ProcessStartToDrawingPhase/1", "time"),
    ("analytics: queueing one event (frame cost); delivery to a local ClickHouse", "bench_analytics", r"^AnalyticsEventQueued", "time"),
    ("analytics over a 20 KB/s uplink: rows a second delivered", "bench_analytics", r"^AnalyticsThroughASlowLink", "counter:delivered_rows_per_s"),
    ("analytics: rows a second play makes (10 levels headless)", "bench_analytics", r"^AnalyticsThroughASlowLink", "counter:produced_rows_per_s"),
    ("remote configuration: largest headless frame while a fetch hangs 5 s", "bench_analytics", r"^FramesWhileAConfigurationFetchHangs", "counter:max_frame_us"),
    # The studio's servers: a request's time with eight senders at once; the notes give the
    # requests and rows a second.
    ("analytics front: refusing a wrong key", "bench_front", r"^RefusedAtTheFront/", "time"),
    ("analytics: 6-row batch straight to ClickHouse", "bench_front", r"^Direct/6/", "time"),
    ("analytics: 6-row batch through the front", "bench_front", r"^ThroughTheFront/6/", "time"),
    ("analytics: 6-row batch through the front to the cluster", "bench_front", r"^ThroughTheFrontToTheCluster/6/", "time"),
    ("analytics: 500-row batch straight to ClickHouse", "bench_front", r"^Direct/500/", "time"),
    ("analytics: 500-row batch through the front", "bench_front", r"^ThroughTheFront/500/", "time"),
    ("analytics: 500-row batch through the front to the cluster", "bench_front", r"^ThroughTheFrontToTheCluster/500/", "time"),
    # Frame-time distributions: a counter (in µs) as the figure; the largest frame's row names
    # what the largest frames were doing.
    ("20 levels headless: p50 frame", "bench_frames", r"^TwentyLevelsHeadless/", "counter:p50_us"),
    ("20 levels headless: p99 frame", "bench_frames", r"^TwentyLevelsHeadless/", "counter:p99_us"),
    ("20 levels headless: largest frame", "bench_frames", r"^TwentyLevelsHeadless/", "largest"),
    ("20 levels headless: largest frame outside ad pauses", "bench_frames", r"^TwentyLevelsHeadless/", "counter:max_outside_ad_pause_us"),
    ("20 levels headless, slow disk (200 ms flushes): largest frame", "bench_frames", r"^TwentyLevelsHeadlessSlowDisk", "largest"),
    ("20 levels rendered: p50 frame", "bench_frames", r"^TwentyLevelsRendered", "counter:p50_us"),
    ("20 levels rendered: p99 frame", "bench_frames", r"^TwentyLevelsRendered", "counter:p99_us"),
    ("20 levels rendered: largest frame", "bench_frames", r"^TwentyLevelsRendered", "largest"),
    # How hard the levels are: not a time, the built-in player's share of wins by band.
    ("built-in player's wins, levels 1-10", "bench_levels", r"^LevelWinRates", "percent:win_pct_1_10"),
    ("built-in player's wins, levels 11-20", "bench_levels", r"^LevelWinRates", "percent:win_pct_11_20"),
    ("built-in player's wins, levels 21-30", "bench_levels", r"^LevelWinRates", "percent:win_pct_21_30"),
    ("built-in player's wins, levels 31-40", "bench_levels", r"^LevelWinRates", "percent:win_pct_31_40"),
    ("built-in player's wins, levels 41-50", "bench_levels", r"^LevelWinRates", "percent:win_pct_41_50"),
    # The level curve as players of each kind meet it (bench_duel_bots): the human-pace reader's
    # wins by band, the others' beside them, and how long the duels last.
    ("reader's wins, levels 1-10", "bench_duel_bots", r"^DuelBots", "bots:1_10"),
    ("reader's wins, levels 11-20", "bench_duel_bots", r"^DuelBots", "bots:11_20"),
    ("reader's wins, levels 21-30", "bench_duel_bots", r"^DuelBots", "bots:21_30"),
    ("reader's wins, levels 31-40", "bench_duel_bots", r"^DuelBots", "bots:31_40"),
    ("reader's wins, levels 41-50", "bench_duel_bots", r"^DuelBots", "bots:41_50"),
    ("reader's wins, levels 51-60", "bench_duel_bots", r"^DuelBots", "bots:51_60"),
    ("the level curve gives what it must", "bench_duel_bots", r"^DuelBots", "missed"),
]

SCALE = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}

def show_seconds(seconds):
    for unit, factor in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6), ("ns", 1e-9)):
        if seconds >= factor or unit == "ns":
            return "%.3g %s" % (seconds / factor, unit)

def show_time(b):
    return show_seconds(b["real_time"] * SCALE.get(b.get("time_unit", "ns"), 1e-9))

def distribution_notes(b):
    # Frames from the first drawing frame on, then the largest of each kind, then the label.
    parts = ["frames %d of %d levels" % (b.get("frames", 0), b.get("levels", 0))]
    if "ad_pause_frames_after_save" in b:
        parts.append("ad pause %d frames after the save at the fewest" % b["ad_pause_frames_after_save"])
    for key, what in (("startup_max_us", "startup"), ("reload_max_us", "reload"),
                      ("save_max_us", "save"), ("level_end_max_us", "level end"),
                      ("shape_capture_max_us", "shape capture"), ("ad_pause_max_us", "ad pause"),
                      ("play_max_us", "other play")):
        if key in b:
            parts.append("%s %s" % (what, show_seconds(b[key] * 1e-6)))
    if b.get("label"):
        parts.append(b["label"])
    return ", ".join(parts)

def notes(b):
    parts = []
    skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
            "real_time", "cpu_time", "time_unit", "family_index", "per_family_instance_index",
            "label", "bytes_per_second", "items_per_second", "error_occurred", "error_message",
            "unbatched_us"}
    for k, v in b.items():
        if k in skip or not isinstance(v, (int, float)):
            continue
        parts.append("%s %s" % (k, ("%.3g" % v) if isinstance(v, float) else v))
    if b.get("label"):
        parts.insert(0, b["label"])
    if b.get("iterations", 0) < 5:
        # Too slow for the minimum time to take more: a cold first call, not a steady figure.
        parts.append("only %d iteration(s), includes warm-up" % b.get("iterations", 0))
    return ", ".join(parts)

table = []
for what, program, pattern, kind in ROWS:
    found = [b for b in results.get(program, []) if re.search(pattern, b["name"])]
    if not found:
        reason = "not built" if program not in results else "no result"
        table.append((what, "—", "missing: %s %s" % (program, reason)))
        continue
    b = found[0]
    if b.get("error_occurred"):
        table.append((what, "—", "error: %s" % b.get("error_message", "")))
        continue
    if kind.startswith("counter:"):
        key = kind.split(":", 1)[1]
        if "levels" in b:
            detail = "frames %d of %d levels" % (b.get("frames", 0), b.get("levels", 0))
        else:
            detail = "same run as the row above"
        table.append((what, show_seconds(b.get(key, 0) * 1e-6), detail))
        continue
    if kind.startswith("percent:"):
        key = kind.split(":", 1)[1]
        table.append((what, "%.0f %%" % b.get(key, 0), b.get("label", "")))
        continue
    if kind.startswith("bots:"):
        band = kind.split(":", 1)[1]
        if "reader_" + band not in b:
            table.append((what, "—", "no result for levels " + band.replace("_", "-")))
            continue
        others = ["%s %.0f %%" % (name, b[key + "_" + band])
                  for key, name in (("attack", "attack alone"), ("throw", "throw alone"),
                                    ("both", "both unread"), ("idle", "idle"),
                                    ("builtin", "built-in"))
                  if key + "_" + band in b]
        lengths = ["%s %.0f/%.0f s" % (key, b[key + "_p50_s_" + band], b[key + "_p90_s_" + band])
                   for key in ("reader", "attack", "throw", "builtin")
                   if key + "_p50_s_" + band in b]
        table.append((what, "%.0f %%" % b["reader_" + band],
                      ", ".join(others) + "; duels p50/p90: " + ", ".join(lengths)))
        continue
    if kind == "missed":
        table.append((what, "yes" if b.get("missed", 1) == 0 else "no", b.get("label", "")))
        continue
    if kind == "largest":
        table.append((what, show_seconds(b.get("max_us", 0) * 1e-6), distribution_notes(b)))
        continue
    value = show_time(b)
    if kind == "throughput" and "bytes_per_second" in b:
        value = "%.1f MiB/s" % (b["bytes_per_second"] / 2**20)
    table.append((what, value, notes(b)))

def cpu_model():
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown CPU"

def memory():
    try:
        for line in open("/proc/meminfo"):
            if line.startswith("MemTotal"):
                return "%.0f GiB" % (int(line.split()[1]) / 2**20)
    except OSError:
        pass
    return "?"

def compiler():
    try:
        return subprocess.run(["c++", "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    except Exception:
        return "?"

print("Measured %s on %s, %s cores, %s memory, Linux %s, %s, Release build, commit %s." % (
    context.get("date", "?")[:10], cpu_model(), context.get("num_cpus", os.cpu_count()), memory(),
    platform.release(), compiler(), commit))
print()
w0 = max(len(r[0]) for r in table + [("what", "", "")])
w1 = max(len(r[1]) for r in table + [("", "time", "")])
print("| %s | %s | %s |" % ("what".ljust(w0), "time".rjust(w1), "notes"))
print("|%s|%s:|%s|" % ("-" * (w0 + 2), "-" * (w1 + 1), "-" * 7))
for r in table:
    print("| %s | %s | %s |" % (r[0].ljust(w0), r[1].rjust(w1), r[2]))
print()
print("Every benchmark's figures: %s/*.json" % out)
PY
