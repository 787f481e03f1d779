#!/usr/bin/env bash
# A setup sheet that asks for a billion levels in the first episode: the sheet is cut to what
# an episode may have, with a log line naming the row, the level select opens within seconds
# of "play", and SIGTERM then ends the run within seconds, status 0, log.html closed and the
# returning player's profile whole. The units and towers sheets of the same run have 100,000
# columns more than a record reads: read in time linear in their size, they hold up neither
# the start nor the signal.
#
# usage: run_huge_sheet.sh <harborwatch2> <e2e_xprobe>
# Its own X server (1024 x 768: the first start is full screen, so design pixels are screen
# pixels). Exits 77 (skipped) when Xvfb or xdotool is missing. Every wait is bounded.
set -uo pipefail

app=$1
probe=$2
readonly SKIP=77

build_root=$(cd "$(dirname "$app")/.." && pwd)
staging="$build_root/sample-data"
probe_table="$build_root/sample-data-probes.txt"

say() { echo "huge-sheet: $*"; }

. "$(dirname "$0")/common.sh"
start_scratch huge-sheet

fail() {
  echo "huge-sheet: FAIL: $*" >&2
  if [ -s "$work/app.err" ]; then
    echo "--- app.err (last lines)" >&2
    grep -v "^ALSA lib" "$work/app.err" | tail -n 40 >&2
  fi
  exit 1
}

need_tools Xvfb xdotool
check_build_tree
[ -f "$staging/brim/setup_sheet.csv" ] || fail "no loose sample data at $staging"

shows() {
  probe "$1"
  [ "$(timeout 5 "$probe" pixel "$probe_x" "$probe_y" 2>/dev/null)" = "$probe_colour" ]
}
click() { timeout 5 xdotool mousemove "$1" "$2" click 1 || fail "xdotool could not click at $1,$2"; }
# press_until <seconds> <label> <x> <y> <probe key>: clicks the point until the probe shows
# (a screen may still be coming in when the first click arrives).
press_until() {
  local limit=$1 label=$2 x=$3 y=$4 key=$5 waited=0
  shown() {
    app_running || fail "$label: the program has ended"
    shows "$key"
  }
  click "$x" "$y"
  until wait_for 5 shown; do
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

# The loose sample data with the first episode asking for 1,000,000,000 normal levels, and a
# returning player (as the program writes one once a name was entered).
cp -r "$staging" "$work/data" || fail "the sample data could not be copied"
sed -i -E 's/^0;[0-9]+;/0;1000000000;/' "$work/data/brim/setup_sheet.csv"
grep -q '^0;1000000000;' "$work/data/brim/setup_sheet.csv" || fail "the sheet has no row of episode 0"
for sheet in units towers; do
  awk '{ sub(/\r$/, "") } NF == 0 { next }
       { printf "%s", $0; for (i = 0; i < 100000; i++) if (NR == 1) printf ";x%d", i; else printf ";0"; print "" }' \
    "$staging/brim/${sheet}_sheet.csv" >"$work/data/brim/${sheet}_sheet.csv" || fail "the wide $sheet sheet was not written"
done
folder="$work/home/.local/share/Tallmoor/HarborWatch2"
mkdir -p "$folder"
cat >"$folder/profiles.xml" <<'XML'
<Profiles currentProfile="Tester"><Profile name="Player01234567890123456789" version="4"><levels/><towers/><mode v="0"/><gems amount="0"/></Profile><Profile name="Tester" version="4"><levels/><towers/><mode v="0"/><gems amount="0"/></Profile></Profiles>
XML

private_xvfb "$work" 1024x768
# A script's background job starts with SIGINT ignored; this one gets it back.
env --default-signal=INT HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" "$app" --data_path "$work/data" \
  >"$work/app.out" 2>"$work/app.err" &
app_pid=$!
wait_for 60 has_window || fail "no window within 60 s"
# Without a window manager the focus follows the pointer; the game pauses without it.
timeout 5 xdotool mousemove 512 384 || fail "the pointer cannot be moved"

wait_for 60 shows main_menu || fail "the main menu not shown within 60 s"
centre_of brim/main_menu button/b2_play/pos
press_until 60 "episode carousel" "$cx" "$cy" episode_select
centre_of brim/episode_select button/play
# The grid of a level count cut to its bound is built at once; the one of a billion levels
# never was.
press_until 30 "level select" "$cx" "$cy" level_select
wait_for 10 shows level_plate_incomplete || fail "the first level's plate is not shown as the one to play"
sed -e 's/<[^>]*>//g' "$folder/log.html" | grep -qF "Setup sheet: episode 0 asks for 1000000000 normal levels" ||
  fail "log.html does not name the row that asked too much"

kill -s TERM "$app_pid" || fail "TERM could not be sent"
wait_for 10 app_gone || fail "the program did not end within 10 s of TERM at the level select"
wait "$app_pid"
status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status after TERM"
if grep -qE "ERROR: (Address|Leak)Sanitizer|runtime error:" "$work/app.err"; then
  fail "a sanitizer reported a fault"
fi
tail_text=$(tail -c 200 "$folder/log.html" | tr -d '\r\n\t ')
case "$tail_text" in
  *"</body></html>") ;;
  *) fail "log.html does not end with its closing tags" ;;
esac
grep -qF 'currentProfile="Tester"' "$folder/profiles.xml" || fail "profiles.xml lost the player"
say "the sheet was cut with a log line, the level select opened, TERM ended the run with status 0"
exit 0
