#!/usr/bin/env bash
# Peak memory at the main menu: the release program on the sample data, a fresh per-user
# folder each run, a private 1366 x 768 X server. The logos are pressed through (as in
# bench/startup/run_startup.sh) until the main menu's probe colour shows; after a settle
# time the program's peak resident size (VmHWM) and its present resident size, split by
# mapping, are read from /proc and the program is stopped.
# With several programs the runs alternate (A B A B ...). Prints each run's VmHWM and, per
# program, the medians and the split of its last run: heap ([heap] and anonymous maps),
# mapped files (each library and the program's own text), shared memory.
#   bench/memory/run_menu_memory.sh [-n runs] [-s settle-seconds] <harborwatch2> [<other> ...]
# MEMORY_DISPLAY=:N uses that display number; otherwise the server picks a free one.
# The programs get this script's environment (SDL_AUDIODRIVER=dummy is set when unset).
set -uo pipefail

runs=5
settle=2
while [[ ${1:-} == -* ]]; do
  case $1 in
    -n) runs=$2; shift 2 ;;
    -s) settle=$2; shift 2 ;;
    *) break ;;
  esac
done
if [[ $# -lt 1 ]]; then
  echo "usage: run_menu_memory.sh [-n runs] [-s settle] <harborwatch2> [<other harborwatch2> ...]" >&2
  exit 2
fi
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
apps=("$@")
for tool in Xvfb xdotool awk; do
  command -v "$tool" > /dev/null || { echo "run_menu_memory: $tool is not installed" >&2; exit 1; }
done
for app in "${apps[@]}"; do
  root=$(cd "$(dirname "$app")/.." && pwd)
  [[ -x $app && -f $root/bin/data.dat && -f $root/sample-data-probes.txt ]] || {
    echo "run_menu_memory: $app is not a built program beside its data and probe table" >&2
    exit 1
  }
done
first_root=$(cd "$(dirname "${apps[0]}")/.." && pwd)
xprobe=${XPROBE:-$first_root/tests/e2e/e2e_xprobe}
[[ -x $xprobe ]] || { echo "run_menu_memory: no X helper at $xprobe" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/corvex-memory.XXXXXX")
xvfb_pid=""
app_pid=""
cleanup() {
  if [[ -n $app_pid ]]; then kill -KILL "$app_pid" 2> /dev/null; wait "$app_pid" 2> /dev/null; fi
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2> /dev/null; wait "$xvfb_pid" 2> /dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

if [[ -n ${MEMORY_DISPLAY:-} ]]; then
  Xvfb "$MEMORY_DISPLAY" -screen 0 1366x768x24 -nolisten tcp -noreset > "$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  export DISPLAY=$MEMORY_DISPLAY
else
  Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp -noreset 3> "$work/display" > "$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do grep -q '[0-9]' "$work/display" 2> /dev/null && break; sleep 0.05; done
  export DISPLAY=":$(tr -dc '0-9' < "$work/display")"
fi
for _ in $(seq 100); do xdotool getdisplaygeometry > /dev/null 2>&1 && break; sleep 0.05; done
xdotool getdisplaygeometry > /dev/null 2>&1 || { cat "$work/xvfb.log" >&2; echo "run_menu_memory: Xvfb did not start" >&2; exit 1; }

menu_probe() { awk '$1 == "main_menu" { print $2, $3, substr($4, 3); exit }' "$1"; }

# The split of /proc/<pid>/smaps by mapping name, in kB of resident memory: anonymous maps
# without a name are counted as "[anon]".
split() {
  awk '
    /^[0-9a-f]+-[0-9a-f]+ / { name = ($6 == "") ? "[anon]" : $6; for (i = 7; i <= NF; ++i) name = name " " $i; next }
    /^Rss:/ { rss[name] += $2 }
    END { for (n in rss) if (rss[n] > 0) printf "%8d kB  %s\n", rss[n], n }' "/proc/$1/smaps" | sort -rn
}

# one_run <program> <k>: prints "<VmHWM kB> <VmRSS kB>" or "fail <why>"; leaves the split in
# $work/split.<k>.
one_run() {
  local app=$1 k=$2 root home mx my mc tmap="" tmenu="" i spot=0 y hwm rss
  root=$(cd "$(dirname "$app")/.." && pwd)
  read -r mx my mc < <(menu_probe "$root/sample-data-probes.txt")
  home="$work/home"
  rm -rf "$home"
  mkdir -p "$home/.local/share"
  xdotool mousemove 150 650
  HOME=$home XDG_DATA_HOME=$home/.local/share "$app" > /dev/null 2> "$work/app.err" &
  app_pid=$!
  for i in $(seq 4000); do
    if xdotool search --onlyvisible --pid "$app_pid" > /dev/null 2>&1; then tmap=1; break; fi
    kill -0 "$app_pid" 2> /dev/null || break
  done
  if [[ -n $tmap ]]; then
    for i in $(seq 4000); do
      if ((spot ^= 1)); then y=560; else y=650; fi
      xdotool mousemove 150 "$y" click 1 2> /dev/null
      if [[ $("$xprobe" pixel "$mx" "$my" 2> /dev/null) == "$mc" ]]; then tmenu=1; break; fi
      kill -0 "$app_pid" 2> /dev/null || break
    done
  fi
  if [[ -n $tmenu ]]; then
    sleep "$settle"
    hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$app_pid/status")
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$app_pid/status")
    split "$app_pid" > "$work/split.$k"
  fi
  kill "$app_pid" 2> /dev/null
  wait "$app_pid" 2> /dev/null
  app_pid=""
  if [[ -z $tmap ]]; then echo "fail the window was never mapped"; return; fi
  if [[ -z $tmenu ]]; then echo "fail the main menu never showed"; return; fi
  echo "$hwm $rss"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for k in "${!apps[@]}"; do : > "$work/results.$k"; done
for r in $(seq "$runs"); do
  for k in "${!apps[@]}"; do
    read -r a b < <(one_run "${apps[$k]}" "$k")
    if [[ $a == fail ]]; then
      echo "run $r, ${apps[$k]}: FAIL: $b" >&2
      grep -v '^ALSA' "$work/app.err" | tail -n 20 >&2
      exit 1
    fi
    printf 'run %d  %-50s VmHWM %7d kB  VmRSS %7d kB\n' "$r" "${apps[$k]}" "$a" "$b"
    echo "$a $b" >> "$work/results.$k"
  done
done
echo "medians over $runs runs:"
for k in "${!apps[@]}"; do
  hwm=$(awk '{ print $1 }' "$work/results.$k" | median)
  rss=$(awk '{ print $2 }' "$work/results.$k" | median)
  printf '  %-50s VmHWM %7d kB  VmRSS %7d kB\n' "${apps[$k]}" "$hwm" "$rss"
done
for k in "${!apps[@]}"; do
  echo "resident split of the last run at the menu, ${apps[$k]}:"
  awk '
    { kb = $1; name = $3; for (i = 4; i <= NF; ++i) name = name " " $i
      if (name == "[heap]" || name == "[anon]") heap += kb
      else if (name ~ /^\/SYSV/) shm += kb
      else if (name ~ /^\//) files += kb
      else if (name ~ /SYSV|memfd|drm|shmem/) shm += kb
      else other += kb }
    END { printf "  heap+anon %d kB, mapped files %d kB, shared %d kB, other %d kB\n", heap, files, shm, other }' "$work/split.$k"
  head -n 12 "$work/split.$k" | sed 's/^/  /'
done
