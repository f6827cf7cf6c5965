#!/usr/bin/python3
"""The web page's figures, each beside the native Linux build's measured in the same run:
  * download size: every file of the site (wasm, data, js, html), raw and gzip-compressed
    (level 6, a web server's usual), and the total, beside the native game (stripped
    executable plus data/, as a tar.gz would carry it);
  * start: from navigation to the first frame (body data-state "running") and to the title
    screen (Space skips the logos at the first frame, as the desktop tests do; the title is
    known by wendry_status and confirmed by its red heading on a screenshot), in a fresh
    headless Chromium each run (a first visit: empty cache and IndexedDB); the median of the
    runs beside bench_app_frame's BM_StartToFirstFrame (the native start to the first frame);
  * the frame: frames per second while a game is played in the browser (Space held, the ship
    moving; WebGL 2 on SwiftShader, the browser's frame-rate limit off), as milliseconds per
    frame, beside bench_app_frame's busy frame (BM_Frame, native GL on llvmpipe through SDL's
    offscreen driver) in the mode of the page's own postEffects setting, and the ratio.
The browser frame is a real game's opening seconds, the native one a crowded scene: the ratio
says how much slower a frame is in the page at most.
  bench/web_page.py [--site build-web/site] [--native-build build-bench] [--runs 3] [--seconds 10]
The native build, without the sanitizers: cmake -S . -B build-bench -G Ninja -DWENDRY_SANITIZE=OFF
-DWENDRY_TESTS=OFF -DWENDRY_BENCH=ON && cmake --build build-bench --target bench_app_frame wendry. The site: scripts/build-web.sh.
"""
import argparse
import gzip
import json
import os
import signal
import statistics
import subprocess
import sys
import tarfile
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
repo = os.path.dirname(here)
sys.path.insert(0, os.path.join(repo, "tests", "web"))
from cdp import Browser, CdpError, SiteServer  # noqa: E402
import pagekit  # noqa: E402

UNTHROTTLED = ["--disable-frame-rate-limit", "--disable-gpu-vsync"]


def fail(text):
    print(f"web_page: FAIL: {text}", file=sys.stderr)
    sys.exit(1)


def note(text):
    print(f"web_page: {text}", file=sys.stderr, flush=True)


# ---- the native reference ------------------------------------------------------------------
def native_figures(build, frames):
    bench = os.path.join(build, "bench", "bench_app_frame")
    if not os.access(bench, os.X_OK):
        fail(f"missing {bench} (configure with -DWENDRY_BENCH=ON, build bench_app_frame)")
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "native.json")
        env = dict(os.environ, WENDRY_BENCH_FRAMES=str(frames), SDL_AUDIODRIVER="dummy")
        env.setdefault("SDL_VIDEODRIVER", "offscreen")
        r = subprocess.run([bench, "--benchmark_filter=BM_Frame|BM_StartToFirstFrame",
                            f"--benchmark_out={out}", "--benchmark_out_format=json"],
                           cwd=repo, env=env, capture_output=True, text=True, timeout=900)
        if r.returncode != 0 or not os.path.exists(out):
            fail(f"bench_app_frame ended with status {r.returncode}:\n{r.stderr[-2000:]}")
        with open(out) as f:
            results = {b["name"]: b for b in json.load(f)["benchmarks"]}
    if any(b.get("error_occurred") for b in results.values()):
        fail("bench_app_frame reported an error: " + "; ".join(
            b.get("error_message", "") for b in results.values() if b.get("error_occurred")))
    frame = {}
    for name, b in results.items():
        if name.startswith("BM_Frame/mode:"):
            frame[int(name.split(":")[1].split("/")[0])] = b
    start = next(b for name, b in results.items() if name.startswith("BM_StartToFirstFrame"))
    return frame, start, env["SDL_VIDEODRIVER"]


