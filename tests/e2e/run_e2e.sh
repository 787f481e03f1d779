#!/usr/bin/env bash
# End-to-end run of a game application under X: the window opens at 1024x768 and shows the
# test screen, Alt+Enter switches to full screen and back, a close request ends the program
# with status 0 and a complete log.html in the per-user folder.
#
# usage: run_e2e.sh <e2e_app> <e2e_xprobe>
# Uses $DISPLAY when set, else starts a private Xvfb. Exits 77 (skipped) when no X server
# can be had because Xvfb or xdotool is not installed. Every wait is bounded.
set -uo pipefail

app=$1
probe=$2
readonly SKIP=77

# Colours the test screen draws (RRGGBB), and the black of the bars and the clear.
readonly BACKGROUND=2060C0
readonly RECTANGLE=F09010
readonly BLACK=000000

say() { echo "e2e: $*"; }

. "$(dirname "$0")/common.sh"
start_scratch e2e

user_folder="$work/home/.local/share/Corvex/E2E"
log_file="$user_folder/log.html"

fail() {
  echo "e2e: FAIL: $*" >&2
  for f in "$work/app.out" "$work/app.err"; do
    if [ -s "$f" ]; then echo "--- ${f##*/} (last lines)" >&2; tail -n 40 "$f" >&2; fi
  done
  if [ -f "$log_file" ]; then
    echo "--- log.html (last lines)" >&2
    tail -n 20 "$log_file" >&2
  fi
  exit 1
}



# --- the X server -------------------------------------------------------------------------
start_display
read -r screen_w screen_h < <(timeout 5 xdotool getdisplaygeometry) || fail "the display $DISPLAY cannot be reached"
say "display size ${screen_w}x${screen_h}"

# --- the program --------------------------------------------------------------------------
# A private per-user folder, and a caption no other window on this display has.
mkdir -p "$work/home/.local/share" "$work/data"
caption="Corvex E2E $$ $RANDOM"
HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" CORVEX_E2E_CAPTION="$caption" \
  "$app" --data_path "$work/data" >"$work/app.out" 2>"$work/app.err" &
app_pid=$!

window=""
find_window() {
  app_running || fail "the program ended before its window appeared"
  window=$(xdotool search --name "^${caption}\$" 2>/dev/null | head -n 1)
  [ -n "$window" ]
}
wait_for 60 find_window || fail "no window named \"$caption\" within 60 s"
say "window $window"

# geometry: sets win_x win_y win_w win_h of the window.
geometry() {
  local X="" Y="" WIDTH="" HEIGHT="" SCREEN="" WINDOW=""
  eval "$(timeout 5 xdotool getwindowgeometry --shell "$window" 2>/dev/null)"
  win_x=$X win_y=$Y win_w=$WIDTH win_h=$HEIGHT
  [ -n "$win_w" ]
}
has_size() { geometry && [ "$win_w" = "$1" ] && [ "$win_h" = "$2" ]; }

