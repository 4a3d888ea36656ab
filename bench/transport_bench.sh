#!/usr/bin/env bash
# The page transport: 1 MiB events into a listening page against the raw
# stream floor, and the web process's memory after 1 GiB of channel messages.
set -euo pipefail
build=${1:?build directory}
exec /usr/bin/python3 "$(dirname "$0")/transport_bench.py" "$build/dazo-desktop"
