#!/usr/bin/env bash
# Sets the renderer beside an ordinary SFML 2.5 program drawing the same scene (N 16 x 16
# sprites at random positions from one 256 x 256 atlas, alpha blended, 1024 x 768): its cache
# path beside one sf::VertexArray drawn and presented every frame, its game path (one image
# part per sprite) beside one sf::Sprite per sprite, and prints the frame goals, each with
# its ratio, the spread of that ratio over the rounds and whether it is met:
#   cache path / VertexArray at every count of 10,000 and more      <= 1.25
#   each further sprite from the smallest count to the largest    <= 1.25
#   game path / sf::Sprite at every count of 10,000 and more       <= 0.70
#   one sprite (the smallest count when it is 1), cache path        <= 1.10
# Beside them it times what tells the cache path's cost apart, on the same scene: the
# benchmark's floor (the VertexArray's draw written against OpenGL: quads, nearest
# filtering), the floor as indexed triangles in a core context in one draw, the same in
# pieces of 12 pairs (what the renderer's device draws on llvmpipe, which then fills each
# pair as one rectangle), the pieces with a discard that never happens in their fragment
# shader (as the renderer's device gives every pixel shader, which takes llvmpipe off its
# 8-bit path), the pieces filtered linearly (as the renderer's sampler states ask where its
# caller does not mark the sprites as lying texel for pixel), the cache path with its sprites
# so left filtered, and the VertexArray with its texture smoothed (linear filtering on the
# peer's side).
# The peers are built here from bench/render/sfml_peer.cpp when SFML's development files are installed
# (Debian: libsfml-dev); they are no dependency of the project, and without them the script
# skips (exit 0). Each case runs as a whole process for at least a second and reports its
# mean frame; all cases alternate round by round, so each round's ratios come from programs
# run side by side. The figures are the medians over the rounds; the spread is the lowest
# and highest ratio of a single round. Starts its own Xvfb when there is no display. The
# machine's load is printed before and after: on a shared machine, pin the programs and
# their X server to idle cores (taskset) and compare only within one run.
#   bench/render/compare_sfml.sh [path/to/bench_render] [rounds] [sprites[,sprites...]] [extra benchmark flags...]
# (defaults: build/release/bench/render/bench_render, 5 rounds, 1,10000,40000)
set -euo pipefail

