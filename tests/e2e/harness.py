"""End-to-end harness: the real shell binary under Xvfb with a private D-Bus
session bus, and a local HTTPS server standing in for the remote workspace."""

import functools
import json
import os
import queue
import re
import shutil
import signal
import socket
import ssl
import subprocess
import tempfile
import threading
import time
import unittest
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

SHELL = os.environ.get("DAZO_SHELL_BINARY", "")
DEFAULT_TIMEOUT = float(os.environ.get("DAZO_E2E_TIMEOUT", "30"))
# How much slower than a plain build the shell is here (sanitizer builds set it).
SLOWDOWN = float(os.environ.get("DAZO_E2E_SLOWDOWN", "1"))
# For a test that drives a toolkit dialog with fixed pauses between key presses:
# a sanitized shell under load misses keys, the plain build's run keeps it honest.
timing_sensitive = unittest.skipIf(SLOWDOWN > 1, "fixed pauses between key presses; run by the plain build")
# AddressSanitizer keeps freed memory in quarantine, so resident sizes measure
# the sanitizer there; figures of the shell's memory are checked by the plain build.
MEMORY_FIGURES_HOLD = SLOWDOWN == 1


def make_certificate(directory):
    key = os.path.join(directory, "key.pem")
    cert = os.path.join(directory, "cert.pem")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
         "-keyout", key, "-out", cert, "-subj", "/CN=127.0.0.1",
         "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


class Workspace:
    """An HTTPS server on 127.0.0.1. Pages post what they saw to /report."""

    def __init__(self, cert, key, port=0):
        self.routes = {}
        self.reports = queue.Queue()
        self.requests = []
        self.hold = {}  # path -> seconds to wait before answering
        workspace = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def _answer(self):
                path = self.path.split("?", 1)[0]
                workspace.requests.append((self.command, self.path))
                if path in workspace.hold:
                    time.sleep(workspace.hold[path])
                if self.command == "POST" and path == "/report":
                    length = int(self.headers.get("Content-Length", "0"))
                    body = self.rfile.read(length)
                    try:
                        workspace.reports.put(json.loads(body))
                    except ValueError:
                        workspace.reports.put({"unparsable": body.decode("utf-8", "replace")})
                    self._send(204, "text/plain", b"")
                    return
                route = workspace.routes.get(path)
                if route is None:
                    self._send(404, "text/plain", b"not here")
                    return
                if callable(route):
                    route = route(self)
                status, ctype, body = route
                self._send(status, ctype, body.encode() if isinstance(body, str) else body)

            def _send(self, status, ctype, body):
                self.send_response(status)
                self.send_header("Content-Type", ctype)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

            do_GET = _answer
            do_POST = _answer

        class Server(ThreadingHTTPServer):
            def handle_error(self, request, client_address):
                pass  # a client that hangs up mid-answer is not the test's business

        self.server = Server(("127.0.0.1", port), Handler)
        self.server.daemon_threads = True
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        self.server.socket = context.wrap_socket(self.server.socket, server_side=True)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    @property
    def origin(self):
        return "https://127.0.0.1:%d" % self.port

    def page(self, path, html):
        self.routes[path] = (200, "text/html; charset=utf-8", html)

    def script(self, path, js):
        self.routes[path] = (200, "text/javascript; charset=utf-8", js)

    def wait_report(self, predicate=lambda r: True, timeout=DEFAULT_TIMEOUT):
        deadline = time.monotonic() + timeout
        skipped = []
        try:
            while True:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("no matching report within %ss; saw %r" % (timeout, skipped))
                try:
                    report = self.reports.get(timeout=left)
                except queue.Empty:
                    continue
                if predicate(report):
                    return report
                skipped.append(report)
        finally:
            for r in skipped:
                self.reports.put(r)

    def close(self):
        self.server.shutdown()
        self.server.server_close()


# Page-side helper every test page loads: report(x) posts to the test server.
DRIVER_JS = r"""
window.report = function (value) {
  return fetch("/report", { method: "POST", body: JSON.stringify(value) });
};
window.ipc = window.__DAZO_IPC__;
window.call = function (cmd, args) {
  return ipc.invoke(cmd, args).then(function (v) {
    if (v instanceof ArrayBuffer) v = { bytes: Array.from(new Uint8Array(v)) };
    return { ok: true, value: v };
  }, function (e) { return { ok: false, error: e }; });
};
"""


