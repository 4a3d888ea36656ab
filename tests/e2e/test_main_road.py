"""The main road: boot page, bridge, access rules, windows and navigation."""

import json
import os
import time
import unittest

from harness import ShellTestCase, Workspace, free_port


class BootAndBridge(ShellTestCase):
    def test_boot_page_reaches_the_workspace_which_calls_the_shell(self):
        self.workspace_page("""
          (async function () {
            const info = await call("desktop_info");
            const boot = await call("desktop_boot");
            const route = await call("desktop_route", { path: "/inbox" });
            const bad = await call("desktop_route", {});
            const ready = await call("desktop_ready", { seated: true });
            const unknown = await call("desktop_nothing");
            const twice = await fetch("ipc://localhost/desktop_set_menu", { method: "POST",
              headers: { "Content-Type": "application/json" },
              body: '{"items":[{"id":"a","id":"b","label":"x","menu":"m"}]}' })
              .then((r) => r.json().then((v) => ({ status: r.status, v })));
            let heard = null;
            const unlisten = await ipc.listen("e2e-ping", (e) => { heard = e; });
            await ipc.emit("e2e-ping", { n: 1 });
            for (let i = 0; i < 50 && !heard; i++) await new Promise((r) => setTimeout(r, 50));
            await unlisten();
            const refused = {
              name: await call("plugin:event|emit", { event: "two words" }),
              event: await call("plugin:event|emit", {}),
              handler: await call("plugin:event|listen", { event: "e2e-ping", handler: -1 }),
              id: await call("plugin:event|unlisten", { event: "e2e-ping" }),
              target: await call("plugin:event|emit_to", { event: "e2e-ping" }),
              to: await call("plugin:event|emit_to", { event: "e2e-ping", target: "nowhere" }),
            };
            report({ step: "workspace", info, boot, route, bad, ready, unknown, twice, heard, refused,
                     desktop: window.__DAZO_DESKTOP__, attr: document.documentElement.getAttribute("data-desktop"),
                     ua: navigator.userAgent, href: location.href });
          })();
        """)
        shell = self.session.launch()
        r = self.ws.wait_report(lambda r: r.get("step") == "workspace", timeout=60)
        self.assertEqual(r["href"], self.ws.origin + "/")
        self.assertEqual(r["info"], {"ok": True, "value": {"channel": "dev", "platform": "linux", "version": "0.9.0",
                                                          "home": self.ws.origin + "/", "updater": True}})
        self.assertEqual(r["boot"], {"ok": False, "error": "Command desktop_boot not allowed by ACL"})
        self.assertEqual(r["route"], {"ok": True, "value": None})
        self.assertFalse(r["bad"]["ok"])
        self.assertIn("path", r["bad"]["error"])
        self.assertEqual(r["ready"], {"ok": True, "value": None})
        self.assertFalse(r["unknown"]["ok"])
        # A key given twice is ambiguous: the call is refused before any command runs.
        self.assertEqual(r["twice"], {"status": 400,
                                      "v": "invalid args for command `desktop_set_menu`: duplicate field `id`"})
        self.assertEqual(r["heard"]["event"], "e2e-ping")
        self.assertEqual(r["heard"]["payload"], {"n": 1})
        # The framework's own event commands answer bad arguments with their texts.
        missing = "invalid args `%s` for command `%s`: command %s missing required key %s"
        self.assertEqual(r["refused"], {
            "name": {"ok": False, "error": "invalid event name `two words`"},
            "event": {"ok": False, "error": missing % ("event", "emit", "emit", "event")},
            "handler": {"ok": False, "error": "invalid args `handler` for command `listen`: expected a callback id"},
            "id": {"ok": False, "error": missing % ("eventId", "unlisten", "unlisten", "eventId")},
            "target": {"ok": False, "error": missing % ("target", "emit_to", "emit_to", "target")},
            "to": {"ok": True, "value": None},
        })
        self.assertEqual(r["desktop"], {"channel": "dev", "platform": "linux", "probe": False, "version": "0.9.0"})
        self.assertEqual(r["attr"], "linux")
        self.assertTrue(r["ua"].endswith(" DazoNativeShell/2 DazoDesktop/0.9.0"), r["ua"])
        self.session.wait_for_window()

        with open(self.session.prefs_path()) as f:
            self.assertEqual(f.read(), '{\n  "theme": null,\n  "last_path": "/inbox"\n}')
        self.session.stop(shell)

        # The next start opens the remembered route.
        self.workspace_page("report({ step: 'inbox', href: location.href });", path="/inbox")
        self.session.launch()
        r = self.ws.wait_report(lambda r: r.get("step") == "inbox", timeout=60)
        self.assertEqual(r["href"], self.ws.origin + "/inbox")

    def test_stored_theme_paints_the_boot_sheet_and_window(self):
        # Only "dark" is dark; any other stored text, whatever its case, is light.
        for stored, colour in (("dark", (0x13, 0x14, 0x16)), ("Dark", (255, 255, 255))):
            with self.subTest(stored=stored):
                os.makedirs(os.path.dirname(self.session.prefs_path()), exist_ok=True)
                with open(self.session.prefs_path(), "w") as f:
                    f.write(json.dumps({"theme": stored}))
                # Hold the probe so the boot page stays up while the screen is read.
                self.ws.hold["/"] = 4
                self.workspace_page("report({ step: 'arrived' });")
                shell = self.session.launch()
                self.session.wait_for_window(timeout=30)
                time.sleep(1.0)
                self.assertEqual(self.session.pixel(640, 100), colour)
                self.ws.wait_report(lambda r: r.get("step") == "arrived", timeout=60)
                self.session.stop(shell)

    def test_offline_notice_then_the_workspace_once_it_answers(self):
        port = free_port()
        origin = "https://127.0.0.1:%d" % port
        started = time.monotonic()
        self.session.launch(DAZO_HOME_URL=origin)
        # The hidden window is shown by desktop_ready even though the probe fails.
        self.session.wait_for_window(timeout=30)
        time.sleep(7)  # the first probe has failed by now; the page shows the offline panel
        late = Workspace(self.session.cert, self.session.key, port=port)
        try:
            late.script("/driver.js", self.ws.routes["/driver.js"][2])
            late.page("/", "<!doctype html><script src='/driver.js'></script>"
                           "<script>report({step: 'back', href: location.href})</script>")
            r = late.wait_report(lambda r: r.get("step") == "back", timeout=40)
            self.assertEqual(r["href"], origin + "/")
            self.assertGreater(time.monotonic() - started, 10)
        finally:
            late.close()


