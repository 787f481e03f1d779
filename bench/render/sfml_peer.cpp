// The SFML 2.5 peer of the benchmark scripts, built by them (bench/common.sh, build_sfml_peer)
// when SFML's development files are installed; no part of the project's build.
//   sfml_peer <sprites> <va|vasmooth|sprite> <seconds>
// draws the frame benchmark's scene (N 16 x 16 sprites from one 256 x 256 atlas, 1024 x 768)
// for at least the seconds given and prints its mean frame and its main thread's time a frame,
// in milliseconds.
#include <SFML/Graphics.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>
// Same positions and tiles as the benchmark: its generator, its atlas. "va" draws one vertex
// array of quads ("vasmooth" with its texture filtered linearly), "sprite" one sf::Sprite
// per sprite, for at least the seconds given.
int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const int n = std::atoi(argv[1]);
  const std::string mode = argv[2];
  const bool sprites = mode == "sprite";
  const double seconds = std::atof(argv[3]);
  sf::RenderWindow window(sf::VideoMode(1024, 768), "peer", sf::Style::None);
  window.setVerticalSyncEnabled(false);
  sf::Image img;
  img.create(256, 256);
  for (unsigned y = 0; y < 256; ++y)
    for (unsigned x = 0; x < 256; ++x) img.setPixel(x, y, sf::Color(x, y, 255 - x, y));
  sf::Texture tex;
  tex.loadFromImage(img);
  tex.setSmooth(mode == "vasmooth");
  unsigned state = 12345;
  auto next = [&state](unsigned m) {
    state = state * 1664525u + 1013904223u;
    return float((state >> 8) % m);
  };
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
  auto cpu = [] {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
  };
  std::vector<double> ms;
  const double cpu0 = cpu();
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
  // The mean frame, as the benchmark reports its cases (a median would leave out the slow
  // frames that a busy machine gives every program), and the main thread's time a frame.
  double sum = 0;
  for (double m : ms) sum += m;
  std::printf("%.3f %.3f\n", sum / double(ms.size()), (cpu() - cpu0) / double(ms.size()));
}
