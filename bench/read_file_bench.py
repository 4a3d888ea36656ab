"""desktop_read_file of a 64 MiB opened file against a plain fetch of the same
bytes by the same page in the same web view (served by the local workspace),
medians over repeated runs in alternating order; and the shell's peak resident
memory while it answers the read, above its resident memory just before.

The shell's own asset scheme serves only its embedded pages, so the floor is
the workspace's own address: the cheapest way the page gets the same bytes
without the bridge. It is another road through the engine: an https response
over loopback, which the network process hands the page in large pieces,
while a custom-scheme body reaches the web process in reads of 8 KiB, each its
own shared-memory message. Read with arrayBuffer() such a body costs the page
about three times the floor; the bridge fills one buffer of the known length.
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

SIZE = 64 << 20
RUNS = int(os.environ.get("BENCH_RUNS", "7"))

PAGE = r"""
(async function () {
  let path = null;
  await ipc.listen("dazo-deep-link", (e) => { path = e.payload; });
  await call("desktop_ready", { seated: true });
  while (!path) await new Promise((r) => setTimeout(r, 20));
  report({ step: "ready" });
  for (;;) {
    const what = await (await fetch("/next", { cache: "no-store" })).text();
    if (what === "read") {
      const t0 = performance.now();
      const bytes = await ipc.invoke("desktop_read_file", { path });
      report({ step: "done", what, ms: performance.now() - t0, size: bytes.byteLength });
    } else if (what === "fetch") {
      const t0 = performance.now();
      const bytes = await (await fetch("/blob", { cache: "no-store" })).arrayBuffer();
      report({ step: "done", what, ms: performance.now() - t0, size: bytes.byteLength });
    } else {
      await new Promise((r) => setTimeout(r, 20));
    }
  }
})();
"""


def status_kib(pid, key):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def main():
    shell_binary = sys.argv[1]
    session = harness.Session()
    try:
        data = os.urandom(SIZE)
        path = os.path.join(session.dir, "big.bin")
        with open(path, "wb") as f:
            f.write(data)
        queue = []
        ws = session.workspace
        ws.routes["/next"] = lambda h: (200, "text/plain", queue.pop(0) if queue else "")
        ws.routes["/blob"] = (200, "application/octet-stream", data)
        ws.page("/", "<!doctype html><script src='/driver.js'></script><script>%s</script>" % PAGE)
        shell = session.launch(path, binary=shell_binary)
        ws.wait_report(lambda r: r.get("step") == "ready", timeout=120)

        times = {"read": [], "fetch": []}
        peaks = []
        for run in range(RUNS + 1):
            for what in (("read", "fetch") if run % 2 == 0 else ("fetch", "read")):
                if what == "read":
                    before = status_kib(shell.pid, "VmRSS")
                    with open("/proc/%d/clear_refs" % shell.pid, "w") as f:
                        f.write("5")  # restart the peak from the current size
                queue.append(what)
                r = ws.wait_report(lambda r: r.get("step") == "done", timeout=300)
                if r["size"] != SIZE:
                    raise SystemExit("%s gave %d bytes, not %d" % (what, r["size"], SIZE))
                if run == 0:
                    continue  # warm-up
                times[what].append(r["ms"])
                if what == "read":
                    peaks.append((status_kib(shell.pid, "VmHWM"), before))
                time.sleep(0.2)
        read, fetch = statistics.median(times["read"]), statistics.median(times["fetch"])
        peak, before = max(peaks)
        print("read_file time: 64 MiB, desktop_read_file %.0f ms, plain fetch %.0f ms, ratio %.2f (goal <= 1.10)"
              % (read, fetch, read / fetch))
        print("read_file memory: shell peak %.0f MiB, %.1f MiB above the %.0f MiB before, ratio %.2f of the file "
              "size (goal <= 0.5)"
              % (peak / 1024, (peak - before) / 1024, before / 1024, (peak - before) * 1024 / SIZE))
    finally:
        session.close()


if __name__ == "__main__":
    main()