class Session:
    """One display, one session bus, one home directory, one workspace."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="dazo-e2e-")
        self.home = os.path.join(self.dir, "home")
        self.config_home = os.path.join(self.home, ".config")
        self.data_home = os.path.join(self.home, ".local", "share")
        self.runtime_dir = os.path.join(self.dir, "run")
        for d in (self.home, self.config_home, self.data_home):
            os.makedirs(d, exist_ok=True)
        os.makedirs(self.runtime_dir, mode=0o700, exist_ok=True)
        self.cert, self.key = make_certificate(self.dir)
        self.procs = []
        self._start_display()
        self._start_bus()
        self.workspace = Workspace(self.cert, self.key)
        self.workspace.script("/driver.js", DRIVER_JS)
        self.shells = []

    def _start_display(self):
        read, write = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        self.procs.append(xvfb)

    def _start_bus(self):
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.bus_address = bus.stdout.readline().strip()
        self.procs.append(bus)

    def env(self, **extra):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config_home,
            "XDG_DATA_HOME": self.data_home,
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "DISPLAY": self.display,
            "DBUS_SESSION_BUS_ADDRESS": self.bus_address,
            "GDK_BACKEND": "x11",
            "NO_AT_BRIDGE": "1",
            "LANG": "C.UTF-8",
            "DAZO_HOME_URL": self.workspace.origin,
            "DAZO_AUTH_HOST": "localhost",
            "DAZO_TEST_TLS_CERT": self.cert,
            "DAZO_UPDATE_ENDPOINT": "https://127.0.0.1:9/latest.json",
        }
        for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "GSETTINGS_BACKEND"):
            if key in os.environ:
                env[key] = os.environ[key]
        env.update({k: v for k, v in extra.items() if v is not None})
        return env

    def launch(self, *args, binary=None, cwd=None, **env):
        log = open(os.path.join(self.dir, "shell-%d.log" % len(self.shells)), "w+b")
        proc = subprocess.Popen([binary or SHELL, *args], env=self.env(**env), stdout=log, stderr=log,
                                cwd=cwd or self.home)
        proc.log = log
        self.shells.append(proc)
        return proc

    @staticmethod
    def output(proc):
        proc.log.flush()
        proc.log.seek(0)
        return proc.log.read().decode("utf-8", "replace")

    def prefs_path(self, identifier=None):
        ident = identifier or os.environ.get("DAZO_APP_IDENTIFIER", "example.dazo.desktop.dev")
        return os.path.join(self.config_home, ident, "desktop.json")

    def xdotool(self, *args, check=True):
        return subprocess.run(["xdotool", *args], env=self.env(), capture_output=True, text=True, check=check)

    def wait_for_window(self, name="DAZO Dev", timeout=DEFAULT_TIMEOUT, count=1):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            r = self.xdotool("search", "--onlyvisible", "--name", name, check=False)
            ids = [line for line in r.stdout.split() if line]
            if len(ids) >= count:
                return ids
            time.sleep(0.2)
        raise AssertionError("no visible window named %r" % name)

    def pixel(self, x, y):
        """The colour of one screen pixel as (r, g, b)."""
        shot = os.path.join(self.dir, "shot.png")
        # A grab of the root can fail while a window is being made or taken away.
        for attempt in range(5):
            xwd = subprocess.run(["xwd", "-root", "-silent", "-display", self.display], capture_output=True)
            if xwd.returncode == 0:
                break
            time.sleep(0.2)
        xwd.check_returncode()
        subprocess.run(["convert", "xwd:-", shot], input=xwd.stdout, check=True)
        out = subprocess.run(["convert", shot, "-format", "%%[fx:int(255*p{%d,%d}.r)],%%[fx:int(255*p{%d,%d}.g)],"
                              "%%[fx:int(255*p{%d,%d}.b)]" % (x, y, x, y, x, y), "info:"],
                             capture_output=True, text=True, check=True)
        return tuple(int(v) for v in out.stdout.strip().split(","))

    def stop(self, proc, timeout=15):
        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(timeout)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        return proc.returncode

    def close(self):
        for proc in self.shells:
            self.stop(proc)
        self.workspace.close()
        for proc in reversed(self.procs):
            proc.terminate()
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
        if os.environ.get("DAZO_E2E_KEEP") != "1":
            shutil.rmtree(self.dir, ignore_errors=True)


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


SANITIZER_REPORTS = ("ERROR: AddressSanitizer", "WARNING: ThreadSanitizer", "runtime error:", "LeakSanitizer")
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# "(prog:pid): Domain-CRITICAL **: 12:00:00.000: text" or, with no domain, "** (prog:pid): CRITICAL **: ..."
CRITICAL_LINE = re.compile(r"\((?P<program>[^():]+):\d+\): (?:(?P<domain>[\w.-]+)-)?CRITICAL \*\*: "
                           r"(?:[\d:.]+: )?(?P<text>.*)")
ASSERTION = re.compile(r"^(?P<function>[a-z_][a-z0-9_]*): assertion ")


@functools.lru_cache(maxsize=None)
def _shell_calls(function):
    """Whether the shell's own sources call a C function by that name."""
    pattern = re.compile(r"\b%s\b" % re.escape(function))
    for part in ("platform", "src", "device"):
        for root, _, files in os.walk(os.path.join(SOURCE_DIR, part)):
            for name in files:
                if name.endswith((".cc", ".h")):
                    with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                        if pattern.search(f.read()):
                            return True
    return False


