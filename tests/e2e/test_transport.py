"""The page transport: one ordered binary stream per document carrying channel
messages and events, its end with the document, and its bound when a page stops
reading."""

import hashlib
import os
import time
import unittest

from device_peers import Microphone, ramp
from harness import MEMORY_FIGURES_HOLD, ShellTestCase

START = "plugin:dazo-device|media_start_pcm"
STOP = "plugin:dazo-device|media_stop_pcm"
DIAGNOSTIC = "is not reading its messages"

# Page helpers: probe records tell their place by their bytes (see the shell's
# transport probes): byte i of record n is (n * 131 + i * 7 + 1) mod 256, char i
# of its text is 'a' + (n * 131 + i * 7) mod 26.
HELPERS_JS = r"""
window.START = "%s";
window.STOP = "%s";
window.sleep = (ms) => new Promise((r) => setTimeout(r, ms));
window.until = async function (done, ms) {
  for (let waited = 0; !done() && waited < ms; waited += 20) await sleep(20);
  return done();
};
window.rawOk = function (buffer, n, size) {
  if (!(buffer instanceof ArrayBuffer) || buffer.byteLength !== size) return false;
  const v = new Uint8Array(buffer);
  for (let i = 0; i < size; i++) if (v[i] !== ((n * 131 + i * 7 + 1) & 255)) return false;
  return true;
};
window.textOk = function (text, n, size) {
  if (typeof text !== "string" || text.length !== size) return false;
  for (let i = 0; i < size; i++) if (text.charCodeAt(i) !== 97 + (n * 131 + i * 7) %% 26) return false;
  return true;
};
window.frames = function () {
  const c = { ch: new ipc.Channel(), count: 0 };
  c.ch.onmessage = (m) => { c.count++; };
  return c;
};
window.blockFor = function (ms) {
  const end = performance.now() + ms;
  while (performance.now() < end) {}
};
""" % (START, STOP)

MiB = 1 << 20
# Sizes around the engine's 8 KiB reads and the record header, up to 8 MiB.
SIZES = [8, 1, 0, 15, 16, 17, 882, 8176, 8192, 8193, 65536, 300000, MiB, 8 * MiB, 8, 3 * MiB + 5, 8, 8 * MiB]
KINDS = ["raw", "json", "event"]


def vm_rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class TransportTestCase(ShellTestCase):
    def page(self, js, path="/"):
        self.ws.script("/helpers.js", HELPERS_JS)
        self.workspace_page(js, path=path, head="<script src='/helpers.js'></script>")


class Records(TransportTestCase):
    def test_records_of_every_kind_and_size_arrive_whole_and_in_send_order(self):
        records = [{"kind": KINDS[i % 3], "size": size} for i, size in enumerate(SIZES)]
        records += [{"kind": kind, "size": 8} for kind in KINDS * 20]
        self.page("""
          (async function () {
            const records = %s;
            const seen = [];
            const bad = [];
            const check = (n, ok) => { seen.push(n); if (!ok) bad.push(n); };
            const ch = new ipc.Channel();
            ch.onmessage = (m) => {
              const n = seen.length;
              const r = records[n];
              if (m instanceof ArrayBuffer) check(n, r.kind === "raw" && rawOk(m, n, r.size));
              else check(m.index, r.kind === "json" && m.index === n && textOk(m.text, n, r.size));
            };
            await ipc.listen("transport-probe", (e) => {
              const n = seen.length, r = records[n];
              check(e.payload.index, r.kind === "event" && e.event === "transport-probe" &&
                    e.payload.index === n && textOk(e.payload.text, n, r.size));
            });
            const sent = await call("__probe/records", { channel: ch.id, records });
            await until(() => seen.length >= records.length, 60000);
            await sleep(300);
            report({ step: "records", sent, count: seen.length, bad,
                     ordered: seen.every((n, i) => n === i) });
          })();
        """ % records)
        self.session.launch()
        r = self.ws.wait_report(lambda r: r.get("step") == "records", timeout=120)
        self.assertEqual(r["sent"], {"ok": True, "value": len(records)})
        self.assertEqual(r["count"], len(records))
        self.assertEqual(r["bad"], [])
        self.assertTrue(r["ordered"])


