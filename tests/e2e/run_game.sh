#!/usr/bin/env bash
# The whole game as a new player meets it: the program on the sample data under a private
# 1024 x 768 X server (the first start is full screen, so design pixels are screen pixels),
# a fresh per-user folder, and synthetic clicks and keys. Every step waits, bounded, for the
# probe colour of the screen it expects; click points come from the sample data (layers.xml
# rectangles, the level's spots, the tower menu's geometry), never guessed. A numbered
# screenshot of every screen reached stays in the shots folder; a failure names the last one
# and prints the tail of log.html.
#
# usage: run_game.sh <harborwatch2> <e2e_xprobe> <shots folder>
# The program's build tree holds its data (bin/data.dat), the loose staging copy the click
# points are read from (sample-data/) and the probe table (sample-data-probes.txt).
# Exits 77 (skipped) when Xvfb, xdotool or ImageMagick's import is missing.
set -uo pipefail

app=$1
probe=$2
shots=$3
readonly SKIP=77

build_root=$(cd "$(dirname "$app")/.." && pwd)
staging="$build_root/sample-data"
probe_table="$build_root/sample-data-probes.txt"

say() { echo "game: $*"; }

work=$(mktemp -d "${TMPDIR:-/tmp}/corvex-game.XXXXXX")
xvfb_pid=""
app_pid=""
cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then kill -KILL "$app_pid" 2>/dev/null; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

home="$work/home"
user_folder="$home/.local/share/Tallmoor/HarborWatch2"
log_file="$user_folder/log.html"
last_shot=""

fail() {
  echo "game: FAIL: $*" >&2
  [ -n "$last_shot" ] && echo "game: the last screenshot: $last_shot" >&2
  echo "game: every screenshot: $shots" >&2
  if [ -s "$work/app.err" ]; then
    echo "--- app.err (last lines)" >&2
    grep -v "^ALSA lib" "$work/app.err" | tail -n 60 >&2
  fi
  if [ -f "$log_file" ]; then
    echo "--- log.html (last lines, without markup)" >&2
    sed -e 's/<[^>]*>//g' "$log_file" | grep -v '^[[:space:]]*$' | tail -n 25 >&2
  fi
  exit 1
}

. "$(dirname "$0")/common.sh"

for tool in Xvfb xdotool import; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    say "SKIPPED: $tool is not installed (scripts/install-deps installs it)"
    exit $SKIP
  fi
done
[ -x "$app" ] || fail "no program at $app"
[ -f "$build_root/bin/data.dat" ] || fail "no data.dat beside the program (the sample_data target makes it)"
[ -f "$probe_table" ] || fail "no probe table $probe_table"
[ -d "$staging/brim" ] || fail "no staging copy of the data under $staging"
rm -rf "$shots"
mkdir -p "$shots" "$home/.local/share"

# --- the sample data: probes, layout rectangles, spots --------------------------------------
# probe <key>: sets probe_x probe_y probe_colour (RRGGBB) from the generator's table.
probe() {
  local line
  line=$(awk -v k="$1" '$1 == k { print $2, $3, substr($4, 3); exit }' "$probe_table")
  [ -n "$line" ] || fail "the probe table has no '$1'"
  read -r probe_x probe_y probe_colour <<<"$line"
}

# centre_of <layout folder> <layer name>: sets cx cy to the centre of the layer's rectangle.
centre_of() {
  local file="$staging/$1/layers.xml" line x y w h
  [ -f "$file" ] || fail "no layout $1"
  line=$(grep -F "name=\"$2\"" "$file" | head -n 1)
  [ -n "$line" ] || fail "the layout $1 has no layer $2"
  x=$(sed -E 's/.* x="(-?[0-9]+)".*/\1/' <<<"$line")
  y=$(sed -E 's/.* y="(-?[0-9]+)".*/\1/' <<<"$line")
  w=$(sed -E 's/.* width="([0-9]+)".*/\1/' <<<"$line")
  h=$(sed -E 's/.* height="([0-9]+)".*/\1/' <<<"$line")
  cx=$((x + w / 2))
  cy=$((y + h / 2))
}

# --- the X server and the program -------------------------------------------------------------
# Alone on a server of its own: nothing else takes the pointer, the focus or the pixels.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display_ready() { [ -s "$work/display" ] && grep -q '[0-9]' "$work/display"; }
wait_for 10 display_ready || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
export DISPLAY=":$(tr -dc '0-9' <"$work/display")"
say "private display $DISPLAY (1024x768)"

