#!/usr/bin/env bash
# Decodes the PSD benchmark's large document (2048 x 2048, 20 RLE layers) with our reader
# and with ImageMagick's convert (file.psd null:), alternating, each as a whole process, and
# prints the medians and convert's time over ours. The machine may be busy: only the ratio
# of one run means something. Skips (exit 0) when ImageMagick is not installed.
#   bench/psd/compare_convert.sh [path/to/psd_bench] [rounds]
set -euo pipefail

bench=${1:-build/release/bench/psd/psd_bench}
rounds=${2:-5}

convert_tool=""
for tool in magick convert; do
  if command -v "$tool" > /dev/null 2>&1 && "$tool" -version 2> /dev/null | grep -q ImageMagick; then
    convert_tool=$tool
    break
  fi
done
if [[ -z $convert_tool ]]; then
  echo "compare_convert: ImageMagick is not installed; skipped"
  exit 0
fi
if [[ ! -x $bench ]]; then
  echo "compare_convert: no benchmark program at $bench (build the release preset first)" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
doc=$work/large.psd
"$bench" --write_document="$doc"

# Wall and CPU (user + system) seconds of one command, as "wall cpu".
timed() {
  local TIMEFORMAT='%R %U %S'
  { time "$@" > /dev/null 2>&1; } 2>&1 | awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: > "$work/ours" && : > "$work/theirs"
for ((i = 0; i < rounds; ++i)); do
  timed "$bench" --decode_document="$doc" >> "$work/ours"
  timed "$convert_tool" "$doc" null: >> "$work/theirs"
done

ours_wall=$(cut -d' ' -f1 "$work/ours" | median)
ours_cpu=$(cut -d' ' -f2 "$work/ours" | median)
theirs_wall=$(cut -d' ' -f1 "$work/theirs" | median)
theirs_cpu=$(cut -d' ' -f2 "$work/theirs" | median)
echo "rounds: $rounds (median of each)"
echo "ours:    wall ${ours_wall} s, cpu ${ours_cpu} s"
echo "convert: wall ${theirs_wall} s, cpu ${theirs_cpu} s"
awk -v a="$theirs_wall" -v b="$ours_wall" -v c="$theirs_cpu" -v d="$ours_cpu" \
  'BEGIN { printf "convert / ours: wall %.2fx, cpu %.2fx\n", a / b, c / d }'
