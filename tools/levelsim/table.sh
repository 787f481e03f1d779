#!/usr/bin/env bash
# Prints the table of the level simulations' golden summaries: per level and mode, the
# careless, sensible and strong builds' result, lives kept of the start lives, game time in
# minutes and stars (markdown). usage: tools/levelsim/table.sh
set -euo pipefail
golden=$(cd "$(dirname "$0")" && pwd)/golden
cell() {
  local f=$golden/$1.txt
  [ -f "$f" ] || { printf '%s' '-'; return; }
  awk -F': ' '
    $1 == "result" { r = $2 }
    $1 == "lives" { split($2, l, " of "); kept = l[1] + 0; start = l[2] + 0 }
    $1 == "game time" { t = $2 / 60 }
    $1 == "stars" { s = $2 }
    END { printf "%s %d/%d %.1f min %d*", r, kept, start, t, s }' "$f"
}
echo "| level | mode | careless | sensible | strong |"
echo "|---|---|---|---|---|"
for mode in e n h hc; do
  case $mode in e) name=easy ;; n) name=normal ;; h) name=hard ;; hc) name=hardcore ;; esac
  for f in "$golden"/"${mode}"[0-9][0-9]_sensible.txt; do
    [ -f "$f" ] || continue
    key=$(basename "$f" _sensible.txt)
    level=${key#"$mode"}
    echo "| ${level:0:1}-${level:1:1} | $name | $(cell "${key}_careless") | $(cell "${key}_sensible") | $(cell "${key}_strong") |"
  done
done