# check_pixels <label> <x> <y> <colour>...: every point (window relative) shows its colour.
last_seen=""
check_pixels() {
  local args=() expect=() i=0 seen
  shift
  while [ $# -ge 3 ]; do
    args+=($((win_x + $1)) $((win_y + $2)))
    expect+=("$3")
    shift 3
  done
  mapfile -t seen < <("$probe" pixel "${args[@]}" 2>/dev/null)
  last_seen="${seen[*]:-none}"
  [ "${#seen[@]}" -eq "${#expect[@]}" ] || return 1
  for i in "${!expect[@]}"; do [ "${seen[$i]}" = "${expect[$i]}" ] || return 1; done
  return 0
}

# The windowed test screen: background near the corners and just outside the rectangle,
# the rectangle's colour at its centre and just inside its corners.
windowed_points=(
  4 4 $BACKGROUND  1019 763 $BACKGROUND  1019 4 $BACKGROUND  4 763 $BACKGROUND
  251 187 $BACKGROUND  772 580 $BACKGROUND
  512 384 $RECTANGLE  260 196 $RECTANGLE  763 575 $RECTANGLE
)
check_windowed() {
  wait_for 30 has_size 1024 768 || fail "$1: the window is ${win_w:-?}x${win_h:-?}, not 1024x768"
  wait_for 30 check_pixels "$1" "${windowed_points[@]}" ||
    fail "$1: the window does not show the test screen (seen: $last_seen)"
  say "$1: 1024x768 window at $win_x,$win_y shows the test screen"
}

check_windowed "first frame"

# --- Alt+Enter to full screen and back ----------------------------------------------------
log_has() { [ -f "$log_file" ] && grep -qF -- "$1" "$log_file"; }
lines_of() { grep -cF -- "$1" "$log_file" 2>/dev/null || true; }

# The program logs "E2E keyboard: off" and "E2E keyboard: on" as its window loses and gains
# the keyboard. A mode switch maps the window anew, which takes the keyboard away and gives it
# back a moment after the new mode is drawn; keys sent in between are lost. keyboard_back:
# since the last switch the keyboard went and came back (nothing since the start counts as
# having it).
keyboard_state() {
  [ -f "$log_file" ] || return 0
  awk '/SwitchWindowMode\(/ { state = "switched" } /E2E keyboard: / { state = $NF } END { print state }' "$log_file"
}
keyboard_back() { local state; state=$(keyboard_state); [ -z "$state" ] || [ "$state" = "on" ]; }

alt_enter() {
  timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null || true
  timeout 5 xdotool key --clearmodifiers --window "$window" alt+Return ||
    fail "xdotool could not send Alt+Enter"
}

# switch_mode <line>: Alt+Enter once the program has the keyboard, then waits for the log
# line of the new mode. The program begins a switch within a frame of the key; a key that the
# window system still lost in the handover of the keyboard is sent again, never a key that
# began a switch, so no switch happens twice.
switch_mode() {
  local before tries=0
  before=$(lines_of "PrepareSwitchScreenMode()")
  switch_begun() { [ "$(lines_of "PrepareSwitchScreenMode()")" -gt "$before" ]; }
  # A window system that keeps the keyboard across the switch never says so: after the
  # bound the key is sent all the same.
  wait_for 20 keyboard_back || say "no keyboard change seen since the last switch (state: $(keyboard_state))"
  alt_enter
  while ! wait_for 3 switch_begun; do
    tries=$((tries + 1))
    [ "$tries" -le 5 ] || return 1
    say "Alt+Enter began no switch (keyboard: $(keyboard_state)): sent again"
    alt_enter
  done
  wait_for 30 log_has "$1"
}

switch_mode "SwitchWindowMode(false)" || fail "no switch to full screen after Alt+Enter"
# Full screen covers the display; a design narrower than it is centred between black bars.
wait_for 30 has_size "$screen_w" "$screen_h" ||
  fail "full screen: the window is ${win_w:-?}x${win_h:-?}, not ${screen_w}x${screen_h}"
full_points=($((win_w / 2)) $((win_h / 2)) $RECTANGLE)
drawn_w=$((1024 * win_h / 768))
if [ "$win_w" -gt $((drawn_w + 8)) ]; then
  # Side bars: black up to the drawn area, the background just inside it.
  left=$(((win_w - drawn_w) / 2))
  full_points+=(
    2 2 $BLACK  $((left - 4)) $((win_h / 2)) $BLACK  $((left + 4)) 4 $BACKGROUND
    $((win_w - 3)) $((win_h - 3)) $BLACK  $((win_w - left + 3)) $((win_h / 2)) $BLACK
    $((win_w - left - 5)) $((win_h - 5)) $BACKGROUND
  )
fi
wait_for 30 check_pixels "full screen" "${full_points[@]}" ||
  fail "full screen: the screen is not drawn as expected (seen: $last_seen)"
say "full screen: ${win_w}x${win_h}, drawn"

switch_mode "SwitchWindowMode(true)" || fail "no switch back to the window after the second Alt+Enter"
false_line=$(grep -nF "SwitchWindowMode(false)" "$log_file" | head -n 1 | cut -d: -f1)
true_line=$(grep -nF "SwitchWindowMode(true)" "$log_file" | head -n 1 | cut -d: -f1)
[ "$false_line" -lt "$true_line" ] || fail "the log has the switch back before the switch to full screen"
[ "$(lines_of "SwitchWindowMode(")" -eq 2 ] || fail "the log has $(lines_of "SwitchWindowMode(") switches, not 2"
check_windowed "back in the window"

# --- close --------------------------------------------------------------------------------
"$probe" close "$window" || fail "the close request could not be sent"
wait_for 30 app_gone || fail "the program did not end within 30 s of the close request"
wait "$app_pid"
status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
if grep -qE "ERROR: (Address|Leak)Sanitizer|runtime error:" "$work/app.err"; then
  fail "a sanitizer reported a fault"
fi

[ -f "$log_file" ] || fail "no log.html in the per-user folder $user_folder"
[ "$(head -c 6 "$log_file")" = "<html>" ] || fail "log.html does not start with <html>"
# Trailing white space after the closing tags is allowed.
tail_text=$(tail -c 200 "$log_file" | tr -d '\r\n\t ')
case "$tail_text" in
  *"</body></html>") ;;
  *) fail "log.html does not end with </body></html>" ;;
esac
say "closed with status 0; log.html is complete"
exit 0