class LargeMessages(ShellTestCase):
    def test_events_too_large_to_travel_inline_arrive_whole_and_in_order(self):
        self.workspace_page("""
          (async function () {
            const seen = [];
            await ipc.listen("e2e-big", (e) => seen.push(e.payload));
            const big = "x".repeat(300000) + "\u00e9\u2603";
            await ipc.emit("e2e-big", "first");
            await ipc.emit("e2e-big", { big });
            await ipc.emit("e2e-big", "last");
            for (let i = 0; i < 100 && seen.length < 3; i++) await new Promise((r) => setTimeout(r, 50));
            report({ step: "big", count: seen.length, first: seen[0], last: seen[2],
                     whole: !!seen[1] && seen[1].big === big });
          })();
        """)
        self.session.launch()
        r = self.ws.wait_report(lambda r: r.get("step") == "big", timeout=60)
        self.assertEqual((r["count"], r["first"], r["last"], r["whole"]), (3, "first", "last", True))


class AccessAndNavigation(ShellTestCase):
    def test_framed_pages_of_other_origins_get_no_command(self):
        frame_server = Workspace(self.session.cert, self.session.key)
        try:
            frame_server.script("/driver.js", self.ws.routes["/driver.js"][2])
            frame_js = """
              fetch("ipc://localhost/desktop_info", { method: "POST", body: "{}",
                    headers: { "Content-Type": "application/json" } })
                .then((r) => r.text().then((t) => report({ step: "frame", status: r.status, body: t })),
                      (e) => report({ step: "frame", failed: String(e) }));
            """
            frame_server.page("/frame.html", "<!doctype html><script src='/driver.js'></script><script>%s</script>"
                              % frame_js)
            frame_url = "https://localhost:%d/frame.html" % frame_server.port
            self.workspace_page("""
              const f = document.createElement("iframe");
              f.src = %s;
              document.body.appendChild(f);
              call("desktop_info").then((r) => report({ step: "top", r }));
            """ % json.dumps(frame_url))
            self.session.launch()
            top = self.ws.wait_report(lambda r: r.get("step") == "top", timeout=60)
            self.assertTrue(top["r"]["ok"])
            frame = frame_server.wait_report(lambda r: r.get("step") == "frame", timeout=30)
            self.assertNotEqual(frame.get("status"), 200, frame)
            if "body" in frame:
                self.assertNotIn("DazoDesktop", frame["body"])
                self.assertIn("not allowed by ACL", frame["body"])
        finally:
            frame_server.close()

    def test_window_open_makes_an_extra_window_and_refused_navigation_stays(self):
        self.workspace_page("""
          (async function () {
            window.open("/popup", "_blank");
            await new Promise((r) => setTimeout(r, 1500));
            location.href = "https://example.invalid/elsewhere";
            await new Promise((r) => setTimeout(r, 1500));
            report({ step: "still-here", href: location.href });
          })();
        """)
        self.workspace_page("""
          call("desktop_info").then((r) => report({ step: "popup", ok: r.ok, href: location.href }));
        """, path="/popup")
        self.session.launch()
        popup = self.ws.wait_report(lambda r: r.get("step") == "popup", timeout=60)
        self.assertTrue(popup["ok"])
        self.assertEqual(popup["href"], self.ws.origin + "/popup")
        self.session.wait_for_window(count=2)
        still = self.ws.wait_report(lambda r: r.get("step") == "still-here", timeout=30)
        self.assertEqual(still["href"], self.ws.origin + "/")


if __name__ == "__main__":
    unittest.main()
