"""The page transport, in a test build (its transport probes make the shell
send chosen records):

- events 1 MiB: 1 MiB events per second into a listening page, against the
  same bytes read by the same page from a plain pipe-backed body of the IPC
  scheme (the engine's raw stream floor), medians of alternating runs;
- web memory growth: the web process's resident memory after the page took
  1 GiB of raw channel messages, over its resident memory before.
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

RUNS = int(os.environ.get("BENCH_RUNS", "5"))
EVENTS = int(os.environ.get("BENCH_EVENTS", "100"))
MiB = 1 << 20

PAGE = r"""
(async function () {
  const MiB = 1048576, EVENTS = %(events)d, RUNS = %(runs)d;
  let got = 0, first = 0, last = 0;
  await ipc.listen("bench-event", (e) => {
    if (got === 0) first = performance.now();
    got++;
    last = performance.now();
  });
  async function events() {
    got = 0;
    await ipc.invoke("__probe/records", { event: "bench-event", records: [{ kind: "event", size: MiB }],
                                          repeat: EVENTS });
    while (got < EVENTS) await new Promise((r) => setTimeout(r, 5));
    return (EVENTS - 1) / ((last - first) / 1000);
  }
  async function raw() {
    // The same bytes an event record takes on the stream, in the same writes.
    const res = await fetch("ipc://localhost/__probe%%2Fraw", { method: "POST",
      body: JSON.stringify({ bytes: EVENTS * (MiB + 64), chunk: 65536 }) });
    const reader = res.body.getReader();
    let bytes = 0, t0 = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      if (bytes === 0) t0 = performance.now();
      bytes += value.byteLength;
    }
    return (bytes / (MiB + 64) - 1) / ((performance.now() - t0) / 1000);
  }
  const ours = [], floor = [];
  for (let i = 0; i < RUNS; i++) {
    if (i %% 2) { floor.push(await raw()); ours.push(await events()); }
    else { ours.push(await events()); floor.push(await raw()); }
  }
  await report({ step: "events", ours, floor });

  const ch = new ipc.Channel();
  let bytes = 0;
  ch.onmessage = (m) => { bytes += m.byteLength; };
  await report({ step: "memory-start" });
  await new Promise((r) => setTimeout(r, 2000));
  await ipc.invoke("__probe/records", { channel: ch.id, records: [{ kind: "raw", size: 65536 }], repeat: 16384 });
  while (bytes < 1024 * MiB) await new Promise((r) => setTimeout(r, 20));
  await new Promise((r) => setTimeout(r, 2000));
  report({ step: "memory-done", bytes });
})().catch((e) => report({ step: "error", error: String(e) }));
"""


def web_process_rss_kib(shell_pid):
    """Resident memory of the shell's WebKitWebProcess children, in KiB."""
    total = 0
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)
            if int(fields[1].split()[1]) != shell_pid or "WebKitWebProces" not in fields[0]:
                continue
            with open("/proc/%s/status" % entry) as f:
                total += next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))
        except (OSError, IndexError, ValueError, StopIteration):
            pass
    return total


def main():
    shell_binary = sys.argv[1]
    session = harness.Session()
    try:
        session.workspace.page("/", "<!doctype html><script src='/driver.js'></script><script>%s</script>"
                               % (PAGE % {"events": EVENTS, "runs": RUNS}))
        shell = session.launch(binary=shell_binary)
        r = session.workspace.wait_report(lambda r: r.get("step") in ("events", "error"), timeout=600)
        if r["step"] == "error":
            raise SystemExit("[bench] transport: %s" % r["error"])
        ours, floor = statistics.median(r["ours"]), statistics.median(r["floor"])
        print("events 1 MiB: page %.1f events/s, raw stream floor %.1f /s, ratio %.2f (goal >= 0.8)"
              % (ours, floor, ours / floor))
        session.workspace.wait_report(lambda r: r.get("step") == "memory-start", timeout=60)
        time.sleep(1)
        before = web_process_rss_kib(shell.pid)
        session.workspace.wait_report(lambda r: r.get("step") == "memory-done", timeout=900)
        after = web_process_rss_kib(shell.pid)
        print("web memory growth: %.1f MiB after 1 GiB of channel messages (web process %.0f MiB before, "
              "%.0f MiB after; goal <= 32)" % ((after - before) / 1024, before / 1024, after / 1024))
    finally:
        session.close()


if __name__ == "__main__":
    main()
