#!/usr/bin/env bash
# Start-up, bridge round trip and idle memory against a plain WebKitGTK host.
set -euo pipefail
build=${1:?build directory}
exec /usr/bin/python3 "$(dirname "$0")/main_road_bench.py" "$build/dazo-desktop"
