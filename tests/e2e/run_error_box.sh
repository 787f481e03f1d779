#!/usr/bin/env bash
# A start-up failure on a display shows its reason in a message box, which waits for the
# player: a missing data folder, a damaged data file, a missing HOME and a wrong command
# line (--data_path or --pack without its value), each in a fresh
# per-user folder, each on an X server of its own. The box must be on the screen with its text
# drawn (a screenshot of it is read), the program waiting on it; a press of Return, or an
# end signal, then ends the program with status 1 within seconds and takes the box away.
# A box fits its screen: the warning that XDG_DATA_HOME was passed over, on 1024 x 768.
#
# usage: run_error_box.sh <harborwatch2> <shots folder>
# Exits 77 (skipped) when Xvfb, xdotool, xwininfo or ImageMagick is missing. Every wait is bounded;
# every process started here is stopped.
set -uo pipefail

app=$1
shots=$2
readonly SKIP=77

say() { echo "error-box: $*"; }

. "$(dirname "$0")/common.sh"
start_scratch error-box

run=""
failed=0
bad() {
  echo "error-box: FAIL: $*" >&2
  [ -n "$run" ] && [ -s "$run/err" ] && { echo "--- stderr" >&2; grep -v "^ALSA lib" "$run/err" | tail -n 30 >&2; }
  failed=1
}
fail() {
  bad "$*"
  exit 1
}

need_tools Xvfb xdotool xwininfo import convert
rm -rf "$shots"
mkdir -p "$shots"

# The box's window: the only one named as the program on this server (xdotool does not read
# the UTF-8 name SDL gives it).
box_window() { xwininfo -root -tree 2>/dev/null | awk '$2 == "\"HarborWatch2\":" { print $1; exit }'; }
box_or_end() { [ -n "$(box_window)" ] || app_gone; }
no_box() { [ -z "$(box_window)" ]; }

