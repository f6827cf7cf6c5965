#!/usr/bin/python3
"""The web page end to end, in headless Chromium (WebGL 2 on SwiftShader) over the DevTools
protocol, the page served from 127.0.0.1:
  * the sound notice shows until the first key while the sound waits for one (hidden when the
    browser lets the sound start at once), and is hidden after it;
  * the title screen shows its red heading (counted on a screenshot of the canvas, as
    tests/e2e/attract.sh counts it on the desktop);
  * O on the title opens the options (screen "options"); the music volume turned down a step
    there is in the save folder's config.ini at once; Escape goes back to the title;
  * Space starts a game; holding Space (fire) while moving raises wendry_status's score and
    changes the picture; Escape pauses (screen "paused", another picture); Escape again returns
    to the title, and there ends the game as it quits on the desktop (body data-state "ended",
    the files saved);
  * hiding the page (it may be closed next) writes the high score and the settings;
  * after a reload the high score is the last game's score (kept in IndexedDB): wendry_status's
    highScore, and /save/score.wdr's four bytes;
  * the download button gives a file that starts with the replay format's magic ("WDJ" 0x1A);
  * a damaged score.wdr, written through the page's FS and synced to IndexedDB, gives the game's
    message on the page (#message, naming score.wdr) after a reload, and keeps its bytes through
    a try at playing and another reload;
  * the console shows no error, no uncaught exception and no failed load during the whole run
    (besides the damaged file's own report, which must name score.wdr).
The first failure ends the run with a line "FAIL: ..." and exit status 1; the screenshots taken
so far, a last one of the whole page and the page's console are kept in the failure folder.
  tests/web/page_test.py [--site build-web/site] [--failures DIR] [--timeout SECONDS]
Python 3 from Debian (/usr/bin/python3, for python3-websocket), chromium-headless-shell and
ImageMagick (convert, compare).
"""
import argparse
import os
import re
import shutil
import signal
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import SiteServer  # noqa: E402
from pagekit import *  # noqa: E402,F401,F403
import pagekit  # noqa: E402