def native_size(build):
    """The native game as a download would carry it: the stripped executable and data/."""
    cache = os.path.join(build, "CMakeCache.txt")
    source = repo
    if os.path.exists(cache):
        for line in open(cache):
            if line.startswith("CMAKE_HOME_DIRECTORY:"):
                source = line.split("=", 1)[1].strip()
    game = os.path.join(build, "wendry")  # each build keeps its game in its own folder
    if not os.access(game, os.X_OK):
        fail(f"missing the native game {game} (build the wendry target)")
    with tempfile.TemporaryDirectory() as work:
        stripped = os.path.join(work, "wendry")
        subprocess.run(["strip", "-o", stripped, game], check=True, timeout=120)
        raw = os.path.getsize(stripped)
        packed = os.path.join(work, "game.tar.gz")
        with tarfile.open(packed, "w:gz", compresslevel=6) as tar:
            tar.add(stripped, "wendry")
            tar.add(os.path.join(source, "data"), "data")
        for root, _, files in os.walk(os.path.join(source, "data")):
            raw += sum(os.path.getsize(os.path.join(root, f)) for f in files)
        return raw, os.path.getsize(packed)


# ---- the site -------------------------------------------------------------------------------
def site_sizes(site):
    rows = []
    for name in sorted(os.listdir(site)):
        path = os.path.join(site, name)
        if not os.path.isfile(path):
            continue
        data = open(path, "rb").read()
        rows.append((name, len(data), len(gzip.compress(data, compresslevel=6, mtime=0))))
    return rows


def start_run(url, timeout):
    """Milliseconds from navigation to the first frame and to the title, in a fresh browser."""
    with Browser(timeout=90) as b:
        b.navigate("about:blank")
        t0 = time.monotonic()
        b.navigate(url)
        b.wait_for("document.body && document.body.dataset.state === 'running'", timeout,
                   "the page's first frame")
        first = (time.monotonic() - t0) * 1000
        s = pagekit.status(b)
        if s["screen"] == "logo":
            pagekit.press(b, "space")
        pagekit.wait_status(b, lambda s: s["screen"] == "title", 60, "the title screen")
        title = (time.monotonic() - t0) * 1000
        with tempfile.TemporaryDirectory() as work:
            shot = os.path.join(work, "title.png")
            box = pagekit.canvas_shot(b, shot)
            red = pagekit.heading_pixels(shot, box)
        if red < pagekit.HEADING_PIXELS:
            fail(f"the title shows only {red} pixels of its red heading")
        errors = b.errors()
        if errors:
            fail("the console shows errors: " + "; ".join(errors[:5]))
        return first, title