# check_box <name> <close: key|signal> <what stderr names> <env...>: runs the program with
# the arguments $args and the environment given, then checks and closes its box. The row's
# X server ends with it, and with the server whatever the row left on it.
check_box() {
  private_xvfb "$run" 1366x768
  one_box "$@"
  if [ -n "$app_pid" ]; then
    kill -KILL "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    app_pid=""
  fi
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
}
one_box() {
  local name=$1 close=$2 names=$3
  shift 3
  env "$@" "$app" "${args[@]}" >"$run/out" 2>"$run/err" &
  app_pid=$!
  wait_for 30 box_or_end
  if [ -z "$(box_window)" ]; then
    if app_running; then bad "$name: no message box within 30 s"; else bad "$name: the program ended without a box"; fi
    return
  fi
  local id shot lit chars reason
  id=$(box_window)
  eval "$(xdotool getwindowgeometry --shell "$id")"
  shot="$shots/$name.png"
  timeout 20 import -window root "$shot" || { bad "$name: no screenshot"; return; }
  reason=$(grep -m 1 -F "harborwatch2: " "$run/err" | sed 's/^harborwatch2: //')
  if ! grep -qF -- "$names" <<<"$reason"; then
    bad "$name: stderr does not name $names"
    return
  fi
  # The text's glyphs: light pixels on the box's dark face, at least five for each letter.
  lit=$(timeout 20 convert "$shot" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -colorspace gray -threshold 60% \
    -format '%[fx:round(mean*w*h)]' info: 2>/dev/null) || { bad "$name: the screenshot cannot be read"; return; }
  chars=${#reason}
  if [ "$lit" -lt $((5 * chars)) ]; then
    bad "$name: the box (${WIDTH}x${HEIGHT} at $X,$Y) shows $lit lit pixels, too few for its $chars letters; see $shot"
    return
  fi
  sleep 1
  app_running || { bad "$name: the program did not wait for the box"; return; }
  if [ "$close" = key ]; then
    timeout 5 xdotool key --window "$id" Return || { bad "$name: xdotool could not press Return"; return; }
  else
    kill -TERM "$app_pid"
  fi
  if ! wait_for 10 app_gone; then
    bad "$name: the program still runs 10 s after the box's $close"
    return
  fi
  wait "$app_pid"
  local status=$?
  app_pid=""
  if [ "$status" -ne 1 ]; then
    bad "$name: status $status after the box's $close, not 1"
  elif ! wait_for 5 no_box; then
    bad "$name: the box stays on the screen after the program ended"
  else
    say "$name: the box showed \"$reason\" (${WIDTH}x${HEIGHT}, $lit lit pixels); closed by $close, status 1"
  fi
}

fresh() {
  run="$work/$1"
  mkdir -p "$run/home" "$run/data"
  home_env=(HOME="$run/home" XDG_DATA_HOME="$run/home/.local/share")
}

fresh data-folder
args=(--data_path "$run/missing-folder")
check_box data-folder key "Cannot use the data folder $run/missing-folder" "${home_env[@]}"

fresh damaged-pack
: >"$run/data/data.dat"
args=(--data_path "$run/data")
check_box damaged-pack signal "data.dat cannot be used: it is empty" "${home_env[@]}"

fresh no-home
args=(--data_path "$run/data")
check_box no-home key "no per-user folder" -u HOME -u XDG_DATA_HOME

# A box fits its screen, its text wrapped: the warning that XDG_DATA_HOME was passed over
# (a long line, with two paths) on a 1024 x 768 screen lies on it whole, its text drawn.
fresh data-home
private_xvfb "$run" 1024x768
env HOME="$run/home" XDG_DATA_HOME=relative/path/for/the/saves/that/is/not/absolute "$app" --data_path "$run/data" \
  >"$run/out" 2>"$run/err" &
app_pid=$!
wait_for 30 box_or_end
if [ -z "$(box_window)" ]; then
  bad "data-home: no box within 30 s"
else
  eval "$(xdotool getwindowgeometry --shell "$(box_window)")"
  shot="$shots/data-home.png"
  timeout 20 import -window root "$shot" || bad "data-home: no screenshot"
  lit=$(timeout 20 convert "$shot" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -colorspace gray -threshold 60% \
    -format '%[fx:round(mean*w*h)]' info: 2>/dev/null || echo 0)
  told=$(grep -m 1 -F "harborwatch2: The saves cannot be kept" "$run/err" | sed 's/^harborwatch2: //')
  if [ -z "$told" ]; then
    bad "data-home: stderr does not say where the saves are kept"
  elif [ "$X" -lt 0 ] || [ "$Y" -lt 0 ] || [ $((X + WIDTH)) -gt 1024 ] || [ $((Y + HEIGHT)) -gt 768 ]; then
    bad "data-home: the box (${WIDTH}x${HEIGHT} at $X,$Y) reaches past the 1024 x 768 screen; see $shot"
  elif [ "$lit" -lt $((5 * ${#told})) ]; then
    bad "data-home: the box shows $lit lit pixels, too few for its ${#told} letters; see $shot"
  else
    say "data-home: the box (${WIDTH}x${HEIGHT} at $X,$Y) fits the 1024 x 768 screen, $lit lit pixels"
  fi
fi
kill -TERM "$app_pid" 2>/dev/null
wait_for 10 app_gone || bad "data-home: the program still runs 10 s after SIGTERM"
kill -KILL "$app_pid" 2>/dev/null
wait "$app_pid" 2>/dev/null
app_pid=""
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
xvfb_pid=""

# A wrong command line is a start-up failure like the others.
fresh data-path-alone
args=(--data_path)
check_box data-path-alone key "--data_path takes exactly one folder" "${home_env[@]}"

fresh pack-alone
args=(--pack)
check_box pack-alone signal "--pack takes exactly one argument" "${home_env[@]}"

exit $failed
