#!/usr/bin/env bash
# Peak memory at the main menu: the release program on the sample data, a fresh per-user
# folder each run, a private 1366 x 768 X server. The logos are pressed through (as in
# bench/startup/run_startup.sh) until the main menu's probe colour shows; after a settle
# time the program's peak resident size (VmHWM) and its present resident size, split by
# mapping, are read from /proc and the program is stopped.
# With several programs the runs alternate (A B A B ...). Prints each run's VmHWM and, per
# program, the medians and the split of its last run: heap ([heap] and anonymous maps),
# mapped files (each library and the program's own text), shared memory.
# Beside them, when SFML's development files are installed (Debian: libsfml-dev), each round
# also runs the SFML 2.5 peer of the frame comparison (bench/render/sfml_peer.cpp: 10,000
# sprites drawn as one sf::VertexArray, a 1024 x 768 window) on the same X server, reads its
# VmHWM after the same settle time from its window's showing, and prints the ratio of each
# program's VmHWM median to the peer's against the goal of 1.3x.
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
peer=""
if pkg-config --exists sfml-graphics 2> /dev/null; then
  build_sfml_peer "$work/sfml_peer" || { echo "run_menu_memory: the SFML peer did not build" >&2; exit 1; }
  peer=$work/sfml_peer
else
  echo "run_menu_memory: SFML is not installed; no peer is measured"
fi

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

# peer_run: prints the peer's "<VmHWM kB> <VmRSS kB>" settle seconds after its window shows,
# or "fail <why>".
peer_run() {
  local hwm="" rss="" shown=""
  "$peer" 10000 va $((settle + 60)) > /dev/null 2> "$work/peer.err" &
  app_pid=$!
  for _ in $(seq 4000); do
    # SFML names no process on its window: the peer's window is the one of its title.
    if xdotool search --onlyvisible --name '^peer$' > /dev/null 2>&1; then shown=1; break; fi
    kill -0 "$app_pid" 2> /dev/null || break
  done
  if [[ -n $shown ]]; then
    sleep "$settle"
    hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$app_pid/status" 2> /dev/null)
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$app_pid/status" 2> /dev/null)
    split "$app_pid" > "$work/split.peer" 2> /dev/null
  fi
  stop_program
  if [[ -z $hwm ]]; then echo "fail the peer's window never showed"; return; fi
  echo "$hwm $rss"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for k in "${!apps[@]}"; do : > "$work/results.$k"; done
: > "$work/results.peer"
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
  if [[ -n $peer ]]; then
    read -r a b < <(peer_run)
    if [[ $a == fail ]]; then
      echo "run $r, SFML peer: FAIL: $b" >&2
      tail -n 20 "$work/peer.err" >&2
      exit 1
    fi
    printf 'run %d  %-50s VmHWM %7d kB  VmRSS %7d kB\n' "$r" "SFML peer (10,000 sprites, VertexArray)" "$a" "$b"
    echo "$a $b" >> "$work/results.peer"
  fi
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "medians over $runs runs:"
for k in "${!apps[@]}"; do
  hwm=$(awk '{ print $1 }' "$work/results.$k" | median)
  rss=$(awk '{ print $2 }' "$work/results.$k" | median)
  printf '  %-50s VmHWM %7d kB  VmRSS %7d kB\n' "${apps[$k]}" "$hwm" "$rss"
done
if [[ -n $peer ]]; then
  peer_hwm=$(awk '{ print $1 }' "$work/results.peer" | median)
  printf '  %-50s VmHWM %7d kB  VmRSS %7d kB\n' "SFML peer (10,000 sprites, VertexArray)" "$peer_hwm" \
    "$(awk '{ print $2 }' "$work/results.peer" | median)"
  echo "VmHWM at the main menu / the SFML peer's (goal: 1.30x or less; spread: lowest and highest of a round):"
  for k in "${!apps[@]}"; do
    hwm=$(awk '{ print $1 }' "$work/results.$k" | median)
    spread=$(paste -d' ' "$work/results.$k" "$work/results.peer" | awk '{ r = $1 / $3; if (NR == 1 || r < lo) lo = r; if (NR == 1 || r > hi) hi = r }
      END { printf "%.2f-%.2f", lo, hi }')
    awk -v a="$hwm" -v p="$peer_hwm" -v s="$spread" -v n="${apps[$k]}" 'BEGIN {
      r = a / p; printf "  %-50s %.2fx (%s)  %s\n", n, r, s, (r <= 1.30) ? "goal met" : "goal NOT met" }'
  done
fi
# summary <split file>: the split's totals by kind of mapping.
summary() {
  awk '
    { kb = $1; name = $3; for (i = 4; i <= NF; ++i) name = name " " $i
      if (name == "[heap]" || name == "[anon]") heap += kb
      else if (name ~ /^\/SYSV/) shm += kb
      else if (name ~ /^\//) files += kb
      else if (name ~ /SYSV|memfd|drm|shmem/) shm += kb
      else other += kb }
    END { printf "  heap+anon %d kB, mapped files %d kB, shared %d kB, other %d kB\n", heap, files, shm, other }' "$1"
}
if [[ -n $peer && -s $work/split.peer ]]; then
  echo "resident split of the last run, SFML peer:"
  summary "$work/split.peer"
  head -n 8 "$work/split.peer" | sed 's/^/  /'
fi
for k in "${!apps[@]}"; do
  echo "resident split of the last run at the menu, ${apps[$k]}:"
  summary "$work/split.$k"
  head -n 12 "$work/split.$k" | sed 's/^/  /'
  if [[ -n $peer && -s $work/split.peer ]]; then
    # Where the two differ most, mapping by mapping (a program's own text counted as one).
    echo "  largest differences from the peer's last run (program minus peer):"
    awk -v prog="${apps[$k]##*/}" '
      { name = $3; for (i = 4; i <= NF; ++i) name = name " " $i
        if (name ~ ("/" prog "$") || name ~ /\/sfml_peer$/) name = "(the program itself)"
        d[name] += (FILENAME ~ /peer$/) ? -$1 : $1 }
      END { for (n in d) if (d[n] != 0) printf "%8d kB  %s\n", d[n], n }' "$work/split.$k" "$work/split.peer" |
      sort -rn | awk '{ v = $1 < 0 ? -$1 : $1; print v "\t" $0 }' | sort -rn | cut -f2- | head -n "${MEMORY_DIFF_LINES:-8}" | sed 's/^/  /'
  fi
done
