"""Microphone capture benchmarks, each set against arecord on the same device
in the same run:

- throughput, on ALSA's unpaced file PCM: 16-bit frames per second that reach
  the page's onmessage against arecord reading the device to /dev/null, with
  every frame checked against the known input (goal: ratio >= 0.5, 0 lost);
- real time, on a file PCM paced by a private PulseAudio server's null sink:
  frames lost over the run at 10 ms frames (goal 0), the median and 99th
  percentile delay from the layer reading a block to the page's onmessage
  (goals <= 5 ms and <= 20 ms), and the shell's CPU time against arecord
  capturing the same source for the same time (goal: ratio <= 3).

The delay uses a small preloaded library that notes the wall-clock time of
each block the layer reads; the page notes Date.now() (the engine's clocks
tick in whole milliseconds, so delays are good to about a millisecond).
usage: capture_bench.py SHELL_BINARY   (CAPTURE_BENCH_SECONDS, default 60)
"""

import json
import os
import resource
import shutil
import statistics
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
import harness  # noqa: E402

RATE = 44100
FRAME = 441  # samples in a 10 ms frame at 44100 Hz, one channel
SECONDS = int(os.environ.get("CAPTURE_BENCH_SECONDS", "60"))
# A run of 5000 frames took about 35 ms, too short for the page's millisecond clock.
THROUGHPUT_FRAMES = int(os.environ.get("CAPTURE_BENCH_FRAMES", "20000"))
ARECORD_FRAMES = 200000
INV37 = pow(37, -1, 65536)

# The ramp: sample j is (37 j + 5) mod 65536 as a signed 16-bit value, so any
# sample tells its own position modulo 65536 samples.
PAGE_JS = r"""
(async function () {
  const FRAMES = %(frames)d, RAMP = %(ramp)d, INV = %(inv)d, PACED = %(paced)s, SECONDS = %(seconds)d;
  const expect = (j) => (((j * 37 + 5) & 0xFFFF) << 16) >> 16;
  const position = (v) => ((((v & 0xFFFF) - 5 + 65536) & 0xFFFF) * INV) & 0xFFFF;
  const st = { count: 0, lost: 0, bad: 0, sizes: {}, arrivals: [], first: 0, last: 0 };
  let next = 0;
  const ch = new __DAZO_IPC__.Channel();
  ch.onmessage = (m) => {
    const now = performance.now();
    const v = new Int16Array(m);
    st.sizes[m.byteLength] = (st.sizes[m.byteLength] || 0) + 1;
    if (st.count === 0) st.first = now;
    st.count++;
    // The engine's clocks tick in whole milliseconds: Date.now() is the wall
    // clock cut down to one, so half a millisecond is added on average.
    if (PACED) st.arrivals.push(Date.now() + 0.5);
    if (next < RAMP) {
      if (v[0] !== expect(next)) {
        // A gap: the frame's first sample says where it really starts.
        const at = next - (next & 0xFFFF) + position(v[0]);
        const ahead = at > next ? at - next : at + 65536 - next;
        st.lost += Math.round(ahead / v.length);
        next += ahead;
      }
      for (let i = 0; i < v.length; i++) if (v[i] !== expect(next + i) && next + i < RAMP) { st.bad++; break; }
    }
    next += v.length;
    if (!PACED && st.count === FRAMES) st.last = now;
  };
  const report = (x) => fetch("/report", { method: "POST", body: JSON.stringify(x) });
  const r = await __DAZO_IPC__.invoke("plugin:dazo-device|media_start_pcm", { frameMs: 10, onFrame: ch });
  await report({ step: "started", reply: r });
  if (PACED) {
    await new Promise((res) => setTimeout(res, SECONDS * 1000));
  } else {
    while (st.count < FRAMES) await new Promise((res) => setTimeout(res, 5));
    await report({ step: "done", count: FRAMES, lost: st.lost, bad: st.bad, sizes: st.sizes,
                   seconds: (st.last - st.first) / 1000 });
    return;  // the bench ends the shell; the rest of the backlog is not measured
  }
  await __DAZO_IPC__.invoke("plugin:dazo-device|media_stop_pcm", { leaseId: r.leaseId });
  await report({ step: "done", count: st.count, lost: st.lost, bad: st.bad, sizes: st.sizes,
                 arrivals: st.arrivals });
})();
"""


