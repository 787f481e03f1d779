#!/usr/bin/env bash
# Checks that the frame benchmark's floor is as fast as an ordinary SFML 2.5 program drawing
# the same scene (N 16 x 16 sprites at random positions from one 256 x 256 atlas, alpha
# blended, 1024 x 768, one sf::VertexArray drawn and presented every frame), so that a slow
# floor cannot flatter the renderer's ratios. The peer is built here from the text below
# when SFML's development files are installed (Debian: libsfml-dev); it is no dependency of
# the project, and without it the script skips (exit 0). The two alternate, each as a whole
# process, and the medians' ratio is printed. Starts its own Xvfb when there is no display.
#   bench/render/compare_sfml.sh [path/to/bench_render] [rounds] [sprites] [extra benchmark flags...]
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
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>
// Same positions and tiles as the benchmark: its generator, its atlas.
int main(int argc, char** argv) {
  const int n = std::atoi(argv[1]), frames = std::atoi(argv[2]);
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
  for (int i = 0; i < n; ++i) {
    const float x = next(1024 - 16 + 1), y = next(768 - 16 + 1), u = next(16) * 16, v = next(16) * 16;
    sf::Vertex* q = &va[4 * i];
    q[0] = sf::Vertex({x, y}, {u, v});
    q[1] = sf::Vertex({x + 16, y}, {u + 16, v});
    q[2] = sf::Vertex({x + 16, y + 16}, {u + 16, v + 16});
    q[3] = sf::Vertex({x, y + 16}, {u, v + 16});
  }
  std::vector<double> ms;
  for (int f = 0; f < frames; ++f) {
    const auto t0 = std::chrono::steady_clock::now();
    sf::Event e;
    while (window.pollEvent(e)) {
    }
    window.clear();
    window.draw(va, &tex);
    window.display();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%.3f\n", ms[ms.size() / 2]);
}
EOF
# shellcheck disable=SC2046
g++ -O2 -o "$work/peer" "$work/peer.cpp" $(pkg-config --cflags --libs sfml-graphics)

: > "$work/floor" && : > "$work/peer_ms"
for ((i = 0; i < rounds; ++i)); do
  "$bench" --benchmark_filter="BM_GLBaseline_Present/$sprites\$" --benchmark_min_time=1 --benchmark_format=csv "$@" \
    2> /dev/null | awk -F, '/BM_GLBaseline/ { print $3 }' >> "$work/floor"
  "$work/peer" "$sprites" 300 2> /dev/null >> "$work/peer_ms"
done
floor=$(median < "$work/floor")
peer=$(median < "$work/peer_ms")
echo "rounds: $rounds, sprites: $sprites (median ms a frame)"
echo "floor: $floor ms, SFML VertexArray: $peer ms"
awk -v f="$floor" -v p="$peer" 'BEGIN { printf "floor / SFML: %.2fx\n", f / p }'
