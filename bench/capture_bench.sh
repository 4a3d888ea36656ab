#!/usr/bin/env bash
# Microphone capture: throughput on the unpaced file PCM and real-time figures
# on a PulseAudio-paced source, each against arecord in the same run.
# usage: bench/capture_bench.sh BUILD_DIR   (CAPTURE_BENCH_SECONDS, default 60)
set -euo pipefail
build=${1:?usage: capture_bench.sh BUILD_DIR}
exec /usr/bin/python3 "$(dirname "$0")/capture/capture_bench.py" "$build/dazo-desktop"
