#!/usr/bin/env bash
# Start-up failures say what happened, each in its own fresh per-user folder:
#  - no display at all: status 1 and one line on stderr that says so;
#  - a damaged profiles file: its message (kept as ".bad") is in log.html, written before
#    the log file opened;
#  - a failure before the log file opens: status 1, the reason on stderr, and nothing points
#    at a log file that is not there;
#  - "--pack" with a wrong argument count: status 1 at start-up, the reason on stderr.
# Needs no X server: the damaged-profiles run uses SDL's offscreen video driver.
#
# usage: run_startup.sh <harborwatch2>
set -uo pipefail

app=$1
. "$(dirname "$0")/common.sh"
start_scratch startup

failed=0
say() { echo "startup: $*"; }
bad() {
  echo "startup: FAIL: $*" >&2
  [ -s "$run/err" ] && { echo "--- stderr" >&2; tail -n 30 "$run/err" >&2; }
  failed=1
}


# Lines of our own on stderr, without a sanitizer's report of system libraries' leaks.
own_lines() { grep -v -e '^$' -e '^==' -e '^    #' -e 'Sanitizer' -e '^SUMMARY' -e 'leak of' "$1"; }

# fresh <name>: a new per-user folder; sets run, folder and the env array.
fresh() {
  run="$work/$1"
  folder="$run/home/.local/share/Tallmoor/HarborWatch2"
  mkdir -p "$folder" "$run/data"
  env=(HOME="$run/home" XDG_DATA_HOME="$run/home/.local/share")
}

# --- no display ---------------------------------------------------------------------------
fresh no-display
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "${env[@]}" "$app" --data_path "$run/data" \
  >"$run/out" 2>"$run/err"
status=$?
if [ "$status" -ne 1 ]; then
  bad "no display: status $status, not 1"
elif [ "$(own_lines "$run/err" | wc -l)" -ne 1 ] || ! own_lines "$run/err" | grep -q "no display"; then
  bad "no display: stderr is not the one line that says so"
elif [ -e "$folder/log.html" ]; then
  bad "no display: a log file was started"
else
  say "no display: status 1, \"$(own_lines "$run/err")\""
fi

# --- a damaged profiles file --------------------------------------------------------------
fresh damaged-profiles
printf '<Profiles><Profile name="x"' >"$folder/profiles.xml"
env -u DISPLAY -u WAYLAND_DISPLAY "${env[@]}" SDL_VIDEODRIVER=offscreen \
  "$app" --data_path "$run/data" >"$run/out" 2>"$run/err" &
app_pid=$!
log_has() { [ -f "$folder/log.html" ] && grep -q "$1" "$folder/log.html"; }
if ! wait_for 30 log_has "Max texture"; then
  bad "damaged profiles: the program did not get to its renderer within 30 s"
else
  kill -TERM "$app_pid"
  wait "$app_pid"
  status=$?
  app_pid=""
  if [ "$status" -ne 0 ]; then
    bad "damaged profiles: status $status after SIGTERM"
  elif ! grep -q "profiles.xml could not be read; kept as profiles.xml.bad" "$folder/log.html"; then
    bad "damaged profiles: log.html does not have the profiles message"
  elif [ ! -f "$folder/profiles.xml.bad" ]; then
    bad "damaged profiles: the damaged file was not kept as profiles.xml.bad"
  else
    say "damaged profiles: the message is in log.html"
  fi
fi

# --- a failure before the log file --------------------------------------------------------
fresh before-log
env "${env[@]}" SDL_VIDEODRIVER=offscreen "$app" --data_path "$run/missing-folder" \
  >"$run/out" 2>"$run/err"
status=$?
if [ "$status" -ne 1 ]; then
  bad "before the log: status $status, not 1"
elif ! grep -q "Cannot use the data folder" "$run/err"; then
  bad "before the log: stderr does not give the reason"
elif [ -e "$folder/log.html" ]; then
  bad "before the log: a log file exists"
elif grep -q "log.html" "$run/err"; then
  bad "before the log: stderr points at a log file that is not there"
else
  say "before the log: status 1, the reason on stderr, no pointer to a missing log file"
fi

# --- a wrong argument count for --pack -----------------------------------------------------
fresh pack-arguments
env "${env[@]}" SDL_VIDEODRIVER=offscreen "$app" --pack >"$run/out" 2>"$run/err"
status=$?
if [ "$status" -ne 1 ]; then
  bad "--pack alone: status $status, not 1"
elif ! grep -q -- "--pack takes exactly one argument" "$run/err"; then
  bad "--pack alone: stderr does not give the reason"
else
  say "--pack alone: status 1, the reason on stderr"
fi

exit $failed
