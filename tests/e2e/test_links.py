"""Links and files from outside: second launch, the URL scheme, the global
shortcut, and reading opened files."""

import ctypes
import json
import os
import socket
import struct
import subprocess
import threading
import tempfile
import time
import unittest
import urllib.parse

from harness import DEFAULT_TIMEOUT, ShellTestCase

# The workspace page: reports every link and desktop command it hears, reads
# every file link it gets, and only then says it is seated.
LISTENING_PAGE = r"""
(async function () {
  await ipc.listen("dazo-deep-link", async (e) => {
    report({ step: "link", payload: e.payload });
    if (typeof e.payload === "string" && e.payload.startsWith("file:")) {
      const r = await call("desktop_read_file", { path: e.payload });
      report({ step: "read", payload: e.payload, r });
    }
  });
  await ipc.listen("dazo-desktop-command", (e) => report({ step: "command", payload: e.payload }));
  window.addEventListener("focus", () => report({ step: "focus" }));
  window.addEventListener("blur", () => report({ step: "blur" }));
  window.driver = {
    current: () => call("plugin:deep-link|get_current").then((r) => report({ step: "current", r })),
    fake: () => ipc.emit("deep-link://new-url", ["dazo://from/the-page"]).then(() => report({ step: "faked" })),
    popup: () => { window.open("/popup", "_blank"); },
    refusals: async () => {
      const paths = await (await fetch("/refusal-paths", { cache: "no-store" })).json();
      const rs = [];
      for (const path of paths) rs.push(await call("desktop_read_file", { path }));
      report({ step: "refusals", rs });
    },
  };
  const current = await call("plugin:deep-link|get_current");
  const ready = await call("desktop_ready", { seated: true });
  report({ step: "seated", ready, current, focused: document.hasFocus() });
  // Commands from the test arrive as page routes it polls.
  for (;;) {
    const r = await fetch("/next-command", { cache: "no-store" });
    const name = await r.text();
    if (name && window.driver[name]) await window.driver[name]();
    await new Promise((res) => setTimeout(res, 100));
  }
})();
"""


