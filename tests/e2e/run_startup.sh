#!/usr/bin/env bash
# Start-up failures say what happened, each in its own fresh per-user folder:
#  - no display at all: status 1 and one line on stderr that says so;
#  - a damaged profiles file: its message (kept as ".bad") is in log.html, written before
#    the log file opened;
#  - a failure before the log file opens: status 1, the reason on stderr, and nothing points
#    at a log file that is not there;
#  - "--pack" with a wrong argument count: status 1 at start-up, the reason on stderr;
#  - data that is missing or broken (no data.dat, an empty, cut-short or bit-flipped one, a
#    folder, a pipe or a device in its place, a data folder of something else): status 1
#    within seconds, the file or folder named on stderr and in log.html;
#  - a display that cannot be opened: status 1 and the reason.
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
mkdir -p "$run/data/brim"  # loose data, however little: the start goes on to the renderer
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

# --- data that is missing or broken -------------------------------------------------------
pack="$(dirname "$app")/data.dat"
# broken <row> <what stderr must name> <setup>: the setup, run after the row's folders are
# made, fills $run/data.
broken() {
  local row=$1 names=$2 setup=$3
  fresh "$row"
  eval "$setup"
  # No display: a message box must not wait for a click; the offscreen driver stands in.
  env -u DISPLAY -u WAYLAND_DISPLAY "${env[@]}" SDL_VIDEODRIVER=offscreen \
    timeout 20 "$app" --data_path "$run/data" >"$run/out" 2>"$run/err"
  status=$?
  if [ "$status" -ne 1 ]; then
    bad "$row: status $status, not 1"
  elif ! grep -q -- "$names" "$run/err"; then
    bad "$row: stderr does not name $names"
  elif ! grep -q -- "$names" "$folder/log.html"; then
    bad "$row: log.html does not name $names"
  else
    say "$row: status 1, \"$(grep -- "$names" "$run/err" | head -n 1)\""
  fi
}
flip_count() {  # the directory's entry count, one bit flipped
  cp "$pack" "$run/data/data.dat"
  printf '\x7f' | dd of="$run/data/data.dat" bs=1 seek=13 conv=notrunc status=none
}
flip_name() {  # a letter of a name the first screens need
  cp "$pack" "$run/data/data.dat"
  local at
  at=$(LC_ALL=C grep -obUaP 's\x00t\x00r\x00i\x00n\x00g\x00s\x00_\x00e\x00n' "$pack" | head -n 1 | cut -d: -f1)
  printf 'X' | dd of="$run/data/data.dat" bs=1 seek="$at" conv=notrunc status=none
}
if [ ! -s "$pack" ]; then
  bad "no data.dat beside $app to damage"
else
  half=$(($(stat -c %s "$pack") / 2))
  broken missing-data "neither data.dat nor a brim/ folder is in /.*/missing-data/data" true
  broken unrelated-folder "neither data.dat nor a brim/ folder is in /.*/unrelated-folder/data" \
    'mkdir -p "$run/data/photos" && echo x >"$run/data/notes.txt"'
  broken empty-pack "/empty-pack/data/data.dat cannot be used: it is empty" 'touch "$run/data/data.dat"'
  broken cut-short-pack "data.dat cannot be used: it is cut short" 'head -c "$half" "$pack" >"$run/data/data.dat"'
  broken cut-in-directory "data.dat cannot be used" 'head -c 300 "$pack" >"$run/data/data.dat"'
  broken flipped-count "data.dat cannot be used" flip_count
  broken flipped-name "data.dat is incomplete: strings_en.csv is missing" flip_name
  broken folder-pack "data.dat cannot be used: it is not a file" 'mkdir -p "$run/data/data.dat"'
  broken pipe-pack "data.dat cannot be used: it is not a file" 'mkfifo "$run/data/data.dat"'
  broken device-pack "data.dat cannot be used: it is not a file" 'ln -s /dev/zero "$run/data/data.dat"'
fi

# --- a display that cannot be opened --------------------------------------------------------
fresh dead-display
env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "${env[@]}" DISPLAY=:3779 timeout 20 "$app" \
  >"$run/out" 2>"$run/err"
status=$?
if [ "$status" -ne 1 ]; then
  bad "a display that is not there: status $status, not 1"
elif ! grep -q ":3779" "$run/err"; then
  bad "a display that is not there: stderr does not name it"
else
  say "a display that is not there: status 1, \"$(grep ':3779' "$run/err" | head -n 1)\""
fi

exit $failed
