"""A small Chrome DevTools protocol client for the web page's test and benchmarks.

Starts Debian's headless Chromium (chromium-headless-shell) in a fresh profile folder, serves a
folder of files on 127.0.0.1 from a thread, and talks to one page over the browser's WebSocket
(Debian's python3-websocket) in the flat session mode. Every wait has a deadline: a page that
never answers fails the run with a message, it never hangs it. close() always ends the browser
and removes the profile folder (use the classes as context managers).

WebGL 2 runs on SwiftShader, the software Vulkan Chromium ships, through ANGLE: headless Chromium
has no GPU process otherwise, and on a machine without a GPU that is the only WebGL it offers.
"""
import base64
import functools
import http.server
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time

import websocket

CHROMIUM = "/usr/bin/chromium-headless-shell"

CHROMIUM_FLAGS = [
    "--no-sandbox",
    "--remote-debugging-port=0",
    "--disable-background-networking",
    "--disable-component-update",
    "--no-first-run",
    "--disable-sync",
    "--disable-quic",
    "--use-angle=swiftshader",
    "--enable-unsafe-swiftshader",
    # A page in the background (there is no window at all) must keep its animation frames.
    "--disable-background-timer-throttling",
    "--disable-renderer-backgrounding",
    "--disable-backgrounding-occluded-windows",
    # Sound waits for the first key or click, as in a desktop browser (the page's notice says so);
    # no audio device is needed.
    "--autoplay-policy=user-gesture-required",
    "--mute-audio",
]


class CdpError(RuntimeError):
    pass


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript",
                             ".data": "application/octet-stream"})

    def log_message(self, *args):
        pass

    def end_headers(self):
        # Every navigation loads the files again: a reload tests the page, not the cache.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()