class LinksCase(ShellTestCase):
    def setUp(self):
        super().setUp()
        self.commands = []
        self.ws.routes["/next-command"] = lambda handler: (
            200, "text/plain", self.commands.pop(0) if self.commands else "")
        self.workspace_page(LISTENING_PAGE)
        self.workspace_page("report({ step: 'popup' });", path="/popup")
        self.files = tempfile.mkdtemp(dir=self.session.dir)

    def start(self, *args, **env):
        shell = self.session.launch(*args, **env)
        seated = self.ws.wait_report(lambda r: r.get("step") == "seated", timeout=60)
        self.assertEqual(seated["ready"], {"ok": True, "value": None})
        return shell, seated

    def second(self, *args, cwd=None, **env):
        """A second launch; it must hand over and end with status 0."""
        proc = self.session.launch(*args, cwd=cwd, **env)
        self.assertEqual(proc.wait(DEFAULT_TIMEOUT), 0, self.session.output(proc))
        return proc

    def file(self, name, data):
        path = os.path.join(self.files, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def drain(self):
        seen = []
        while not self.ws.reports.empty():
            seen.append(self.ws.reports.get_nowait())
        return seen

    def links(self, payload):
        return lambda r: r.get("step") == "link" and r.get("payload") == payload


def file_url(path):
    return "file://" + urllib.parse.quote(path)


class SecondLaunch(LinksCase):
    def test_files_reach_the_seated_page_and_read_back_exactly(self):
        data = bytes(range(256)) * 3
        early = self.file("opened at start.bin", data)
        shell, seated = self.start(early)
        # Queued before the page was seated, delivered by the seated call.
        read = self.ws.wait_report(lambda r: r.get("step") == "read" and r["payload"] == file_url(early))
        self.assertEqual(read["r"], {"ok": True, "value": {"bytes": list(data)}})

        later = self.file("later file.txt", "héllo\n".encode())
        self.second("later file.txt", cwd=self.files)
        read = self.ws.wait_report(lambda r: r.get("step") == "read" and r["payload"] == file_url(later))
        self.assertEqual(read["r"]["value"]["bytes"], list("héllo\n".encode()))
        self.assertIsNone(shell.poll(), "the first instance must keep running")

        # What was never opened is refused, whichever way it is named; the
        # opened file by another of its names is read.
        never = self.file("never.txt", b"x")
        parent = os.path.dirname(self.files)
        paths = [never, file_url(never), os.path.join(self.files, "..", os.path.basename(self.files), "never.txt"),
                 "file://elsewhere.example" + urllib.parse.quote(later), later + "\u0000", "relative.txt",
                 os.path.join(parent, os.path.basename(self.files), ".", "later file.txt")]
        self.ws.routes["/refusal-paths"] = (200, "application/json", json.dumps(paths))
        self.commands.append("refusals")
        rs = self.ws.wait_report(lambda r: r.get("step") == "refusals")["rs"]
        refused = {"ok": False, "error": "DAZO can only read files you opened with it"}
        self.assertEqual(rs[:3], [refused] * 3)
        self.assertEqual(rs[3], {"ok": False, "error": "not a file URL"})
        self.assertEqual(rs[4:6], [refused] * 2)
        self.assertEqual(rs[6], {"ok": True, "value": {"bytes": list("héllo\n".encode())}})

    def test_a_scheme_link_is_announced_once_and_a_page_cannot_fake_one(self):
        shell, seated = self.start("dazo://open/at-start")
        self.assertEqual(seated["current"], {"ok": True, "value": ["dazo://open/at-start"]})

        self.second("dazo://open/x")
        self.ws.wait_report(self.links("dazo://open/x"))
        self.commands.append("current")
        current = self.ws.wait_report(lambda r: r.get("step") == "current")
        self.assertEqual(current["r"], {"ok": True, "value": ["dazo://open/x"]})

        # Two links, a web link: nothing routed, only the focus.
        self.second("dazo://open/a", "dazo://open/b")
        self.second("https://example.com/elsewhere")
        self.commands.append("fake")
        self.ws.wait_report(lambda r: r.get("step") == "faked")
        marker = self.file("marker.txt", b"m")
        self.second(marker)
        self.ws.wait_report(self.links(file_url(marker)))

        links = [r["payload"] for r in self.drain() if r.get("step") == "link"]
        self.assertEqual(links.count("dazo://open/x"), 0, "delivered more than once")
        for never in ("dazo://open/a", "dazo://open/b", "https://example.com/elsewhere", "dazo://from/the-page"):
            self.assertNotIn(never, links)
        self.assertIsNone(shell.poll())

    def test_gio_open_reaches_the_running_shell(self):
        shell, _ = self.start()
        entries = os.listdir(os.path.join(self.session.data_home, "applications"))
        self.assertEqual(len([e for e in entries if e.endswith("-handler.desktop")]), 1, entries)
        with open(os.path.join(self.session.config_home, "mimeapps.list")) as f:
            self.assertIn("x-scheme-handler/dazo=", f.read())
        r = subprocess.run(["gio", "open", "dazo://open/from-the-desktop"], env=self.session.env(),
                           capture_output=True, text=True, timeout=DEFAULT_TIMEOUT)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.ws.wait_report(self.links("dazo://open/from-the-desktop"))
        self.assertIsNone(shell.poll())

    def test_another_user_is_not_heard(self):
        shell, _ = self.start()
        target = self.file("from another user.txt", b"no")
        os.chmod(self.files, 0o755)
        os.chmod(target, 0o644)
        # Let the other user reach the runtime directory, so the shell's own check is what stops it.
        os.chmod(self.session.runtime_dir, 0o711)
        other_home = tempfile.mkdtemp(dir="/tmp")
        os.chmod(other_home, 0o777)
        env = self.session.env(HOME=other_home, XDG_CONFIG_HOME=other_home, XDG_DATA_HOME=other_home)
        try:
            proc = subprocess.Popen(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                     self.session.shells[0].args[0], target],
                                    env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        except OSError as e:
            self.skipTest("cannot run a process as another user here: %s" % e)
        try:
            out = b""
            deadline = time.monotonic() + DEFAULT_TIMEOUT
            while time.monotonic() < deadline and b"[single-instance]" not in out:
                time.sleep(0.5)
                if proc.poll() is not None:
                    break
            proc.terminate()
            out = proc.communicate(timeout=15)[0]
        finally:
            if proc.poll() is None:
                proc.kill()
        self.assertIn(b"[single-instance] running alone", out, out.decode("utf-8", "replace"))
        marker = self.file("marker.txt", b"m")
        self.second(marker)
        self.ws.wait_report(self.links(file_url(marker)))
        self.assertNotIn(file_url(target), [r.get("payload") for r in self.drain()])
        self.assertIsNone(shell.poll())
        os.chmod(self.session.runtime_dir, 0o700)


REFUSED = "DAZO can only read files you opened with it"
TOO_LARGE = "this file is too large for the page to hold (%d bytes)"


def exchange(a, b):
    """Swaps two names atomically (renameat2 with RENAME_EXCHANGE)."""
    libc = ctypes.CDLL(None, use_errno=True)
    at_fdcwd, rename_exchange = -100, 2
    if libc.renameat2(at_fdcwd, a.encode(), at_fdcwd, b.encode(), rename_exchange) != 0:
        raise OSError(ctypes.get_errno(), "renameat2")


class ReadingOpenedFiles(LinksCase):
    def read_all(self, paths):
        self.ws.routes["/refusal-paths"] = (200, "application/json", json.dumps(paths))
        self.commands.append("refusals")
        return self.ws.wait_report(lambda r: r.get("step") == "refusals", timeout=90)["rs"]

    def test_only_the_opened_regular_file_is_read_and_the_shell_stays_responsive(self):
        shell, _ = self.start()
        fifo = self.file("becomes a fifo", b"opened")
        device = self.file("becomes a device", b"opened")
        plain = self.file("plain", b"still here")
        empty = self.file("empty", b"")
        sparse = os.path.join(self.files, "sparse")
        with open(sparse, "wb") as f:
            f.truncate(10 << 30)
        os.makedirs(os.path.join(self.files, "d"))
        os.makedirs(os.path.join(self.files, "other"))
        swapped = self.file("d/f.txt", b"opened")
        self.file("other/f.txt", b"secret")
        link = os.path.join(self.files, "link")
        os.symlink(os.path.join(self.files, "other"), link)

        self.second(fifo, device, plain, empty, sparse, swapped)
        reads = {}
        for path in (fifo, device, plain, empty, sparse, swapped):
            reads[path] = self.ws.wait_report(lambda r: r.get("step") == "read" and r["payload"] == file_url(path))["r"]
        self.assertEqual(reads[plain], {"ok": True, "value": {"bytes": list(b"still here")}})
        self.assertEqual(reads[empty], {"ok": True, "value": {"bytes": []}})
        # Larger than the page can hold: refused at once, never read into memory.
        self.assertEqual(reads[sparse], {"ok": False, "error": TOO_LARGE % (10 << 30)})

        # Each newcomer is made first and renamed over, so it cannot reuse the opened inode.
        os.mkfifo(fifo + ".new")
        os.rename(fifo + ".new", fifo)
        if os.geteuid() == 0:
            os.mknod(device + ".new", 0o600 | 0o020000, os.makedev(1, 5))  # like /dev/zero
        else:
            os.symlink("/dev/zero", device + ".new")
        os.rename(device + ".new", device)
        self.assertEqual(self.read_all([fifo, device, sparse, plain]),
                         [{"ok": False, "error": REFUSED}, {"ok": False, "error": REFUSED},
                          {"ok": False, "error": TOO_LARGE % (10 << 30)},
                          {"ok": True, "value": {"bytes": list(b"still here")}}])

        # The opened file's directory swaps places with a link to another one
        # while the page reads; no read reaches the other directory.
        stop = threading.Event()
        d = os.path.join(self.files, "d")

        def swap():
            while not stop.is_set():
                exchange(d, link)
        swapper = threading.Thread(target=swap)
        swapper.start()
        try:
            rs = self.read_all([swapped] * 400)
        finally:
            stop.set()
            swapper.join()
        self.assertNotIn({"ok": True, "value": {"bytes": list(b"secret")}}, rs)
        self.assertTrue(all(r in ({"ok": True, "value": {"bytes": list(b"opened")}}, {"ok": False, "error": REFUSED})
                            for r in rs), rs[:5])
        self.assertIsNone(shell.poll())

    def test_a_second_launch_names_its_own_proc_files(self):
        shell, _ = self.start(DAZO_FIRST_INSTANCE_MARK="first")
        self.second("/proc/self/environ")
        marker = self.file("marker.txt", b"m")
        self.second(marker)
        self.ws.wait_report(self.links(file_url(marker)))
        seen = self.drain()
        for r in seen:
            if r.get("step") == "read" and r["r"].get("ok"):
                self.assertNotIn(b"DAZO_FIRST_INSTANCE_MARK", bytes(r["r"]["value"]["bytes"]), r["payload"])
        links = [r["payload"] for r in seen if r.get("step") == "link"]
        self.assertFalse([u for u in links if u.startswith("file:///proc/%d/" % shell.pid)], links)
        self.assertIsNone(shell.poll())


class InstanceSocket(LinksCase):
    def socket_path(self):
        ident = os.environ.get("DAZO_APP_IDENTIFIER", "example.dazo.desktop.dev")
        return os.path.join(self.session.runtime_dir, ident, "instance.sock")

    def test_a_slow_peer_on_the_socket_does_not_hold_up_a_second_launch(self):
        shell, _ = self.start()
        stop = threading.Event()
        frame = struct.pack("<I", 1) + struct.pack("<I", 4) + b"slow" + struct.pack("<I", 1) + b"/"

        def trickle():
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as peer:
                peer.connect(self.socket_path())
                for byte in frame:
                    try:
                        peer.send(bytes([byte]))
                    except OSError:
                        return  # cut off: fine
                    if stop.wait(4):
                        return
        slow = threading.Thread(target=trickle)
        slow.start()
        try:
            time.sleep(1)
            carried = self.file("carried.txt", b"handed over")
            started = time.monotonic()
            self.second(carried)
            self.assertLess(time.monotonic() - started, 8)
            read = self.ws.wait_report(lambda r: r.get("step") == "read" and r["payload"] == file_url(carried))
            self.assertEqual(read["r"], {"ok": True, "value": {"bytes": list(b"handed over")}})
        finally:
            stop.set()
            slow.join()
        self.assertIsNone(shell.poll())

    def test_a_launch_the_owner_never_answers_runs_alone_with_its_file(self):
        # An owner that takes connections into its backlog and never answers.
        path = self.socket_path()
        os.makedirs(os.path.dirname(path), mode=0o700, exist_ok=True)
        mute = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        mute.bind(path)
        mute.listen(4)
        try:
            carried = self.file("kept.txt", b"not lost")
            shell, _ = self.start(carried)
            read = self.ws.wait_report(lambda r: r.get("step") == "read" and r["payload"] == file_url(carried))
            self.assertEqual(read["r"], {"ok": True, "value": {"bytes": list(b"not lost")}})
            self.assertIsNone(shell.poll())
            self.assertIn("[single-instance] the running instance did not take this launch",
                          self.session.output(shell))
        finally:
            mute.close()


class GlobalShortcut(LinksCase):
    def test_the_chord_focuses_the_main_window_and_tells_the_page(self):
        shell, _ = self.start()
        self.session.wait_for_window()
        # Move the focus away to an extra window first.
        self.commands.append("popup")
        self.ws.wait_report(lambda r: r.get("step") == "popup")
        self.ws.wait_report(lambda r: r.get("step") == "blur")
        self.drain()  # an early focus report must not answer for the chord's
        self.session.xdotool("key", "alt+shift+space")
        command = self.ws.wait_report(lambda r: r.get("step") == "command")
        self.assertEqual(command["payload"], {"chord": ["/"], "kind": "chord"})
        self.ws.wait_report(lambda r: r.get("step") == "focus")
        self.assertIsNone(shell.poll())


if __name__ == "__main__":
    unittest.main()
