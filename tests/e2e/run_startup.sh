#!/usr/bin/env bash
# Start-up failures say what happened, each in its own fresh per-user folder:
#  - no display at all: status 1 and one line on stderr that says so;
#  - a damaged profiles file: its message (kept as ".bad") is in log.html, written before
#    the log file opened;
#  - a data folder that cannot be used: status 1, the folder and the reason on stderr and in
#    log.html;
#  - a HOME whose bytes are not UTF-8: the log and the profiles land under that very HOME,
#    and nothing is made beside it;
#  - an XDG_DATA_HOME that cannot be made: the saves stay under ~/.local/share, and the
#    player is told where they are;
#  - "--pack" with a wrong argument count: status 1 at start-up, the reason on stderr;
#  - data that is missing or broken (no data.dat, an empty, cut-short or bit-flipped one, a
#    folder, a pipe or a device in its place, a data folder of something else, a first
#    screen's layout or picture that cannot be read, in the pack or loose): status 1 within
#    seconds, the file or folder named on stderr and in log.html;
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

# --- a data folder that cannot be used ------------------------------------------------------
fresh no-data-folder
# No display: the message box must not wait for a click; the offscreen driver stands in.
env -u DISPLAY -u WAYLAND_DISPLAY "${env[@]}" SDL_VIDEODRIVER=offscreen \
  timeout 20 "$app" --data_path "$run/missing-folder" >"$run/out" 2>"$run/err"
status=$?
reason="Cannot use the data folder $run/missing-folder: No such file or directory"
if [ "$status" -ne 1 ]; then
  bad "no data folder: status $status, not 1"
elif ! grep -qF "$reason" "$run/err"; then
  bad "no data folder: stderr does not give the folder and the reason"
elif ! grep -qF "$reason" "$folder/log.html"; then
  bad "no data folder: log.html does not give the folder and the reason"
else
  say "no data folder: status 1, \"$(grep -F "$reason" "$run/err" | head -n 1)\""
fi

# --- a HOME whose bytes are not UTF-8 -------------------------------------------------------
run="$work/home-bytes"
home="$run/st-$(printf '\xff\xfe')"
folder="$home/.local/share/Tallmoor/HarborWatch2"
mkdir -p "$home"
env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME HOME="$home" SDL_VIDEODRIVER=offscreen \
  "$app" >"$work/home-bytes.out" 2>"$work/home-bytes.err" &
app_pid=$!
log_has() { [ -f "$folder/log.html" ] && grep -q "$1" "$folder/log.html"; }
if ! wait_for 30 log_has "Max texture"; then
  bad "HOME not UTF-8: no log.html under that HOME within 30 s"
  kill -KILL "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
  app_pid=""
else
  kill -TERM "$app_pid"
  wait "$app_pid"
  status=$?
  app_pid=""
  if [ "$status" -ne 0 ]; then
    bad "HOME not UTF-8: status $status after SIGTERM"
  elif [ ! -s "$folder/profiles.xml" ]; then
    bad "HOME not UTF-8: profiles.xml was not saved under that HOME"
  elif [ "$(find "$run" -mindepth 1 -maxdepth 1 | wc -l)" -ne 1 ]; then
    bad "HOME not UTF-8: something was made beside that HOME: $(ls "$run" | tr '\n' ' ')"
  else
    say "HOME not UTF-8: log.html and profiles.xml under that HOME, nothing beside it"
  fi
fi

# --- a data home that cannot be made ------------------------------------------------------
# XDG_DATA_HOME under /proc: the saves stay under ~/.local/share, where the returning player's
# profile is found, and the player is told on stderr and in the log; nothing is made in HOME.
fresh unusable-data-home
mkdir -p "$run/data/brim"
cat >"$folder/profiles.xml" <<'XML'
<Profiles currentProfile="Tester"><Profile name="Player01234567890123456789" version="4"/><Profile name="Tester" version="4"/></Profiles>
XML
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$run/home" XDG_DATA_HOME=/proc/hw2-saves SDL_VIDEODRIVER=offscreen \
  "$app" --data_path "$run/data" >"$run/out" 2>"$run/err" &
