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
  # The server picks a free display number itself and writes it to the descriptor.
  Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  display_ready() { [ -s "$work/display" ] && grep -q '[0-9]' "$work/display"; }
  wait_for 10 display_ready || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
  export DISPLAY=":$(tr -dc '0-9' <"$work/display")"
  say "started Xvfb on $DISPLAY"
}
