"""A microphone for the shell: ALSA's file PCM plays a known ramp, paced in real
time by a private PulseAudio server's null sink.

The file PCM sits on top so the samples arrive exactly as written; its slave,
the null sink's monitor, only sets the pace. An unpaced source (a file PCM
over ALSA's null PCM) hands out frames thousands of times faster than real
time, far more than any page takes in."""

import os
import shutil
import signal
import struct
import subprocess
import time

RATE = 44100


def ramp(count=RATE):
    """Signed 16-bit samples that never repeat within 65536 of them."""
    out = []
    for i in range(count):
        v = (i * 37 + 5) & 0xFFFF
        out.append(v - 0x10000 if v >= 0x8000 else v)
    return out


def s16le(samples):
    return struct.pack("<%dh" % len(samples), *samples)


class Microphone:
    """The system's "default" ALSA capture device plays `samples` once, then
    whatever the file PCM gives past the end of its file."""

    def __init__(self, session, samples):
        self.session = session
        self.samples = samples
        directory = os.path.join(session.dir, "alsa")
        os.makedirs(directory, exist_ok=True)
        infile = os.path.join(directory, "in.raw")
        # The device's default input configuration is 32-bit float: each sample
        # ÷ 32768, which converts back to exactly the 16-bit value.
        with open(infile, "wb") as f:
            f.write(struct.pack("<%df" % len(samples), *[v / 32768.0 for v in samples]))
        self.config = os.path.join(directory, "asound.conf")
        with open(self.config, "w") as f:
            f.write('pcm.paced { type pulse device "nullsink.monitor" }\n')
            f.write('pcm.!default { type file slave.pcm "paced" file "/dev/null" infile "%s" format "raw" }\n'
                    % infile)
        if shutil.which("pulseaudio") is None:
            raise RuntimeError("the paced microphone needs PulseAudio (Debian package pulseaudio)")
        self.log = open(os.path.join(directory, "pulse.log"), "w+b")
        env = session.env()
        env.pop("DISPLAY", None)
        self.server = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no",
             "--load=module-null-sink sink_name=nullsink", "--load=module-native-protocol-unix"],
            env=env, stdout=self.log, stderr=self.log)
        socket = os.path.join(session.runtime_dir, "pulse", "native")
        deadline = time.monotonic() + 30
        while not os.path.exists(socket):
            if self.server.poll() is not None or time.monotonic() > deadline:
                self.close()
                raise RuntimeError("the PulseAudio server did not start")
            time.sleep(0.05)

    def env(self):
        """What the shell needs in its environment to use this microphone only."""
        return {"ALSA_CONFIG_PATH": self.config}

    def close(self):
        if self.server.poll() is None:
            self.server.send_signal(signal.SIGTERM)
            try:
                self.server.wait(10)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()
        self.log.close()
