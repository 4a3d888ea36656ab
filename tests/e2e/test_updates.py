"""Updates: the feed check at start, download and minisign verification into
the pending update, the tray's update item, install and restart."""

import os
import shutil
import subprocess
import time
import unittest

from device_peers import Microphone, ramp
from harness import SHELL, ShellTestCase
from updates_peers import MinisignKeys, TrayWatcher, manifest

FOUND = "[desktop] update 0.9.2 found (running 0.9.1)"
VERIFIED = "[desktop] update 0.9.2 downloaded and verified; restart to apply"
REFUSED = "[desktop] update 0.9.2 refused: "


# Starts and stops a capture when the test asks, timing each answer.
CAPTURE_ON_COMMAND = r"""
(async function () {
  for (;;) {
    const name = await (await fetch("/next-command", { cache: "no-store" })).text();
    if (name === "capture") {
      const t0 = performance.now();
      const start = await call("plugin:dazo-device|media_start_pcm", { frameMs: 10, onFrame: new ipc.Channel() });
      const t1 = performance.now();
      const stop = await call("plugin:dazo-device|media_stop_pcm", { leaseId: start.value && start.value.leaseId });
      report({ step: "capture", start, stop, startMs: t1 - t0, stopMs: performance.now() - t1 });
    }
    await new Promise((r) => setTimeout(r, 100));
  }
})();
"""


