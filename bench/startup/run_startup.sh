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
. "$(dirname "$0")/../common.sh"
check_programs run_startup "${apps[@]}"
start_menu_bench run_startup startup 1024x768 "${STARTUP_DISPLAY:-}"
since() { echo "$1 - $2" | bc; }

# one_run <program>: prints "<mapped> <menu>" in seconds from launch, or "fail <why>".
one_run() {
  launch_to_menu "$1"
  stop_program
  if [[ -z $tmap ]]; then echo "fail the window was never mapped"; return; fi
  if [[ -z $tmenu ]]; then echo "fail the main menu never showed"; return; fi
  echo "$(since "$tmap" "$t0") $(since "$tmenu" "$t0")"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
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
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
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
