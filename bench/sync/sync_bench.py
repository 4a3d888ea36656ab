"""One-shot sidecar requests: ROUNDS sequential desktop_sync_ping calls from a
workspace page (bridge, dispatcher, a new sidecar each, its reply) against the
floor, spawn_floor starting and reaping the same test sidecar ROUNDS times
directly from C++. Medians of the per-request times, and their ratio.

The two take turns, a batch of the page's calls and then a batch of the
floor's while the page waits, so that both meet the same load on a shared
machine."""

import os
import shutil
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
import harness  # noqa: E402

ROUNDS = int(os.environ.get("BENCH_ROUNDS", "500"))
SCRIPT = 'read\nout {"ok":true,"data":"pong"}'

BATCH = 100
# The page's clock is cut to whole milliseconds, so each sample is the mean of
# BATCH back-to-back round trips: good to 10 microseconds at BATCH 100.
PAGE = """<!doctype html><html><head><meta charset=utf-8><script src='/driver.js'></script></head><body><script>
(async function () {
  for (let i = 0; i < 10; i++) await ipc.invoke("desktop_sync_ping");  // warm-up
  const ms = [];
  for (let b = 0; b < %d; b++) {
    const start = performance.now();
    for (let i = 0; i < %d; i++) {
      const reply = await ipc.invoke("desktop_sync_ping");
      if (reply !== "pong") { report({ step: "bench", error: String(reply) }); return; }
    }
    ms.push((performance.now() - start) / %d);
    const floor = await fetch("/floor", { cache: "no-store" });  // the floor's turn, not timed here
    if (!floor.ok) { report({ step: "bench", error: "floor batch failed" }); return; }
  }
  report({ step: "bench", ms });
})().catch((e) => report({ step: "bench", error: String(e) }));
</script></body></html>"""


def main(build):
    shell = os.path.join(build, "dazo-desktop")
    sidecar = os.path.join(build, "tests", "support", "dazo-sync")
    floor = os.path.join(build, "bench", "sync_spawn_floor")
    session = harness.Session()
    floor_us = []
    try:
        directory = os.path.join(session.dir, "bin")
        os.makedirs(directory)
        shutil.copy2(shell, directory)
        shutil.copy2(sidecar, directory)
        batches = max(5, ROUNDS // BATCH)
        env = dict(os.environ, DAZO_TEST_SIDECAR_SCRIPT=SCRIPT)

        def floor_batch(handler):
            out = subprocess.run([floor, os.path.join(directory, "dazo-sync"), str(max(1, ROUNDS // batches))],
                                 capture_output=True, text=True, env=env)
            if out.returncode != 0:
                return 500, "text/plain", out.stderr
            fields = dict(part.split("=") for part in out.stdout.split())
            floor_us.extend(float(v) for v in fields["samples_us"].split(","))
            return 204, "text/plain", ""

        session.workspace.routes["/floor"] = floor_batch
        session.workspace.page("/", PAGE % (batches, BATCH, BATCH))
        proc = session.launch(binary=os.path.join(directory, "dazo-desktop"), DAZO_TEST_SIDECAR_SCRIPT=SCRIPT)
        report = session.workspace.wait_report(lambda r: r.get("step") == "bench", timeout=300)
        session.stop(proc)
        if "error" in report:
            raise SystemExit("[bench] sync ping failed: %s" % report["error"])
        page_ms = statistics.median(report["ms"])
        floor_ms = statistics.median(floor_us) / 1000
    finally:
        session.close()
    print("sync ping: one-shot desktop_sync_ping, page %.0f us (median of means of %d), direct spawn %.0f us "
          "(median), ratio %.2f (goal <= 1.15)"
          % (page_ms * 1000, BATCH, floor_ms * 1000, page_ms / floor_ms if floor_ms else 0))


if __name__ == "__main__":
    main(sys.argv[1])