# Unpaced: RUNS leases of FRAMES frames each, every run beside the floor, the
# same number of bytes in 882-byte writes read raw from a plain pipe-backed body
# of the IPC scheme by the same page.
UNPACED_JS = r"""
(async function () {
  const FRAMES = %(frames)d, RUNS = %(runs)d, BYTES = %(bytes)d;
  const report = (x) => fetch("/report", { method: "POST", body: JSON.stringify(x) });
  const expect = (j) => (((j * 37 + 5) & 0xFFFF) << 16) >> 16;
  async function floor() {
    const res = await fetch("ipc://localhost/__probe%%2Fraw", { method: "POST",
      body: JSON.stringify({ bytes: FRAMES * BYTES, chunk: BYTES }) });
    const reader = res.body.getReader();
    let got = 0, t0 = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      if (got === 0) t0 = performance.now();
      got += value.byteLength;
    }
    return (got / BYTES - 1) / ((performance.now() - t0) / 1000);
  }
  async function capture() {
    const st = { count: 0, wrong: 0, first: 0, last: 0, sizes: {} };
    const ch = new __DAZO_IPC__.Channel();
    ch.onmessage = (m) => {
      if (st.count >= FRAMES) return;
      const v = new Int16Array(m);
      st.sizes[m.byteLength] = (st.sizes[m.byteLength] || 0) + 1;
      if (st.count === 0) { st.first = performance.now(); if (v[0] !== expect(0)) st.wrong++; }
      st.count++;
      if (st.count === FRAMES) st.last = performance.now();
    };
    const r = await __DAZO_IPC__.invoke("plugin:dazo-device|media_start_pcm", { frameMs: 10, onFrame: ch });
    while (st.count < FRAMES) await new Promise((res) => setTimeout(res, 5));
    await __DAZO_IPC__.invoke("plugin:dazo-device|media_stop_pcm", { leaseId: r.leaseId });
    st.rate = (FRAMES - 1) / ((st.last - st.first) / 1000);
    return st;
  }
  const ours = [], floors = [];
  let wrong = 0, sizes = {};
  for (let i = 0; i < RUNS; i++) {
    floors.push(await floor());
    const st = await capture();
    ours.push(st.rate);
    wrong += st.wrong;
    sizes = Object.assign(sizes, st.sizes);
    await new Promise((res) => setTimeout(res, 300));
  }
  await report({ step: "started", reply: { sampleRate: 44100 } });
  await report({ step: "done", ours, floors, wrong, sizes });
})().catch((e) => fetch("/report", { method: "POST", body: JSON.stringify({ step: "done", error: String(e) }) }));
"""
UNPACED_RUNS = int(os.environ.get("BENCH_RUNS", "5"))

# The real-time floor: no capture at all, the same 882-byte frames written
# every 10 ms to a plain pipe-backed body of the IPC scheme, read raw by the
# same page for the same time: what the engine alone costs to carry them.
PACED_FLOOR_JS = r"""
(async function () {
  const SECONDS = %(seconds)d, BYTES = %(bytes)d;
  const report = (x) => fetch("/report", { method: "POST", body: JSON.stringify(x) });
  const res = await fetch("ipc://localhost/__probe%%2Fraw", { method: "POST",
    body: JSON.stringify({ bytes: SECONDS * 100 * BYTES, chunk: BYTES, interval_us: 10000 }) });
  const reader = res.body.getReader();
  await report({ step: "started", reply: { sampleRate: 44100 } });
  let got = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    got += value.byteLength;
  }
  await report({ step: "done", bytes: got });
})().catch((e) => fetch("/report", { method: "POST", body: JSON.stringify({ step: "done", error: String(e) }) }));
"""


def write_ramp_f32(path, samples):
    """The ramp as 32-bit floats (each sample / 32768), the device's default format."""
    with open(path, "wb") as f:
        for start in range(0, samples, RATE):
            values = []
            for j in range(start, min(samples, start + RATE)):
                v = (j * 37 + 5) & 0xFFFF
                values.append((v - 0x10000 if v >= 0x8000 else v) / 32768.0)
            f.write(struct.pack("<%df" % len(values), *values))


