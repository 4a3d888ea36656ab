#!/usr/bin/env bash
# One-shot sidecar requests from a page against spawning the same sidecar
# directly: 500 round trips each (BENCH_ROUNDS), in turns of 100, medians and
# their ratio.
# usage: bench/sync_bench.sh BUILD_DIR   (a build with the tests)
set -euo pipefail
build=${1:?usage: sync_bench.sh BUILD_DIR}
if [ ! -x "$build/bench/sync_spawn_floor" ] || [ ! -x "$build/tests/support/dazo-sync" ]; then
  cmake --build "$build" --target sync_spawn_floor test_sidecar >/dev/null
fi
exec /usr/bin/python3 "$(dirname "$0")/sync/sync_bench.py" "$build"