class Updates(ShellTestCase):
    def setUp(self):
        super().setUp()
        self.dir = os.path.join(self.session.dir, "updates")
        os.makedirs(self.dir)
        self.keys = MinisignKeys(self.dir, "ours")
        self.workspace_page("report({ step: 'arrived' });")
        self.package_headers = []

    def launch(self, *args, binary=None):
        return self.session.launch(*args, binary=binary, DAZO_UPDATE_ENDPOINT=self.ws.origin + "/latest.json",
                                   DAZO_UPDATE_PUBKEY=self.keys.pubkey_b64, SSL_CERT_FILE=self.session.cert)

    def write(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def serve(self, version, package, signature, path="/package"):
        """Offers `version` in the feed; the package at `path` unless it is None (a 404)."""
        self.ws.routes["/latest.json"] = (200, "application/json", manifest(version, self.ws.origin + path, signature))
        self.ws.routes.pop(path, None)
        if package is not None:
            def answer(handler, body=package):
                self.package_headers.append(dict(handler.headers.items()))
                return (200, "application/octet-stream", body)
            self.ws.routes[path] = answer

    def requests_for(self, path):
        return [r for r in self.ws.requests if r == ("GET", path)]

    def wait_output(self, shell, predicate, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            out = self.session.output(shell)
            if predicate(out):
                return out
            if shell.poll() is not None:
                break
            time.sleep(0.2)
        raise AssertionError("shell output never matched:\n" + self.session.output(shell))

    def update_lines(self, shell):
        return [l for l in self.session.output(shell).splitlines() if l.startswith("[desktop] update")]

    def signed_package(self, name, data, keys=None):
        path = self.write(name, data)
        return data, (keys or self.keys).sign(path)

    def test_the_running_version_and_its_pre_release_are_not_offered(self):
        package, signature = self.signed_package("pkg", b"#!/bin/sh\n")
        for version in ("0.9.1", "0.9.1-beta.1"):
            with self.subTest(version=version):
                self.ws.requests.clear()
                self.serve(version, package, signature)
                shell = self.launch()
                try:
                    deadline = time.monotonic() + 60
                    while not self.requests_for("/latest.json") and time.monotonic() < deadline:
                        time.sleep(0.2)
                    self.assertTrue(self.requests_for("/latest.json"), "the first attempt never asked the feed")
                    time.sleep(3)  # room for a download that must not come
                    self.assertEqual(self.update_lines(shell), [])
                    self.assertEqual(self.requests_for("/package"), [])
                finally:
                    self.session.stop(shell)  # one instance at a time

    def test_a_higher_release_is_downloaded_and_verified(self):
        package, signature = self.signed_package("pkg", b"#!/bin/sh\necho 0.9.2\n" + b"\0" * 50000)
        self.serve("0.9.2", package, signature)
        shell = self.launch()
        self.wait_output(shell, lambda out: VERIFIED in out)
        self.assertEqual(self.update_lines(shell), [FOUND, VERIFIED])
        self.assertEqual(len(self.requests_for("/package")), 1)
        headers = {k.lower(): v for k, v in self.package_headers[0].items()}
        self.assertEqual(headers.get("accept"), "application/octet-stream")
        self.assertEqual(headers.get("user-agent"), "dazo-desktop/0.9.1")

    def test_refused_packages_are_not_kept(self):
        data = b"#!/bin/sh\necho 0.9.2\n"
        theirs = MinisignKeys(self.dir, "theirs")
        _, good = self.signed_package("good", data)
        _, by_theirs = self.signed_package("theirs", data, keys=theirs)
        sig_lines = good.splitlines(keepends=True)
        tampered = "".join(sig_lines[:2] + ["trusted comment: timestamp:0\tfile:other\n"] + sig_lines[3:])
        flipped = bytes([data[0] ^ 1]) + data[1:]
        cases = [
            ("package missing", None, good, REFUSED + "`Download request failed with status: 404 Not Found`"),
            ("signed by another key", data, by_theirs, None),
            ("a flipped byte", flipped, good, None),
            ("a tampered trusted comment", data, tampered, None),
        ]
        watcher = TrayWatcher(self.session.bus_address)
        self.addCleanup(watcher.close)
        for name, package, signature, exact in cases:
            with self.subTest(name):
                watcher.forget_items()
                self.serve("0.9.2", package, signature)
                shell = self.launch()
                try:
                    out = self.wait_output(shell, lambda out: REFUSED in out)
                    lines = self.update_lines(shell)
                    self.assertEqual(lines[0], FOUND)
                    self.assertEqual(len(lines), 2, lines)
                    if exact:
                        self.assertEqual(lines[1], exact)
                    else:
                        self.assertTrue(lines[1].startswith(REFUSED), lines[1])
                    self.assertNotIn(VERIFIED, out)
                    if exact:
                        # Nothing was stored: a tray, where there is one, still offers the check.
                        item = watcher.wait_item(10)
                        if item is not None:
                            labels = watcher.menu_labels(item)
                            self.assertIn("Check for updates\u2026", labels)
                            self.assertNotIn("Restart to update", labels)
                finally:
                    self.session.stop(shell)  # one instance at a time

    def install_setup(self):
        """A copy of the shell as the running program, the feed offering a script as 0.9.2."""
        bindir = os.path.join(self.dir, "bin")
        os.makedirs(bindir)
        program = os.path.join(bindir, "dazo-desktop")
        shutil.copy2(SHELL, program)
        marker = os.path.join(self.dir, "restarted.txt")
        new_program = ("#!/bin/sh\nfor a in \"$@\"; do echo \"arg:$a\"; done > '%s'\n" % marker).encode()
        package, signature = self.signed_package("new", new_program)
        self.serve("0.9.2", package, signature)
        return bindir, program, marker, new_program

    def open_update_item(self, watcher, shell):
        self.wait_output(shell, lambda out: VERIFIED in out)
        item = watcher.wait_item(30)
        if item is None:
            self.skipTest("no tray item registered on the session bus; the update item cannot be picked")
        return item, watcher.wait_label(item, "Restart to update", 30)

    def test_the_tray_offers_the_restart_and_picking_it_starts_the_installed_package(self):
        watcher = TrayWatcher(self.session.bus_address)
        self.addCleanup(watcher.close)
        _, program, marker, new_program = self.install_setup()
        shell = self.launch("--e2e-argument", binary=program)
        item, entry = self.open_update_item(watcher, shell)
        watcher.click(item, entry)
        deadline = time.monotonic() + 60
        while not os.path.exists(marker) and time.monotonic() < deadline:
            time.sleep(0.2)
        self.assertTrue(os.path.exists(marker), "the new program never ran:\n" + self.session.output(shell))
        with open(marker) as f:
            self.assertEqual(f.read(), "arg:--e2e-argument\n")
        with open(program, "rb") as f:
            self.assertEqual(f.read(), new_program)
        # The restarted process is the same one, now the new program.
        self.assertEqual(shell.wait(30), 0)

    def test_an_install_into_a_read_only_directory_fails_silently(self):
        watcher = TrayWatcher(self.session.bus_address)
        self.addCleanup(watcher.close)
        bindir, program, marker, _ = self.install_setup()
        with open(program, "rb") as f:
            old = f.read()
        mounted = subprocess.run(["mount", "--bind", bindir, bindir], capture_output=True)
        if mounted.returncode != 0:
            self.skipTest("a bind mount is not possible here: " + mounted.stderr.decode())
        self.addCleanup(subprocess.run, ["umount", "-l", bindir], capture_output=True)
        remount = subprocess.run(["mount", "-o", "remount,bind,ro", bindir], capture_output=True)
        if remount.returncode != 0:
            self.skipTest("the bind mount cannot be made read-only: " + remount.stderr.decode())

        shell = self.launch(binary=program)
        item, entry = self.open_update_item(watcher, shell)
        watcher.click(item, entry)
        # The failed install is dropped; the second menu handler finds nothing
        # waiting and starts a check, which downloads the update again.
        self.wait_output(shell, lambda out: out.count(VERIFIED) == 2)
        self.assertIsNone(shell.poll(), "the old program stopped")
        self.assertEqual(self.update_lines(shell), [FOUND, VERIFIED, FOUND, VERIFIED])
        self.assertFalse(os.path.exists(marker))
        with open(program, "rb") as f:
            self.assertEqual(f.read(), old)
        self.assertEqual(sorted(os.listdir(bindir)), ["dazo-desktop"])
        watcher.wait_label(item, "Restart to update", 30)
        self.session.stop(shell)

    def test_update_checks_held_by_the_feed_leave_the_capture_commands_prompt(self):
        mic = Microphone(self.session, ramp())
        self.addCleanup(mic.close)
        watcher = TrayWatcher(self.session.bus_address)
        self.addCleanup(watcher.close)
        commands = []
        self.ws.routes["/next-command"] = lambda handler: (200, "text/plain", commands.pop(0) if commands else "")
        self.workspace_page(CAPTURE_ON_COMMAND)
        # The feed takes every request and answers none while the test runs.
        self.ws.hold["/latest.json"] = 600
        self.session.launch(DAZO_UPDATE_ENDPOINT=self.ws.origin + "/latest.json",
                            DAZO_UPDATE_PUBKEY=self.keys.pubkey_b64, SSL_CERT_FILE=self.session.cert, **mic.env())
        item = watcher.wait_item(30)
        if item is None:
            self.skipTest("no tray item registered on the session bus; no check can be asked for")
        entry = watcher.wait_label(item, "Check for updates\u2026", 30)
        for _ in range(3):
            watcher.click(item, entry)
        deadline = time.monotonic() + 30
        while len(self.requests_for("/latest.json")) < 4 and time.monotonic() < deadline:
            time.sleep(0.2)
        self.assertGreaterEqual(len(self.requests_for("/latest.json")), 4)

        commands.append("capture")
        r = self.ws.wait_report(lambda r: r.get("step") == "capture", timeout=60)
        self.assertTrue(r["start"]["ok"], r["start"])
        self.assertEqual(r["stop"], {"ok": True, "value": None})
        self.assertLess(r["startMs"], 5000)
        self.assertLess(r["stopMs"], 5000)


if __name__ == "__main__":
    unittest.main()