def frame_run(url, timeout, seconds):
    """Milliseconds per frame while a game is played, and the page's postEffects setting."""
    with Browser(timeout=90, extra_flags=UNTHROTTLED) as b:
        b.navigate(url)
        b.wait_for("document.body && document.body.dataset.state === 'running'", timeout,
                   "the page's first frame")
        if pagekit.status(b)["screen"] == "logo":
            pagekit.press(b, "space")
        pagekit.wait_status(b, lambda s: s["screen"] == "title", 60, "the title screen")
        # The player's settings, first made from the shipped ones.
        config = b.evaluate("(() => { const fs = window.FS || Module.FS;"
                            " for (const p of ['/save/config.ini', '/game/config.ini'])"
                            " try { return new TextDecoder().decode(fs.readFile(p)); } catch (e) {}"
                            " return ''; })()")
        post = "postEffects=0" not in config.replace(" ", "")
        pagekit.press(b, "space")
        pagekit.wait_status(b, lambda s: s["screen"] == "game", 20, "a game")
        pagekit.press(b, "space", up=False)
        b.pump(1.0)  # past the game's first frames
        start_frames, t0 = pagekit.status(b)["frames"], time.monotonic()
        direction, end = "left", t0 + seconds
        while time.monotonic() < end:
            pagekit.press(b, direction, up=False)
            b.pump(0.5)
            pagekit.press(b, direction, down=False)
            direction = "right" if direction == "left" else "left"
        s = pagekit.status(b)
        elapsed = time.monotonic() - t0
        frames = s["frames"] - start_frames
        if s["screen"] != "game":
            note(f"the game ended on screen {s['screen']!r} while measured")
        if frames <= 0:
            fail("no frame was drawn during the game")
        return elapsed * 1000 / frames, frames, post, s["score"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--site", default=pagekit.default_site())
    parser.add_argument("--native-build", default=os.path.join(repo, "build-bench"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--frames", type=int, default=60, help="native busy frames timed per mode")
    parser.add_argument("--timeout", type=float, default=180)
    args = parser.parse_args()
    # A timeout's SIGTERM still closes the browser and removes its folders (the finally blocks).
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    site = os.path.abspath(args.site)
    if not os.path.isfile(os.path.join(site, "index.html")):
        fail(f"no index.html in {site} (scripts/build-web.sh builds the site)")

    rows = site_sizes(site)
    native_raw, native_packed = native_size(os.path.abspath(args.native_build))

    try:
        with SiteServer(site) as server:
            url = server.url + "index.html"
            starts = []
            for run in range(args.runs):
                note(f"start {run + 1}/{args.runs}")
                starts.append(start_run(url, args.timeout))
            note(f"a game played for {args.seconds:.0f} s")
            web_ms, web_frames, post, score = frame_run(url, args.timeout, args.seconds)
    except CdpError as e:
        fail(str(e))
    note("the native bench_app_frame")
    frame, start, driver = native_figures(os.path.abspath(args.native_build), args.frames)

    mb = lambda n: n / 1e6
    print(f"\nDownload size ({site}; gzip level 6)")
    print(f"{'file':<24}{'raw MB':>10}{'gzip MB':>10}{'gzip/raw':>10}")
    for name, raw, packed in rows:
        print(f"{name:<24}{mb(raw):>10.3f}{mb(packed):>10.3f}{packed / raw if raw else 0:>10.2f}")
    total_raw, total_packed = sum(r[1] for r in rows), sum(r[2] for r in rows)
    print(f"{'total':<24}{mb(total_raw):>10.3f}{mb(total_packed):>10.3f}{total_packed / total_raw:>10.2f}")
    print(f"{'native: wendry + data/':<24}{mb(native_raw):>10.3f}{mb(native_packed):>10.3f}"
          f"   (stripped executable; gzip: a tar.gz of both)")
    print(f"{'site / native':<24}{total_raw / native_raw:>10.2f}{total_packed / native_packed:>10.2f}")

    firsts, titles = [s[0] for s in starts], [s[1] for s in starts]
    native_start = start["game_ms"]
    print(f"\nStart (median of {args.runs} fresh browsers; runs: "
          + ", ".join(f"{a:.0f}/{b:.0f}" for a, b in starts) + " ms)")
    print(f"{'navigation to first frame':<34}{statistics.median(firsts):>10.0f} ms")
    print(f"{'navigation to title (logos skipped)':<34}{statistics.median(titles):>10.0f} ms")
    print(f"{'native start to first frame':<34}{native_start:>10.0f} ms   (BM_StartToFirstFrame game_ms, {driver})")
    print(f"{'browser first frame / native':<34}{statistics.median(firsts) / native_start:>10.2f}")

    mode = 1 if post else 0
    names = {0: "plain", 1: "post effects", 2: "shockwave"}
    print(f"\nFrame (browser: {web_frames} frames in {args.seconds:.0f} s of play, score {score}, "
          f"postEffects={int(post)}, frame-rate limit off)")
    print(f"{'browser (WebGL 2, SwiftShader)':<34}{web_ms:>10.2f} ms   ({1000 / web_ms:.1f} fps)")
    for m in sorted(frame):
        print(f"{'native busy frame, ' + names.get(m, str(m)):<34}{frame[m]['device_ms']:>10.2f} ms"
              f"   (GL reference {frame[m]['gl_ms']:.2f} ms; llvmpipe, {driver})")
    if mode in frame:
        print(f"{'browser / native ' + names[mode]:<34}{web_ms / frame[mode]['device_ms']:>10.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
