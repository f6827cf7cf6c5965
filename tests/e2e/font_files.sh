#!/usr/bin/env bash
# The committed font atlas and metrics are exactly what tools/make_font renders from DejaVu Sans
# Bold (Debian's fonts-dejavu-core, which scripts/deps.sh installs).
set -euo pipefail
tools=${WENDRY_TOOLS:?WENDRY_TOOLS names the built tools folder}
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
[ -f "$font" ] || { echo "fonts-dejavu-core is not installed"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tools/make_font" "$font" "$work/fnt34.bmp" "$work/fnt34.tef"
cmp "$work/fnt34.bmp" data/texture/fnt34.bmp
cmp "$work/fnt34.tef" data/font/fnt34.tef
echo "font files match what make_font renders"
