#!/usr/bin/env bash
# Rebuilds the application icons from mark.svg. The outputs are committed, so
# the build itself needs none of these tools:
#   rsvg-convert (librsvg2-bin), convert (imagemagick), python3.
set -euo pipefail
cd "$(dirname "$0")"

for tool in rsvg-convert convert python3; do
  command -v "$tool" >/dev/null || { echo "regenerate.sh: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

render() {  # size, output: 8-bit RGBA PNG, with no time stamps so reruns give the same bytes
  rsvg-convert --width "$1" --height "$1" --format png mark.svg --output "$work/raw.png"
  convert "$work/raw.png" -define png:exclude-chunks=date,time,tIME "PNG32:$2"
}

for size in 16 24 32 48 64 128 256 512; do
  render "$size" "$work/$size.png"
done

cp "$work/32.png" 32x32.png
cp "$work/128.png" 128x128.png
cp "$work/256.png" 128x128@2x.png

# The default window icon: raw 32x32 8-bit RGBA, row by row, 4096 bytes.
convert "$work/32.png" -alpha on -depth 8 "RGBA:32x32.rgba"
[ "$(stat -c %s 32x32.rgba)" -eq 4096 ] || { echo "regenerate.sh: 32x32.rgba is not 4096 bytes" >&2; exit 1; }

convert "$work/16.png" "$work/24.png" "$work/32.png" "$work/48.png" "$work/64.png" "$work/256.png" icon.ico

# ImageMagick 6 cannot write ICNS. The container is simple: "icns" and the
# total length, then entries of a four-letter type, their length and PNG data
# (all lengths big-endian and counting their own 8-byte header).
python3 - "$work" <<'PY'
import struct, sys
work = sys.argv[1]
entries = [(b"icp4", 16), (b"icp5", 32), (b"ic07", 128), (b"ic08", 256), (b"ic09", 512)]
body = b""
for kind, size in entries:
    with open(f"{work}/{size}.png", "rb") as f:
        png = f.read()
    body += kind + struct.pack(">I", len(png) + 8) + png
with open("icon.icns", "wb") as f:
    f.write(b"icns" + struct.pack(">I", len(body) + 8) + body)
PY

echo "regenerate.sh: icons rebuilt from mark.svg"
