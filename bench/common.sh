# Shared by the benchmark scripts; the caller sets xvfb_pid="" and stops that server on exit.

# ensure_display <script name>: with no DISPLAY, a private Xvfb on the first free display
# number from 150 (its pid in xvfb_pid), and DISPLAY set to it once its socket is there.
ensure_display() {
  [[ -n ${DISPLAY:-} ]] && return 0
  command -v Xvfb > /dev/null || { echo "$1: no display and no Xvfb" >&2; exit 1; }
  local n
  for n in $(seq 150 199); do
    [[ -e /tmp/.X11-unix/X$n ]] && continue
    Xvfb ":$n" -screen 0 1366x768x24 -nolisten tcp > /dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    break
  done
  for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X${DISPLAY#:} ]] && break; sleep 0.1; done
}
