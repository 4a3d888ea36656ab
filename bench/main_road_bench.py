"""Benchmarks of the main road, each measured side by side with its floor in one
run, medians over repeated runs:

- start-up: exec to the boot page's first request after desktop_ready (its probe
  of the workspace), against MiniBrowser opening the same page from a file until
  its script runs and makes a request;
- bridge round trip: 2000 sequential desktop_info invokes against 2000 fetches of
  a trivial custom-scheme resource in the same web view;
- idle memory: resident memory of the shell and its web processes on the boot
  page, against MiniBrowser on the same page.
"""

import os
import shutil
import statistics
import subprocess
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
RUNS = int(os.environ.get("BENCH_RUNS", "5"))
# One start-up pair takes about a second, and on a shared machine five pairs
# leave the median a few percent off either way: start-up takes more.
STARTUP_RUNS = int(os.environ.get("BENCH_STARTUP_RUNS", str(max(RUNS, 15))))


def tree_rss_kib(pid):
    """Resident memory of a process and all its descendants, in KiB."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            children.setdefault(ppid, []).append(int(entry))
        except (OSError, IndexError, ValueError):
            pass
    total, todo = 0, [pid]
    while todo:
        p = todo.pop()
        todo.extend(children.get(p, []))
        try:
            with open("/proc/%d/status" % p) as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


class Beacon:
    """A plain http server that notes when a page first asks it anything."""

    def __init__(self):
        self.hit = threading.Event()
        beacon = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *a):
                pass

            def do_GET(self):
                beacon.hit.set()
                self.send_response(204)
                self.end_headers()

        self.server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()


def minibrowser_page(directory, beacon_port):
    """The boot page's markup and style with a script that reports when it runs."""
    shutil.copy(os.path.join(ROOT, "boot", "index.html"), directory)
    shutil.copy(os.path.join(ROOT, "boot", "boot.css"), directory)
    with open(os.path.join(directory, "boot.js"), "w") as f:
        f.write('fetch("http://127.0.0.1:%d/ran", {mode: "no-cors"});' % beacon_port)
    return "file://" + os.path.join(directory, "index.html")


def start_minibrowser(session, url):
    return subprocess.Popen([MINIBROWSER, url], env=session.env(), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def bench_startup(session, shell):
    ours, floor = [], []
    beacon = Beacon()
    page = minibrowser_page(session.dir, beacon.port)
    for _ in range(STARTUP_RUNS):
        before = len(session.workspace.requests)
        t0 = time.monotonic()
        proc = session.launch(binary=shell)
        while len(session.workspace.requests) == before:
            time.sleep(0.002)
        ours.append(time.monotonic() - t0)
        session.stop(proc)

        beacon.hit.clear()
        t0 = time.monotonic()
        mb = start_minibrowser(session, page)
        beacon.hit.wait(60)
        floor.append(time.monotonic() - t0)
        mb.terminate()
        mb.wait()
    return statistics.median(ours), statistics.median(floor)


BRIDGE_PAGE = """
<!doctype html><script src='/driver.js'></script><script>
(async function () {
  const n = 2000;
  await ipc.invoke("desktop_info");
  await fetch("app://localhost/nothing", { mode: "no-cors" }).catch(() => {});
  let t0 = performance.now();
  for (let i = 0; i < n; i++) await ipc.invoke("desktop_info");
  const invoke = performance.now() - t0;
  t0 = performance.now();
  for (let i = 0; i < n; i++) await fetch("app://localhost/nothing", { mode: "no-cors" }).catch(() => {});
  const plain = performance.now() - t0;
  report({ step: "bridge", invoke, plain });
})();
</script>"""


def bench_bridge(session, shell):
    session.workspace.page("/", BRIDGE_PAGE)
    ours, floor = [], []
    for _ in range(RUNS):
        proc = session.launch(binary=shell)
        r = session.workspace.wait_report(lambda r: r.get("step") == "bridge", timeout=120)
        ours.append(r["invoke"])
        floor.append(r["plain"])
        session.stop(proc)
    return statistics.median(ours), statistics.median(floor)


def bench_memory(session, shell):
    ours, floor = [], []
    beacon = Beacon()
    page = minibrowser_page(session.dir, beacon.port)
    session.workspace.hold["/"] = 60  # the boot page stays up, probing
    for _ in range(RUNS):
        proc = session.launch(binary=shell)
        time.sleep(6)
        ours.append(tree_rss_kib(proc.pid))
        session.stop(proc)
        mb = start_minibrowser(session, page)
        time.sleep(6)
        floor.append(tree_rss_kib(mb.pid))
        mb.terminate()
        mb.wait()
    session.workspace.hold.pop("/", None)
    return statistics.median(ours), statistics.median(floor)


def main():
    shell = sys.argv[1]
    session = harness.Session()
    try:
        session.workspace.page("/", "<!doctype html><p>workspace</p>")
        s_ours, s_floor = bench_startup(session, shell)
        print("start-up: exec to desktop_ready, shell %.0f ms, MiniBrowser %.0f ms, ratio %.2f (goal <= 1.02)"
              % (s_ours * 1000, s_floor * 1000, s_ours / s_floor))
        b_ours, b_floor = bench_bridge(session, shell)
        print("invoke round trip: desktop_info x2000 %.0f ms, plain scheme fetch %.0f ms, ratio %.2f (goal <= 1.10)"
              % (b_ours, b_floor, b_ours / b_floor))
        m_ours, m_floor = bench_memory(session, shell)
        print("idle memory: on the boot page, shell %.1f MiB, MiniBrowser %.1f MiB, ratio %.2f (goal <= 1.01)"
              % (m_ours / 1024, m_floor / 1024, m_ours / m_floor))
    finally:
        session.close()


if __name__ == "__main__":
    main()
