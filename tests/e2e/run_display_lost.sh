#!/usr/bin/env bash
# The display goes away under the running game: its X server ends at the main menu, and in
# another run in a level. Each time the program must end on its own within a few seconds
# with status 1, say on stderr and in log.html which display it lost, and leave a whole
# profiles.xml holding the player's profile.
#
# usage: run_display_lost.sh <harborwatch2> <e2e_xprobe>
# Every run has an X server of its own (the test ends it). Exits 77 (skipped) when Xvfb or
# xdotool is missing. Every wait is bounded; every process started here is stopped.
set -uo pipefail

app=$1
probe=$2
readonly SKIP=77

build_root=$(cd "$(dirname "$app")/.." && pwd)
staging="$build_root/sample-data"
probe_table="$build_root/sample-data-probes.txt"

say() { echo "display-lost: $*"; }

. "$(dirname "$0")/common.sh"
start_scratch display-lost

run_dir=""
fail() {
  echo "display-lost: FAIL: $*" >&2
  if [ -n "$run_dir" ] && [ -s "$run_dir/app.err" ]; then
    echo "--- app.err (last lines)" >&2
    grep -v "^ALSA lib" "$run_dir/app.err" | tail -n 40 >&2
  fi
  exit 1
}

need_tools Xvfb xdotool
check_build_tree

# shows <probe key>: the probe's point shows its colour now.
shows() {
  probe "$1"
  [ "$(timeout 5 "$probe" pixel "$probe_x" "$probe_y" 2>/dev/null)" = "$probe_colour" ]
}
click() { timeout 5 xdotool mousemove "$1" "$2" click 1 || fail "xdotool could not click at $1,$2"; }
click_layer() {
  centre_of "$1" "$2"
  click "$cx" "$cy"
}
# await <seconds> <label> <probe key>...: waits until one of the probes shows.
await() {
  local limit=$1 label=$2
  shift 2
  any_shows() {
    app_running || fail "$label: the program has ended"
    local key
    for key in "$@"; do shows "$key" && return 0; done
    return 1
  }
  wait_for "$limit" any_shows "$@" || fail "$label: not shown within $limit s"
  say "$label: shown"
}

# press_until <seconds> <label> <x> <y> <probe key>...: clicks the point until one of the
# probes shows (a screen may still be coming in when the first click arrives).
press_until() {
  local limit=$1 label=$2 x=$3 y=$4 waited=0
  shift 4
  any_shows() {
    app_running || fail "$label: the program has ended"
    local key
    for key in "$@"; do shows "$key" && return 0; done
    return 1
  }
  click "$x" "$y"
  until wait_for 5 any_shows "$@"; do
    waited=$((waited + 5))
    [ "$waited" -ge "$limit" ] && fail "$label: not shown within $limit s"
    click "$x" "$y"
  done
  say "$label: shown"
}

has_window() {
  app_running || fail "the program ended before its window appeared"
  [ -n "$(xdotool search --pid "$app_pid" 2>/dev/null | head -n 1)" ]
}

# start <name>: a server of its own (1024 x 768: the first start is full screen, so design
# pixels are screen pixels), a fresh per-user folder with a returning player (as the program
# writes it once a name was entered), the program.
start() {
  run_dir="$work/$1"
  folder="$run_dir/home/.local/share/Tallmoor/HarborWatch2"
  mkdir -p "$folder"
  cat >"$folder/profiles.xml" <<'XML'
<Profiles currentProfile="Tester"><Profile name="Player01234567890123456789" version="4"><levels/><towers/><mode v="0"/><gems amount="0"/></Profile><Profile name="Tester" version="4"><levels/><towers/><mode v="0"/><gems amount="0"/></Profile></Profiles>
XML
  private_xvfb "$run_dir" 1024x768
  display=$DISPLAY
  # A script's background job starts with SIGINT ignored; this one gets it back.
  env --default-signal=INT HOME="$run_dir/home" XDG_DATA_HOME="$run_dir/home/.local/share" "$app" \
    >"$run_dir/app.out" 2>"$run_dir/app.err" &
  app_pid=$!
  wait_for 60 has_window || fail "$1: no window within 60 s"
  # Without a window manager the focus follows the pointer; the game pauses without it.
  timeout 5 xdotool mousemove 512 384 || fail "$1: the pointer cannot be moved"
  say "$1: window up on $display"
}

# display_ends <name>: ends the X server and checks how the program ended.
display_ends() {
  kill -TERM "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
  if ! wait_for 5 app_gone; then
    kill -KILL "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    app_pid=""
    fail "$1: the program still ran 5 s after its display went away"
  fi
  wait "$app_pid"
  local status=$?
  app_pid=""
  [ "$status" -eq 1 ] || fail "$1: the program ended with status $status, not 1"
  if grep -qE "ERROR: AddressSanitizer|runtime error:" "$run_dir/app.err"; then
    fail "$1: a sanitizer reported a fault"
  fi
  grep -qF "harborwatch2: the connection to the display $display was lost" "$run_dir/app.err" ||
    fail "$1: stderr does not say that the display $display was lost"
  [ -f "$folder/log.html" ] || fail "$1: no log.html"
  sed -e 's/<[^>]*>//g' "$folder/log.html" | grep -qF "The connection to the display $display was lost" ||
    fail "$1: log.html does not say that the display $display was lost"
  local profiles="$folder/profiles.xml" text
  [ -s "$profiles" ] || fail "$1: profiles.xml is gone or empty"
  text=$(tr -d '\r\n' <"$profiles" | sed -E 's/^[[:space:]]*(<\?xml[^>]*\?>)?[[:space:]]*//; s/[[:space:]]*$//')
  case "$text" in
    "<Profiles "*"</Profiles>") ;;
    *) fail "$1: profiles.xml is not whole" ;;
  esac
  grep -qF '<Profile name="Tester"' <<<"$text" || fail "$1: profiles.xml lost the player's profile"
  grep -qF 'currentProfile="Tester"' <<<"$text" || fail "$1: Tester is no longer the current profile"
  say "$1: status 1, the lost display named on stderr and in log.html, profiles.xml whole"
}

# --- at the main menu ---------------------------------------------------------------------------
start "main menu"
await 60 "main menu" main_menu
display_ends "main menu"

# --- in a level ---------------------------------------------------------------------------------
start "level"
await 60 "main menu" main_menu
centre_of brim/main_menu button/b2_play/pos
press_until 60 "episode carousel" "$cx" "$cy" episode_select
centre_of brim/episode_select button/play
press_until 60 "level select" "$cx" "$cy" level_select
# Level 1's plate: plates stand 125 px apart from (80, 220), each its picture's size.
centre_of brim/level_select plate/incomplete
# The level is loaded once its first unlock message or its HUD shows.
press_until 60 "level 1" $((80 + (cx - layer_x))) $((220 + (cy - layer_y))) unlock_message hud
display_ends "level"
exit 0