class StreamedFiles(TransportTestCase):
    def test_an_opened_file_past_the_old_bound_reads_through_exactly_with_the_shells_memory_flat(self):
        size = 320 * MiB
        path = os.path.join(self.session.dir, "big file.bin")
        with open(path, "wb") as f:
            f.truncate(size)  # mostly sparse: the test machine's disk is not the point
            f.write(os.urandom(3 * MiB + 5))  # across the shell's blocks and the engine's reads
            f.seek(200 * MiB - 7)
            f.write(os.urandom(MiB))
            f.seek(size - 3)
            f.write(b"end")
        digest = hashlib.sha256()
        with open(path, "rb") as f:
            for block in iter(lambda: f.read(8 * MiB), b""):
                digest.update(block)
        self.page("""
          (async function () {
            let link = null;
            await ipc.listen("dazo-deep-link", (e) => { link = e.payload; });
            await call("desktop_ready", { seated: true });
            await until(() => link, 30000);
            await report({ step: "reading" });
            const bytes = await ipc.invoke("desktop_read_file", { path: link });
            const isBuffer = bytes instanceof ArrayBuffer, size = bytes.byteLength;
            const digest = Array.from(new Uint8Array(await crypto.subtle.digest("SHA-256", bytes)))
              .map((b) => b.toString(16).padStart(2, "0")).join("");
            report({ step: "read", size, isBuffer, digest });
          })().catch((e) => report({ step: "read", error: String(e) }));
        """)
        shell = self.session.launch(path)
        self.ws.wait_report(lambda r: r.get("step") == "reading", timeout=60)
        before = vm_rss_kib(shell.pid)
        with open("/proc/%d/clear_refs" % shell.pid, "w") as f:
            f.write("5")  # the peak starts again from now
        r = self.ws.wait_report(lambda r: r.get("step") == "read", timeout=240)
        with open("/proc/%d/status" % shell.pid) as f:
            peak = next(int(line.split()[1]) for line in f if line.startswith("VmHWM:"))
        self.assertEqual((r.get("size"), r.get("isBuffer"), r.get("digest")), (size, True, digest.hexdigest()), r)
        # The engine is handed only a few MiB beyond what the page has taken,
        # so the shell's memory does not follow the file's size.
        if MEMORY_FIGURES_HOLD:
            self.assertLess(peak - before, 24 * 1024, "the shell's peak rose %d KiB for a %d KiB file"
                            % (peak - before, size >> 10))


class DocumentLifetime(TransportTestCase):
    def setUp(self):
        super().setUp()
        self.mic = Microphone(self.session, ramp())

    def tearDown(self):
        try:
            super().tearDown()
        finally:
            self.mic.close()

    def test_a_reload_while_a_capture_streams_leaves_the_new_document_nothing_of_the_old(self):
        self.page("""
          (async function () {
            if (sessionStorage.getItem("reloaded")) {
              // Only this document's own token record, now and after the old lease's last frames.
              await ipc.listen("e2e-new", () => {});  // the calls below then name this document
              const first = await call("__probe/stream", {});
              await sleep(1500);
              const later = await call("__probe/stream", {});
              const c = frames();
              const r = await call(START, { frameMs: 10, onFrame: c.ch });
              const streamed = await until(() => c.count >= 20, 30000);
              const own = await call("__probe/stream", {});
              report({ step: "reloaded", first, later, own, r, streamed, count: c.count });
              return;
            }
            const c = frames();
            await ipc.listen("e2e-old", () => {});
            await call(START, { frameMs: 1, onFrame: c.ch });
            await until(() => c.count >= 100, 30000);
            // Frames pile up for this document while it is busy, then it goes.
            blockFor(1500);
            sessionStorage.setItem("reloaded", "1");
            location.reload();
          })();
        """)
        shell = self.session.launch(**self.mic.env())
        r = self.ws.wait_report(lambda r: r.get("step") == "reloaded", timeout=120)
        self.assertEqual(r["first"], {"ok": True, "value": {"records": 1}})
        self.assertEqual(r["later"], {"ok": True, "value": {"records": 1}})
        self.assertTrue(r["streamed"], r)
        self.assertEqual(r["r"]["value"]["leaseId"], "pcm-2")
        self.assertGreaterEqual(r["own"]["value"]["records"], 1 + 20)
        self.assertNotIn(DIAGNOSTIC, self.session.output(shell))

    def test_a_page_that_stops_reading_loses_frames_not_memory_and_then_reads_again(self):
        leases = 16
        self.page("""
          (async function () {
            const all = [];
            for (let i = 0; i < %d; i++) {
              const c = frames();
              const r = await call(START, { frameMs: 10, onFrame: c.ch });
              if (!r.ok) { report({ step: "failed", r }); return; }
              all.push([c, r.value.leaseId]);
            }
            const count = () => all.reduce((n, [c]) => n + c.count, 0);
            await until(() => all.every(([c]) => c.count >= 20), 30000);
            await report({ step: "blocking" });
            const before = count();
            blockFor(10000);
            const atUnblock = count();
            await sleep(3000);
            const after = count();
            await report({ step: "resumed" });
            await sleep(2000);
            const later = count();
            for (const [, id] of all) await call(STOP, { leaseId: id });
            report({ step: "done", before, atUnblock, after, later });
          })();
        """ % leases)
        shell = self.session.launch(**self.mic.env())
        self.ws.wait_report(lambda r: r.get("step") in ("blocking", "failed"), timeout=120)
        time.sleep(0.5)
        baseline = vm_rss_kib(shell.pid)
        peak = baseline
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            peak = max(peak, vm_rss_kib(shell.pid))
            if "resumed" in [x.get("step") for x in list(self.ws.reports.queue)]:
                break
            time.sleep(0.1)
        # 16 leases make about 1.4 MB a second: 10 s of them unbounded would be 14 MB.
        if MEMORY_FIGURES_HOLD:
            self.assertLess(peak - baseline, 6 * 1024,
                            "the shell grew %d KiB while the page was blocked" % (peak - baseline))
        self.assertIn(DIAGNOSTIC, self.session.output(shell), "nothing was dropped: the bound was never reached")
        r = self.ws.wait_report(lambda r: r.get("step") == "done", timeout=60)
        # Frames flowed again once the page read, and kept coming.
        self.assertGreater(r["after"] - r["atUnblock"], leases * 100)
        self.assertGreater(r["later"] - r["after"], leases * 100)
        self.assertEqual(self.session.output(shell).count(DIAGNOSTIC), 1)


if __name__ == "__main__":
    unittest.main()
