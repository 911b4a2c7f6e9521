#!/usr/bin/env bash
# Proves that sound reaches an output: OpenAL Soft's wave driver writes what the game mixes to
# a WAV file, which must then hold audible samples (not silence).
#
#   scripts/wave-check.sh [BUILD_DIR]            the audio test: plays "slash01" headless
#   scripts/wave-check.sh [BUILD_DIR] game ARGS  runs `kelvarro --headless ARGS` on the wave
#                                                driver and checks the file it wrote
#   scripts/wave-check.sh - run ARGS             the same through `make run ARGS="ARGS"`, exactly
#                                                as make run starts the game: in a window (SDL's
#                                                offscreen driver where there is no display), on
#                                                the real clock, so the whole session is recorded
# The WAV file is kept as $OUT (default /tmp/kelvarro-wave.wav) to listen to.
set -eu
BUILD=${1:-build/wave}
MODE=${2:-test}
OUT=${OUT:-/tmp/kelvarro-wave.wav}
shift $(( $# > 2 ? 2 : $# ))
rm -f "$OUT"

if [ "$MODE" = game ] || [ "$MODE" = run ]; then
    conf=$(mktemp)
    printf '[general]\ndrivers=wave\n[wave]\nfile=%s\n' "$OUT" >"$conf"
    if [ "$MODE" = run ]; then
        # The wave driver records in real time: a headless run, faster than real time, would leave
        # only a fragment of the session in the file.
        [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
        ALSOFT_DRIVERS=wave ALSOFT_CONF="$conf" make --no-print-directory run ARGS="$*" >/dev/null
    else
        cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Debug >/dev/null
        cmake --build "$BUILD" -j "${JOBS:-4}" --target kelvarro >/dev/null
        ALSOFT_DRIVERS=wave ALSOFT_CONF="$conf" "$BUILD/kelvarro" --headless "$@" >/dev/null
    fi
    rm -f "$conf"
    python3 - "$OUT" <<'PY'
# The driver writes WAVE_FORMAT_EXTENSIBLE, which Python's wave module does not read.
import array, struct, sys
data = open(sys.argv[1], 'rb').read()
pos, fmt, frames = 12, None, b''
while pos + 8 <= len(data):
    tag, size = data[pos:pos + 4], struct.unpack('<I', data[pos + 4:pos + 8])[0]
    body = data[pos + 8:pos + 8 + size]
    if tag == b'fmt ':
        code, channels, rate = struct.unpack('<HHI', body[:8])
        bits = struct.unpack('<H', body[14:16])[0]
        if code == 0xFFFE:
            code = struct.unpack('<H', body[24:26])[0]
        fmt = (code, channels, rate, bits)
    elif tag == b'data':
        frames = body
    pos += 8 + size + (size & 1)
code, channels, rate, bits = fmt
if code == 3:
    samples, full = array.array('f', frames), 1.0
elif bits == 16:
    samples, full = array.array('h', frames), 32767
else:
    samples, full = array.array('B', frames), 127
    samples = [s - 128 for s in samples]
peak = max((abs(s) for s in samples), default=0) / full
seconds = len(samples) / max(channels, 1) / rate
print(f"{sys.argv[1]}: {seconds:.2f} s, peak {peak:.3f}")
sys.exit(0 if peak > 0.05 else 1)
PY
else
    cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Debug >/dev/null
    cmake --build "$BUILD" -j "${JOBS:-4}" --target test_audio >/dev/null
    KELVARRO_WAVE_OUT="$OUT" "$BUILD/tests/test_audio" --gtest_filter='WaveOutput.*'
    echo; echo "written: $OUT"
fi
