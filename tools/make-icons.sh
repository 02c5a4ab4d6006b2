#!/usr/bin/env bash
# Renders the icon's PNG sizes from data/icons/tuftrun.svg (our own drawing)
# into data/icons/, where they are committed: building needs no SVG renderer.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$top/data/icons/tuftrun.svg" -o "$top/data/icons/tuftrun-$size.png.tmp"
  mv "$top/data/icons/tuftrun-$size.png.tmp" "$top/data/icons/tuftrun-$size.png"
done
