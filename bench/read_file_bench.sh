#!/usr/bin/env bash
# Reading a 64 MiB opened file through desktop_read_file against a plain fetch
# of the same bytes in the same web view.
set -euo pipefail
build=${1:?build directory}
exec /usr/bin/python3 "$(dirname "$0")/read_file_bench.py" "$build/dazo-desktop"
