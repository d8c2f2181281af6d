#!/usr/bin/env bash
# Renders the committed PNG icons from dangavilkiai.svg (run again after
# changing it; needs rsvg-convert from Debian's librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
    mkdir -p "${size}x${size}"
    rsvg-convert -w "$size" -h "$size" dangavilkiai.svg -o "${size}x${size}/dangavilkiai.png"
done
