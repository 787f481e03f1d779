#!/usr/bin/env bash
# The whole game as a player meets it: the program on the sample data under a private
# 1024 x 768 X server (the first start is full screen, so design pixels are screen pixels),
# a fresh per-user folder, and synthetic clicks and keys. Every step waits, bounded, for the
# probe colour of the screen it expects; click points come from the sample data (layers.xml
# rectangles, the level's spots, the tower menu's geometry), never guessed. A numbered
# screenshot of every screen reached stays in the shots folder; a failure names the last one
# and prints the tail of log.html.
#
# The run: the start-up logos, the main menu, "play", the name entry (a new player types
# "Tester"), the carousel, the level select, level 1 through its unlock messages with the
# tutorial, towers built through their spots' menus, play and double speed, the victory, the
# shop, level 2 with its first wave's countdown, a tower built and its menu of upgrades, a
# spell cast on the road, its pause menu, "levels" and the box's OK, the level select with
# level 1 at three stars, level 1 again lost without towers, the result's "menu", back twice
# and "cloze". profiles.xml and log.html are checked; a second start in the same folder takes
# its size back after a resize from outside, shows level 1 at three stars again and ends the
# same way.
#
# usage: run_game.sh <harborwatch2> <e2e_xprobe> <shots folder>
# The program's build tree holds its data (bin/data.dat), the loose staging copy the click
# points are read from (sample-data/) and the probe table (sample-data-probes.txt).
# Exits 77 (skipped) when Xvfb, xdotool or ImageMagick is missing.
set -uo pipefail

app=$1
probe=$2
shots=$3
readonly SKIP=77

build_root=$(cd "$(dirname "$app")/.." && pwd)
staging="$build_root/sample-data"
probe_table="$build_root/sample-data-probes.txt"

say() { echo "game: $*"; }

. "$(dirname "$0")/common.sh"
start_scratch game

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


need_tools Xvfb xdotool import
check_build_tree
[ -d "$staging/brim" ] || fail "no staging copy of the data under $staging"
rm -rf "$shots"
mkdir -p "$shots" "$home/.local/share"

# --- the sample data: probes, layout rectangles, spots --------------------------------------


# --- the X server and the program -------------------------------------------------------------
# Alone on a server of its own: nothing else takes the pointer, the focus or the pixels.
private_xvfb "$work" 1024x768
say "private display $DISPLAY (1024x768)"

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
  local spread
  spread=$(timeout 60 convert "$last_shot" -colorspace gray -format '%[fx:standard_deviation]' info: 2>/dev/null) ||
    fail "$1: the screenshot cannot be read"
  awk -v s="$spread" 'BEGIN { exit !(s > 0.01) }' || fail "$1: the screen is one flat colour"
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

# shot_quiet: a screenshot that is not kept, in $peek.
peek="$work/peek.png"
shot_quiet() { timeout 20 import -window root "$peek" 2>/dev/null; }
# drawn <probe key>: the probe's colour shows somewhere on the screen now (the tower's and
# the unit's colours appear nowhere else on the first map).
drawn() {
  probe "$1"
  shot_quiet || return 1
  local found
  found=$(timeout 20 convert "$peek" -fill black +opaque "#$probe_colour" -fill white -opaque "#$probe_colour" \
    -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null)
  [ "${found:-0}" -gt 0 ]
}

# The level's spots, in file order: spot_x[i], spot_y[i] (the marker's centre).
spot_x=() spot_y=()
read_spots() {
  local file="$staging/brim/levels_normal/$1.xml" line
  [ -f "$file" ] || fail "no level file $1"
  while read -r line; do
    spot_x+=("$(sed -E 's/.* x="(-?[0-9]+)".*/\1/' <<<"$line")")
    spot_y+=("$(sed -E 's/.* y="(-?[0-9]+)".*/\1/' <<<"$line")")
  done < <(grep -oE '<spot x="-?[0-9]+" y="-?[0-9]+"' "$file")
  [ "${#spot_x[@]}" -gt 0 ] || fail "the level $1 has no spot"
}

