"""Navigation edges: refused hosts receive nothing, no sign-in prompt for them,
and frames of other origins open and download nothing on their own."""

import json
import os
import ssl
import threading
import time
import unittest
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from harness import SHELL, BrowserRecorder, ShellTestCase


class RecordingHost:
    """An HTTPS host on 127.0.0.1 that records every request it gets.

    routes: path -> (status, headers, body); unknown paths are held open
    for `hold` seconds and then answered 404, like a slow outside server."""

    def __init__(self, cert, key, host="127.0.0.1", hold=0):
        self.routes = {}
        self.requests = []
        self.hold = hold
        recorder = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def _answer(self):
                length = int(self.headers.get("Content-Length", "0") or 0)
                body = self.rfile.read(length) if length else b""
                recorder.requests.append({"method": self.command, "path": self.path, "body": body.decode(),
                                          "authorization": self.headers.get("Authorization")})
                route = recorder.routes.get(self.path.split("?", 1)[0])
                if route is None:
                    time.sleep(recorder.hold)
                    route = (404, {}, "not here")
                status, headers, text = route
                data = text.encode()
                self.send_response(status)
                for name, value in headers.items():
                    self.send_header(name, value)
                self.send_header("Content-Length", str(len(data)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(data)

            do_GET = _answer
            do_POST = _answer

        class Server(ThreadingHTTPServer):
            daemon_threads = True

            def handle_error(self, request, client_address):
                pass

        self.server = Server(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        self.server.socket = context.wrap_socket(self.server.socket, server_side=True)
        self.origin = "https://%s:%d" % (host, self.server.server_address[1])
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def html(self, path, body):
        self.routes[path] = (200, {"Content-Type": "text/html; charset=utf-8"}, "<!doctype html>" + body)

    def paths(self):
        return [r["path"] for r in self.requests]

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class NavigationEdgesTest(ShellTestCase):
    def setUp(self):
        super().setUp()
        self.hosts = []
        self.browser = BrowserRecorder(self.session)

    def tearDown(self):
        for host in self.hosts:
            host.close()
        super().tearDown()

    def host(self, **kwargs):
        made = RecordingHost(self.session.cert, self.session.key, **kwargs)
        self.hosts.append(made)
        return made

    def test_refused_top_level_navigations_reach_only_the_desktop_browser(self):
        # The outside host answers nothing for 60 s: a hand-off that waited
        # for its answer would not arrive in time.
        outside = self.host(hold=60)
        signin = self.host(host="localhost")  # the sign-in host: allowed on any port
        signin.routes["/redir"] = (302, {"Location": outside.origin + "/redirected"}, "")
        framer = self.host()
        framer.html("/frame", "<script>top.location = %s;</script>" % json.dumps(outside.origin + "/needs-password"))
        cases = [
            ("link", "const a = document.createElement('a'); a.href = OUT + '/link?x=1';"
                     " document.body.appendChild(a); a.click();"),
            ("form", "const f = document.createElement('form'); f.method = 'post'; f.action = OUT + '/form';"
                     " const i = document.createElement('input'); i.name = 'secret'; i.value = 's3cret';"
                     " f.appendChild(i); document.body.appendChild(f); f.submit();"),
            ("assign", "location.assign(OUT + '/assign');"),
            ("redirect", "location.assign(SIGNIN + '/redir');"),
            ("frame", "const fr = document.createElement('iframe'); fr.src = FRAMER + '/frame';"
                      " document.body.appendChild(fr);"),
        ]
        steps = ",\n".join("[%s, () => { %s }]" % (json.dumps(name), js) for name, js in cases)
        self.workspace_page("""
          const OUT = %s, SIGNIN = %s, FRAMER = %s;
          const steps = [%s];
          (async function () {
            for (const [name, run] of steps) {
              run();
              await new Promise((r) => setTimeout(r, 1500));
              await report({ step: name, href: location.href });
            }
          })();
        """ % (json.dumps(outside.origin), json.dumps(signin.origin), json.dumps(framer.origin), steps))
        self.session.launch()
        for name, _ in cases:
            try:
                seen = self.ws.wait_report(lambda r: r.get("step") == name, timeout=60)
            except AssertionError:
                self.fail("the page stalled at %s; the outside host got %r" % (name, outside.requests))
            self.assertEqual(seen["href"], self.ws.origin + "/", name)
        # The frame moved the window on its own, with no click in it: that
        # address is dropped rather than launching the browser.
        expected = [outside.origin + p for p in ("/link?x=1", "/form", "/assign", "/redirected")]
        self.assertEqual(self.browser.wait(len(expected)), expected)
        self.assertEqual(outside.requests, [])
        self.assertEqual(signin.paths(), ["/redir"])
        self.assertEqual(framer.paths(), ["/frame"])

    def test_the_compiled_rules_are_kept_between_runs_and_a_broken_copy_is_compiled_again(self):
        outside = self.host(hold=60)
        self.workspace_page("""
          (async function () {
            location.assign(%s + "/away");
            await new Promise((r) => setTimeout(r, 1500));
            await report({ step: "stayed", href: location.href });
          })();
        """ % json.dumps(outside.origin))
        store = os.path.join(self.session.home, ".cache", os.path.basename(SHELL),
                             "content-rules")

        def run():
            shell = self.session.launch()
            seen = self.ws.wait_report(lambda r: r.get("step") == "stayed", timeout=60)
            self.assertEqual(seen["href"], self.ws.origin + "/")
            self.assertEqual(self.session.stop(shell), 0)
            names = os.listdir(store)
            self.assertEqual(len(names), 1, names)
            path = os.path.join(store, names[0])
            st = os.stat(path)
            with open(path, "rb") as f:
                return path, (st.st_ino, st.st_mtime_ns), f.read()

        path, first, compiled = run()
        # Unchanged rules: the next start reads the copy back instead of compiling it again.
        self.assertEqual(run(), (path, first, compiled))
        with open(path, "r+b") as f:
            f.write(b"\xff" * 64)
        self.assertEqual(run()[::2], (path, compiled))
        self.assertEqual(self.browser.wait(3), [outside.origin + "/away"] * 3)
        self.assertEqual(outside.requests, [])

    def test_frames_of_other_origins_load_in_place_and_get_no_sign_in_prompt(self):
        framer = self.host()
        framer.html("/frame", "<script>fetch('/frame-ran')</script>in place")
        framer.routes["/frame-ran"] = (204, {}, "")
        framer.routes["/secret"] = (401, {"WWW-Authenticate": 'Basic realm="type your DAZO password"',
                                          "Content-Type": "text/plain"}, "no")
        # A prompt waits for the user and holds the page's load event with it.
        self.workspace_page("""
          for (const path of ["/frame", "/secret"]) {
            const f = document.createElement("iframe");
            f.src = %s + path;
            document.body.appendChild(f);
          }
          addEventListener("load", () => report({ step: "loaded" }));
        """ % json.dumps(framer.origin))
        self.session.launch()
        self.ws.wait_report(lambda r: r.get("step") == "loaded", timeout=60)
        self.assertIn("/frame-ran", framer.paths())
        secret = [r for r in framer.requests if r["path"] == "/secret"]
        self.assertEqual([r["authorization"] for r in secret], [None])
        self.assertEqual(self.browser.urls(), [])

    def test_frames_of_other_origins_open_and_download_nothing_without_a_click(self):
        framer = self.host()
        attachment = {"Content-Type": "application/octet-stream", "Content-Disposition": "attachment; filename=auto.sh"}
        framer.routes["/auto.sh"] = (200, attachment, "#!/bin/sh\necho owned\n")
        framer.routes["/evil.desktop"] = (200, {"Content-Type": "text/plain"}, "[Desktop Entry]\n")
        framer.html("/noisy", """<body><script>
          const targets = [%(ws)s + "/popup", %(out)s + "/out"];
          for (let i = 0; i < 20; i++) {
            window.open(targets[i %% 2] + "?open=" + i);
            const a = document.createElement("a");
            a.href = targets[i %% 2] + "?blank=" + i; a.target = "_blank";
            document.body.appendChild(a); a.click();
          }
          const inner = document.createElement("iframe");
          document.body.appendChild(inner);
          inner.contentWindow.open(targets[1] + "?inner");
          for (const [href, name] of [["/auto.sh", "auto.sh"], ["/evil.desktop", "evil.desktop"]]) {
            const d = document.createElement("a");
            d.href = href; d.download = name; document.body.appendChild(d); d.click();
          }
          const f = document.createElement("iframe");
          f.src = "/auto.sh?frame"; document.body.appendChild(f);
          setTimeout(() => fetch("/done"), 1500);
        </script>""" % {"ws": json.dumps(self.ws.origin), "out": json.dumps("https://127.0.0.1:9")})
        framer.routes["/done"] = (204, {}, "")
        # Once the frame is done and the test has looked, the workspace itself
        # opens a window and downloads a file of its own, without a click.
        self.workspace_page("""
          const f = document.createElement("iframe");
          f.src = %s + "/noisy";
          document.body.appendChild(f);
          (async function () {
            while ((await fetch("/go")).status !== 200) await new Promise((r) => setTimeout(r, 200));
            window.open("/popup");
            const d = document.createElement("a");
            d.href = "/own.bin"; d.download = "own.bin"; document.body.appendChild(d); d.click();
          })();
        """ % json.dumps(framer.origin))
        self.ws.page("/popup", "popup")
        self.ws.routes["/own.bin"] = (200, "application/octet-stream", "own")
        self.session.launch()
        deadline = time.monotonic() + 60
        while "/done" not in framer.paths() and time.monotonic() < deadline:
            time.sleep(0.2)
        self.assertIn("/done", framer.paths())
        time.sleep(2)

        def written():
            return [os.path.join(d, n) for d, _, names in os.walk(self.session.home) for n in names
                    if n.startswith(("auto", "evil", "own")) or "Downloads" in d]

        self.assertEqual(written(), [])
        self.assertEqual(self.browser.urls(), [])
        self.assertEqual(len(self.session.wait_for_window()), 1)
        self.ws.page("/go", "go")
        self.session.wait_for_window(count=2)
        self.assertEqual(self.browser.wait(1), [self.ws.origin + "/own.bin"])
        self.assertEqual(written(), [])

if __name__ == "__main__":
    unittest.main()
