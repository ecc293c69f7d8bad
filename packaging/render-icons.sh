#!/usr/bin/env bash
# Renders the PNG sizes of the program's icon from its SVG into the hicolor layout beside it.
# Run after changing the SVG and commit the PNGs with it (needs rsvg-convert: librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/icons/hicolor"
svg=scalable/apps/org.novarel.Novarel.svg
for size in 16 22 24 32 48 64 128 256 512; do
  mkdir -p "${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" "$svg" -o "${size}x${size}/apps/org.novarel.Novarel.png"
done
