"""Project folder sync through the real shell: the one-shot sidecar requests,
the live folder watch and its events, and the folder picker.

The shell finds its sidecar beside its own executable, so each test runs a copy
of the shell in a directory of its own, with the scripted test sidecar beside it
as "dazo-sync" (or with nothing beside it)."""

import json
import os
import shutil
import signal
import time
import unittest

from harness import DEFAULT_TIMEOUT, SHELL, ShellTestCase, timing_sensitive

BUILD_DIR = os.environ.get("DAZO_BUILD_DIR") or os.path.dirname(os.path.abspath(SHELL or "."))
TEST_SIDECAR = os.path.join(BUILD_DIR, "tests", "support", "dazo-sync")
PICK_TITLE = "Choose a folder to keep live with your project"
WATCH_STOP_LINE = '{"id":"stop","op":"stop_watch"}\n'

# Page helpers: wait for the test to open a gate, or for a condition.
PAGE_JS = r"""
window.gate = async function (name) {
  for (;;) {
    const r = await fetch("/gate/" + name);
    if (r.status === 200) return;
    await new Promise((res) => setTimeout(res, 100));
  }
};
window.until = async function (condition) {
  for (let i = 0; i < 600 && !condition(); i++) await new Promise((res) => setTimeout(res, 50));
};
"""


def request_line(**fields):
    """A request line as the shell must write it: compact, keys sorted."""
    return json.dumps(fields, sort_keys=True, separators=(",", ":"), ensure_ascii=False) + "\n"


def is_interleaving(text, a, b):
    """Whether text is a and b merged, each in its own order (two processes
    appending to one file byte by byte)."""
    if len(text) != len(a) + len(b):
        return False
    reachable = {(0, 0)}
    for k, c in enumerate(text):
        reachable = {(i + 1, j) for i, j in reachable if i < len(a) and a[i] == c} | \
                    {(i, j + 1) for i, j in reachable if j < len(b) and b[j] == c}
        if not reachable:
            return False
    return True


def children_of(pid):
    """(pid, state) of every process whose parent is pid."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            found.append((int(entry), fields[0]))
    return found


def parent_of(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return int(f.read().rsplit(")", 1)[1].split()[1])
    except OSError:
        return None


def memory_kib(pid, field):
    """A memory figure of /proc/<pid>/status in KiB: VmRSS now, VmHWM the peak."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise AssertionError("no %s for %d" % (field, pid))


def kill_pid(text):
    """Ends a sidecar (or its child) by the pid it wrote, if it still runs."""
    pid = text.strip()
    if pid:
        try:
            os.kill(int(pid), signal.SIGKILL)
        except ProcessLookupError:
            pass


