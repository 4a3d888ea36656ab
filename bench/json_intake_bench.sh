#!/usr/bin/env bash
# The JSON intake on a 600 KB body of small objects against one string body of
# the same size. usage: bench/json_intake_bench.sh BUILD_DIR   (a build with the tests)
set -euo pipefail
build=${1:?usage: json_intake_bench.sh BUILD_DIR}
bench="$build/bench/json_intake_bench"
if [ ! -x "$bench" ]; then
  cmake --build "$build" --target json_intake_bench >/dev/null
fi
"$bench"