app_running() { kill -0 "$app_pid" 2>/dev/null; }
app_gone() { ! app_running; }
window=""
find_window() {
  app_running || fail "the program ended before its window appeared"
  window=$(xdotool search --pid "$app_pid" 2>/dev/null | head -n 1)
  [ -n "$window" ]
}
geometry() {
  local X="" Y="" WIDTH="" HEIGHT="" SCREEN="" WINDOW=""
  eval "$(timeout 5 xdotool getwindowgeometry --shell "$window" 2>/dev/null)"
  win_x=$X win_y=$Y win_w=$WIDTH win_h=$HEIGHT
  [ -n "$win_w" ]
}
full_screen() { geometry && [ "$win_x" = 0 ] && [ "$win_y" = 0 ] && [ "$win_w" = 1024 ] && [ "$win_h" = 768 ]; }

# start <run name>: the program from its own folder, as a player starts it.
run=""
start() {
  run=$1
  HOME="$home" XDG_DATA_HOME="$home/.local/share" "$app" >"$work/app.out" 2>>"$work/app.err" &
  app_pid=$!
  wait_for 60 find_window || fail "$run: no window within 60 s"
  wait_for 30 full_screen || fail "$run: the window is ${win_w:-?}x${win_h:-?} at ${win_x:-?},${win_y:-?}, not full screen"
  # The pointer starts on the window: without a window manager the focus follows it, and the
  # game pauses itself when it loses the activation.
  timeout 5 xdotool mousemove 512 384 || fail "the pointer cannot be moved"
  say "$run: window $window full screen"
}

# ends <run name>: waits for the program's own end and checks its status and its output.
ends() {
  wait_for 60 app_gone || fail "$1: the program did not end within 60 s"
  wait "$app_pid"
  local status=$?
  app_pid=""
  [ "$status" -eq 0 ] || fail "$1: the program ended with status $status"
  if grep -qE "ERROR: (Address|Leak)Sanitizer|runtime error:" "$work/app.err"; then
    fail "$1: a sanitizer reported a fault"
  fi
  [ -f "$log_file" ] || fail "$1: no log.html in $user_folder"
  local tail_text
  tail_text=$(tail -c 200 "$log_file" | tr -d '\r\n\t ')
  case "$tail_text" in
    *"</body></html>") ;;
    *) fail "$1: log.html does not end with its closing tags" ;;
  esac
  say "$1: ended with status 0"
}

# --- screens ----------------------------------------------------------------------------------
shot_number=0
# shot <label>: a numbered screenshot of the whole screen; a black one is a failure.
shot() {
  shot_number=$((shot_number + 1))
  last_shot=$(printf '%s/%02d-%s.png' "$shots" "$shot_number" "$1")
  timeout 20 import -window root "$last_shot" || fail "no screenshot for $1"
  local colours
  colours=$(timeout 20 convert "$last_shot" -scale 64x48! -unique-colors txt:- 2>/dev/null | tail -n +2 | wc -l)
  [ "${colours:-0}" -gt 1 ] || fail "$1: the screen is one flat colour"
}

seen=""
# shows <probe key>...: every probe's point shows its colour.
shows() {
  local points=() colours=() key i got
  for key in "$@"; do
    probe "$key"
    points+=("$probe_x" "$probe_y")
    colours+=("$probe_colour")
  done
  mapfile -t got < <(timeout 5 "$probe" pixel "${points[@]}" 2>/dev/null)
  seen="${got[*]:-none}"
  [ "${#got[@]}" -eq "${#colours[@]}" ] || return 1
  for i in "${!colours[@]}"; do [ "${got[$i]}" = "${colours[$i]}" ] || return 1; done
  return 0
}
shows_not() { ! shows "$@"; }

# await <seconds> <label> <probe key>...: waits for the screen, then takes its screenshot.
await() {
  local limit=$1 label=$2
  shift 2
  app_running || fail "$label: the program has ended"
  wait_for "$limit" shows "$@" || { shot "$label-not-reached" || true; fail "$label: not shown within $limit s (expected the probe colours of $*, seen: $seen)"; }
  shot "$label"
  say "$label: shown"
}

# click <x> <y>: a left click at a design point (full screen: a screen point).
click() {
  app_running || fail "the program ended before the click at $1,$2"
  timeout 5 xdotool mousemove "$1" "$2" click 1 || fail "xdotool could not click at $1,$2"
}
# click_layer <layout folder> <layer>: a click on the centre of a layer's rectangle.
click_layer() {
  centre_of "$1" "$2"
  click "$cx" "$cy"
}

# --- first run --------------------------------------------------------------------------------
start "first run"

# The start-up logos in their order, each skipped by a press as soon as it shows.
logos=$(awk '$1 ~ /^logo_/ { print $1 }' "$probe_table")
[ -n "$logos" ] || fail "the probe table has no start-up logo"
for logo in $logos; do
  await 30 "$logo" "$logo"
  click 512 384
done
wait_for 20 shows_not "$logo" || fail "the last logo stays after a press"

# The run ends the way a desktop closes a window; the main menu's own exit comes with it.
timeout 5 "$probe" close "$window" || fail "the close request could not be sent"
ends "first run"

exit 0
