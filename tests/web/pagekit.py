"""What the web page's test and its benchmarks share beyond the protocol: the page's contract
(wendry_status, the save folder), the keys as the desktop end-to-end tests press them, and the
pixel checks (ImageMagick, as tests/e2e/attract.sh counts the title's red heading).
"""
import json
import os
import subprocess
import time

from cdp import Browser, CdpError

# key name, DOM code, Windows virtual key code, text the key types
KEYS = {
    "space": (" ", "Space", 32, " "),
    "escape": ("Escape", "Escape", 27, None),
    "left": ("ArrowLeft", "ArrowLeft", 37, None),
    "right": ("ArrowRight", "ArrowRight", 39, None),
    "shift": ("Shift", "ShiftLeft", 16, None),
    "up": ("ArrowUp", "ArrowUp", 38, None),
    "down": ("ArrowDown", "ArrowDown", 40, None),
    "o": ("o", "KeyO", 79, "o"),
}

# The heading "We are the wendrians" (#FF0000) on the 1024 x 768 picture, and how many of its
# pixels make a title (tests/e2e/attract.sh uses the same box and count).
HEADING_BOX = (92, 70, 840, 150)
HEADING_PIXELS = 3000

STATUS = "JSON.parse(Module.ccall('wendry_status', 'string'))"
FS = "(window.FS || Module.FS)"


def press(browser, name, down=True, up=True):
    key, code, key_code, text = KEYS[name]
    browser.key(key, code, key_code, down=down, up=up, text=text)


def status(browser):
    return browser.evaluate(STATUS)


def wait_status(browser, predicate, seconds, what):
    """Polls wendry_status until predicate(status) holds; returns that status."""
    deadline = time.monotonic() + seconds
    last = None
    while time.monotonic() < deadline:
        try:
            last = status(browser)
            if predicate(last):
                return last
        except CdpError:
            pass
        browser.pump(0.1)
    raise CdpError(f"{what}: not within {seconds:.0f} s (last wendry_status: {json.dumps(last)})")


def canvas_shot(browser, path):
    box = browser.element_box("#canvas")
    if not box:
        raise CdpError("#canvas has no box on the page")
    with open(path, "wb") as f:
        f.write(browser.screenshot(box))
    return box


def _magick(*args):
    result = subprocess.run(args, capture_output=True, text=True, timeout=60)
    return result


def heading_pixels(path, box):
    """Pixels of the heading's red in its box, scaled to the 1024 x 768 picture's count."""
    _, _, w, h = box
    sx, sy = w / 1024.0, h / 768.0
    x, y, cw, ch = HEADING_BOX
    crop = f"{round(cw * sx)}x{round(ch * sy)}+{round(x * sx)}+{round(y * sy)}"
    r = _magick("convert", path, "-crop", crop, "+repage", "-fuzz", "4%", "-fill", "black",
                "+opaque", "#FF0000", "-fill", "white", "-opaque", "#FF0000",
                "-format", "%[fx:round(mean*w*h)]", "info:")
    if r.returncode != 0:
        raise CdpError(f"convert {path}: {r.stderr.strip()}")
    return round(int(r.stdout.strip()) / (sx * sy))


def differing_pixels(a, b):
    """How many pixels two screenshots of the same size differ in (ImageMagick's AE metric)."""
    r = _magick("compare", "-metric", "AE", "-fuzz", "2%", a, b, "null:")
    if r.returncode == 2:
        raise CdpError(f"compare {a} {b}: {r.stderr.strip()}")
    return int(float(r.stderr.split()[0]))


def read_save(browser, name):
    """A file of the page's save folder as a list of bytes, or None when it does not exist."""
    return browser.evaluate(
        f"(() => {{ const fs = {FS}; try {{ return Array.from(fs.readFile('/save/{name}')); }}"
        " catch (e) { return null; } })()")


def write_save(browser, name, data):
    """Writes a file of the save folder and copies the folder to IndexedDB."""
    browser.evaluate(
        f"new Promise((resolve, reject) => {{ const fs = {FS};"
        f" fs.writeFile('/save/{name}', new Uint8Array({json.dumps(list(data))}));"
        " const done = (e) => e ? reject(e) : resolve(true);"
        # The game's own copy to IndexedDB, when it has one, so that two never run at once.
        " if (Module.wendrySaveFiles) Module.wendrySaveFiles(done); else fs.syncfs(false, done); })")


def visible(browser, selector):
    return browser.evaluate(
        f"(() => {{ const e = document.querySelector({json.dumps(selector)}); if (!e) return false;"
        " const s = getComputedStyle(e); if (s.display === 'none' || s.visibility === 'hidden')"
        " return false; const r = e.getBoundingClientRect(); return r.width > 0 && r.height > 0; })()")


def text_of(browser, selector):
    return browser.evaluate(
        f"(() => {{ const e = document.querySelector({json.dumps(selector)});"
        " return e ? e.textContent : null; })()")


def webgl2_renderer(browser):
    """The WebGL 2 renderer string the browser offers a page, or None without WebGL 2."""
    return browser.evaluate(
        "(() => { const gl = document.createElement('canvas').getContext('webgl2');"
        " if (!gl) return null; const i = gl.getExtension('WEBGL_debug_renderer_info');"
        " return i ? gl.getParameter(i.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER); })()")


def default_site():
    repo = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    return os.path.join(repo, "build-web", "site")


__all__ = ["Browser", "CdpError", "press", "status", "wait_status", "canvas_shot",
           "heading_pixels", "differing_pixels", "read_save", "write_save", "visible",
           "text_of", "webgl2_renderer", "default_site", "HEADING_PIXELS", "STATUS"]