def write_config(session, name, slave, infile):
    path = os.path.join(session.dir, name)
    with open(path, "w") as f:
        f.write("pcm.null { type null }\n")
        f.write('pcm.paced { type pulse device "nullsink.monitor" }\n')
        f.write('pcm.!default { type file slave.pcm %s file "/dev/null" infile "%s" format "raw" }\n'
                % (slave, infile))
    return path


def cpu_seconds(pid):
    """User and system time of a process and its descendants that still run."""
    tick = os.sysconf("SC_CLK_TCK")
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                children.setdefault(int(fields[1]), []).append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    own = total = 0.0
    todo = [pid]
    while todo:
        p = todo.pop()
        todo.extend(children.get(p, []))
        try:
            with open("/proc/%d/stat" % p) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            t = (int(fields[11]) + int(fields[12])) / tick
        except (OSError, IndexError, ValueError):
            continue
        total += t
        if p == pid:
            own = t
    return own, total


def arecord(session, config, args):
    """Runs arecord on the device; its wall time and CPU time in seconds."""
    env = session.env(ALSA_CONFIG_PATH=config)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    started = time.monotonic()
    subprocess.run(["arecord", "-q", "-D", "default", "-f", "FLOAT_LE", "-c", "1", "-r", str(RATE), "-t", "raw",
                    *args, "/dev/null"], env=env, check=True)
    wall = time.monotonic() - started
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def run_page(session, shell, config, paced, ramp_samples, extra_env=None, script=None):
    session.workspace.routes.clear()
    script = script or (PAGE_JS % {"frames": THROUGHPUT_FRAMES, "ramp": ramp_samples, "inv": INV37,
                         "paced": "true" if paced else "false", "seconds": SECONDS} if paced else
              UNPACED_JS % {"frames": THROUGHPUT_FRAMES, "runs": UNPACED_RUNS, "bytes": FRAME * 2})
    session.workspace.page("/", "<!doctype html><meta charset=utf-8><script>%s</script>" % script)
    proc = session.launch(binary=shell, ALSA_CONFIG_PATH=config, **(extra_env or {}))
    try:
        started = session.workspace.wait_report(lambda r: r.get("step") == "started", timeout=120)
        if not isinstance(started["reply"], dict) or started["reply"].get("sampleRate") != RATE:
            raise RuntimeError("the lease did not start as expected: %r" % started["reply"])
        cpu_before = cpu_seconds(proc.pid)
        done = session.workspace.wait_report(lambda r: r.get("step") == "done", timeout=SECONDS + 180)
        cpu_after = cpu_seconds(proc.pid)
        return done, (cpu_after[0] - cpu_before[0], cpu_after[1] - cpu_before[1])
    finally:
        session.stop(proc)


def bench_throughput(session, shell):
    samples = THROUGHPUT_FRAMES * FRAME
    infile = os.path.join(session.dir, "throughput.raw")
    write_ramp_f32(infile, samples)
    config = write_config(session, "unpaced.conf", "{ type plug slave { pcm null format S16_LE rate 44100 channels 1 } }",
                          infile)
    done, _ = run_page(session, shell, config, False, samples)
    if "error" in done:
        raise SystemExit("[bench] pcm unpaced: %s" % done["error"])
    shell_rate = statistics.median(done["ours"])
    floor_rate = statistics.median(done["floors"])
    wall, _ = arecord(session, config, ["-s", str(ARECORD_FRAMES * FRAME)])
    arecord_rate = ARECORD_FRAMES / wall
    whole = list(done["sizes"]) == [str(FRAME * 2)]
    print("pcm unpaced: %d frames into onmessage at %.0f frames/s, raw stream floor %.0f frames/s, ratio %.2f "
          "(goal >= 0.8); arecord %.0f frames/s; first frame wrong %d, whole frames %s (goal 0, yes)"
          % (THROUGHPUT_FRAMES, shell_rate, floor_rate, shell_rate / floor_rate, arecord_rate, done["wrong"],
             "yes" if whole else "no %r" % done["sizes"]))


