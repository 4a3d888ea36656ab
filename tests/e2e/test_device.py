"""The device plugin from the workspace: microphone leases streaming 16-bit PCM
frames to page channels, their stop and their end at any page load, and the
storage listing behind the access rules."""

import base64
import unittest

from device_peers import Microphone, ramp, s16le
from harness import ShellTestCase

START = "plugin:dazo-device|media_start_pcm"
STOP = "plugin:dazo-device|media_stop_pcm"

# Page helpers: a channel that counts its messages and keeps the first bytes.
COLLECT_JS = r"""
window.START = "%s";
window.STOP = "%s";
window.KEEP = %d;
window.sleep = (ms) => new Promise((r) => setTimeout(r, ms));
window.until = async function (done, ms) {
  for (let waited = 0; !done() && waited < ms; waited += 20) await sleep(20);
  return done();
};
window.collector = function () {
  const c = { ch: new ipc.Channel(), count: 0, notBuffers: 0, sizes: {}, bytes: 0, kept: [] };
  c.ch.onmessage = (m) => {
    c.count++;
    if (!(m instanceof ArrayBuffer)) { c.notBuffers++; return; }
    c.sizes[m.byteLength] = (c.sizes[m.byteLength] || 0) + 1;
    if (c.bytes < KEEP) c.kept.push(new Uint8Array(m));
    c.bytes += m.byteLength;
  };
  return c;
};
window.summary = function (c) {
  let bin = "";
  for (const part of c.kept) for (let i = 0; i < part.length; i++) bin += String.fromCharCode(part[i]);
  return { count: c.count, notBuffers: c.notBuffers, sizes: c.sizes, head: btoa(bin.slice(0, KEEP)) };
};
"""


