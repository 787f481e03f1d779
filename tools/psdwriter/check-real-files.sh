#!/usr/bin/env bash
# Run by hand: writes layered documents with ImageMagick (Debian package imagemagick) and
# prints what our decoder reads from them. Not part of CI.
#   tools/psdwriter/check-real-files.sh <build folder>
set -euo pipefail
build=${1:?usage: $0 <build folder>}
dump="$build/tools/psdwriter/psd_dump"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
command -v convert >/dev/null || { echo "needs ImageMagick (apt-get install imagemagick)"; exit 2; }

layers=( -size 20x10 xc:red
  \( -size 8x6 xc:"rgba(0,0,255,0.5)" -repage +3+2 -set label blue \)
  \( -size 5x5 xc:lime -repage +10+4 -set label green \) )
convert "${layers[@]}" -depth 8 -compress RLE "$out/rgb8_rle.psd"
convert "${layers[@]}" -depth 8 -compress Zip "$out/rgb8_zip.psd"
convert "${layers[@]}" -depth 16 "$out/rgb16.psd"
convert -size 16x16 gradient:black-white \( -size 4x4 xc:gray50 -repage +1+1 \) "$out/grey.psd"
convert -size 9x9 xc:"cmyk(10%,20%,30%,0%)" -colorspace CMYK \
  \( -size 3x3 xc:"cmyk(0,0,0,100%)" -colorspace CMYK -repage +2+2 \) "$out/cmyk.psd"
convert -size 12x12 xc:red "$out/flat.psd"
"$dump" "$out"/*.psd
