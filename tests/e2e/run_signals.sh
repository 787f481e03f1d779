#!/usr/bin/env bash
# The program ends cleanly on SIGTERM and SIGINT: status 0, log.html closed, profiles.xml
# written. Started with SIGINT ignored (a shell's background job), SIGINT changes nothing
# and SIGTERM still ends it cleanly.
#
# usage: run_signals.sh <harborwatch2>
# Uses $DISPLAY when set, else starts a private Xvfb. Exits 77 (skipped) when no X server
# can be had. Every wait is bounded.
set -uo pipefail

app=$1
readonly SKIP=77

say() { echo "signals: $*"; }

. "$(dirname "$0")/common.sh"
start_scratch signals

run_dir=""
fail() {
  echo "signals: FAIL: $*" >&2
  if [ -n "$run_dir" ] && [ -s "$run_dir/app.err" ]; then
    echo "--- app.err (last lines)" >&2
    tail -n 40 "$run_dir/app.err" >&2
  fi
  exit 1
}


start_display

has_window() {
  app_running || fail "the program ended before its window appeared"
  [ -n "$(xdotool search --pid "$app_pid" 2>/dev/null | head -n 1)" ]
}

# start <name> [ignore-int]: starts the program in a fresh per-user folder and waits for its
# window (found by process, so other programs on the display never match).
start() {
  run_dir="$work/$1"
  # Loose data, however little: the start goes on to the window.
  mkdir -p "$run_dir/home/.local/share" "$run_dir/data/brim"
  local env=(HOME="$run_dir/home" XDG_DATA_HOME="$run_dir/home/.local/share")
  if [ "${2:-}" = ignore-int ]; then
    env --ignore-signal=INT "${env[@]}" "$app" --data_path "$run_dir/data" >"$run_dir/app.out" 2>"$run_dir/app.err" &
  else
    # A script's background job starts with SIGINT ignored; this one gets it back.
    env --default-signal=INT "${env[@]}" "$app" --data_path "$run_dir/data" >"$run_dir/app.out" 2>"$run_dir/app.err" &
  fi
  app_pid=$!
  wait_for 30 has_window || fail "$1: no window within 30 s"
}

# ends_cleanly <name> <signal>: sends the signal and checks the end of the run.
ends_cleanly() {
  kill -s "$2" "$app_pid" || fail "$1: $2 could not be sent"
  wait_for 30 app_gone || fail "$1: the program did not end within 30 s of $2"
  wait "$app_pid"
  local status=$?
  app_pid=""
  [ "$status" -eq 0 ] || fail "$1: the program ended with status $status after $2"
  if grep -qE "ERROR: (Address|Leak)Sanitizer|runtime error:" "$run_dir/app.err"; then
    fail "$1: a sanitizer reported a fault"
  fi
  local folder="$run_dir/home/.local/share/Tallmoor/HarborWatch2"
  [ -f "$folder/log.html" ] || fail "$1: no log.html"
  local tail_text
  tail_text=$(tail -c 200 "$folder/log.html" | tr -d '\r\n\t ')
  case "$tail_text" in
    *"</body></html>") ;;
    *) fail "$1: log.html does not end with its closing tags" ;;
  esac
  [ -s "$folder/profiles.xml" ] || fail "$1: profiles.xml was not written"
  grep -q "<Profiles" "$folder/profiles.xml" || fail "$1: profiles.xml holds no profiles"
  say "$1: $2 ended the run with status 0, log.html closed, profiles.xml written"
}

start term
ends_cleanly term TERM

start int
ends_cleanly int INT

start ignored ignore-int
kill -s INT "$app_pid" || fail "ignored: INT could not be sent"
sleep 1
app_running || fail "ignored: the program ended on an ignored SIGINT"
has_window || fail "ignored: the window went on an ignored SIGINT"
ends_cleanly ignored TERM
exit 0