class DeviceTestCase(ShellTestCase):
    def setUp(self):
        super().setUp()
        self.samples = ramp()
        self.expected = s16le(self.samples)
        self.mic = Microphone(self.session, self.samples)
        self.ws.script("/collect.js", COLLECT_JS % (START, STOP, len(self.expected)))

    def tearDown(self):
        try:
            super().tearDown()
        finally:
            self.mic.close()

    def page(self, js, path="/"):
        self.workspace_page(js, path=path, head="<script src='/collect.js'></script>")

    def launch(self):
        return self.session.launch(**self.mic.env())

    def assert_frames(self, reply, summary):
        """Whole frames of the reply's size, and the ramp first, in order."""
        frame_bytes = max(64, reply["sampleRate"] * reply["frameMs"] // 1000) * reply["channels"] * 2
        self.assertEqual(frame_bytes, 882)
        self.assertEqual(summary["notBuffers"], 0)
        self.assertEqual(list(summary["sizes"]), [str(frame_bytes)])
        head = base64.b64decode(summary["head"])
        self.assertEqual(len(head), len(self.expected), "fewer bytes than the input file holds")
        if head != self.expected:
            at = next(i for i in range(len(head)) if head[i] != self.expected[i]) // 2
            self.fail("sample %d differs: got %r, expected %r" % (
                at, head[at * 2:at * 2 + 8].hex(), self.expected[at * 2:at * 2 + 8].hex()))


class Leases(DeviceTestCase):
    def test_leases_stream_the_input_to_their_own_channels_until_stopped(self):
        self.page("""
          (async function () {
            const out = {};
            out.storage = await call("plugin:dazo-device|storage_list_volumes");
            out.noChannel = await call(START, { frameMs: 10 });
            out.badFrameMs = await call(START, { frameMs: -1, onFrame: new ipc.Channel() });
            const lost = collector();
            out.unknown = await call(START, { device: " no-such-mic ", frameMs: 10, onFrame: lost.ch });

            const a = collector();
            out.a = await call(START, { frameMs: 10, onFrame: a.ch });
            out.aFull = await until(() => a.bytes >= KEEP, 30000);
            // A second lease while the first runs: it plays the file from its start.
            const b = collector();
            out.b = await call(START, { onFrame: b.ch });
            out.bFull = await until(() => b.bytes >= KEEP, 30000);

            out.stopA = await call(STOP, { leaseId: "pcm-1" });
            const aAtStop = a.count;
            const bAtStopA = b.count;
            out.bStillRunning = await until(() => b.count >= bAtStopA + 10, 5000);
            out.stopB = await call(STOP, { leaseId: "pcm-2" });
            const bAtStop = b.count;
            await sleep(1500);
            out.aLate = a.count - aAtStop;
            out.bLate = b.count - bAtStop;
            out.again = await call(STOP, { leaseId: "pcm-1" });
            out.unknownStop = await call(STOP, { leaseId: "pcm-99" });
            out.noLease = await call(STOP, {});
            out.lostCount = lost.count;
            out.aSummary = summary(a);
            out.bSummary = summary(b);
            report(Object.assign({ step: "leases" }, out));
          })();
        """)
        self.launch()
        r = self.ws.wait_report(lambda r: r.get("step") == "leases", timeout=120)

        self.assertEqual(r["storage"], {"ok": False,
                                        "error": "Command plugin:dazo-device|storage_list_volumes not allowed by ACL"})
        # Argument errors are the framework's plain texts, before any device opens.
        self.assertFalse(r["noChannel"]["ok"])
        self.assertIsInstance(r["noChannel"]["error"], str)
        self.assertIn("onFrame", r["noChannel"]["error"])
        self.assertFalse(r["badFrameMs"]["ok"])
        self.assertIsInstance(r["badFrameMs"]["error"], str)
        self.assertIn("frameMs", r["badFrameMs"]["error"])
        self.assertEqual(r["unknown"], {"ok": False, "error": {"code": "device_not_found",
                                                              "message": "device not found: no-such-mic"}})
        self.assertEqual(r["lostCount"], 0)

        # The refused start took no lease number.
        self.assertEqual(r["a"], {"ok": True, "value": {"leaseId": "pcm-1", "device": "default", "sampleRate": 44100,
                                                        "channels": 1, "frameMs": 10}})
        self.assertEqual(r["b"], {"ok": True, "value": {"leaseId": "pcm-2", "device": "default", "sampleRate": 44100,
                                                        "channels": 1, "frameMs": 10}})
        self.assertTrue(r["aFull"] and r["bFull"])
        self.assert_frames(r["a"]["value"], r["aSummary"])
        self.assert_frames(r["b"]["value"], r["bSummary"])

        for key in ("stopA", "stopB", "again", "unknownStop"):
            self.assertEqual(r[key], {"ok": True, "value": None}, key)
        self.assertFalse(r["noLease"]["ok"])
        self.assertIn("leaseId", r["noLease"]["error"])
        # Stopping one lease leaves the other streaming; nothing arrives after a stop's answer.
        self.assertTrue(r["bStillRunning"])
        self.assertEqual((r["aLate"], r["bLate"]), (0, 0))


class PageLoads(DeviceTestCase):
    def test_a_reload_in_one_window_ends_the_lease_of_another(self):
        # The extra window streams; the main window reloads; the extra
        # window's lease ends, and the reloaded page's lease takes the next number.
        self.page("""
          (async function () {
            if (sessionStorage.getItem("reloaded")) {
              await ipc.emit("e2e-reloaded", null);
              const c = collector();
              const r = await call(START, { frameMs: 10, onFrame: c.ch });
              const streamed = await until(() => c.count >= 10, 30000);
              await call(STOP, { leaseId: r.value && r.value.leaseId });
              report({ step: "reloaded", r, streamed });
              return;
            }
            let streaming = null;
            await ipc.listen("e2e-streaming", (e) => { streaming = e.payload; });
            window.open("/listener", "_blank");
            await until(() => streaming, 60000);
            sessionStorage.setItem("reloaded", "1");
            location.reload();
          })();
        """)
        self.page("""
          (async function () {
            let reloaded = false;
            await ipc.listen("e2e-reloaded", () => { reloaded = true; });
            const c = collector();
            const r = await call(START, { frameMs: 10, onFrame: c.ch });
            const streamed = await until(() => c.count >= 20, 30000);
            await ipc.emit("e2e-streaming", r.value && r.value.leaseId);
            await until(() => reloaded, 60000);
            const atReload = c.count;
            await sleep(1500);
            report({ step: "listener", r, streamed, reloaded, late: c.count - atReload });
          })();
        """, path="/listener")
        self.launch()
        listener = self.ws.wait_report(lambda r: r.get("step") == "listener", timeout=120)
        self.assertEqual(listener["r"]["value"]["leaseId"], "pcm-1")
        self.assertTrue(listener["streamed"])
        self.assertTrue(listener["reloaded"])
        self.assertEqual(listener["late"], 0)
        reloaded = self.ws.wait_report(lambda r: r.get("step") == "reloaded", timeout=60)
        self.assertEqual(reloaded["r"]["value"]["leaseId"], "pcm-2")
        self.assertTrue(reloaded["streamed"])


if __name__ == "__main__":
    unittest.main()