MAGIC = [0x57, 0x44, 0x4A, 0x1A]  # platform/window/JournalFormat.h
DAMAGED = [0x07, 0x01, 0x02]  # three bytes: a high-score file is exactly four


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class PageTest:
    def __init__(self, browser, url, work, timeout):
        self.b, self.url, self.work, self.timeout = browser, url, work, timeout
        self.step = "start"
        self.allowed_errors = 0  # console errors before this index were judged already

    def shot(self, name):
        path = os.path.join(self.work, name + ".png")
        self.box = canvas_shot(self.b, path)
        return path

    def say(self, text):
        print(f"page_test: {text}", flush=True)

    def no_new_errors(self, allow=None):
        errors = self.b.errors()
        new = errors[self.allowed_errors:]
        bad = [e for e in new if not (allow and allow(e))]
        self.allowed_errors = len(errors)
        check(not bad, "the console shows errors:\n  " + "\n  ".join(bad))

    def load(self, what):
        """Waits for the page's first frame (body data-state "running"); a page that fails or
        throws on the way fails at once, with its errors."""
        deadline = time.monotonic() + self.timeout
        seen = len(self.b.errors())
        while True:
            try:
                state = self.b.evaluate("document.body ? document.body.dataset.state : ''")
            except CdpError:  # between two documents
                state = ""
            if state == "running":
                return
            errors = self.b.errors()[seen:]
            check(state != "failed" and not errors,
                  f"the page stopped before its first frame (body data-state {state!r}):\n  "
                  + "\n  ".join(errors[:5] or [repr(text_of(self.b, "#message"))]))
            check(time.monotonic() < deadline,
                  f"the page's first frame (body data-state 'running'): not within {self.timeout:.0f} s")
            self.b.pump(0.2)

    def run(self):
        b = self.b
        self.step = "WebGL 2"
        b.navigate("about:blank")
        renderer = webgl2_renderer(b)
        check(renderer, "the browser offers no WebGL 2 (SwiftShader flags?)")
        self.say(f"WebGL 2 renderer: {renderer}")

        # ---- first load: the notice, the title ------------------------------------------
        self.step = "first load"
        b.navigate(self.url)
        self.load("first load")
        # The notice stands while the page's sound waits for a gesture; a browser that lets
        # pages play at once (headless Chromium here, whatever its autoplay flag) needs none.
        audio = b.evaluate("(() => { const s = Module.SDL2; return s && s.audioContext ?"
                           " s.audioContext.state : 'none'; })()")
        notice = visible(b, "#sound-notice")
        check(notice == (audio != "running"),
              f"the sound notice is {'shown' if notice else 'hidden'} with the sound {audio}")
        self.say(f"sound notice {'shown' if notice else 'hidden'} before the first key (sound {audio})")
        check(not visible(b, "#no-webgl"), "#no-webgl is shown although the browser has WebGL 2")
        # Shift does nothing in the game: the logos give way to the title by themselves (a Space
        # there could race that change and start a game).
        press(b, "shift")
        b.wait_for("(() => { const e = document.querySelector('#sound-notice');"
                   " const s = getComputedStyle(e); const r = e.getBoundingClientRect();"
                   " return s.display === 'none' || s.visibility === 'hidden' || r.width === 0"
                   " || r.height === 0; })()", 10, "the sound notice hiding after the first key")
        self.step = "title"
        wait_status(b, lambda s: s["screen"] == "title", 60, "the title screen (wendry_status)")
        deadline = time.monotonic() + 15
        while True:
            title = self.shot("title")
            red = heading_pixels(title, self.box)
            if red >= HEADING_PIXELS or time.monotonic() > deadline:
                break
            b.pump(0.3)
        check(red >= HEADING_PIXELS, f"the title shows {red} pixels of its red heading "
                                     f"(at least {HEADING_PIXELS} expected)")
        self.say(f"title: {red} pixels of the red heading")
        self.no_new_errors()

        # ---- the options: a change is kept at once -----------------------------------------
        self.step = "options"
        press(b, "o")
        wait_status(b, lambda s: s["screen"] == "options", 10, "the options after O on the title")
        options = self.shot("options")
        check(differing_pixels(title, options) > 5000, "the options look like the title")
        # Video without a window size in a browser: fullscreen, vsync, post effects, reduce
        # flashing; then sound effects, their volume, music, the music volume.
        # Each press waits for frames of its own: two presses in one frame are one press.
        for key in ["down"] * 7 + ["left"]:
            frames = status(b)["frames"]
            press(b, key)
            wait_status(b, lambda s: s["frames"] >= frames + 3, 10, f"frames after {key} in the options")
        def stepped(text):  # [music] volume one step below the default 1
            found = re.search(r"^\[music\][^\[]*?^volume=([0-9.]+)", text, re.M | re.S)
            return bool(found) and abs(float(found.group(1)) - 0.9) < 0.001

        config = ""
        deadline = time.monotonic() + 5
        while not stepped(config) and time.monotonic() < deadline:
            b.pump(0.2)
            config = bytes(read_save(b, "config.ini") or []).decode("utf-8", "replace")
        saved = b.evaluate(f"(() => {{ try {{ return {pagekit.FS}.readdir('/save').join(' '); }}"
                           " catch (e) { return String(e); } })()")
        check(stepped(config), f"the music volume step is not in config.ini (/save holds: {saved}):\n{config}")
        press(b, "escape")
        wait_status(b, lambda s: s["screen"] == "title", 10, "the title after Escape in the options")
        self.say("options: opened by O, music volume 0.9 kept in config.ini, left by Escape")
        self.no_new_errors()

        # ---- a game: fire and move, the score rises ----------------------------------------
        self.step = "game"
        high_before = status(b)["highScore"]
        press(b, "space")
        wait_status(b, lambda s: s["screen"] == "game", 20, "a game after Space on the title")
        first = self.shot("playing1")
        press(b, "space", up=False)  # held: repeated shots
        score = 0
        deadline = time.monotonic() + 90
        direction = "left"
        while time.monotonic() < deadline:
            press(b, direction, up=False)
            b.pump(0.7)
            press(b, direction, down=False)
            direction = "right" if direction == "left" else "left"
            s = status(b)
            score = s["score"]
            if score >= 200 or s["screen"] != "game":
                break
        press(b, "space", down=False)
        check(score > 0, f"the score stayed {score} after {90} s of play")
        second = self.shot("playing2")
        check(differing_pixels(first, second) > 500, "the picture did not change during play")
        check(differing_pixels(title, second) > 5000, "a game in play looks like the title")
        self.say(f"game: score {score}")
        self.no_new_errors()

        self.step = "pause"
        s = status(b)
        if s["screen"] == "gameover":  # the ship was lost: Escape leaves, a new game pauses
            high_before = max(high_before, s["score"])
            press(b, "escape")
            wait_status(b, lambda s: s["screen"] == "title", 10, "the title after Escape at game over")
            press(b, "space")
            wait_status(b, lambda s: s["screen"] == "game", 20, "a second game")
            b.pump(0.5)
            second = self.shot("playing2")
        press(b, "escape")
        paused_status = wait_status(b, lambda s: s["screen"] == "paused", 10,
                                    "the pause after Escape in a game")
        last_score = paused_status["score"]
        b.pump(0.5)
        paused = self.shot("paused")
        check(differing_pixels(second, paused) > 500, "the pause looks like the game in play")
        self.say(f"pause: score {last_score}")

        # ---- a hidden page writes what quitting would ------------------------------------
        # The tab may be closed next without the game quitting: what the page calls when it is
        # hidden puts the high score on file (the focus stays: headless pages are never hidden).
        self.step = "hidden page"
        b.evaluate("Module.wendryKeepFiles(), true")
        b.wait_for("!(Module.wendrySaving && Module.wendrySaving())", 20,
                   "the copy to IndexedDB after the page was hidden")
        stored = read_save(b, "score.wdr")
        value = sum(byte << (8 * i) for i, byte in enumerate(stored)) if stored and len(stored) == 4 else None
        check(value == max(high_before, last_score),
              f"/save/score.wdr holds {stored} after the page was hidden, not {max(high_before, last_score)}")
        check(read_save(b, "config.ini") is not None, "no /save/config.ini after the page was hidden")
        check(status(b)["screen"] == "paused", "hiding the page changed the game's screen")
        self.say(f"hidden page: /save/score.wdr {stored}, config.ini written")
        self.no_new_errors()
        press(b, "escape")
        wait_status(b, lambda s: s["screen"] == "title", 10, "the title after Escape in the pause")
        expected_high = max(high_before, last_score)
        self.no_new_errors()

        # ---- the high score kept through a reload ---------------------------------------
        # Escape on the title ends the game as it quits on the desktop: the high score and the
        # settings are saved, and copied to IndexedDB (asynchronously: the page says when done).
        self.step = "quit"
        press(b, "escape")
        b.wait_for("document.body.dataset.state === 'ended' &&"
                   " !(Module.wendrySaving && Module.wendrySaving())", 30,
                   "the game's end after Escape on the title (body data-state 'ended')")
        self.no_new_errors()
        self.step = "reload"
        b.reload()
        b.pump(0.5)
        self.load("reload")
        s = wait_status(b, lambda s: True, 20, "wendry_status after the reload")
        check(s["highScore"] == expected_high,
              f"after the reload the high score is {s['highScore']}, the last game's was {expected_high}")
        stored = read_save(b, "score.wdr")
        check(stored is not None, "no /save/score.wdr after the reload")
        value = sum(byte << (8 * i) for i, byte in enumerate(stored)) if len(stored) == 4 else None
        check(value == expected_high, f"/save/score.wdr holds {stored}, not {expected_high}")
        self.say(f"reload: high score {s['highScore']} kept, /save/score.wdr {stored}")
        self.no_new_errors()

        # ---- the replay download ---------------------------------------------------------
        self.step = "download"
        downloads = os.path.join(self.work, "downloads")
        os.makedirs(downloads)
        b.call("Browser.setDownloadBehavior", session=False, behavior="allow",
               downloadPath=downloads, eventsEnabled=True)
        b.evaluate("document.querySelector('#download-replay').click(), true")
        deadline = time.monotonic() + 20
        done = None
        while time.monotonic() < deadline and not done:
            b.pump(0.2)
            done = next((e["params"] for e in b.events if e.get("method") == "Browser.downloadProgress"
                         and e["params"].get("state") in ("completed", "canceled")), None)
        check(done and done["state"] == "completed", "the download button gave no file within 20 s")
        files = os.listdir(downloads)
        check(len(files) == 1, f"the download gave {files}")
        with open(os.path.join(downloads, files[0]), "rb") as f:
            head = list(f.read(4))
        check(head == MAGIC, f"the downloaded {files[0]} starts with {bytes(head)!r}, not WDJ\\x1a")
        self.say(f"download: {files[0]} starts with the replay magic")
        self.no_new_errors()

        # ---- a damaged score.wdr ---------------------------------------------------------
        self.step = "damaged score.wdr"
        write_save(b, "score.wdr", DAMAGED)
        b.reload()
        b.pump(0.5)
        message = "the damaged score.wdr's message (#message naming score.wdr)"
        b.wait_for("(() => { const e = document.querySelector('#message');"
                   " return e && e.getBoundingClientRect().height > 0 && getComputedStyle(e).display !== 'none'"
                   " && /score\\.wdr/.test(e.textContent); })()", self.timeout, message)
        self.say(f"damaged: #message says {text_of(b, '#message').strip()!r}")
        check(read_save(b, "score.wdr") == DAMAGED, "the damaged score.wdr was changed at start")
        # Whatever still runs: try to start and play a game, then go away.
        for key in ("shift", "space", "space", "escape", "escape"):
            press(b, key)
            b.pump(0.4)
        b.pump(1.0)
        b.reload()
        b.pump(0.5)
        b.wait_for("(() => { const e = document.querySelector('#message');"
                   " return e && /score\\.wdr/.test(e.textContent); })()", self.timeout,
                   "the message again after another reload")
        stored = read_save(b, "score.wdr")
        check(stored == DAMAGED, f"the damaged score.wdr was overwritten: {stored}, was {DAMAGED}")
        self.no_new_errors(allow=lambda e: "score.wdr" in e)
        self.say("damaged: message shown, file kept")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--site", default=pagekit.default_site())
    parser.add_argument("--failures", help="folder for the screenshots of a failed run "
                        "(default: web-test-failure beside the site)")
    parser.add_argument("--timeout", type=float, default=180,
                        help="seconds a page load may take (SwiftShader compiles slowly)")
    args = parser.parse_args()
    # A timeout's SIGTERM still closes the browser and removes its folders (the finally blocks).
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    site = os.path.abspath(args.site)
    failures = args.failures or os.path.join(os.path.dirname(site), "web-test-failure")
    if not os.path.isfile(os.path.join(site, "index.html")):
        print(f"FAIL: no index.html in {site} (scripts/build-web.sh builds the site)")
        return 1
    for tool in ("convert", "compare"):
        if not shutil.which(tool):
            print(f"FAIL: missing {tool} (Debian package imagemagick)")
            return 1
    work = tempfile.mkdtemp(prefix="wendry-page-test-")
    test = None
    status = 1
    try:
        with SiteServer(site) as server, Browser(timeout=90) as browser:
            test = PageTest(browser, server.url + "index.html", work, args.timeout)
            try:
                test.run()
                print("page_test: passed")
                status = 0
            except (Failure, CdpError) as e:
                print(f"FAIL: {test.step}: {e}")
                if os.environ.get("WENDRY_WEB_TEST_TRACE"):
                    import traceback
                    traceback.print_exc()
                keep_failure(browser, test, work, failures)
    except CdpError as e:  # the browser did not start
        print(f"FAIL: the browser: {e}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return status


def keep_failure(browser, test, work, failures):
    shutil.rmtree(failures, ignore_errors=True)
    os.makedirs(failures)
    for name in os.listdir(work):
        if name.endswith(".png"):
            shutil.copy(os.path.join(work, name), failures)
    try:
        with open(os.path.join(failures, "page.png"), "wb") as f:
            f.write(browser.screenshot())
    except Exception as e:  # the page may be gone: keep what there is
        print(f"  (no screenshot of the page: {e})")
    with open(os.path.join(failures, "console.txt"), "w") as f:
        f.write("\n".join(browser.console_lines() + ["", "errors:"] + browser.errors()) + "\n")
    for line in browser.errors()[-10:]:
        print(f"  console: {line}")
    print(f"  screenshots and console in {failures}")


if __name__ == "__main__":
    sys.exit(main())