def critical_is_shells(line):
    """A CRITICAL line counts against the shell unless it can only have come
    from elsewhere: another program (WebKit's helper processes), a library's
    own domain, or an assertion in a GLib or toolkit function the shell's code
    never calls (a library calling GIO wrongly on its own thread, say)."""
    m = CRITICAL_LINE.search(line)
    if not m:
        return "CRITICAL" in line
    # WebKit's web and network processes write to the same log.
    if m.group("program") != os.path.basename(SHELL or "dazo-desktop"):
        return False
    assertion = ASSERTION.match(m.group("text"))
    if assertion:
        return _shell_calls(assertion.group("function"))
    domain = m.group("domain") or ""
    return domain == "" or domain.lower().startswith("dazo")


def shell_fault(output):
    """The first sign in a shell's output that fails the test, or None."""
    for report in SANITIZER_REPORTS:
        if report in output:
            return report
    for line in output.splitlines():
        if "CRITICAL" in line and critical_is_shells(line):
            return line.strip()
    return None


class ShellTestCase(unittest.TestCase):
    def setUp(self):
        if not SHELL or not os.path.exists(SHELL):
            self.fail("DAZO_SHELL_BINARY is not set to the built shell")
        self.session = Session()
        self.ws = self.session.workspace

    def tearDown(self):
        # Stopped first: the leak check runs as the shell leaves.
        for proc in self.session.shells:
            self.session.stop(proc)
        for proc in self.session.shells:
            out = Session.output(proc)
            bad = shell_fault(out)
            if bad:
                print(out)
                self.session.close()
                self.fail("shell printed %r" % bad)
        self.session.close()

    def workspace_page(self, body_js, path="/", head=""):
        html = ("<!doctype html><html><head><meta charset=utf-8>%s<script src='/driver.js'></script></head>"
                "<body><script>%s</script></body></html>" % (head, body_js))
        self.ws.page(path, html)


class BrowserRecorder:
    """The session's default web browser: a script that appends each address
    it is given as a line, so a test sees what was handed to the desktop."""

    def __init__(self, session):
        self.log = os.path.join(session.dir, "browser.log")
        handler = os.path.join(session.dir, "browser-recorder.sh")
        with open(handler, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % self.log)
        os.chmod(handler, 0o755)
        apps = os.path.join(session.data_home, "applications")
        os.makedirs(apps, exist_ok=True)
        with open(os.path.join(apps, "e2e-browser-recorder.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=E2E Browser\nExec=%s %%u\nNoDisplay=true\n"
                    "MimeType=x-scheme-handler/https;x-scheme-handler/http;\n" % handler)
        with open(os.path.join(session.config_home, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\nx-scheme-handler/https=e2e-browser-recorder.desktop\n"
                    "x-scheme-handler/http=e2e-browser-recorder.desktop\n")

    def urls(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [line for line in f.read().split("\n") if line]

    def wait(self, count, timeout=20):
        """The addresses once there are at least count of them, or at the time-out."""
        deadline = time.monotonic() + timeout
        while len(self.urls()) < count and time.monotonic() < deadline:
            time.sleep(0.2)
        return self.urls()
