#!/usr/bin/env bash
# The audio demo on SDL's disk driver (no sound hardware): every sound and a second of music
# must come out as non-silent 16-bit stereo, with silence between the sounds and no clipping.
set -euo pipefail
demo="${WENDRY_TOOLS:?}/audio_demo"
out=$(mktemp --suffix=.raw)
trap 'rm -f "$out"' EXIT
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out" "$demo" --music-seconds 1 >/dev/null 2>&1
python3 - "$out" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
samples = struct.unpack('<%dh' % (len(data) // 2), data[: len(data) // 2 * 2])
seconds = len(samples) / 2 / 44100
# Runs of sound separated by at least 80 ms of silence (the demo leaves 400 ms between sounds).
runs, start, quiet = [], None, 0
for i in range(0, len(samples), 2 * 441):   # 10 ms windows
    loud = max(abs(s) for s in samples[i:i + 2 * 441]) > 300
    if loud:
        if start is None: start = i
        quiet = 0
    elif start is not None:
        quiet += 1
        if quiet >= 8:
            runs.append((start, i)); start = None
if start is not None: runs.append((start, len(samples)))
peak = max(abs(s) for s in samples) if samples else 0
print(f"{seconds:.2f} s recorded, {len(runs)} sounds, peak {peak}")
assert seconds > 4.0, "too little output"
assert len(runs) == 5, f"expected four sounds and the music, heard {len(runs)}"
assert peak < 32767, "clipped"
PY