# build_on <spot index> <angle>: a release on a free spot away from the screen's edges opens
# its menu, the first tower kind at 270 degrees, the second at 180, 80 px out (angles with the
# menu's own 3.14); once the menu is open (the first item's icon shows at full radius), the
# item at the angle is pressed.
build_on() {
  local sx=${spot_x[$1]} sy=${spot_y[$1]} fx fy ix iy
  item_at() { awk -v cx="$sx" -v cy="$sy" -v a="$1" 'BEGIN {
    r = a * 3.14 / 180; x = cx + sin(r) * 80; y = cy + cos(r) * 80
    printf "%d %d", (x < 0 ? x - 0.5 : x + 0.5), (y < 0 ? y - 0.5 : y + 0.5) }'; }
  read -r fx fy < <(item_at 270)
  read -r ix iy < <(item_at "$2")
  click "$sx" "$sy"
  # The probe's place within the first item's icon, from the first level's first spot.
  probe menu_item_10000
  local colour=$probe_colour ox=$((probe_x - (first_spot_x - 80))) oy=$((probe_y - first_spot_y))
  item_open() {
    seen=$(timeout 5 "$probe" pixel $((fx + ox)) $((fy + oy)) 2>/dev/null)
    [ "$seen" = "$colour" ]
  }
  wait_for 20 item_open || { shot "menu-$1-not-open" || true; fail "the menu of spot $1 did not open (seen $seen)"; }
  shot "menu on spot $1"
  click "$ix" "$iy"
}

# pixel <x> <y>: the colour (RRGGBB) shown at a screen point now.
pixel() { timeout 5 "$probe" pixel "$1" "$2" 2>/dev/null; }
# picture_colour <staging picture> <x> <y>: the colour (RRGGBB) of a pixel of a sample picture.
picture_colour() {
  local hex
  hex=$(timeout 20 convert "$staging/$1" -format "%[hex:p{$2,$3}]" info: 2>/dev/null) || fail "cannot read $1"
  echo "${hex:0:6}"
}

# tower_menu_on <spot index>: a release on the spot's tower opens the tower's menu; it is open
# once its first item, selling, shows its picture centred below the tower (80 px, angle 0): a
# point 6 px in from the picture's left edge, half-way down.
tower_menu_on() {
  local sx=${spot_x[$1]} sy=${spot_y[$1]} colour size w h
  size=$(timeout 20 identify -format "%w %h" "$staging/brim/data/ui_parts/ui/sell.png" 2>/dev/null) ||
    fail "cannot read the sell picture"
  read -r w h <<<"$size"
  colour=$(picture_colour brim/data/ui_parts/ui/sell.png 6 $((h / 2)))
  sell_shown() { seen=$(pixel $((sx - w / 2 + 6)) $((sy + 80))); [ "$seen" = "$colour" ]; }
  click "$sx" "$sy"
  wait_for 20 sell_shown || { shot "tower-menu-$1-not-open" || true; fail "the menu of the tower on spot $1 did not open (seen $seen)"; }
}

# dismiss_unlocks <label>: the level's unlock messages, one for each new thing, each closed by
# its "ok"; the next one is told from the last by its text.
dismiss_unlocks() {
  local n=0
  while shows unlock_message; do
    n=$((n + 1))
    [ "$n" -le 12 ] || fail "$1: more than 12 unlock messages"
    shot "$1 unlock message $n"
    centre_of brim/data/message text/message
    local region="${layer_w}x${layer_h}+${layer_x}+${layer_y}"
    timeout 20 convert "$last_shot" -crop "$region" +repage "$work/before.png" || fail "no crop of the message"
    message_gone_or_next() {
      shows_not unlock_message && return 0
      shot_quiet || return 1
      convert "$peek" -crop "$region" +repage "$work/now.png" 2>/dev/null || return 1
      local diff
      diff=$(compare -metric AE "$work/before.png" "$work/now.png" null: 2>&1)
      [ "${diff%% *}" != 0 ]
    }
    click_layer brim/data/message button/ok
    wait_for 20 message_gone_or_next || fail "$1: the unlock message stays after its ok"
  done
}

# --- first run --------------------------------------------------------------------------------
# How the first run meets its player: "new" types the name into the name entry, "returning"
# finds Tester's empty profile already in the folder (as the program writes it after a name
# is entered) and goes to the carousel from the main menu at once (E2E_FIRST_PLAYER=returning).
first_player=${E2E_FIRST_PLAYER:-new}
if [ "$first_player" = returning ]; then
  mkdir -p "$user_folder"
  cat >"$user_folder/profiles.xml" <<'XML'
<Profiles currentProfile="Tester"><Profile name="Player01234567890123456789" version="4"><levels/><towers/><mode v="0"/><gems amount="0"/></Profile><Profile name="Tester" version="4"><levels/><towers/><mode v="0"/><gems amount="0"/></Profile></Profiles>
XML
fi
start "first run"