bench=${1:-build/release/bench/render/bench_render}
rounds=${2:-5}
sprites=${3:-1,10000,40000}
shift $(($# > 3 ? 3 : $#))
if ! pkg-config --exists sfml-graphics 2> /dev/null; then
  echo "compare_sfml: SFML is not installed; skipped"
  exit 0
fi
if [[ ! -x $bench ]]; then
  echo "compare_sfml: no benchmark program at $bench (build the release preset first)" >&2
  exit 1
fi

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2> /dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
. "$(dirname "$0")/../common.sh"
ensure_display compare_sfml

build_sfml_peer "$work/peer"

: > "$work/times"
IFS=, read -r -a counts <<< "$sprites"
# case name, then how it runs: a benchmark of the program (with its floor's flags after a
# second colon) or a peer mode.
cases=(floor:BM_GLBaseline_Present tri:BM_GLBaseline_Present:--floor_triangles
  pieces:BM_GLBaseline_Present:--floor_triangles:--floor_pieces
  discard:BM_GLBaseline_Present:--floor_triangles:--floor_pieces:--floor_discard
  trilin:BM_GLBaseline_Present:--floor_triangles:--floor_pieces:--floor_filter=linear cache:BM_OpenGL_Present
  cachelin:BM_OpenGL_Present:--cache_filtered game:BM_OpenGL_GamePresent va:peer vasmooth:peer sprite:peer)
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((i = 0; i < rounds; ++i)); do
  for n in "${counts[@]}"; do
    for c in "${cases[@]}"; do
      IFS=: read -r name how flags <<< "$c"
      if [[ $how == peer ]]; then
        t=$("$work/peer" "$n" "$name" 1 2> /dev/null)
      else
        # shellcheck disable=SC2086
        t=$("$bench" --benchmark_filter="^$how/$n(/real_time)?\$" --benchmark_min_time=1 --benchmark_format=csv \
          ${flags//:/ } "$@" 2> /dev/null | awk -F, -v b="$how" 'index($1, b "/") { print $3, $4 }')
      fi
      [[ -n $t ]] || { echo "compare_sfml: case $name at $n sprites did not run" >&2; exit 1; }
      echo "$i $name $n $t" >> "$work/times"
    done
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
# Each case's times (round, case, sprites, wall ms, main-thread ms), when asked for.
if [[ -n ${COMPARE_SFML_TIMES:-} ]]; then cp "$work/times" "$COMPARE_SFML_TIMES"; fi
lo=$(printf '%s\n' "${counts[@]}" | sort -n | head -1) hi=$(printf '%s\n' "${counts[@]}" | sort -n | tail -1)
awk -v lo="$lo" -v hi="$hi" -v counts="$sprites" '
  function med(a, k,   n, i, j, t, v) {  # median of a[k, 0..rounds-1]
    n = 0
    for (i = 0; i < rounds; ++i) if ((k, i) in a) v[n++] = a[k, i]
    for (i = 1; i < n; ++i) for (j = i; j > 0 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n - 1) / 2] : (v[n / 2 - 1] + v[n / 2]) / 2
  }
  # ratio of the medians of two cases, with the lowest and highest ratio of one round
  function ratio(x, y, n,   i, r, lo_, hi_) {
    lo_ = 1e30; hi_ = 0
    for (i = 0; i < rounds; ++i) {
      r = t[x, n, i] / t[y, n, i]
      if (r < lo_) lo_ = r
      if (r > hi_) hi_ = r
    }
    spread = sprintf("rounds %.2f-%.2f", lo_, hi_)
    return med(t, x SUBSEP n) / med(t, y SUBSEP n)
  }
  function further(x, y,   i, r, lo_, hi_, k) {  # the same for the cost of each further sprite
    lo_ = 1e30; hi_ = 0
    for (i = 0; i < rounds; ++i) {
      r = (t[x, hi, i] - t[x, lo, i]) / (t[y, hi, i] - t[y, lo, i])
      if (r < lo_) lo_ = r
      if (r > hi_) hi_ = r
    }
    spread = sprintf("rounds %.2f-%.2f", lo_, hi_)
    return us(x) / us(y)
  }
  function us(x) { return (med(t, x SUBSEP hi) - med(t, x SUBSEP lo)) * 1000 / (hi - lo) }
  function cpuus(x) { return (med(cpu, x SUBSEP hi) - med(cpu, x SUBSEP lo)) * 1000 / (hi - lo) }
  function goal(text, value, limit) {
    printf "goal: %s <= %.2f: %.2fx (%s) %s\n", text, limit, value, spread, value <= limit ? "met" : "NOT MET"
  }
  { t[$2, $3, $1] = $4; cpu[$2, $3, $1] = $5; if ($1 + 1 > rounds) rounds = $1 + 1 }
  END {
    split(counts, c, ",")
    printf "rounds: %d (mean ms a frame, median over the rounds)\n", rounds
    for (k = 1; k in c; ++k) {
      n = c[k]
      printf "%d sprites: SFML VertexArray %.3f, VertexArray smoothed %.3f, sf::Sprite %.3f; floor %.3f, floor as triangles %.3f, in pieces %.3f, pieces with the discard %.3f, pieces filtered linearly %.3f; cache path %.3f, cache path filtered %.3f, game path %.3f\n",
             n, med(t, "va" SUBSEP n), med(t, "vasmooth" SUBSEP n), med(t, "sprite" SUBSEP n), med(t, "floor" SUBSEP n),
             med(t, "tri" SUBSEP n), med(t, "pieces" SUBSEP n), med(t, "discard" SUBSEP n), med(t, "trilin" SUBSEP n),
             med(t, "cache" SUBSEP n), med(t, "cachelin" SUBSEP n), med(t, "game" SUBSEP n)
      printf "  / VertexArray: floor %.2fx, as triangles %.2fx, in pieces %.2fx, with the discard %.2fx, filtered linearly %.2fx, cache path %.2fx, cache path filtered %.2fx; cache path filtered / smoothed VertexArray %.2fx\n",
             ratio("floor", "va", n), ratio("tri", "va", n), ratio("pieces", "va", n), ratio("discard", "va", n),
             ratio("trilin", "va", n), ratio("cache", "va", n), ratio("cachelin", "va", n), ratio("cachelin", "vasmooth", n)
    }
    if (hi > lo) {
      printf "each further sprite from %d to %d (us): VertexArray %.3f, smoothed %.3f, sf::Sprite %.3f; floor %.3f, as triangles %.3f, in pieces %.3f, with the discard %.3f, filtered linearly %.3f; cache path %.3f, filtered %.3f, game path %.3f\n",
             lo, hi, us("va"), us("vasmooth"), us("sprite"), us("floor"), us("tri"), us("pieces"), us("discard"), us("trilin"),
             us("cache"), us("cachelin"), us("game")
      printf "  of that on the main thread: VertexArray %.3f, sf::Sprite %.3f; floor %.3f, as triangles %.3f, in pieces %.3f, with the discard %.3f; cache path %.3f, filtered %.3f, game path %.3f\n",
             cpuus("va"), cpuus("sprite"), cpuus("floor"), cpuus("tri"), cpuus("pieces"), cpuus("discard"), cpuus("cache"),
             cpuus("cachelin"), cpuus("game")
    }
    for (k = 1; k in c; ++k) {
      n = c[k]
      if (n < 10000) continue
      goal(sprintf("cache path / VertexArray at %d", n), ratio("cache", "va", n), 1.25)
    }
    if (hi > lo) goal(sprintf("each further sprite from %d to %d, cache path / VertexArray", lo, hi), further("cache", "va"), 1.25)
    for (k = 1; k in c; ++k) {
      n = c[k]
      if (n < 10000) continue
      goal(sprintf("game path / sf::Sprite at %d", n), ratio("game", "sprite", n), 0.70)
    }
    if (lo == 1) goal("one sprite, cache path / VertexArray", ratio("cache", "va", 1), 1.10)
  }' "$work/times"
