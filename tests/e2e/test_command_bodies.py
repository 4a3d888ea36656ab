"""Hostile command bodies from the workspace page: refused, and the shell stays up."""

import os
import unittest

from harness import ShellTestCase


class HostileBodies(ShellTestCase):
    def test_deep_nul_and_repeated_key_bodies_are_refused_and_the_shell_answers_after(self):
        self.workspace_page(r"""
          (async function () {
            const post = (cmd, body) => fetch("ipc://localhost/" + encodeURIComponent(cmd), {
                method: "POST", headers: { "Content-Type": "application/json" }, body })
              .then((r) => r.json().then((v) => ({ status: r.status, v })), (e) => ({ failed: String(e) }));
            const deep = "[".repeat(1e5) + "]".repeat(1e5);
            const seen = {};
            seen.bare = await post("desktop_info", deep);
            seen.items = await post("desktop_set_menu", '{"items":' + deep + '}');
            seen.payload = await post("plugin:event|emit", '{"event":"e2e-deep","payload":' + deep + '}');
            seen.nul = await post("desktop_route", '{"path":"/a"}\u0000{"path":"/b","path":"/c"}');
            seen.nested_twice = await post("desktop_route", '{"path":"/a","x":{"k":1,"k":2}}');
            seen.info = await call("desktop_info");
            report({ step: "bodies", seen });
          })();
        """)
        shell = self.session.launch()
        try:
            r = self.ws.wait_report(lambda r: r.get("step") == "bodies", timeout=60)["seen"]
        except AssertionError:
            self.fail("the page never reported; the shell's exit status: %r" % shell.poll())
        self.assertIsNone(shell.poll(), "the shell ended")
        too_deep = "nested deeper than 128 levels"
        for name, command in (("bare", "desktop_info"), ("items", "desktop_set_menu"),
                              ("payload", "plugin:event|emit")):
            with self.subTest(name):
                self.assertEqual(r[name]["status"], 400, r[name])
                self.assertIn("for command `%s`" % command, r[name]["v"])
                self.assertIn(too_deep, r[name]["v"])
        self.assertEqual(r["nul"]["status"], 400, r["nul"])
        self.assertIn("NUL", r["nul"]["v"])
        self.assertEqual(r["nested_twice"], {"status": 400,
                                             "v": "invalid args for command `desktop_route`: duplicate field `k`"})
        self.assertEqual(r["info"]["ok"], True, r["info"])
        self.assertEqual(r["info"]["value"]["platform"], "linux")
        # No refused body reached its command: the route was never stored.
        self.assertFalse(os.path.exists(self.session.prefs_path()))
        self.assertEqual(self.session.stop(shell), 0)


if __name__ == "__main__":
    unittest.main()