# The start-up logos in their order, each skipped by a press as soon as it shows. A logo also
# ends on its own timer (2.5 s), so on a slow machine (the sanitizer build) one may go by
# unseen or end between the probe and the press: a later logo or the main menu is then what
# comes, and the press goes where the main menu has no button (it must not open the shop).
logos=$(awk '$1 ~ /^logo_/ { print $1 }' "$probe_table")
[ -n "$logos" ] || fail "the probe table has no start-up logo"
logo_press=(150 650)
# press_logos <label prefix>: each logo still to come is pressed through once it shows.
press_logos() {
  local left=($logos) now key
  logo_or_later() {
    now=""
    for key in "${left[@]}" main_menu; do
      if shows "$key"; then now=$key; return 0; fi
    done
    return 1
  }
  while [ "${#left[@]}" -gt 0 ]; do
    app_running || fail "$1${left[0]}: the program has ended"
    wait_for 30 logo_or_later || { shot "$1${left[0]}-not-reached" || true; fail "$1${left[0]}: neither it nor the main menu shown within 30 s (seen: $seen)"; }
    [ "$now" = main_menu ] && { say "$1the logos ended on their own before the last was pressed"; return 0; }
    while [ "${left[0]}" != "$now" ]; do say "$1${left[0]}: ended on its own unseen"; left=("${left[@]:1}"); done
    # The logo may end while the picture is taken: a black frame between logos is no fault here.
    shot_number=$((shot_number + 1))
    shot_quiet && cp "$peek" "$(printf '%s/%02d-%s.png' "$shots" "$shot_number" "$1$now")"
    say "$1$now: shown"
    click "${logo_press[@]}"
    left=("${left[@]:1}")
  done
}
press_logos ""

await 60 "main menu" main_menu
click_layer brim/main_menu button/b2_play/pos

if [ "$first_player" = new ]; then
  # A new player: the name entry over the main menu, offering a name of its own.
  await 60 "name entry" message_box
  timeout 10 xdotool key --delay 30 $(printf 'BackSpace %.0s' $(seq 20)) || fail "xdotool could not send keys"
  timeout 10 xdotool type --delay 60 Tester || fail "xdotool could not type"
  shot "name typed"
  click_layer brim/data/mm button/b1_ok/pos
fi

await 60 "episode carousel" episode_select
click_layer brim/episode_select button/play

await 60 "level select" level_select
# Level 1's plate: plates stand 125 px apart from (80, 220), each its picture's size.
centre_of brim/level_select plate/incomplete
cx_plate=$cx cy_plate=$cy plate_left=$layer_x plate_top=$layer_y
click $((80 + (cx - layer_x))) $((220 + (cy - layer_y)))

read_spots level_01_01
first_spot_x=${spot_x[0]} first_spot_y=${spot_y[0]}
await 60 "unlock message" unlock_message
dismiss_unlocks "level 1"
await 60 "level 1 with the tutorial" hud level_art_level_01_01 tutorial
# The tutorial's spot first (the first kind), then a tower of the second kind, which also
# reaches flyers; the tutorial then stops the level until play is pressed.
build_on 0 270
wait_for 20 drawn tower_10000 || fail "no tower drawn after the build on spot 0"
shot "tower on spot 0"
build_on 4 180
click_layer brim/ui button/play_btn
click_layer brim/ui button/speed_btn
wait_for 120 drawn unit_1 || fail "no unit drawn within 120 s"
shot "units walk"
await 600 "victory" level_result
click_layer brim/ui_levelresult button/done
await 60 "shop after the level" shop
click_layer brim/shop button/return_ac
# The next level, through its unlock message when it has one.
next_level() { shows unlock_message || shows hud; }
wait_for 60 next_level || fail "level 2 did not start (seen $seen)"
dismiss_unlocks "level 2"
await 60 "level 2" hud level_art_level_01_02
# The first wave's countdown beside its spawn point's hint, once.
shot "wave countdown"
# A tower on the level's first free spot, then its own menu: selling and the next tiers; a
# second release on the tower closes it.
spot_x=() spot_y=()
read_spots level_01_02
build_on 0 270
sleep 1
tower_menu_on 0
shot "tower menu with upgrades"
click "${spot_x[0]}" "${spot_y[0]}"
sleep 1
# A cast: the first spell button, then a point of the road (its second route point); the
# button turns grey while it recharges, and the fire shows where the click was.
centre_of brim/ui spell/s0
button_x=$cx button_y=$cy
ready=$(pixel $((button_x - 22)) $((button_y + 10)))
click "$button_x" "$button_y"
sleep 0.5
click 350 560
recharging() { seen=$(pixel $((button_x - 22)) $((button_y + 10))); [ -n "$seen" ] && [ "$seen" != "$ready" ]; }
wait_for 20 recharging || { shot "cast-not-made" || true; fail "the spell was not cast (its button still shows $seen)"; }
sleep 0.3
shot "spell cast"
click_layer brim/ui button/options_btn
await 60 "pause menu" pause_menu
click_layer brim/data/ingame button/b3_levels/pos
await 60 "leave the level" message_box
click_layer brim/data/mm button/b1_ok/pos
await 60 "level select after level 2" level_select level_plate_super
# Level 1 once more, lost: nothing built (a tower standing from the start is sold first),
# at double speed until the lives run out; the result's "menu" goes to the level select.
click $((80 + (cx_plate - plate_left))) $((220 + (cy_plate - plate_top)))
wait_for 60 next_level || fail "level 1 did not start again (seen $seen)"
dismiss_unlocks "level 1 again"
await 60 "level 1 again" hud level_art_level_01_01
spot_x=() spot_y=()
read_spots level_01_01
start_tower=$(grep -oE '<spot [^>]*>.*' "$staging/brim/levels_normal/level_01_01.xml" |
  awk '/name="tower_id" value="[1-9]/ { print NR - 1; exit }')