app_pid=$!
log_has() { [ -f "$folder/log.html" ] && grep -q "$1" "$folder/log.html"; }
told="XDG_DATA_HOME (/proc/hw2-saves) cannot be made"
if ! wait_for 30 log_has "Max texture"; then
  bad "unusable data home: no log.html under ~/.local/share within 30 s ($(ls "$run/home" | tr '\n' ' '))"
  kill -KILL "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
  app_pid=""
else
  kill -TERM "$app_pid"
  wait "$app_pid"
  status=$?
  app_pid=""
  if [ "$status" -ne 0 ]; then
    bad "unusable data home: status $status after SIGTERM"
  elif ! grep -qF "$told" "$run/err" || ! grep -qF "kept in $folder/ instead" "$run/err"; then
    bad "unusable data home: stderr does not say where the saves are kept"
  elif ! grep -qF "$told" "$folder/log.html"; then
    bad "unusable data home: log.html does not say it"
  elif ! grep -q 'currentProfile="Tester"' "$folder/profiles.xml"; then
    bad "unusable data home: the returning player's profile was not the one kept"
  elif [ "$(ls -A "$run/home")" != ".local" ]; then
    bad "unusable data home: something was made in HOME: $(ls -A "$run/home" | tr '\n' ' ')"
  else
    say "unusable data home: the saves stay under ~/.local/share, \"$(grep -F "$told" "$run/err" | head -n 1)\""
  fi
fi

# --- a wrong argument count for --pack -----------------------------------------------------
fresh pack-arguments
# No display: the box that says it too must not wait for a click (run_error_box.sh shows it).
env -u DISPLAY -u WAYLAND_DISPLAY "${env[@]}" SDL_VIDEODRIVER=offscreen timeout 20 "$app" --pack >"$run/out" 2>"$run/err"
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
flip_layout_size() {  # the low bit of the size of main_menu/layers.xml in the directory
  cp "$pack" "$run/data/data.dat"
  local name at byte
  name=$(printf 'main_menu/layers.xml' | sed 's/./&\\x00/g')
  at=$(LC_ALL=C grep -obUaP "$name" "$pack" | head -n 1 | cut -d: -f1)
  at=$((at + 40))  # past the 20 characters of the name
  byte=$(od -An -tu1 -j "$at" -N1 "$pack" | tr -d ' ')
  printf "\\x$(printf '%02x' $((byte ^ 1)))" | dd of="$run/data/data.dat" bs=1 seek="$at" conv=notrunc status=none
}
loose_with() {  # the loose data, then a shell command run in it
  cp -r "$loose/brim" "$run/data/" && (cd "$run/data/brim" && eval "$1")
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
  # The renamed entry falls out of the name order its body was laid out in.
  broken flipped-name "data.dat cannot be used: its directory is damaged (Xtrings_en.csv" flip_name
  broken folder-pack "data.dat cannot be used: it is not a file" 'mkdir -p "$run/data/data.dat"'
  broken pipe-pack "data.dat cannot be used: it is not a file" 'mkfifo "$run/data/data.dat"'
  broken device-pack "data.dat cannot be used: it is not a file" 'ln -s /dev/zero "$run/data/data.dat"'
  broken flipped-layout-size "data.dat cannot be used: its directory is damaged" flip_layout_size
fi
loose="$(dirname "$app")/../sample-data"
if [ ! -f "$loose/brim/main_menu/layers.xml" ]; then
  bad "no loose sample data at $loose to damage"
else
  broken loose-empty-layout "brim/ is damaged: main_menu/layers.xml cannot be read" \
    'loose_with ": >main_menu/layers.xml"'
  broken loose-cut-layout "brim/ is damaged: main_menu/layers.xml cannot be read" \
    'loose_with "truncate -s 120 main_menu/layers.xml"'
  broken loose-garbage-layout "brim/ is damaged: main_menu/layers.xml cannot be read" \
    'loose_with "head -c 300 /dev/urandom >main_menu/layers.xml"'
  broken loose-damaged-picture "brim/ is damaged: main_menu/layers.xml: its picture back" \
    'loose_with "printf XXXX | dd of=main_menu/back.png bs=1 seek=200 conv=notrunc status=none"'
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
