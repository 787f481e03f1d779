#!/usr/bin/env bash
# Runs the frame benchmark's presenting cases (the renderer through its caches, the renderer
# through the game's drawing context, and the hand-written OpenGL floor) interleaved in one
# process and prints each renderer case's median times over the floor's: wall (the whole
# frame, rasterizer threads included) and CPU (this thread: recording and submitting).
# Starts its own Xvfb when there is no display.
#   bench/render/run_frame_bench.sh [path/to/bench_render] [repetitions] [extra benchmark flags...]
set -euo pipefail

bench=${1:-build/release/bench/render/bench_render}
reps=${2:-5}
shift $(( $# > 2 ? 2 : $# ))
if [[ ! -x $bench ]]; then
  echo "run_frame_bench: no benchmark program at $bench (build the release preset first)" >&2
  exit 1
fi

xvfb_pid=""
cleanup() { if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2> /dev/null || true; fi; }
trap cleanup EXIT
if [[ -z ${DISPLAY:-} ]]; then
  command -v Xvfb > /dev/null || { echo "run_frame_bench: no display and no Xvfb" >&2; exit 1; }
  for n in $(seq 150 199); do
    [[ -e /tmp/.X11-unix/X$n ]] && continue
    Xvfb ":$n" -screen 0 1366x768x24 -nolisten tcp > /dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    break
  done
  for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X${DISPLAY#:} ]] && break; sleep 0.1; done
fi

out=$("$bench" --benchmark_filter='Present' --benchmark_repetitions="$reps" \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true "$@")
echo "$out" | grep -E '_median|_cv'
echo "$out" | awk '
  $1 == "BM_OpenGL_Present_median" { rw = $2; rc = $4 }
  $1 == "BM_OpenGL_GamePresent_median" { gw = $2; gc = $4 }
  $1 == "BM_GLBaseline_Present_median" { bw = $2; bc = $4 }
  END {
    if (!bw || !bc || !rw || !gw) { print "run_frame_bench: a case did not run"; exit 1 }
    printf "renderer / floor: wall %.2fx, main-thread cpu %.2fx\n", rw / bw, rc / bc
    printf "game path / floor: wall %.2fx, main-thread cpu %.2fx\n", gw / bw, gc / bc
  }'
