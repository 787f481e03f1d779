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
. "$(dirname "$0")/../common.sh"
check_programs run_menu_memory "${apps[@]}"
start_menu_bench run_menu_memory memory 1366x768 "${MEMORY_DISPLAY:-}"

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
  local k=$2 hwm="" rss=""
  launch_to_menu "$1"
  if [[ -n $tmenu ]]; then
    sleep "$settle"
    hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$app_pid/status")
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$app_pid/status")
    split "$app_pid" > "$work/split.$k"
  fi
  stop_program
  if [[ -z $tmap ]]; then echo "fail the window was never mapped"; return; fi
  if [[ -z $tmenu ]]; then echo "fail the main menu never showed"; return; fi
  echo "$hwm $rss"
}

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
