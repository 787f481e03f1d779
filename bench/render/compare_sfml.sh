#!/usr/bin/env bash
# Checks that the frame benchmark's floor is as fast as an ordinary SFML 2.5 program drawing
# the same scene (N 16 x 16 sprites at random positions from one 256 x 256 atlas, alpha
# blended, 1024 x 768, one sf::VertexArray drawn and presented every frame), so that a slow
# floor cannot flatter the renderer's ratios, and sets the renderer beside the peers: its
# cache path beside the VertexArray, its game path (one image part per sprite) beside a
# program that draws one sf::Sprite per sprite. The peers are built here from the text below
# when SFML's development files are installed (Debian: libsfml-dev); they are no dependency
# of the project, and without them the script skips (exit 0). Each case runs as a whole
# process for at least a second and reports its mean frame; the five cases alternate round
# by round, and the ratios of their medians over the rounds are printed. With several sprite
# counts (comma separated) it also prints the cost of each further sprite between the
# smallest count and the largest. Starts its own Xvfb when there is no display.
#   bench/render/compare_sfml.sh [path/to/bench_render] [rounds] [sprites[,sprites...]] [extra benchmark flags...]
# (--floor_triangles among the extra flags: the floor as triangles in a core context.)
set -euo pipefail

bench=${1:-build/release/bench/render/bench_render}
rounds=${2:-5}
sprites=${3:-10000}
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

cat > "$work/peer.cpp" << 'EOF'
#include <SFML/Graphics.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
// Same positions and tiles as the benchmark: its generator, its atlas. "va" draws one vertex
// array of quads, "sprite" one sf::Sprite per sprite, for at least the seconds given.
int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const int n = std::atoi(argv[1]);
  const bool sprites = std::string(argv[2]) == "sprite";
  const double seconds = std::atof(argv[3]);
  sf::RenderWindow window(sf::VideoMode(1024, 768), "peer", sf::Style::None);
  window.setVerticalSyncEnabled(false);
  sf::Image img;
  img.create(256, 256);
  for (unsigned y = 0; y < 256; ++y)
    for (unsigned x = 0; x < 256; ++x) img.setPixel(x, y, sf::Color(x, y, 255 - x, y));
  sf::Texture tex;
  tex.loadFromImage(img);
  unsigned state = 12345;
  auto next = [&state](unsigned m) { state = state * 1664525u + 1013904223u; return float((state >> 8) % m); };
  sf::VertexArray va(sf::Quads, 4 * n);
  std::vector<sf::Sprite> each;
  for (int i = 0; i < n; ++i) {
    const float x = next(1024 - 16 + 1), y = next(768 - 16 + 1), u = next(16) * 16, v = next(16) * 16;
    each.emplace_back(tex, sf::IntRect(int(u), int(v), 16, 16));
    each.back().setPosition(x, y);
    sf::Vertex* q = &va[4 * i];
    q[0] = sf::Vertex({x, y}, {u, v});
    q[1] = sf::Vertex({x + 16, y}, {u + 16, v});
    q[2] = sf::Vertex({x + 16, y + 16}, {u + 16, v + 16});
    q[3] = sf::Vertex({x, y + 16}, {u, v + 16});
  }
  std::vector<double> ms;
  const auto start = std::chrono::steady_clock::now();
  while (ms.size() < 30 || std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
    const auto t0 = std::chrono::steady_clock::now();
    sf::Event e;
    while (window.pollEvent(e)) {
    }
    window.clear();
    if (sprites) {
      for (const sf::Sprite& s : each) window.draw(s);
    } else {
      window.draw(va, &tex);
    }
    window.display();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  // The mean frame, as the benchmark reports its cases: a median would leave out the slow
  // frames that a busy machine gives every program.
  double sum = 0;
  for (double m : ms) sum += m;
  std::printf("%.3f\n", sum / double(ms.size()));
}
EOF
# shellcheck disable=SC2046
g++ -O2 -o "$work/peer" "$work/peer.cpp" $(pkg-config --cflags --libs sfml-graphics)

: > "$work/times"
IFS=, read -r -a counts <<< "$sprites"
# case name, then how it runs: a benchmark of the program or a peer mode.
cases=(floor:BM_GLBaseline_Present cache:BM_OpenGL_Present game:BM_OpenGL_GamePresent va:peer sprite:peer)
for ((i = 0; i < rounds; ++i)); do
  for n in "${counts[@]}"; do
    for c in "${cases[@]}"; do
      name=${c%%:*} how=${c#*:}
      if [[ $how == peer ]]; then
        t=$("$work/peer" "$n" "$name" 1 2> /dev/null)
      else
        t=$("$bench" --benchmark_filter="^$how/$n(/real_time)?\$" --benchmark_min_time=1 --benchmark_format=csv "$@" 2> /dev/null |
          awk -F, -v b="$how" 'index($1, b "/") { print $3 }')
      fi
      echo "$name $n $t" >> "$work/times"
    done
  done
done
med() { awk -v c="$1" -v n="$2" '$1 == c && $2 == n { print $3 }' "$work/times" | median; }
echo "rounds: $rounds (median ms a frame)"
for n in "${counts[@]}"; do
  read -r f c g v s <<< "$(med floor "$n") $(med cache "$n") $(med game "$n") $(med va "$n") $(med sprite "$n")"
  echo "$n sprites: floor $f, cache path $c, game path $g, SFML VertexArray $v, SFML sf::Sprite $s"
  awk -v f="$f" -v c="$c" -v g="$g" -v v="$v" -v s="$s" 'BEGIN {
    printf "  floor / VertexArray %.2fx, cache path / VertexArray %.2fx, game path / sf::Sprite %.2fx\n", f / v, c / v, g / s }'
done
if ((${#counts[@]} > 1)); then
  lo=$(printf '%s\n' "${counts[@]}" | sort -n | head -1) hi=$(printf '%s\n' "${counts[@]}" | sort -n | tail -1)
  for name in floor cache game va sprite; do
    echo "$name $(med "$name" "$lo") $(med "$name" "$hi")"
  done | awk -v lo="$lo" -v hi="$hi" '
    { us[$1] = ($3 - $2) * 1000 / (hi - lo) }
    END {
      printf "each further sprite from %d to %d (us): floor %.3f, cache path %.3f, game path %.3f, VertexArray %.3f, sf::Sprite %.3f\n",
             lo, hi, us["floor"], us["cache"], us["game"], us["va"], us["sprite"]
      printf "  floor / VertexArray %.2fx, cache path / VertexArray %.2fx, game path / sf::Sprite %.2fx\n",
             us["floor"] / us["va"], us["cache"] / us["va"], us["game"] / us["sprite"]
    }'
fi
