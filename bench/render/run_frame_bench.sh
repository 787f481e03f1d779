#!/usr/bin/env bash
# Runs the frame benchmark's presenting cases (the renderer through its caches, the renderer
# through the game's drawing context, and the OpenGL floor drawn as a 2D library's vertex
# array draws) for 1, 10,000 and 40,000 sprites, interleaved in one process, and prints each
# renderer case's median wall time (the whole frame, rasterizer threads included) over the
# floor's: at 10,000 sprites, for one sprite (the fixed cost of a frame), and per further
# sprite at 40,000 ((t(40,000) - t(1)) / 39,999). Starts its own Xvfb when there is no display.
#   bench/render/run_frame_bench.sh [path/to/bench_render] [repetitions] [extra benchmark flags...]
# (--floor_filter=linear among the extra flags: the floor filters as the renderer does.)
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
. "$(dirname "$0")/../common.sh"
ensure_display run_frame_bench

out=$("$bench" --benchmark_filter='Present' --benchmark_repetitions="$reps" \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true "$@")
echo "$out" | grep -E '_median|_cv'
echo "$out" | awk '
  $1 ~ /_median$/ { split($1, part, "/"); sub(/_median$/, "", part[2]); t[part[1] "/" part[2]] = $2 }
  function ratio(a, b) { return (b > 0) ? a / b : 0 }
  END {
    c1 = t["BM_OpenGL_Present/1"]; c10 = t["BM_OpenGL_Present/10000"]; c40 = t["BM_OpenGL_Present/40000"]
    g1 = t["BM_OpenGL_GamePresent/1"]; g10 = t["BM_OpenGL_GamePresent/10000"]; g40 = t["BM_OpenGL_GamePresent/40000"]
    f1 = t["BM_GLBaseline_Present/1"]; f10 = t["BM_GLBaseline_Present/10000"]; f40 = t["BM_GLBaseline_Present/40000"]
    if (!c1 || !c10 || !c40 || !g1 || !g10 || !g40 || !f1 || !f10 || !f40) { print "run_frame_bench: a case did not run"; exit 1 }
    printf "10,000 sprites / floor: cache path %.2fx, game path %.2fx\n", ratio(c10, f10), ratio(g10, f10)
    printf "one sprite (fixed cost) / floor: cache path %.2fx, game path %.2fx\n", ratio(c1, f1), ratio(g1, f1)
    printf "per further sprite at 40,000 / floor: cache path %.2fx, game path %.2fx\n", ratio(c40 - c1, f40 - f1),
           ratio(g40 - g1, f40 - f1)
  }'
