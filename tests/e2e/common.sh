# Shared by the end-to-end scripts: bounded waits and the X server. The caller defines
# say, fail, SKIP and the scratch folder $work, and sets xvfb_pid="" before start_display.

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
  Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  display_ready() { [ -s "$work/display" ] && grep -q '[0-9]' "$work/display"; }
  wait_for 10 display_ready || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
  export DISPLAY=":$(tr -dc '0-9' <"$work/display")"
  say "started Xvfb on $DISPLAY"
}