# A tower that stands from the start is sold, so the level is played with none.
if [ -n "$start_tower" ]; then
  tower_menu_on "$start_tower"
  click "${spot_x[$start_tower]}" $((spot_y[start_tower] + 80))
fi
click_layer brim/ui button/play_btn
click_layer brim/ui button/speed_btn
await 600 "defeat" level_defeat
click_layer brim/ui_levelresult button/menu
await 60 "level select after the defeat" level_select level_plate_super
click_layer brim/level_select button/back
await 60 "episode carousel again" episode_select
click_layer brim/episode_select button/back
await 60 "main menu again" main_menu
click_layer brim/main_menu button/b1_cloze/pos
ends "first run"

# --- what the first run kept ------------------------------------------------------------------
profiles="$user_folder/profiles.xml"
[ -f "$profiles" ] || fail "no profiles.xml after the first run"
check_profiles() {
  grep -q 'currentProfile="Tester"' "$profiles" || fail "$1: Tester is not the current profile"
  local record
  record=$(tr -d '\n' <"$profiles" | grep -oE '<Profile name="Tester".*</Profile>' | grep -oE '<level [^>]*n="0"[^>]*>' | head -n 1)
  [ -n "$record" ] || fail "$1: Tester has no record of level 1"
  attr() { sed -E "s/.* $1=\"(-?[0-9]+)\".*/\1/" <<<" $record"; }
  [ "$(attr episode)" = 0 ] || fail "$1: the record is not of episode 1: $record"
  [ "$(attr mode)" = 0 ] || fail "$1: the record is not of the first mode: $record"
  [ "$(attr stars)" = 3 ] || fail "$1: the record has not three stars: $record"
  [ "$(attr high)" -gt 0 ] || fail "$1: the record has no high score: $record"
  local gems
  gems=$(tr -d '\n' <"$profiles" | grep -oE '<Profile name="Tester".*</Profile>' | grep -oE '<gems amount="[0-9]+"' | grep -oE '[0-9]+')
  [ "${gems:-0}" -ge 13 ] || fail "$1: Tester has ${gems:-no} gems, fewer than 13"
  say "$1: Tester's record: $record, $gems gems"
}
check_profiles "after the first run"
check_log() {
  local text
  text=$(sed -e '/<style/,/<\/style>/d' -e 's/<[^>]*>//g' "$log_file")
  if grep -qiE "missing|not found|no picture|cannot|could not|failed|error|\?\?\?" <<<"$text"; then
    grep -inE "missing|not found|no picture|cannot|could not|failed|error|\?\?\?" <<<"$text" | head -n 10 >&2
    fail "$1: log.html reports a fault"
  fi
}
check_log "the first run"

# --- second run: the progress is kept -----------------------------------------------------------
start "second run"
press_logos "again "
await 60 "main menu, second run" main_menu
# A size given from outside (no window manager stops a tool here) is put back; the clicks
# that follow land on what is drawn.
timeout 5 xdotool windowsize "$window" 900 600 || fail "xdotool could not resize the window"
wait_for 10 full_screen || fail "second run: the window stays ${win_w:-?}x${win_h:-?} after a resize from outside"
await 10 "main menu after a resize" main_menu
click_layer brim/main_menu button/b2_play/pos
await 60 "carousel, second run" episode_select
click_layer brim/episode_select button/play
await 60 "level select, second run" level_select level_plate_super
click_layer brim/level_select button/back
await 60 "carousel, leaving" episode_select
click_layer brim/episode_select button/back
await 60 "main menu, leaving" main_menu
click_layer brim/main_menu button/b1_cloze/pos
ends "second run"
check_profiles "after the second run"
check_log "the second run"

say "the whole game played; screenshots in $shots"
exit 0
