#!/usr/bin/env bash
# Launch to the main menu with the logos pressed through, as a player in a hurry meets it:
# the release program on the sample data, a fresh per-user folder each run, a private
# 1024 x 768 X server (the first start is full screen). As soon as the program's window is
# mapped the script presses, again and again, where the main menu has no button, until the
# main menu's probe colour shows. Each press skips whatever logo is on screen, so what is
# measured is the program's own start-up and the main menu's, never a logo's fade. The
# presses alternate between two points far enough apart that none counts as the second
# half of a double click, which the logos would not take.
# With two programs the runs alternate (A B A B ...) so both meet the same machine load.
# Prints each run and, per program, the medians of launch -> window mapped and
# launch -> main menu, and with two programs the ratio of the menu medians.
#   bench/startup/run_startup.sh [-n runs] <harborwatch2> [<other harborwatch2>]
# Each program's build tree must hold its data (bin/data.dat) and the probe table
# (sample-data-probes.txt); the X helper is the first program's tests/e2e/e2e_xprobe
# unless XPROBE names one. STARTUP_DISPLAY=:N uses that display number for the private
# server instead of letting the server pick a free one. The programs get this script's
# environment: SDL_AUDIODRIVER=dummy, for one, leaves out the probing for a sound device on
# a machine that has none (up to 0.1 s, at random, in every start).
set -uo pipefail

runs=7
if [[ ${1:-} == -n ]]; then runs=$2; shift 2; fi
if [[ $# -lt 1 || $# -gt 2 ]]; then
  echo "usage: run_startup.sh [-n runs] <harborwatch2> [<other harborwatch2>]" >&2
  exit 2
fi
apps=("$@")
for tool in Xvfb xdotool bc; do
  command -v "$tool" > /dev/null || { echo "run_startup: $tool is not installed" >&2; exit 1; }
done
for app in "${apps[@]}"; do
  root=$(cd "$(dirname "$app")/.." && pwd)
  [[ -x $app && -f $root/bin/data.dat && -f $root/sample-data-probes.txt ]] || {
    echo "run_startup: $app is not a built program beside its data and probe table" >&2
    exit 1
  }
done
first_root=$(cd "$(dirname "${apps[0]}")/.." && pwd)
xprobe=${XPROBE:-$first_root/tests/e2e/e2e_xprobe}
[[ -x $xprobe ]] || { echo "run_startup: no X helper at $xprobe" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/corvex-startup.XXXXXX")
xvfb_pid=""
app_pid=""
cleanup() {
  if [[ -n $app_pid ]]; then kill -KILL "$app_pid" 2> /dev/null; wait "$app_pid" 2> /dev/null; fi
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2> /dev/null; wait "$xvfb_pid" 2> /dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

if [[ -n ${STARTUP_DISPLAY:-} ]]; then
  Xvfb "$STARTUP_DISPLAY" -screen 0 1024x768x24 -nolisten tcp -noreset > "$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  export DISPLAY=$STARTUP_DISPLAY
else
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3> "$work/display" > "$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do grep -q '[0-9]' "$work/display" 2> /dev/null && break; sleep 0.05; done
  export DISPLAY=":$(tr -dc '0-9' < "$work/display")"
fi
for _ in $(seq 100); do xdotool getdisplaygeometry > /dev/null 2>&1 && break; sleep 0.05; done
xdotool getdisplaygeometry > /dev/null 2>&1 || { cat "$work/xvfb.log" >&2; echo "run_startup: Xvfb did not start" >&2; exit 1; }

# The main menu's probe from a program's table: x y RRGGBB.
menu_probe() { awk '$1 == "main_menu" { print $2, $3, substr($4, 3); exit }' "$1"; }
now() { date +%s.%N; }
since() { echo "$1 - $2" | bc; }

# one_run <program>: prints "<mapped> <menu>" in seconds from launch, or "fail <why>".
one_run() {
  local app=$1 root home mx my mc t0 tmap="" tmenu="" i
  root=$(cd "$(dirname "$app")/.." && pwd)
  read -r mx my mc < <(menu_probe "$root/sample-data-probes.txt")
  home="$work/home"
  rm -rf "$home"
  mkdir -p "$home/.local/share"
  # The pointer rests where the presses go, before the window exists.
  xdotool mousemove 150 650
  local spot=0 y
  t0=$(now)
  HOME=$home XDG_DATA_HOME=$home/.local/share "$app" > /dev/null 2> "$work/app.err" &
  app_pid=$!
  for i in $(seq 4000); do
    if xdotool search --onlyvisible --pid "$app_pid" > /dev/null 2>&1; then tmap=$(now); break; fi
    kill -0 "$app_pid" 2> /dev/null || break
  done
  if [[ -n $tmap ]]; then
    for i in $(seq 4000); do
      # Neither point is on a main-menu button.
      if ((spot ^= 1)); then y=560; else y=650; fi
      xdotool mousemove 150 "$y" click 1 2> /dev/null
      if [[ $("$xprobe" pixel "$mx" "$my" 2> /dev/null) == "$mc" ]]; then tmenu=$(now); break; fi
      kill -0 "$app_pid" 2> /dev/null || break
    done
  fi
  kill "$app_pid" 2> /dev/null
  wait "$app_pid" 2> /dev/null
  app_pid=""
  if [[ -z $tmap ]]; then echo "fail the window was never mapped"; return; fi
  if [[ -z $tmenu ]]; then echo "fail the main menu never showed"; return; fi
  echo "$(since "$tmap" "$t0") $(since "$tmenu" "$t0")"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for k in "${!apps[@]}"; do : > "$work/results.$k"; done
for r in $(seq "$runs"); do
  for k in "${!apps[@]}"; do
    read -r a b < <(one_run "${apps[$k]}")
    if [[ $a == fail ]]; then
      echo "run $r, ${apps[$k]}: FAIL: $b" >&2
      grep -v '^ALSA' "$work/app.err" | tail -n 20 >&2
      exit 1
    fi
    printf 'run %d  %-40s mapped %.3f s  menu %.3f s\n' "$r" "${apps[$k]}" "$a" "$b"
    echo "$a $b" >> "$work/results.$k"
  done
done
echo "medians over $runs runs (launch -> window mapped, launch -> main menu):"
for k in "${!apps[@]}"; do
  map=$(awk '{ print $1 }' "$work/results.$k" | median)
  menu=$(awk '{ print $2 }' "$work/results.$k" | median)
  echo "$menu" > "$work/median.$k"
  printf '  %-40s mapped %.3f s  menu %.3f s\n' "${apps[$k]}" "$map" "$menu"
done
if [[ ${#apps[@]} -eq 2 ]]; then
  printf '  second / first (menu): %.2fx\n' "$(echo "$(cat "$work/median.1") / $(cat "$work/median.0")" | bc -l)"
fi