class SiteServer:
    """Serves `folder` on 127.0.0.1 at a port the system picks, from a daemon thread."""

    def __init__(self, folder):
        handler = functools.partial(_QuietHandler, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.httpd.daemon_threads = True
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Browser:
    """Headless Chromium with one page attached. Events are kept in self.events (every one)."""

    def __init__(self, timeout=30.0, width=1280, height=1024, extra_flags=()):
        if not os.access(CHROMIUM, os.X_OK):
            raise CdpError(f"missing {CHROMIUM} (Debian package chromium-headless-shell)")
        self.timeout = timeout
        self.profile = tempfile.mkdtemp(prefix="wendry-chromium-")
        self.proc = None
        self.ws = None
        self.events = []
        self._next_id = 0
        self._replies = {}
        self.session = None
        self.extra_flags = list(extra_flags)
        try:
            self._start(width, height)
        except BaseException:
            self.close()
            raise

    def _start(self, width, height):
        self.log = open(os.path.join(self.profile, "chromium.log"), "wb")
        self.proc = subprocess.Popen(
            [CHROMIUM, *CHROMIUM_FLAGS, *self.extra_flags, f"--user-data-dir={self.profile}",
             f"--window-size={width},{height}", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT,
            start_new_session=True)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + self.timeout
        lines = []
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise CdpError(f"chromium exited with status {self.proc.returncode} at start:\n"
                               + self.chromium_log())
            if os.path.exists(port_file):
                with open(port_file) as f:
                    lines = f.read().split("\n")
                if len(lines) >= 2 and lines[1]:
                    break
            time.sleep(0.05)
        else:
            raise CdpError("chromium wrote no DevToolsActivePort within "
                           f"{self.timeout:.0f} s:\n" + self.chromium_log())
        url = f"ws://127.0.0.1:{int(lines[0])}{lines[1].strip()}"
        self.ws = websocket.create_connection(url, timeout=self.timeout, suppress_origin=True)
        target = self.call("Target.createTarget", url="about:blank", session=False)["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target, flatten=True,
                                 session=False)["sessionId"]
        for domain in ("Page", "Runtime", "Log"):
            self.call(f"{domain}.enable")
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=1, mobile=False)
        # The page keeps the focus throughout, as a window in front does: the game pauses a
        # game in play when its page loses it.
        self.call("Emulation.setFocusEmulationEnabled", enabled=True)

    def chromium_log(self):
        try:
            with open(os.path.join(self.profile, "chromium.log"), "rb") as f:
                return f.read()[-4000:].decode("utf-8", "replace")
        except OSError:
            return ""

    # ---- the protocol ---------------------------------------------------------------------
    def _receive(self, deadline):
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise socket.timeout()
        self.ws.settimeout(remaining)
        message = json.loads(self.ws.recv())
        if "id" in message:
            self._replies[message["id"]] = message
        else:
            self.events.append(message)

    def call(self, method, session=True, timeout=None, **params):
        self._next_id += 1
        request = {"id": self._next_id, "method": method, "params": params}
        if session and self.session:
            request["sessionId"] = self.session
        self.ws.send(json.dumps(request))
        deadline = time.monotonic() + (timeout or self.timeout)
        try:
            while self._next_id not in self._replies:
                self._receive(deadline)
        except (socket.timeout, websocket.WebSocketTimeoutException):
            raise CdpError(f"{method}: no answer within {timeout or self.timeout:.0f} s") from None
        reply = self._replies.pop(self._next_id)
        if "error" in reply:
            raise CdpError(f"{method}: {reply['error'].get('message')} "
                           f"{reply['error'].get('data', '')}".strip())
        return reply.get("result", {})

    def pump(self, seconds):
        """Lets `seconds` pass while collecting events."""
        deadline = time.monotonic() + seconds
        try:
            while True:
                self._receive(deadline)
        except (socket.timeout, websocket.WebSocketTimeoutException):
            pass

    # ---- the page ---------------------------------------------------------------------------
    def evaluate(self, expression, timeout=None):
        """The value of a JavaScript expression (promises awaited); a thrown error is a CdpError."""
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True, timeout=timeout)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise CdpError(f"evaluating {expression[:80]!r}: {text}")
        return result["result"].get("value")

    def navigate(self, url):
        self.call("Page.navigate", url=url)

    def reload(self):
        self.call("Page.reload", ignoreCache=True)

    def wait_for(self, expression, seconds, what):
        """Polls a JavaScript expression until it is truthy; returns its value."""
        deadline = time.monotonic() + seconds
        last_error = None
        while time.monotonic() < deadline:
            try:
                value = self.evaluate(expression, timeout=max(1.0, deadline - time.monotonic()))
                if value:
                    return value
            except CdpError as e:  # the page is between documents, or not loaded yet
                last_error = e
            self.pump(0.1)
        raise CdpError(f"{what}: not within {seconds:.0f} s"
                       + (f" (last error: {last_error})" if last_error else ""))

    def key(self, key, code, key_code, down=True, up=True, text=None):
        """A key press as a real keyboard gives it: keyDown (with its text) then keyUp."""
        params = {"key": key, "code": code, "windowsVirtualKeyCode": key_code,
                  "nativeVirtualKeyCode": key_code}
        if down:
            self.call("Input.dispatchKeyEvent", type="keyDown",
                      **params, **({"text": text} if text else {}))
        if up:
            self.call("Input.dispatchKeyEvent", type="keyUp", **params)

    def screenshot(self, clip=None):
        """PNG bytes of the viewport, or of clip = (x, y, width, height) in CSS pixels."""
        params = {"format": "png"}
        if clip:
            x, y, w, h = clip
            params["clip"] = {"x": x, "y": y, "width": w, "height": h, "scale": 1}
        return base64.b64decode(self.call("Page.captureScreenshot", **params)["data"])

    def element_box(self, selector):
        """(x, y, width, height) of an element in CSS pixels, or None when it has no box."""
        box = self.evaluate(
            f"(() => {{ const e = document.querySelector({json.dumps(selector)});"
            " if (!e) return null; const r = e.getBoundingClientRect();"
            " return r.width > 0 && r.height > 0 ? [r.x, r.y, r.width, r.height] : null; })()")
        return tuple(box) if box else None

    # ---- the console ------------------------------------------------------------------------
    def errors(self):
        """Console errors, uncaught exceptions and log entries of level error seen so far."""
        found = []
        for e in self.events:
            method, p = e.get("method"), e.get("params", {})
            if method == "Runtime.consoleAPICalled" and p.get("type") in ("error", "assert"):
                text = " ".join(str(a.get("value", a.get("description", ""))) for a in p.get("args", []))
                found.append(f"console.{p['type']}: {text}")
            elif method == "Runtime.exceptionThrown":
                d = p.get("exceptionDetails", {})
                found.append("exception: " + (d.get("exception", {}).get("description") or d.get("text", "")))
            elif method == "Log.entryAdded" and p.get("entry", {}).get("level") == "error":
                entry = p["entry"]
                found.append(f"log ({entry.get('source')}): {entry.get('text')} {entry.get('url', '')}".strip())
        return found

    def console_lines(self):
        lines = []
        for e in self.events:
            if e.get("method") == "Runtime.consoleAPICalled":
                p = e["params"]
                lines.append(p.get("type", "") + ": " + " ".join(
                    str(a.get("value", a.get("description", ""))) for a in p.get("args", [])))
        return lines

    # ---- the end ----------------------------------------------------------------------------
    def close(self):
        if self.ws is not None:
            try:
                self.ws.settimeout(5)
                self.ws.send(json.dumps({"id": 0, "method": "Browser.close"}))
            except Exception:
                pass
            try:
                self.ws.close()
            except Exception:
                pass
            self.ws = None
        if self.proc is not None:
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                pass
            # The browser's own process group (its renderer, GPU and zygote children), in case
            # any outlived it.
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait(timeout=10)
            self.proc = None
        if getattr(self, "log", None):
            self.log.close()
            self.log = None
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