def wait_for(condition, timeout=DEFAULT_TIMEOUT, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("timed out waiting for %s" % what)


def read_text(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return ""


class SyncTestCase(ShellTestCase):
    def setUp(self):
        super().setUp()
        if not os.access(TEST_SIDECAR, os.X_OK):
            self.fail("the test sidecar is not built at %s" % TEST_SIDECAR)
        self.ws.script("/sync-page.js", PAGE_JS)
        self.files = os.path.join(self.session.dir, "sidecar-files")
        os.makedirs(self.files)

    def file(self, name):
        return os.path.join(self.files, name)

    def install_shell(self, name, with_sidecar=True):
        """A copy of the shell in a directory of its own, the sidecar beside it."""
        directory = os.path.join(self.session.dir, name)
        os.makedirs(directory)
        binary = os.path.join(directory, "dazo-desktop")
        shutil.copy2(SHELL, binary)
        if with_sidecar:
            shutil.copy2(TEST_SIDECAR, os.path.join(directory, "dazo-sync"))
        return binary

    def launch(self, binary, script=None):
        return self.session.launch(binary=binary, DAZO_TEST_SIDECAR_SCRIPT=script)

    def page(self, js):
        self.workspace_page(js, head="<script src='/sync-page.js'></script>")

    def open_gate(self, name):
        self.ws.routes["/gate/" + name] = (200, "text/plain", "")

    def report(self, step, timeout=60):
        return self.ws.wait_report(lambda r: r.get("step") == step, timeout=timeout)


class OneShotRequests(SyncTestCase):
    def test_each_request_reaches_a_new_sidecar_and_its_data_the_page(self):
        # Noise before the reply is skipped; a second reply is never read.
        script = "\n".join([
            "record " + self.file("requests"),
            "read",
            "out sidecar v0 starting",
            "out [\"not\", \"a reply\"]",
            'out {"id":"x","no":"ok member"}',
            'out  {"ok":true,"data":{"z":[1,{"y":2,"x":1}],"a":"déjà"}} ',
            'out {"ok":false,"error":{"message":"never read"}}',
        ])
        root = 'C:\\new "project"\nsecond line'
        self.page("""
          (async function () {
            const r = {};
            for (const [name, cmd, args] of [
                ["ping", "desktop_sync_ping"], ["detect", "desktop_sync_detect"],
                ["doctor", "desktop_sync_doctor", { root: %s }],
                ["clone", "desktop_sync_clone", { brain: "brain\\\\one", dir: "/srv/a b" }],
                ["doctorNoRoot", "desktop_sync_doctor", {}],
                ["cloneNothing", "desktop_sync_clone", {}],
                ["cloneNoBrain", "desktop_sync_clone", { dir: "/srv/a b" }],
                ["cloneNumber", "desktop_sync_clone", { dir: 7, brain: "b" }]]) {
              const v = await call(cmd, args);
              r[name] = v.ok ? { ok: true, text: JSON.stringify(v.value) } : v;
            }
            report({ step: "done", r });
          })();
        """ % json.dumps(root))
        self.launch(self.install_shell("with-sidecar"), script)
        r = self.report("done")["r"]

        reply = '{"a":"déjà","z":[1,{"x":1,"y":2}]}'
        for name in ("ping", "detect", "doctor", "clone"):
            self.assertEqual(r[name], {"ok": True, "text": reply}, name)
        # Refused arguments start no sidecar, so only four requests arrived.
        self.assertEqual(read_text(self.file("requests")),
                         request_line(id="ping", op="ping") +
                         request_line(id="detect", op="detect") +
                         request_line(id="doctor", op="doctor", root=root) +
                         request_line(brain="brain\\one", dir="/srv/a b", id="clone", op="clone"))
        self.assertIn('"root":"C:\\\\new \\"project\\"\\nsecond line"}\n', read_text(self.file("requests")))
        for name, key in (("doctorNoRoot", "root"), ("cloneNothing", "dir"), ("cloneNoBrain", "brain"),
                          ("cloneNumber", "dir")):
            self.assertFalse(r[name]["ok"], name)
            self.assertIn(key, r[name]["error"], name)
            self.assertNotIn("sidecar", r[name]["error"], name)

    def test_failures_reach_the_page_as_their_texts(self):
        self.page("""
          (async function () {
            const events = [];
            await ipc.listen("desktop-sync-event", (e) => { events.push(e.payload); });
            const ping = await call("desktop_sync_ping");
            const start = await call("desktop_sync_start_watch", { root: "/r" });
            await until(() => events.length >= 1);
            const status = await call("desktop_sync_status");
            report({ step: "failed", ping, start, events, status });
          })();
        """)
        failure = {"ok": False, "error": {"message": 'brain "b1" is locked'}}
        shell = self.launch(self.install_shell("failing"), "read\nout " + json.dumps(failure).replace("\\", "\\\\"))
        r = self.report("failed")
        self.assertEqual(r["ping"], {"ok": False, "error": 'brain "b1" is locked'})
        # A watch sidecar that ends by itself: its line became an event, and
        # the shell holds the watch until it is stopped.
        self.assertEqual(r["start"], {"ok": True, "value": {"started": True, "watching": "/r"}})
        self.assertEqual(r["events"], [failure])
        self.assertEqual(r["status"], {"ok": True, "value": {"watching": True}})
        self.session.stop(shell)

        binary = self.install_shell("without-sidecar", with_sidecar=False)
        sidecar = os.path.join(os.path.dirname(binary), "dazo-sync")
        self.page("""
          (async function () {
            const r = {};
            for (const [name, cmd, args] of [
                ["ping", "desktop_sync_ping"], ["detect", "desktop_sync_detect"],
                ["doctor", "desktop_sync_doctor", { root: "/r" }],
                ["clone", "desktop_sync_clone", { dir: "/d", brain: "b" }],
                ["start", "desktop_sync_start_watch", { root: "/r" }],
                ["status", "desktop_sync_status"], ["stop", "desktop_sync_stop_watch"]]) {
              r[name] = await call(cmd, args);
            }
            report({ step: "missing", r });
          })();
        """)
        self.launch(binary)
        r = self.report("missing")["r"]
        missing = "Project folder sync is not part of this DAZO build yet (%s: No such file or directory)." % sidecar
        for name in ("ping", "detect", "doctor", "clone"):
            self.assertEqual(r[name], {"ok": False, "error": missing}, name)
        self.assertEqual(r["start"], {"ok": False, "error": "Failed to start live sync (%s): No such file or directory"
                                      % sidecar})
        self.assertEqual(r["status"], {"ok": True, "value": {"watching": False}})
        self.assertEqual(r["stop"], {"ok": True, "value": {"watching": False}})


class MisbehavingSidecars(SyncTestCase):
    """A sidecar that misbehaves never freezes the window nor grows the shell:
    other commands are answered while a request waits for its sidecar."""

    # desktop_info is answered while the ping waits for a sidecar that
    # holds back (until the test opens its gate).
    PAGE = """
      (async function () {
        const ping = call("desktop_sync_ping");
        const info = await call("desktop_info");
        report({ step: "info", info: info.ok });
        report({ step: "ping", ping: await ping });
      })();
    """

    def test_each_waits_off_the_window(self):
        cases = [
            ("endless line", "read\nawait %(gate)s\nfill 1 268435456\nhang",
             {"ok": False, "error": "sidecar read failed: a line of output is longer than 16 MiB"}),
            ("dies leaving a child on its output", "linger %(linger)s\nread\nawait %(gate)s\nexit 0",
             {"ok": False, "error": "sidecar returned no JSON response"}),
            ("hangs mid-line", "read\nput {\"ok\":tr\nhang", None),
        ]
        for name, script, answer in cases:
            with self.subTest(name):
                files = {key: self.file("%s.%s" % (name, key)) for key in ("pid", "linger", "gate")}
                self.page(self.PAGE)
                shell = self.launch(self.install_shell(name.replace(" ", "-")),
                                    "pid %(pid)s\n" % files + script % files)
                try:
                    self.assertTrue(self.report("info")["info"])
                    baseline = memory_kib(shell.pid, "VmRSS")
                    open(files["gate"], "w").close()
                    if answer:
                        self.assertEqual(self.report("ping")["ping"], answer)
                        self.assertLess(memory_kib(shell.pid, "VmHWM") - baseline, 128 * 1024)
                    else:
                        # Still waiting for its sidecar, as it must; the shell
                        # still ends at once when asked.
                        time.sleep(1)
                        self.assertEqual(self.session.stop(shell, timeout=10), 0)
                finally:
                    kill_pid(read_text(files["pid"]))
                    kill_pid(read_text(files["linger"]))
                    self.session.stop(shell)


class FolderWatch(SyncTestCase):
    # What the watch sidecar writes, and what the page must see of it.
    OUTPUT = [
        'out {"b":1,"a":{"d":[2,1],"c":null}}',
        "out watching the folder now",
        'out [3,"two",false]',
        "out ",
        'out "a \\\\"quoted\\\\" text"',
        "out 42",
        "out -0.5",
        "out true",
        "out null",
        'out {"crlf":1}\\r',
        'out {"a":1} and then words',
        'out {"last":"line"}',
    ]
    EVENTS = ['{"a":{"c":null,"d":[2,1]},"b":1}', '[3,"two",false]', '"a \\"quoted\\" text"', "42", "-0.5",
              "true", "null", '{"crlf":1}', '{"last":"line"}']

    def test_watch_events_replacement_and_stop(self):
        script = "\n".join(["pid " + self.file("pid"), "recorder " + self.file("input")] + self.OUTPUT + ["hang"])
        self.page("""
          (async function () {
            const events = [];
            await ipc.listen("desktop-sync-event", (e) => { events.push(JSON.stringify(e.payload)); });
            const idle = await call("desktop_sync_status");
            const start = await call("desktop_sync_start_watch", { root: "/home/u/one" });
            const status = await call("desktop_sync_status");
            await until(() => events.length >= %(n)d);
            report({ step: "first", idle, start, status, events: events.slice() });
            await gate("second");
            const second = await call("desktop_sync_start_watch", { root: "" });
            await until(() => events.length >= 2 * %(n)d);
            report({ step: "second", second, status: await call("desktop_sync_status"), events: events.slice() });
            await gate("stop");
            const stop = await call("desktop_sync_stop_watch");
            report({ step: "stopped", stop, status: await call("desktop_sync_status"),
                     again: await call("desktop_sync_stop_watch") });
          })();
        """ % {"n": len(self.EVENTS)})
        shell = self.launch(self.install_shell("watch"), script)

        first = self.report("first")
        self.assertEqual(first["idle"], {"ok": True, "value": {"watching": False}})
        self.assertEqual(first["start"], {"ok": True, "value": {"started": True, "watching": "/home/u/one"}})
        self.assertEqual(first["status"], {"ok": True, "value": {"watching": True}})
        self.assertEqual(first["events"], self.EVENTS)
        watch_one = request_line(id="watch", op="watch", root="/home/u/one")
        wait_for(lambda: read_text(self.file("input")) == watch_one, what="the first watch line")
        first_pid = int(read_text(self.file("pid")))
        self.assertEqual(parent_of(first_pid), shell.pid)

        self.open_gate("second")
        second = self.report("second")
        self.assertEqual(second["second"], {"ok": True, "value": {"started": True, "watching": ""}})
        self.assertEqual(second["status"], {"ok": True, "value": {"watching": True}})
        self.assertEqual(second["events"], self.EVENTS * 2)
        second_pid = int(wait_for(lambda: read_text(self.file("pid")) != "%d\n" % first_pid and
                                  read_text(self.file("pid")), what="the second sidecar"))
        # The first sidecar was stopped and reaped before the second started:
        # it is gone, not left as a zombie; it never ends by itself.
        self.assertNotEqual(parent_of(first_pid), shell.pid)
        # Its input (kept by its recorder) got the stop line, then its end;
        # the second's recorder appends to the same file meanwhile.
        watch_two = request_line(id="watch", op="watch", root="")
        after_first = len(watch_one) + len(WATCH_STOP_LINE + "<eof>\n") + len(watch_two)
        recorded = wait_for(lambda: len(read_text(self.file("input"))) >= after_first and
                            read_text(self.file("input")), what="both recorders")
        self.assertTrue(recorded.startswith(watch_one))
        self.assertTrue(is_interleaving(recorded[len(watch_one):], WATCH_STOP_LINE + "<eof>\n", watch_two),
                        recorded)

        self.open_gate("stop")
        stopped = self.report("stopped")
        self.assertEqual(stopped["stop"], {"ok": True, "value": {"watching": False}})
        self.assertEqual(stopped["status"], {"ok": True, "value": {"watching": False}})
        self.assertEqual(stopped["again"], {"ok": True, "value": {"watching": False}})
        self.assertNotEqual(parent_of(second_pid), shell.pid)
        self.assertEqual([c for c in children_of(shell.pid) if c[1] == "Z"], [])
        wait_for(lambda: read_text(self.file("input")) == recorded + WATCH_STOP_LINE + "<eof>\n",
                 what="the stop line at the second sidecar")
        self.assertIsNone(shell.poll())

    def test_a_line_past_the_bound_is_skipped_and_the_watch_goes_on(self):
        gate = self.file("gate")
        self.page("""
          (async function () {
            const events = [];
            await ipc.listen("desktop-sync-event", (e) => { events.push(e.payload); });
            const start = await call("desktop_sync_start_watch", { root: "/r" });
            report({ step: "started", start });
            await until(() => events.length >= 1);
            report({ step: "events", events });
          })();
        """)
        # 256 MiB without a line feed, then the line's end and one event.
        shell = self.launch(self.install_shell("endless-watch"),
                            "pid %s\nread\nawait %s\nfill 1 268435456\nout \nout {\"after\":1}\nhang"
                            % (self.file("pid"), gate))
        # The watch outlives the shell, and the session's files are gone before cleanups run.
        self.addCleanup(kill_pid, wait_for(lambda: read_text(self.file("pid")), what="the sidecar's pid"))
        self.assertEqual(self.report("started")["start"], {"ok": True, "value": {"started": True, "watching": "/r"}})
        baseline = memory_kib(shell.pid, "VmRSS")
        open(gate, "w").close()
        self.assertEqual(self.report("events")["events"], [{"after": 1}])
        self.assertLess(memory_kib(shell.pid, "VmHWM") - baseline, 128 * 1024)


class FolderPicker(SyncTestCase):
    def dialog(self, not_this=None):
        def find():
            found = self.session.wait_for_window(name=PICK_TITLE, timeout=60)
            return [w for w in found if w != not_this] or None
        return wait_for(find, timeout=60, what="the folder dialog")[0]

    @timing_sensitive
    def test_typed_folder_reaches_the_page_and_escape_gives_null(self):
        folder = os.path.join(self.session.dir, "projects", "my project")
        os.makedirs(folder)
        self.page("""
          (async function () {
            const chosen = await call("desktop_sync_pick_folder");
            report({ step: "chosen", chosen });
            const both = await Promise.all([call("desktop_sync_pick_folder"), call("desktop_sync_ping")]);
            report({ step: "cancelled", both });
          })();
        """)
        self.launch(self.install_shell("picker"), 'read\nout {"ok":true,"data":"pong"}')

        first = self.dialog()
        # GTK's own chooser opens on its recent files, where nothing can be
        # accepted; alt+Home leaves them for a folder, then the path is typed.
        for keys in (["windowfocus", "--sync", first], ["key", "alt+Home"], ["key", "ctrl+l"],
                     ["type", "--delay", "30", folder], ["key", "Return"]):
            self.session.xdotool(*keys)
            time.sleep(0.3)
        self.assertEqual(self.report("chosen")["chosen"], {"ok": True, "value": folder})

        # A second dialog while the shell keeps answering other commands.
        second = self.dialog(not_this=first)
        self.session.xdotool("windowfocus", "--sync", second)
        self.session.xdotool("key", "Escape")
        both = self.report("cancelled")["both"]
        self.assertEqual(both, [{"ok": True, "value": None}, {"ok": True, "value": "pong"}])


if __name__ == "__main__":
    unittest.main()
