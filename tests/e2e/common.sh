# Shared by the end-to-end scripts: the scratch folder, bounded waits and the X server. The
# caller defines say, fail and SKIP, and calls start_scratch first.

# start_scratch <name>: a scratch folder in $work, removed on exit together with the program
# ($app_pid) and the X server ($xvfb_pid) when they still run.
start_scratch() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/corvex-$1.XXXXXX")
  xvfb_pid=""
  app_pid=""
  trap scratch_cleanup EXIT
}
scratch_cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then kill -KILL "$app_pid" 2>/dev/null; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$work"
}

# wait_for <seconds> <command...>: runs the command every 0.1 s until it succeeds.
wait_for() {
  local limit=$(($1 * 10)) i=0
  shift
  while ! "$@"; do
    i=$((i + 1))
    [ "$i" -ge "$limit" ] && return 1
    sleep 0.1
  done
  return 0
}

# need_tools <command>...: exits with SKIP when one of them is not installed.
need_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      say "SKIPPED: $tool is not installed (scripts/install-deps installs it)"
      exit $SKIP
    fi
  done
}

# check_build_tree: the program ($app) with its data and the probe table ($probe_table)
# beside it in its build tree ($build_root).
check_build_tree() {
  [ -x "$app" ] || fail "no program at $app"
  [ -f "$build_root/bin/data.dat" ] || fail "no data.dat beside the program (the sample_data target makes it)"
  [ -f "$probe_table" ] || fail "no probe table $probe_table"
}

# probe <key>: sets probe_x probe_y probe_colour (RRGGBB) from the generator's table.
probe() {
  local line
  line=$(awk -v k="$1" '$1 == k { print $2, $3, substr($4, 3); exit }' "$probe_table")
  [ -n "$line" ] || fail "the probe table has no '$1'"
  read -r probe_x probe_y probe_colour <<<"$line"
}

# centre_of <layout folder> <layer name>: sets cx cy to the centre of the layer's rectangle in
# the staging copy ($staging), layer_x layer_y layer_w layer_h to the rectangle.
centre_of() {
  local file="$staging/$1/layers.xml" line x y w h
  [ -f "$file" ] || fail "no layout $1"
  line=$(grep -F "name=\"$2\"" "$file" | head -n 1)
  [ -n "$line" ] || fail "the layout $1 has no layer $2"
  x=$(sed -E 's/.* x="(-?[0-9]+)".*/\1/' <<<"$line")
  y=$(sed -E 's/.* y="(-?[0-9]+)".*/\1/' <<<"$line")
  w=$(sed -E 's/.* width="([0-9]+)".*/\1/' <<<"$line")
  h=$(sed -E 's/.* height="([0-9]+)".*/\1/' <<<"$line")
  layer_x=$x layer_y=$y layer_w=$w layer_h=$h
  cx=$((x + w / 2))
  cy=$((y + h / 2))
}

app_running() { kill -0 "$app_pid" 2>/dev/null; }
app_gone() { ! app_running; }

# private_xvfb <folder> <width>x<height>: an X server of its own ($xvfb_pid), its display in
# DISPLAY; the server picks a free number itself and writes it to the descriptor.
private_xvfb() {
  Xvfb -displayfd 3 -screen 0 "$2x24" -nolisten tcp -noreset 3>"$1/display" >"$1/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local folder=$1
  display_ready() { [ -s "$folder/display" ] && grep -q '[0-9]' "$folder/display"; }
  wait_for 10 display_ready || { cat "$folder/xvfb.log" >&2; fail "Xvfb did not start"; }
  export DISPLAY=":$(tr -dc '0-9' <"$folder/display")"
}

# Uses $DISPLAY when set, else starts a private Xvfb; exits with SKIP when xdotool or Xvfb
# is missing.
start_display() {
  if ! command -v xdotool >/dev/null 2>&1; then
    say "SKIPPED: xdotool is not installed (scripts/install-deps installs it)"
    exit $SKIP
  fi
  if [ -n "${DISPLAY:-}" ]; then
    say "using the display $DISPLAY"
    return 0
  fi
  if ! command -v Xvfb >/dev/null 2>&1; then
    say "SKIPPED: no DISPLAY and Xvfb is not installed (scripts/install-deps installs it)"
    exit $SKIP
  fi
  private_xvfb "$work" 1366x768
  say "started Xvfb on $DISPLAY"
}
