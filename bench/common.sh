# Shared by the benchmark scripts; the caller sets xvfb_pid="" and stops that server on exit.

# ensure_display <script name>: with no DISPLAY, a private Xvfb on the first free display
# number from 150 (its pid in xvfb_pid), and DISPLAY set to it once its socket is there.
ensure_display() {
  [[ -n ${DISPLAY:-} ]] && return 0
  command -v Xvfb > /dev/null || { echo "$1: no display and no Xvfb" >&2; exit 1; }
  local n
  for n in $(seq 150 199); do
    [[ -e /tmp/.X11-unix/X$n ]] && continue
    Xvfb ":$n" -screen 0 1366x768x24 -nolisten tcp > /dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    break
  done
  for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X${DISPLAY#:} ]] && break; sleep 0.1; done
}

# build_sfml_peer <output>: builds the SFML 2.5 peer (bench/render/sfml_peer.cpp) that the
# frame comparison and the memory benchmark set beside the program; needs SFML's development
# files (pkg-config sfml-graphics), which the caller checks first.
build_sfml_peer() {
  # shellcheck disable=SC2046
  g++ -O2 -o "$1" "$(dirname "${BASH_SOURCE[0]}")/render/sfml_peer.cpp" $(pkg-config --cflags --libs sfml-graphics)
}

# --- launching the program to its main menu (run_startup.sh, run_menu_memory.sh) -----------

# check_programs <script name> <program>...: each is a built program beside its data and probe
# table; sets xprobe to $XPROBE or the first program's tests/e2e/e2e_xprobe.
check_programs() {
  local name=$1 app root first_root
  shift
  for app in "$@"; do
    root=$(cd "$(dirname "$app")/.." && pwd)
    [[ -x $app && -f $root/bin/data.dat && -f $root/sample-data-probes.txt ]] || {
      echo "$name: $app is not a built program beside its data and probe table" >&2
      exit 1
    }
  done
  first_root=$(cd "$(dirname "$1")/.." && pwd)
  xprobe=${XPROBE:-$first_root/tests/e2e/e2e_xprobe}
  [[ -x $xprobe ]] || { echo "$name: no X helper at $xprobe" >&2; exit 1; }
}

# start_menu_bench <script name> <work name> <width>x<height> [<display>]: a scratch folder
# ($work), the program ($app_pid) and the X server ($xvfb_pid) stopped on exit, and a private
# Xvfb on the display given or on one it picks itself.
start_menu_bench() {
  local name=$1 size=$3 fixed=${4:-}
  work=$(mktemp -d "${TMPDIR:-/tmp}/corvex-$2.XXXXXX")
  xvfb_pid=""
  app_pid=""
  trap menu_bench_cleanup EXIT
  if [[ -n $fixed ]]; then
    Xvfb "$fixed" -screen 0 "${size}x24" -nolisten tcp -noreset > "$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    export DISPLAY=$fixed
  else
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3> "$work/display" > "$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do grep -q '[0-9]' "$work/display" 2> /dev/null && break; sleep 0.05; done
    export DISPLAY=":$(tr -dc '0-9' < "$work/display")"
  fi
  for _ in $(seq 100); do xdotool getdisplaygeometry > /dev/null 2>&1 && break; sleep 0.05; done
  xdotool getdisplaygeometry > /dev/null 2>&1 || { cat "$work/xvfb.log" >&2; echo "$name: Xvfb did not start" >&2; exit 1; }
}
menu_bench_cleanup() {
  if [[ -n $app_pid ]]; then kill -KILL "$app_pid" 2> /dev/null; wait "$app_pid" 2> /dev/null; fi
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2> /dev/null; wait "$xvfb_pid" 2> /dev/null; fi
  rm -rf "$work"
}

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# launch_to_menu <program>: starts it in a fresh per-user folder and, once its window is
# mapped, presses where the main menu has no button until the main menu's probe colour shows.
# Each press skips whatever logo is on screen; the presses alternate between two points far
# enough apart that none counts as the second half of a double click. Sets t0 (launch), tmap
# and tmenu (date stamps, empty when not reached) and leaves the program running as $app_pid.
launch_to_menu() {
  local app=$1 root home mx my mc i spot=0 y
  root=$(cd "$(dirname "$app")/.." && pwd)
  read -r mx my mc < <(awk '$1 == "main_menu" { print $2, $3, substr($4, 3); exit }' "$root/sample-data-probes.txt")
  # The probe is a design point: the full-screen window shows the 768 design rows scaled to the
  # display's height, the 1024 design columns centred in its width.
  read -r mx my < <(xdotool getdisplaygeometry | awk -v x="$mx" -v y="$my" \
    '{ s = $2 / 768; printf "%d %d\n", ($1 - 1024 * s) / 2 + (x + 0.5) * s, (y + 0.5) * s }')
  home="$work/home"
  rm -rf "$home"
  mkdir -p "$home/.local/share"
  # The pointer rests where the presses go, before the window exists.
  xdotool mousemove 150 650
  tmap="" tmenu=""
  t0=$(now)
  HOME=$home XDG_DATA_HOME=$home/.local/share "$app" > /dev/null 2> "$work/app.err" &
  app_pid=$!
  for i in $(seq 4000); do
    if xdotool search --onlyvisible --pid "$app_pid" > /dev/null 2>&1; then tmap=$(now); break; fi
    kill -0 "$app_pid" 2> /dev/null || break
  done
  [[ -n $tmap ]] || return 0
  for i in $(seq 4000); do
    if ((spot ^= 1)); then y=560; else y=650; fi
    xdotool mousemove 150 "$y" click 1 2> /dev/null
    if [[ $("$xprobe" pixel "$mx" "$my" 2> /dev/null) == "$mc" ]]; then tmenu=$(now); break; fi
    kill -0 "$app_pid" 2> /dev/null || break
  done
}

# stop_program: ends $app_pid and waits for it.
stop_program() {
  kill "$app_pid" 2> /dev/null
  wait "$app_pid" 2> /dev/null
  app_pid=""
}
