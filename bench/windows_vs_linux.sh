#!/usr/bin/env bash
# The Windows build under Wine beside the native Linux build, measured in one run on this machine
# on the same private Xvfb (1280 x 1024 x 24), both presenting through GLX to it:
#   * the busy frame (bench_app_frame's BM_Frame, each mode): device_ms of each build, the ratio
#     Windows / Linux (aim: at most 1.3), and each build's own ratio against its GL reference;
#   * start-up to the first frame (BM_StartToFirstFrame): game_ms, bare_ms and their ratio;
#   * size: the ZIP, wendry.exe in it, and the Linux executable stripped (strip -o a copy).
# Both programs play exactly the same frames (WENDRY_BENCH_FRAMES); the rounds alternate Linux
# and Windows so that the load of a shared machine falls on both, and the table shows the median
# of the rounds.
#   bench/windows_vs_linux.sh [LINUX_BUILD [WINDOWS_BUILD]]
# Env: WENDRY_LINUX_BUILD (default build-bench), WENDRY_WINDOWS_BUILD (default build-windows),
#      WENDRY_BENCH_FRAMES (frames timed per mode, default 60), WENDRY_BENCH_ROUNDS (default 3).
# The Linux build, without the sanitizers: cmake -S . -B build-bench -G Ninja -DWENDRY_SANITIZE=OFF
# -DWENDRY_TESTS=OFF -DWENDRY_BENCH=ON && cmake --build build-bench --target bench_app_frame wendry; the Windows one: scripts/build-windows.sh (which makes the ZIP).
# When the Linux program cannot hold an X11 window on the display, it runs on SDL's offscreen
# driver instead, and the table says so.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"  # the benchmarks load data/ from the working directory
linux=${1:-${WENDRY_LINUX_BUILD:-build-bench}}
windows=${2:-${WENDRY_WINDOWS_BUILD:-build-windows}}
frames=${WENDRY_BENCH_FRAMES:-60}
rounds=${WENDRY_BENCH_ROUNDS:-3}

missing() { echo "windows_vs_linux: $*" >&2; exit 1; }
for tool in Xvfb xdpyinfo wine wineserver winepath unzip strip python3 timeout; do
    command -v "$tool" >/dev/null || missing "missing the program $tool (scripts/deps.sh lists its package)"