def start_pulse(session):
    env = session.env()
    env.pop("DISPLAY", None)
    log = open(os.path.join(session.dir, "pulse.log"), "wb")
    server = subprocess.Popen(
        ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no",
         "--load=module-null-sink sink_name=nullsink", "--load=module-native-protocol-unix"],
        env=env, stdout=log, stderr=log)
    socket = os.path.join(session.runtime_dir, "pulse", "native")
    deadline = time.monotonic() + 30
    while not os.path.exists(socket):
        if server.poll() is not None or time.monotonic() > deadline:
            raise RuntimeError("the PulseAudio server did not start")
        time.sleep(0.05)
    return server


def block_times(log_path):
    """(first sample index, wall time) of each block the layer read."""
    blocks, at = [], 0
    with open(log_path) as f:
        for line in f:
            stamp, count = line.split()
            blocks.append((at, float(stamp) * 1000.0))
            at += int(count)
    return blocks, at


def bench_real_time(session, shell, preload):
    samples = (SECONDS + 10) * RATE
    infile = os.path.join(session.dir, "paced.raw")
    write_ramp_f32(infile, samples)
    config = write_config(session, "paced.conf", '"paced"', infile)
    server = start_pulse(session)
    try:
        log_path = os.path.join(session.dir, "blocks.log")
        done, (cpu_shell, cpu_tree) = run_page(session, shell, config, True, samples,
                                               {"LD_PRELOAD": preload, "READI_CLOCK_LOG": log_path})
        blocks, delivered = block_times(log_path)
        # Frame f is complete once the block holding its last sample is read.
        delays, b = [], 0
        for f, arrival in enumerate(done["arrivals"]):
            last = (f + 1) * FRAME - 1
            while b + 1 < len(blocks) and blocks[b + 1][0] <= last:
                b += 1
            delays.append(arrival - blocks[b][1])
        delays.sort()
        median = statistics.median(delays)
        p99 = delays[min(len(delays) - 1, int(len(delays) * 0.99))]
        _, arecord_cpu = arecord(session, config, ["-d", str(SECONDS), "--period-size=%d" % FRAME])
    finally:
        server.terminate()
        server.wait()
    print("capture real time, PulseAudio null sink, %d s of 10 ms frames: %d frames, lost %d, wrong %d (goal 0); "
          "delay median %.1f ms, p99 %.1f ms (goals <= 5, <= 20)"
          % (SECONDS, done["count"], done["lost"], done["bad"], median, p99))
    print("pcm cpu shell: real-time capture for %d s, shell %.2f s, arecord %.2f s, ratio %.2f (goal <= 1.5)"
          % (SECONDS, cpu_shell, arecord_cpu, cpu_shell / max(arecord_cpu, 0.01)))
    print("pcm cpu with web processes: %.2f s, arecord %.2f s, ratio %.2f (goal <= 3)"
          % (cpu_tree, arecord_cpu, cpu_tree / max(arecord_cpu, 0.01)))
    floor, (floor_shell, floor_tree) = run_page(
        session, shell, config, True, samples,
        script=PACED_FLOOR_JS % {"seconds": SECONDS, "bytes": FRAME * 2})
    if "error" in floor:
        raise SystemExit("[bench] pcm cpu floor: %s" % floor["error"])
    print("[bench] pcm cpu floor: no capture, 882-byte writes every 10 ms to a raw scheme body for %d s: "
          "shell %.2f s, with web processes %.2f s; against arecord %.2f and %.2f (the engine's own share of the "
          "two figures above)" % (SECONDS, floor_shell, floor_tree, floor_shell / max(arecord_cpu, 0.01),
                                  floor_tree / max(arecord_cpu, 0.01)))


def main():
    shell = sys.argv[1]
    preload_dir = harness.tempfile.mkdtemp(prefix="dazo-capture-bench-")
    preload = os.path.join(preload_dir, "readi_clock.so")
    try:
        subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", preload, os.path.join(HERE, "readi_clock.c"), "-ldl"],
                       check=True)
        session = harness.Session()
        try:
            bench_throughput(session, shell)
            if shutil.which("pulseaudio"):
                bench_real_time(session, shell, preload)
            else:
                print("capture real time: skipped, PulseAudio is not installed (Debian package pulseaudio)")
        finally:
            session.close()
    finally:
        shutil.rmtree(preload_dir, ignore_errors=True)


if __name__ == "__main__":
    main()
