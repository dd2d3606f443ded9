#!/usr/bin/env bash
# Renders the program's icon (data/icons/pelmora.svg) into the PNG sizes of the hicolor theme
# that are committed beside it. Run after changing the SVG; needs rsvg-convert or inkscape.
set -euo pipefail
cd "$(dirname "$0")/../data/icons"
for size in 16 24 32 48 64 128 256; do
  if command -v rsvg-convert >/dev/null; then
    rsvg-convert -w "$size" -h "$size" pelmora.svg -o "pelmora-$size.png"
  else
    inkscape pelmora.svg --export-type=png --export-filename="pelmora-$size.png" -w "$size" -h "$size" >/dev/null 2>&1
  fi
done