done
[ -d "$linux" ] || missing "no Linux build folder $linux"
[ -d "$windows" ] || missing "no Windows build folder $windows"
linux=$(cd "$linux" && pwd)
windows=$(cd "$windows" && pwd)
linux_bench=$linux/bench/bench_app_frame
windows_bench=$windows/bench/bench_app_frame.exe
[ -x "$linux_bench" ] || missing "missing $linux_bench (configure with -DWENDRY_BENCH=ON, build bench_app_frame)"
[ -f "$windows_bench" ] || missing "missing $windows_bench (scripts/build-windows.sh builds it)"
cache_value() { sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt" 2>/dev/null | head -1; }
# Each build keeps its game in its own folder.
linux_game=$linux/wendry
[ -x "$linux_game" ] || missing "missing the Linux game $linux_game (build the wendry target of $linux)"
zip=$(ls "$windows"/tirra-wendry-*-win64.zip 2>/dev/null | head -1) || true
[ -n "$zip" ] || missing "no tirra-wendry-*-win64.zip in $windows (scripts/build-windows.sh makes it)"
linux_type=$(cache_value "$linux" CMAKE_BUILD_TYPE)
linux_type=${linux_type:-RelWithDebInfo}  # the project's default
windows_type=$(cache_value "$windows" CMAKE_BUILD_TYPE)
linux_flags=$(cache_value "$linux" "CMAKE_CXX_FLAGS_${linux_type^^}")
windows_flags=$(cache_value "$windows" "CMAKE_CXX_FLAGS_${windows_type^^}")

work=$(mktemp -d)
source "$repo/tests/e2e/lib/xsession.sh"
source "$repo/tests/e2e/lib/wine.sh"
wine_prefix "$windows" wine-bench
cleanup() { stop_session; wine_stop; rm -rf "$work"; }
trap cleanup EXIT
fail() {
    echo "windows_vs_linux: FAIL: $*" >&2
    [ -f "$work/stderr" ] && tail -n 20 "$work/stderr" | sed 's/^/  /' >&2
    exit 1
}

start_display 1280 1024
echo "display $DISPLAY (Xvfb 1280x1024x24); $rounds rounds of $frames frames per mode" >&2

filter='BM_Frame|BM_StartToFirstFrame'
linux_driver=x11
note=""

# run_linux ROUND: true when the program ran every benchmark without an error.
run_linux() {
    rm -f "$work/linux-$1.json"
    WENDRY_BENCH_FRAMES=$frames SDL_VIDEODRIVER=$linux_driver SDL_AUDIODRIVER=dummy \
        timeout 900 "$linux_bench" --benchmark_filter="$filter" \
        --benchmark_out="$work/linux-$1.json" --benchmark_out_format=json >"$work/stdout" 2>"$work/stderr" &&
        [ -s "$work/linux-$1.json" ] && ! grep -q '"error_occurred": true' "$work/linux-$1.json"
}

run_windows() {
    rm -f "$work/windows-$1.json"
    WENDRY_BENCH_FRAMES=$frames timeout 900 wine "$windows_bench" --benchmark_filter="$filter" \
        --benchmark_out="$(winepath -w "$work/windows-$1.json")" --benchmark_out_format=json \
        >"$work/stdout" 2>"$work/stderr" || fail "the Windows benchmark ended with an error (round $1)"
    [ -s "$work/windows-$1.json" ] || fail "the Windows benchmark wrote no results (round $1)"
    if grep -q '"error_occurred": true' "$work/windows-$1.json"; then
        grep -o '"error_message": "[^"]*"' "$work/windows-$1.json" >>"$work/stderr"
        fail "a Windows benchmark reported an error (round $1)"
    fi
}

# A second try on X11 first: on a loaded machine the first connection to a new server can fail.
linux_round() {
    echo "round $1/$rounds: Linux" >&2
    run_linux "$1" && return 0
    [ "$linux_driver" = x11 ] || fail "the Linux benchmark failed (round $1)"
    run_linux "$1" && return 0
    note="the Linux program failed twice on X11 ($(tail -n 1 "$work/stderr")); from round $1 on it ran on SDL's offscreen driver"
    echo "$note" >&2
    linux_driver=offscreen
    run_linux "$1" || fail "the Linux benchmark failed on the offscreen driver too"
}

windows_round() {
    echo "round $1/$rounds: Windows" >&2
    run_windows "$1"
}

# Each build goes first in every other round, so that neither always runs on a machine the
# other has just warmed (or loaded).
for round in $(seq "$rounds"); do
    if [ $((round % 2)) = 1 ]; then
        linux_round "$round"
        windows_round "$round"
    else
        windows_round "$round"
        linux_round "$round"
    fi
done

# ---- sizes -----------------------------------------------------------------------------------
zip_bytes=$(stat -c %s "$zip")
read -r exe_bytes exe_packed < <(unzip -v "$zip" | awk '$NF ~ /\/wendry\.exe$/ { print $1, $3; exit }')
[ -n "${exe_bytes:-}" ] || fail "no wendry.exe in $zip"
strip -o "$work/wendry" "$linux_game"
linux_bytes=$(stat -c %s "$work/wendry")
# What wendry.exe carries inside it and the Linux game loads from the system: the C++ runtime and
# the libraries built from Debian's sources for Windows (scripts/build-windows-deps.sh).
shared_bytes=$(ldd "$linux_game" | awk '$3 ~ /^\// { print $3 }' |
    grep -E '/lib(SDL2-2\.0|epoxy|png16|jpeg|z|ogg|vorbis|vorbisfile|stdc\+\+|gcc_s)\.so' |
    xargs -r readlink -f | xargs -r stat -c %s | awk '{ s += $1 } END { print s + 0 }')

# ---- the table -------------------------------------------------------------------------------
python3 - "$work" "$rounds" "$frames" "$linux_driver" "$note" \
    "$linux" "$linux_type" "$linux_flags" "$windows" "$windows_type" "$windows_flags" \
    "$(basename "$zip")" "$zip_bytes" "$exe_bytes" "$exe_packed" "$linux_bytes" "$shared_bytes" <<'EOF'
import json, statistics, sys
(work, rounds, frames, driver, note, linux, ltype, lflags, windows, wtype, wflags,
 zipname, zip_bytes, exe_bytes, exe_packed, linux_bytes, shared_bytes) = sys.argv[1:]
rounds = int(rounds)

def load(side):
    runs = []
    for r in range(1, rounds + 1):
        with open(f"{work}/{side}-{r}.json") as f:
            runs.append({b["name"]: b for b in json.load(f)["benchmarks"]})
    return runs

def median(runs, prefix, counter):
    values = [b[counter] for run in runs for name, b in run.items() if name.startswith(prefix)]
    if len(values) != rounds:
        sys.exit(f"windows_vs_linux: {prefix} {counter}: {len(values)} results for {rounds} rounds")
    return statistics.median(values)

lin, win = load("linux"), load("windows")
print()
print(f"Linux:   {linux} ({ltype}: {lflags}), SDL video driver {driver}")
print(f"Windows: {windows} ({wtype}: {wflags}), under Wine on the same display")
if note:
    print(f"NOTE: {note}")
print(f"\nBusy frame (BM_Frame, {frames} frames per mode, median of {rounds} rounds)")
print(f"{'mode':<14}{'linux ms':>10}{'windows ms':>12}{'win/linux':>11}{'linux gl ms':>13}{'windows gl ms':>15}"
      f"{'linux/gl':>10}{'windows/gl':>12}{'quads':>7}")
for mode, label in enumerate(["plain", "post effects", "shockwave"]):
    prefix = f"BM_Frame/mode:{mode}/"
    l, w = median(lin, prefix, "device_ms"), median(win, prefix, "device_ms")
    lg, wg = median(lin, prefix, "gl_ms"), median(win, prefix, "gl_ms")
    quads = median(lin, prefix, "quads/frame")
    if quads != median(win, prefix, "quads/frame"):
        print(f"  (the two builds drew different scenes in mode {mode})")
    flag = "" if w / l <= 1.3 else "  > 1.3"
    print(f"{label:<14}{l:>10.2f}{w:>12.2f}{w / l:>11.2f}{lg:>13.2f}{wg:>15.2f}"
          f"{l / lg:>10.2f}{w / wg:>12.2f}{quads:>7.0f}{flag}")

# The main thread's own processor time per timed iteration (the frame and its GL reference): our
# code, the GL calls into the driver, and under Wine its GL entry points; llvmpipe's rasteriser
# threads and the X server are outside it. Wine counts a thread's time in 10 ms ticks: over 60
# frames its figure moves in steps of 0.17 ms.
print(f"{'main thread':<14}{'linux cpu':>10}{'windows cpu':>12}{'win/linux':>11}   (ms a frame + its reference)")
for mode, label in enumerate(["plain", "post effects", "shockwave"]):
    prefix = f"BM_Frame/mode:{mode}/"
    l, w = median(lin, prefix, "cpu_time"), median(win, prefix, "cpu_time")
    print(f"{label:<14}{l:>10.2f}{w:>12.2f}{w / l:>11.2f}")

print(f"\nStart-up to the first frame (BM_StartToFirstFrame, 3 starts a round, median of {rounds} rounds)")
print(f"{'':<14}{'game ms':>10}{'bare ms':>12}{'game/bare':>11}{'peak MB':>10}")
start = {}
for side, runs in (("linux", lin), ("windows", win)):
    g, b = median(runs, "BM_StartToFirstFrame", "game_ms"), median(runs, "BM_StartToFirstFrame", "bare_ms")
    start[side] = (g, b)
    print(f"{side:<14}{g:>10.1f}{b:>12.1f}{g / b:>11.2f}{median(runs, 'BM_StartToFirstFrame', 'peakMB'):>10.1f}")
print(f"{'win/linux':<14}{start['windows'][0] / start['linux'][0]:>10.2f}{start['windows'][1] / start['linux'][1]:>12.2f}")

mb = lambda n: int(n) / 1e6
print("\nSize")
print(f"{'ZIP ' + zipname:<44}{mb(zip_bytes):>8.2f} MB")
print(f"{'wendry.exe in it (compressed there)':<44}{mb(exe_bytes):>8.2f} MB  ({mb(exe_packed):.2f} MB)")
print(f"{'Linux wendry, stripped':<44}{mb(linux_bytes):>8.2f} MB")
print(f"{'wendry.exe / Linux stripped':<44}{int(exe_bytes) / int(linux_bytes):>8.2f}")
both = int(linux_bytes) + int(shared_bytes)
print(f"{'Linux stripped + the libraries exe holds':<44}{mb(both):>8.2f} MB  (wendry.exe / that: {int(exe_bytes) / both:.2f})")
EOF
