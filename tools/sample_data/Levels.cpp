// Level art: one layer folder per level, composed from the art package's terrain along the
// level's own path network. The ground is the episode's terrain laid as hex tiles, with
// patches of a second terrain, a shore and water where the land lies far from the roads;
// the roads follow the links' curves; forests, mountains and scenery stand where no road,
// pad or HUD element is; the entries and the goal are marked where the roads leave the
// screen. Those marks and a bank of bushes at the bottom edge are drawn above the units.
#include <cairo.h>
#include <tinyxml2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Art.h"
#include "Generator.h"
#include "Levels.h"
#include "Package.h"

namespace gen {

namespace {

// The picture spans design x -171 .. 1195 so that wide windows are filled; a 4:3 window
// shows x 0 .. 1024.
constexpr int kLeft = -171, kWidth = 1366, kHeight = 768;
constexpr int kNarrowRight = 1024;
// Half the width of a road: the units' lanes lie within 20 px of the path.
constexpr double kRoadHalf = 31;
// A pad is 88 x 52 about its spot.
constexpr double kPadRx = 44, kPadRy = 26;

// ---- The episodes' land: which package picture each part of a map is made of ----

// Where a piece of scenery may stand: on land, in the water, or on land within sight of it.
enum class On { kLand, kWater, kShore };
struct Prop {
  const char* path;  // below images/
  int weight;
  double scale;
  On on = On::kLand;
  uint32_t team = 0;  // the colour of its flags and sails (0: as the package has them)
  int most = 1000;    // pieces of it on one map
  bool soft = false;  // a hex-shaped picture whose edge fades into the ground
};

// The defenders' colour on flags and sails.
constexpr uint32_t kOurs = 0xFF2858B8u;

// What lies beyond the land at one edge of the map: a sea behind a beach, or a chasm below a
// cliff. Its line follows the roads at a distance, so that nothing the units walk on is wet.
struct Edge {
  double reach = 0;                  // how far in from the edge it comes (0: the land runs on)
  bool atGoal = false;               // at the goal's edge (a harbour), else where there is most room
  std::vector<std::string> beach{};  // on the land side of the line (empty: none)
  std::vector<std::string> near{};   // beyond the line, turning into `far` further out (a
  std::vector<std::string> far{};    //   picture that is not a hex tile is repeated as it is)
  double nearWidth = 0;
  uint32_t line = 0;                    // along the line: surf, or the cliff's lit rim
  std::array<double, 3> tint{1, 1, 1};  // on the near and far pictures
};

struct Theme {
  std::vector<std::string> ground;   // the land, hex by hex
  std::vector<std::string> patches;  // a second land in soft patches
  double patchShare;
  std::vector<std::string> road;
  Edge edge;
  std::vector<Prop> clumps;  // forests or mountains on hex centres, far from the roads
  double clumpShare;
  std::vector<Prop> props;  // scattered scenery
  int propTries;
  std::vector<Prop> bushes;  // the overlay along the bottom edge
  Prop entry;                // where the units come from
  const char* keep;          // the goal's keep: PREFIX-convex-*.png round its floor
  const char* keepFloor;
  std::array<double, 3> tint;  // the light over the whole map
  double saturation;           // 1 keeps the package's colours, 0 is grey
};

std::vector<std::string> Numbered(const std::string& stem, int count) {
  std::vector<std::string> out{stem + ".png"};
  for (int i = 2; i <= count; ++i) out.push_back(stem + std::to_string(i) + ".png");
  return out;
}

const Theme& ThemeOf(int episode) {
  static const std::array<Theme, 3> kThemes = {{
      // The Green Shore: green meadows with dry patches, a dirt road, a sandy shore, leafy
      // woods, farms and a windmill; the units come out of an old mine.
      {.ground = Numbered("terrain/grass/green", 8),
       .patches = Numbered("terrain/grass/semi-dry", 6),
       .patchShare = 0.18,
       .road = Numbered("terrain/flat/dirt", 7),
       .edge = {.reach = 150,
                .beach = Numbered("terrain/sand/beach", 8),
                .near = {"terrain/water/water01.png"},
                .far = {"terrain/water/ocean01.png"},
                .nearWidth = 90,
                .line = 0xFFE8F0F0u},
       .clumps = {{"terrain/forest/deciduous-summer.png", 3, 1.0},
                  {"terrain/forest/deciduous-summer2.png", 3, 1.0},
                  {"terrain/forest/mixed-summer.png", 2, 1.0},
                  {"terrain/forest/deciduous-summer-sparse.png", 2, 1.0},
                  {"terrain/forest/pine-sparse.png", 1, 1.0}},
       .clumpShare = 0.36,
       .props = {{.path = "scenery/windmill-01.png", .weight = 2, .scale = 1.15, .most = 1},
                 {.path = "terrain/village/human.png", .weight = 2, .scale = 1.1, .most = 2},
                 {.path = "terrain/village/human2.png", .weight = 2, .scale = 1.1, .most = 2},
                 {.path = "terrain/village/human4.png", .weight = 1, .scale = 1.1, .most = 1},
                 {.path = "scenery/well.png", .weight = 1, .scale = 0.9, .most = 1},
                 {"scenery/oak-leaning.png", 2, 1.0},
                 {"scenery/pine1.png", 1, 1.0},
                 {"scenery/rock1.png", 1, 0.8},
                 {"scenery/rock3.png", 1, 0.8},
                 {"terrain/embellishments/flowers-mixed.png", 4, 1.0},
                 {"terrain/embellishments/flowers-mixed2.png", 3, 1.0},
                 {"terrain/embellishments/stones-small.png", 2, 1.0},
                 {.path = "scenery/wreck.png", .weight = 1, .scale = 1.0, .on = On::kWater, .most = 1}},
       .propTries = 140,
       .bushes = {{"terrain/forest/deciduous-summer-small.png", 2, 1.0},
                  {"terrain/forest/deciduous-summer-sparse-small.png", 1, 1.0}},
       .entry = {"scenery/mine-abandoned.png", 1, 1.7},
       .keep = "terrain/castle/keep",
       .keepFloor = "terrain/castle/cobbles-keep.png",
       .tint = {1.0, 1.0, 1.0},
       .saturation = 1.0},
      // The Grey Cliffs: grey grass and rocky hills, a cobbled road, a chasm below the cliffs,
      // mountains, pines, standing stones and ruins; the units come out of a cave.
      {.ground = Numbered("terrain/grass/semi-dry", 6),
       .patches = Numbered("terrain/hills/dry", 3),
       .patchShare = 0.2,
       .road = Numbered("terrain/flat/road-clean", 3),
       .edge = {.reach = 130,
                .near = {"terrain/chasm/regular-tile.png"},
                .far = {"terrain/chasm/depths.png"},
                .nearWidth = 46,
                .line = 0xFFC8C0B0u},
       .clumps = {{.path = "terrain/mountains/basic.png", .weight = 3, .scale = 1.0, .soft = true},
                  {.path = "terrain/mountains/basic2.png", .weight = 2, .scale = 1.0, .soft = true},
                  {.path = "terrain/mountains/dry.png", .weight = 2, .scale = 1.0, .soft = true},
                  {"terrain/forest/pine.png", 2, 1.0},
                  {"terrain/forest/pine-sparse.png", 2, 1.0}},
       .clumpShare = 0.3,
       .props = {{"scenery/rock-cairn.png", 2, 1.0},
                 {.path = "scenery/monolith1.png", .weight = 1, .scale = 1.0, .most = 1},
                 {.path = "scenery/monolith3.png", .weight = 1, .scale = 1.0, .most = 1},
                 {.path = "scenery/castle-ruins.png", .weight = 1, .scale = 1.2, .most = 1},
                 {"scenery/rock1.png", 2, 1.0},
                 {"scenery/rock2.png", 2, 1.0},
                 {"scenery/rock4.png", 2, 1.0},
                 {"scenery/pine2.png", 2, 1.0},
                 {"terrain/embellishments/rocks.png", 3, 1.0},
                 {"terrain/embellishments/stones-small3.png", 3, 1.0},
                 {.path = "terrain/village/human-hills.png", .weight = 1, .scale = 1.1, .most = 1}},
       .propTries = 140,
       .bushes = {{"terrain/forest/pine-small.png", 2, 1.0}, {"terrain/forest/pine-sparse-small.png", 1, 1.0}},
       .entry = {"terrain/village/cave.png", 1, 1.7},
       .keep = "terrain/castle/keep",
       .keepFloor = "terrain/castle/cobbles-keep.png",
       .tint = {0.97, 0.97, 1.0},
       .saturation = 0.62},
      // The Dark Harbour: dusk over dry grass and dark earth, grey water, a cobbled road,
      // dead trees, wrecks, ruins and a lighthouse; the harbour lies at the goal, the units
      // come out of a crypt.
      {.ground = Numbered("terrain/grass/dry", 6),
       .patches = Numbered("terrain/flat/dirt-dark", 7),
       .patchShare = 0.16,
       .road = Numbered("terrain/flat/road", 4),
       .edge = {.reach = 210,
                .atGoal = true,
                .beach = Numbered("terrain/sand/beach", 8),
                .near = {"terrain/water/water01.png"},
                .far = {"terrain/water/ocean01.png"},
                .nearWidth = 90,
                .line = 0xFFC8D0D0u,
                .tint = {0.8, 0.86, 0.86}},
       .clumps = {{"terrain/forest/great-tree-dead.png", 2, 1.0},
                  {"terrain/forest/great-tree-dead2.png", 2, 1.0},
                  {"terrain/forest/pine-sparse.png", 2, 1.0},
                  {"terrain/forest/deciduous-fall-sparse.png", 1, 1.0}},
       .clumpShare = 0.22,
       .props =
           {{.path = "scenery/lighthouse.png", .weight = 3, .scale = 1.5, .on = On::kShore, .most = 1},
            {.path = "units/transport/galleon.png",
             .weight = 3,
             .scale =
                 1.2,
             .on =
                 On::kWater,
             .team = kOurs,
             .most = 2},
            {.path = "units/transport/boat.png", .weight = 2, .scale = 1.0, .on = On::kWater, .team = kOurs, .most = 3},
            {.path = "scenery/shipwreck-1.png", .weight = 2, .scale = 1.2, .on = On::kWater, .most = 1},
            {.path = "scenery/wreck-2.png", .weight = 2, .scale = 1.1, .on = On::kWater, .most = 1},
            {.path = "scenery/wreck-3.png", .weight = 1, .scale = 1.1, .on = On::kWater, .most = 1},
            {.path = "terrain/village/human-city-ruin.png", .weight = 1, .scale = 1.1, .most = 1},
            {.path = "terrain/village/human-cottage-ruin.png", .weight = 2, .scale = 1.1, .most = 2},
            {"scenery/rubble.png", 2, 1.0},
            {"scenery/trash.png", 1, 1.0},
            {"scenery/rock2.png", 1, 1.0},
            {.path = "scenery/leanto.png", .weight = 1, .scale = 1.0, .most = 1},
            {"terrain/embellishments/stones-small5.png", 3, 1.0}},
       .propTries = 140,
       .bushes = {{"terrain/forest/deciduous-fall-small.png", 1, 1.0},
                  {"terrain/forest/deciduous-fall-sparse-small.png", 1, 1.0}},
       .entry = {"scenery/mausoleum01.png", 1, 1.2},
       .keep = "terrain/castle/keep",
       .keepFloor = "terrain/castle/cobbles-keep.png",
       .tint = {0.74, 0.78, 0.92},
       .saturation = 0.7},
  }};
  return kThemes[static_cast<size_t>(episode) % kThemes.size()];
}

// ---- Small tools ----

struct Point {
  double x = 0, y = 0;
};
struct Rect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Holds(double x, double y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
  Rect Grown(double m) const { return {x0 - m, y0 - m, x1 + m, y1 + m}; }
  bool Meets(const Rect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

uint32_t Mix(uint32_t h) {
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}
uint32_t Mix(uint32_t seed, int a, int b) {
  return Mix(seed ^ Mix(static_cast<uint32_t>(a) * 0x9E3779B1u ^ Mix(static_cast<uint32_t>(b) + 0x85EBCA77u)));
}
double Unit(uint32_t h) { return (h >> 8) / 16777216.0; }

double Smooth(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Value noise in 0..1 with features about `size` pixels across.
double Noise(double x, double y, double size, uint32_t seed) {
  x /= size, y /= size;
  const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  const double fx = Smooth(0, 1, x - ix), fy = Smooth(0, 1, y - iy);
  auto at = [&](int a, int b) { return Unit(Mix(seed, ix + a, iy + b)); };
  return (at(0, 0) * (1 - fx) + at(1, 0) * fx) * (1 - fy) + (at(0, 1) * (1 - fx) + at(1, 1) * fx) * fy;
}
double Fractal(double x, double y, double size, uint32_t seed) {
  return 0.6 * Noise(x, y, size, seed) + 0.3 * Noise(x, y, size / 2.3, seed + 1) +
         0.1 * Noise(x, y, size / 5.1, seed + 2);
}

// A field over the picture: one value per pixel.
struct Field {
  std::vector<float> v = std::vector<float>(static_cast<size_t>(kWidth) * kHeight, 0.0f);
  float& At(int x, int y) { return v[static_cast<size_t>(y) * kWidth + x]; }
  float At(int x, int y) const { return v[static_cast<size_t>(y) * kWidth + x]; }
  // At a design point, clamped to the picture.
  float Design(double x, double y) const {
    return At(std::clamp(static_cast<int>(x) - kLeft, 0, kWidth - 1), std::clamp(static_cast<int>(y), 0, kHeight - 1));
  }
};

// Fractal noise over the picture, computed every 4 px and smoothed between (its features are
// far larger).
Field NoiseField(double size, uint32_t seed) {
  constexpr int kStep = 4;
  const int cols = kWidth / kStep + 2, rows = kHeight / kStep + 2;
  std::vector<float> coarse(static_cast<size_t>(cols) * rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      coarse[static_cast<size_t>(r) * cols + c] = static_cast<float>(Fractal(kLeft + c * kStep, r * kStep, size, seed));
  Field f;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int c = x / kStep, r = y / kStep;
      const float fx = static_cast<float>(x % kStep) / kStep, fy = static_cast<float>(y % kStep) / kStep;
      auto q = [&](int dc, int dr) { return coarse[static_cast<size_t>(r + dr) * cols + c + dc]; };
      f.At(x, y) = (q(0, 0) * (1 - fx) + q(1, 0) * fx) * (1 - fy) + (q(0, 1) * (1 - fx) + q(1, 1) * fx) * fy;
    }
  return f;
}

// The value of the field that the given share of its pixels lies above.
double ShareAbove(const Field& f, double share) {
  std::vector<float> sample;
  for (size_t i = 0; i < f.v.size(); i += 97) sample.push_back(f.v[i]);
  std::sort(sample.begin(), sample.end());
  const size_t k = static_cast<size_t>(std::clamp(1 - share, 0.0, 1.0) * (sample.size() - 1));
  return sample[k];
}

// Squared distances along one line to the nearest seed (Felzenszwalb and Huttenlocher).
void Distance1D(const float* f, int n, float* d, std::vector<int>& v, std::vector<float>& z) {
  int k = 0;
  v[0] = 0;
  z[0] = -std::numeric_limits<float>::infinity();
  z[1] = std::numeric_limits<float>::infinity();
  for (int q = 1; q < n; ++q) {
    float s;
    for (;;) {
      const int p = v[static_cast<size_t>(k)];
      s = ((f[q] + static_cast<float>(q) * q) - (f[p] + static_cast<float>(p) * p)) / (2.0f * (q - p));
      if (s > z[static_cast<size_t>(k)] || k == 0) break;
      --k;
    }
    if (s <= z[static_cast<size_t>(k)]) s = z[static_cast<size_t>(k)];
    ++k;
    v[static_cast<size_t>(k)] = q;
    z[static_cast<size_t>(k)] = s;
    z[static_cast<size_t>(k) + 1] = std::numeric_limits<float>::infinity();
  }
  k = 0;
  for (int q = 0; q < n; ++q) {
    while (z[static_cast<size_t>(k) + 1] < q) ++k;
    const int p = v[static_cast<size_t>(k)];
    d[q] = static_cast<float>(q - p) * (q - p) + f[p];
  }
}

// The distance of every pixel to the nearest pixel marked in `seeds`.
Field DistanceTo(const std::vector<uint8_t>& seeds) {
  constexpr float kFar = 1e12f;
  Field f;
  const int n = std::max(kWidth, kHeight);
  std::vector<float> in(static_cast<size_t>(n)), out(static_cast<size_t>(n)), z(static_cast<size_t>(n) + 1);
  std::vector<int> v(static_cast<size_t>(n));
  for (size_t i = 0; i < f.v.size(); ++i) f.v[i] = seeds[i] ? 0.0f : kFar;
  for (int x = 0; x < kWidth; ++x) {
    for (int y = 0; y < kHeight; ++y) in[static_cast<size_t>(y)] = f.At(x, y);
    Distance1D(in.data(), kHeight, out.data(), v, z);
    for (int y = 0; y < kHeight; ++y) f.At(x, y) = out[static_cast<size_t>(y)];
  }
  for (int y = 0; y < kHeight; ++y) {
    Distance1D(&f.At(0, y), kWidth, out.data(), v, z);
    for (int x = 0; x < kWidth; ++x) f.At(x, y) = std::sqrt(out[static_cast<size_t>(x)]);
  }
  return f;
}

// Premultiplied pixels of a cairo surface.
uint32_t* Pixels(cairo_surface_t* s) {
  cairo_surface_flush(s);
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
}

// a * (1 - t) + b * t per channel, for opaque pixels.
uint32_t Blend(uint32_t a, uint32_t b, double t) {
  if (t <= 0) return a;
  if (t >= 1) return b;
  const uint32_t k = static_cast<uint32_t>(t * 256);
  auto ch = [&](int shift) {
    const uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    return ((ca * (256 - k) + cb * k) >> 8) << shift;
  };
  return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

uint32_t Scale(uint32_t p, double r, double g, double b) {
  auto ch = [&](int shift, double k) {
    return static_cast<uint32_t>(std::min(255.0, ((p >> shift) & 0xFF) * k)) << shift;
  };
  return (p & 0xFF000000u) | ch(16, r) | ch(8, g) | ch(0, b);
}

// Greys every pixel towards its brightness (saturation 1 keeps it) and multiplies it by the
// map's light.
void Tint(cairo_surface_t* s, const std::array<double, 3>& tint, double saturation) {
  if (tint[0] == 1 && tint[1] == 1 && tint[2] == 1 && saturation == 1) return;
  uint32_t* p = Pixels(s);
  const size_t n = static_cast<size_t>(cairo_image_surface_get_stride(s) / 4) * cairo_image_surface_get_height(s);
  for (size_t i = 0; i < n; ++i) {
    const double r = (p[i] >> 16) & 0xFF, g = (p[i] >> 8) & 0xFF, b = p[i] & 0xFF;
    const double grey = 0.3 * r + 0.59 * g + 0.11 * b;
    auto ch = [&](double c, double k) {
      return static_cast<uint32_t>(std::clamp((grey + (c - grey) * saturation) * k, 0.0, 255.0));
    };
    // Premultiplied: a channel never exceeds the alpha.
    const uint32_t a = p[i] >> 24;
    p[i] =
        (a << 24) | std::min(a, ch(r, tint[0])) << 16 | std::min(a, ch(g, tint[1])) << 8 | std::min(a, ch(b, tint[2]));
  }
  cairo_surface_mark_dirty(s);
}

// The screenshot checks find the first tower and the first unit by colours that no picture
// of the first map may show: a pixel that happens to match is nudged off by one step.
void AvoidColours(cairo_surface_t* s, const std::set<uint32_t>& reserved) {
  if (reserved.empty()) return;
  // The colour as a picture file stores it: straight alpha.
  auto straight = [](uint32_t p) {
    const uint32_t a = p >> 24;
    if (a == 0 || a == 255) return p;
    auto un = [&](int shift) { return ((((p >> shift) & 0xFF) * 255 + a / 2) / a) << shift; };
    return (a << 24) | un(16) | un(8) | un(0);
  };
  uint32_t* p = Pixels(s);
  const size_t n = static_cast<size_t>(cairo_image_surface_get_stride(s) / 4) * cairo_image_surface_get_height(s);
  for (size_t i = 0; i < n; ++i)
    for (int tries = 0; tries < 4 && (p[i] >> 24) != 0 && reserved.count(straight(p[i])); ++tries)
      p[i] = (p[i] & 0xFF) > 0 ? p[i] - 1 : p[i] + 1;
  cairo_surface_mark_dirty(s);
}

// ---- The level: its paths, spots, entries and goal ----

struct End {
  Point at;   // the spawn or goal point
  Point out;  // unit vector away from the map
  bool goal = false;
  std::vector<Point> inward;  // its road, from the end into the map
};

struct Level {
  std::string stem;    // level_EE_LL
  std::string folder;  // brim/data/levels/<name>
  int episode = 0;
  uint32_t seed = 0;
  std::vector<std::vector<Point>> roads;  // polylines along the links, run on past the ends
  std::vector<Point> spots;
  std::vector<End> ends;
};

Point OnCurve(Point a, Point c, Point b, double t) {
  const double u = 1 - t;
  return {u * u * a.x + 2 * u * t * c.x + t * t * b.x, u * u * a.y + 2 * u * t * c.y + t * t * b.y};
}

Level ReadLevel(const fs::path& file) {
  const std::string text = ReadFile(file);
  tinyxml2::XMLDocument doc;
  if (doc.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS)
    Fail(file, doc.ErrorLineNum(), doc.ErrorStr() ? doc.ErrorStr() : "malformed XML");
  const tinyxml2::XMLElement* map = doc.RootElement();
  const tinyxml2::XMLElement* li = map ? map->FirstChildElement("li") : nullptr;
  if (!li || !li->GetText()) Fail(file, map ? map->GetLineNum() : 0, "no <li> naming the level art");
  const std::string link = li->GetText();
  const size_t at = link.rfind("/brim/data/");
  if (at == std::string::npos) Fail(file, li->GetLineNum(), "<li> holds no /brim/data/ path");
  const std::string artPath = "brim/data/" + link.substr(at + 11);

  Level level;
  level.folder = artPath.substr(0, artPath.rfind('/'));
  level.stem = file.stem().string();
  level.episode = level.stem.size() >= 8 ? std::max(0, std::atoi(level.stem.substr(6, 2).c_str()) - 1) : 0;
  level.seed = Hash(level.folder);

  std::map<int, Point> points;
  std::map<int, bool> ends;  // spawns (false) and the goal (true)
  if (const auto* ps = map->FirstChildElement("points"))
    for (const auto* p = ps->FirstChildElement(); p; p = p->NextSiblingElement()) {
      points[p->IntAttribute("id")] = {p->DoubleAttribute("x"), p->DoubleAttribute("y")};
      for (const auto* q = p->FirstChildElement("param"); q; q = q->NextSiblingElement("param")) {
        const std::string name = q->Attribute("name") ? q->Attribute("name") : "";
        if (q->IntAttribute("value") != 0 && (name == "spawn" || name == "goal"))
          ends[p->IntAttribute("id")] = name == "goal";
      }
    }
  std::set<int> endsDone;
  if (const auto* ls = map->FirstChildElement("links"))
    for (const auto* l = ls->FirstChildElement(); l; l = l->NextSiblingElement()) {
      const auto a = points.find(l->IntAttribute("sid")), b = points.find(l->IntAttribute("eid"));
      if (a == points.end() || b == points.end()) Fail(file, l->GetLineNum(), "link names a missing point");
      const Point c{l->DoubleAttribute("anchor_x"), l->DoubleAttribute("anchor_y")};
      std::vector<Point> line;
      const double length =
          std::hypot(c.x - a->second.x, c.y - a->second.y) + std::hypot(b->second.x - c.x, b->second.y - c.y);
      const int steps = std::max(8, static_cast<int>(length * 2));
      for (int i = 0; i <= steps; ++i) line.push_back(OnCurve(a->second, c, b->second, static_cast<double>(i) / steps));
      level.roads.push_back(line);
      // Past a spawn or the goal the road runs on a little, straight, away from the curve,
      // into the mark that stands there.
      for (const auto& [end, toward] : {std::make_pair(a, c), std::make_pair(b, c)}) {
        if (!ends.count(end->first)) continue;
        const Point e = end->second;
        const double dx = e.x - toward.x, dy = e.y - toward.y, len = std::hypot(dx, dy);
        if (len <= 0) continue;
        const Point out{dx / len, dy / len};
        std::vector<Point> run;
        for (int i = 0; i <= 60; ++i) run.push_back({e.x + out.x * i * 0.5, e.y + out.y * i * 0.5});
        level.roads.push_back(run);
        if (!endsDone.insert(end->first).second) continue;
        level.ends.push_back({e, out, ends[end->first], line});
        if (end == b) std::reverse(level.ends.back().inward.begin(), level.ends.back().inward.end());
      }
    }
  const tinyxml2::XMLElement* spots = map->FirstChildElement("spots");
  for (const auto* s = spots ? spots->FirstChildElement("spot") : nullptr; s; s = s->NextSiblingElement())
    level.spots.push_back({s->DoubleAttribute("x"), s->DoubleAttribute("y")});
  return level;
}

// Rectangles of every layer of a layout written before the level art (the HUD, the tutorial).
std::vector<Rect> LayoutRects(const fs::path& root, const std::string& folder) {
  const fs::path file = root / folder / "layers.xml";
  if (!fs::exists(file)) Fail(file, 0, "the level art needs this layout written first");
  const std::string text = ReadFile(file);
  tinyxml2::XMLDocument doc;
  if (doc.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS) Fail(file, doc.ErrorLineNum(), "malformed XML");
  std::vector<Rect> out;
  for (const auto* l = doc.RootElement()->FirstChildElement("Layer"); l; l = l->NextSiblingElement("Layer")) {
    const double x = l->DoubleAttribute("x"), y = l->DoubleAttribute("y");
    out.push_back({x, y, x + l->DoubleAttribute("width"), y + l->DoubleAttribute("height")});
  }
  return out;
}

// Colours of the probes that must stay unique on the first map (towers and units).
std::set<uint32_t> ReservedColours(const std::string& probeTable) {
  std::set<uint32_t> out;
  size_t at = 0;
  while (at < probeTable.size()) {
    const size_t end = std::min(probeTable.find('\n', at), probeTable.size());
    const std::string line = probeTable.substr(at, end - at);
    at = end + 1;
    if (line.rfind("tower_", 0) != 0 && line.rfind("unit_", 0) != 0) continue;
    char key[64];
    int x, y;
    unsigned colour;
    if (std::sscanf(line.c_str(), "%63s %d %d %x", key, &x, &y, &colour) == 4) out.insert(colour);
  }
  return out;
}

// ---- Pictures built from several package pieces ----

// Pictures made from package pictures for one level, destroyed with it.
class Pieces {
 public:
  Pieces() = default;
  Pieces(const Pieces&) = delete;
  Pieces& operator=(const Pieces&) = delete;
  ~Pieces() {
    for (auto& [key, s] : made_) cairo_surface_destroy(s);
  }

  // A keep: its floor hex with the six tower-and-wall corners round it, each piece placed
  // where the package's castle rules put it, and a banner over the gate.
  cairo_surface_t* Keep(const std::string& prefix, const std::string& floor) {
    return Make("keep " + prefix, [&] {
      // Where each corner's picture sits, from the floor hex's top left corner.
      struct Corner {
        const char* name;
        int dx, dy;
      };
      constexpr Corner kCorners[] = {{"tl", -54, -108}, {"tr", 0, -72},   {"l", -54, -36},
                                     {"r", 0, -72},     {"bl", -54, -36}, {"br", 0, 0}};
      cairo_surface_t* canvas = NewSurface(300, 300);
      cairo_t* cr = cairo_create(canvas);
      const int fx = 114, fy = 150;
      cairo_set_source_surface(cr, PackagePicture(floor), fx, fy);
      cairo_paint(cr);
      for (const Corner& c : kCorners) {
        cairo_set_source_surface(cr, PackagePicture(prefix + "-convex-" + c.name + ".png"), fx + c.dx, fy + c.dy);
        cairo_paint(cr);
      }
      cairo_set_source_surface(cr, PackagePicture("flags/flag-1.png"), fx + 8, fy - 58);
      cairo_paint(cr);
      cairo_destroy(cr);
      return canvas;
    });
  }

  // A picture with its team-colour parts in the colour.
  cairo_surface_t* Coloured(const std::string& path, uint32_t team) {
    return Make("team " + std::to_string(team) + " " + path, [&] { return TeamColoured(PackagePicture(path), team); });
  }

  // A picture whose hex of ground fades out at its edge over 10 px: a mountain on its own
  // ground then blends into the land round it. The outline of what stands on the hex stays.
  cairo_surface_t* Softened(const std::string& path) {
    return Make("soft " + path, [&] {
      cairo_surface_t* in = PackagePicture(path);
      const int w = cairo_image_surface_get_width(in), h = cairo_image_surface_get_height(in);
      cairo_surface_t* out = NewSurface(w, h);
      cairo_t* cr = cairo_create(out);
      cairo_set_source_surface(cr, in, 0, 0);
      cairo_paint(cr);
      cairo_destroy(cr);
      const uint32_t* src = Pixels(in);
      uint32_t* dst = Pixels(out);
      const int si = cairo_image_surface_get_stride(in) / 4, so = cairo_image_surface_get_stride(out) / 4;
      const Box b = OpaqueBounds(in);
      const int ground = b.y + b.h - 74;
      constexpr int kR = 10;
      auto clear = [&](int x, int y) { return x < 0 || y < 0 || x >= w || y >= h || (src[y * si + x] >> 24) < 128; };
      for (int y = std::max(0, ground); y < h; ++y)
        for (int x = 0; x < w; ++x) {
          if (clear(x, y)) continue;
          double nearest = kR;
          for (int dy = -kR; dy <= kR; ++dy)
            for (int dx = -kR; dx <= kR; ++dx)
              if (clear(x + dx, y + dy)) nearest = std::min(nearest, std::hypot(dx, dy));
          if (nearest >= kR) continue;
          const double k = Smooth(0, kR, nearest);
          uint32_t& p = dst[y * so + x];
          auto ch = [&](int shift) { return static_cast<uint32_t>(((p >> shift) & 0xFF) * k) << shift; };
          p = ch(24) | ch(16) | ch(8) | ch(0);
        }
      cairo_surface_mark_dirty(out);
      return out;
    });
  }

 private:
  template <typename F>
  cairo_surface_t* Make(const std::string& key, F make) {
    auto [it, fresh] = made_.try_emplace(key, nullptr);
    if (fresh) it->second = make();
    return it->second;
  }
  std::map<std::string, cairo_surface_t*> made_;
};

// ---- Composing one level ----

struct Placed {
  cairo_surface_t* picture;
  Box crop;     // the picture's opaque bounds
  double x, y;  // design top left of the drawn bounds
  double scale;
};

Rect BoxOf(const Placed& p) { return {p.x, p.y, p.x + p.crop.w * p.scale, p.y + p.crop.h * p.scale}; }

void Draw(cairo_t* cr, const Placed& p, double originX, double originY) {
  cairo_save(cr);
  cairo_translate(cr, p.x - originX, p.y - originY);
  cairo_scale(cr, p.scale, p.scale);
  cairo_set_source_surface(cr, p.picture, -p.crop.x, -p.crop.y);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_rectangle(cr, 0, 0, p.crop.w, p.crop.h);
  cairo_fill(cr);
  cairo_restore(cr);
}

// The picture scaled, its opaque bounds standing on the foot point.
Placed PlaceAt(cairo_surface_t* picture, double scale, double footX, double footY) {
  Placed p{picture, OpaqueBounds(picture), 0, 0, scale};
  p.x = footX - p.crop.w * scale / 2;
  p.y = footY - p.crop.h * scale;
  return p;
}

// Pictures drawn together into one layer's picture, cut at the screen's bottom edge.
struct Drawn {
  int x = 0, y = 0, w = 0, h = 0;
  cairo_surface_t* picture = nullptr;
};
Drawn DrawTogether(const std::vector<Placed>& parts, const Theme& theme) {
  Rect all = BoxOf(parts.front());
  for (const Placed& p : parts) {
    const Rect b = BoxOf(p);
    all = {std::min(all.x0, b.x0), std::min(all.y0, b.y0), std::max(all.x1, b.x1), std::max(all.y1, b.y1)};
  }
  Drawn d;
  d.x = static_cast<int>(std::floor(all.x0)), d.y = static_cast<int>(std::floor(all.y0));
  d.w = static_cast<int>(std::ceil(all.x1)) - d.x;
  d.h = std::min(kHeight, static_cast<int>(std::ceil(all.y1))) - d.y;
  d.picture = NewSurface(d.w, d.h);
  cairo_t* cr = cairo_create(d.picture);
  for (const Placed& p : parts) Draw(cr, p, d.x, d.y);
  cairo_destroy(cr);
  Tint(d.picture, theme.tint, theme.saturation);
  return d;
}

// Which cells of a coarse grid are taken, for placing scenery.
class Taken {
 public:
  static constexpr int kCell = 4;
  Taken() : cells_(static_cast<size_t>(Cols() * Rows()), 0) {}
  static int Cols() { return kWidth / kCell + 1; }
  static int Rows() { return kHeight / kCell + 1; }
  void Mark(const Rect& r) {
    ForCells(r, [](uint8_t& c) {
      c = 1;
      return true;
    });
  }
  bool Free(const Rect& r) {
    return ForCells(r, [](uint8_t& c) { return c == 0; });
  }
  void MarkCell(int cx, int cy) { cells_[static_cast<size_t>(cy * Cols() + cx)] = 1; }

 private:
  template <typename F>
  bool ForCells(const Rect& r, F f) {
    const int x0 = std::max(0, static_cast<int>(std::floor((r.x0 - kLeft) / kCell)));
    const int x1 = std::min(Cols() - 1, static_cast<int>(std::floor((r.x1 - kLeft) / kCell)));
    const int y0 = std::max(0, static_cast<int>(std::floor(r.y0 / kCell)));
    const int y1 = std::min(Rows() - 1, static_cast<int>(std::floor(r.y1 / kCell)));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (!f(cells_[static_cast<size_t>(y * Cols() + x)])) return false;
    return true;
  }
  std::vector<uint8_t> cells_;
};

// What the map is drawn round, and what it must leave clear.
struct Plan {
  const Level& level;
  const Theme& theme;
  std::vector<Rect> hud;       // every layer of the HUD
  std::vector<Rect> bars;      // the HUD's parts over the map: the top bar and the spell slots
  std::vector<Rect> tutorial;  // the tutorial's panels, arrows and skip button
  Field road;                  // distance to the nearest road's middle line
  Field pad;                   // distance outside the nearest pad's ellipse, in pixels across
  Field water;                 // > 0 beyond the edge's line, < 0 on land: the distance from it
  // How far a pixel lies from a road's edge or a pad.
  double Room(int x, int y) const { return std::min(road.At(x, y) - kRoadHalf, static_cast<double>(pad.At(x, y))); }
  bool Wet() const { return theme.edge.reach > 0; }
};

void MeasureRoadsAndPads(Plan& plan) {
  std::vector<uint8_t> seeds(static_cast<size_t>(kWidth) * kHeight, 0);
  for (const auto& road : plan.level.roads)
    for (const Point& p : road) {
      const int x = static_cast<int>(std::lround(p.x)) - kLeft, y = static_cast<int>(std::lround(p.y));
      if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) seeds[static_cast<size_t>(y) * kWidth + x] = 1;
    }
  plan.road = DistanceTo(seeds);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      double best = 1e18;
      for (const Point& s : plan.level.spots) {
        const double dx = x + kLeft - s.x, dy = (y - s.y) * kPadRx / kPadRy;
        best = std::min(best, dx * dx + dy * dy);
      }
      plan.pad.At(x, y) = static_cast<float>(std::sqrt(best) - kPadRx);
    }
}

// The water (or the chasm) comes in from one edge of the map: the goal's for a harbour, else
// the one with the most room. Its line wanders, and keeps 70 px from every road and pad.
void LayWater(Plan& plan) {
  const Edge& edge = plan.theme.edge;
  if (!plan.Wet()) {
    std::fill(plan.water.v.begin(), plan.water.v.end(), -1000.0f);
    return;
  }
  // Sides: 0 top (below the HUD's bar), 1 right, 2 bottom, 3 left.
  auto depth = [](int side, int x, int y) {
    return side == 0 ? y - 48.0 : side == 1 ? kWidth - 1.0 - x : side == 2 ? kHeight - 1.0 - y : static_cast<double>(x);
  };
  int side = -1;
  if (edge.atGoal)
    for (const End& e : plan.level.ends)
      if (e.goal) side = std::abs(e.out.x) > std::abs(e.out.y) ? (e.out.x > 0 ? 1 : 3) : (e.out.y > 0 ? 2 : 0);
  if (side < 0) {
    double best = -1;
    for (int k = 0; k < 4; ++k) {
      double score = 0;
      for (int y = 0; y < kHeight; y += 8)
        for (int x = 0; x < kWidth; x += 8)
          if (depth(k, x, y) < edge.reach && depth(k, x, y) >= 0 && plan.Room(x, y) > 110) ++score;
      if (score > best) best = score, side = k;
    }
  }
  std::vector<double> reach(static_cast<size_t>(std::max(kWidth, kHeight)));
  for (size_t i = 0; i < reach.size(); ++i)
    reach[i] = edge.reach * (0.2 + 1.6 * Fractal(static_cast<double>(i), side * 977.0, 260, plan.level.seed + 11));
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // The smaller of the two, the corner where they meet rounded off.
      const double a = reach[static_cast<size_t>(side == 0 || side == 2 ? x : y)] - depth(side, x, y);
      const double b = plan.Room(x, y) - 70, k = 24;
      const double h = std::clamp(0.5 + 0.5 * (b - a) / k, 0.0, 1.0);
      plan.water.At(x, y) = static_cast<float>(b * (1 - h) + a * h - k * h * (1 - h));
    }
}

// A terrain over the whole picture: hex tiles laid, or one picture repeated.
cairo_surface_t* Terrain(const std::vector<std::string>& pictures, uint32_t seed, const std::array<double, 3>& tint) {
  cairo_surface_t* first = PackagePicture(pictures.front());
  cairo_surface_t* s = nullptr;
  if (cairo_image_surface_get_width(first) == 72 && cairo_image_surface_get_height(first) == 72) {
    s = HexTexture(pictures, kWidth, kHeight, seed);
  } else {
    s = NewSurface(kWidth, kHeight);
    cairo_t* cr = cairo_create(s);
    PaintTiled(cr, first, 0, 0, kWidth, kHeight);
    cairo_destroy(cr);
  }
  Tint(s, tint, 1);
  return s;
}

// The ground: the land with its patches, the beach, the water or chasm beyond the line, the
// roads with a worn verge, and trodden earth round the pads.
cairo_surface_t* LayGround(const Plan& plan) {
  const Theme& theme = plan.theme;
  const Edge& edge = theme.edge;
  const uint32_t seed = plan.level.seed;
  const bool wet = plan.Wet();
  cairo_surface_t* groundTex = HexTexture(theme.ground, kWidth, kHeight, seed);
  cairo_surface_t* patchTex = HexTexture(theme.patches, kWidth, kHeight, seed + 1);
  cairo_surface_t* roadTex = HexTexture(theme.road, kWidth, kHeight, seed + 2);
  cairo_surface_t* beachTex = wet && !edge.beach.empty() ? HexTexture(edge.beach, kWidth, kHeight, seed + 3) : nullptr;
  cairo_surface_t* nearTex = wet ? Terrain(edge.near, seed + 4, edge.tint) : nullptr;
  cairo_surface_t* farTex = wet ? Terrain(edge.far, seed + 5, edge.tint) : nullptr;
  cairo_surface_t* bg = NewSurface(kWidth, kHeight);
  uint32_t* out = Pixels(bg);
  const uint32_t* g = Pixels(groundTex);
  const uint32_t* pt = Pixels(patchTex);
  const uint32_t* rd = Pixels(roadTex);
  const uint32_t* bc = beachTex ? Pixels(beachTex) : nullptr;
  const uint32_t* nr = wet ? Pixels(nearTex) : nullptr;
  const uint32_t* fr = wet ? Pixels(farTex) : nullptr;
  const int stride = cairo_image_surface_get_stride(bg) / 4;
  const Field patches = NoiseField(100, seed + 5);
  const double cut = ShareAbove(patches, theme.patchShare);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const size_t i = static_cast<size_t>(y) * stride + x;
      const double dx = x + kLeft, dy = y;
      uint32_t p = Blend(g[i], pt[i], Smooth(cut - 0.05, cut + 0.05, patches.At(x, y)));
      const double s = plan.water.At(x, y);
      if (wet && s > -32) {
        if (bc) p = Blend(p, bc[i], Smooth(-30, -18, s));
        uint32_t beyond = Blend(nr[i], fr[i], Smooth(edge.nearWidth * 0.25, edge.nearWidth, s));
        // The line: surf along a shore, the lit rim of a cliff.
        if (std::abs(s - 2) < 4)
          beyond = Blend(beyond, edge.line, (1 - std::abs(s - 2) / 4) * (0.3 + 0.4 * Noise(dx, dy, 9, seed + 6)));
        p = Blend(p, beyond, Smooth(-1.5, 1.5, s));
      }
      // The edges of roads and pads wander a little.
      if (plan.road.At(x, y) < kRoadHalf + 14 || plan.pad.At(x, y) < 14) {
        const double wander = (Noise(dx, dy, 14, seed + 7) - 0.5) * 5;
        const double d = plan.road.At(x, y) + wander;
        const double earth =
            std::max(1 - Smooth(kRoadHalf - 2, kRoadHalf + 2, d), 1 - Smooth(4, 10, plan.pad.At(x, y) + wander));
        p = Blend(p, Scale(p, 0.62, 0.58, 0.52), (1 - Smooth(kRoadHalf, kRoadHalf + 9, d)) * 0.7);
        p = Blend(p, rd[i], earth);
      }
      out[i] = p;
    }
  cairo_surface_mark_dirty(bg);
  for (cairo_surface_t* t : {groundTex, patchTex, roadTex, beachTex, nearTex, farTex})
    if (t) cairo_surface_destroy(t);
  return bg;
}

// The first point of an end's road, coming from the end, that a wide window shows: below the
// top bar, clear of the spell slots.
Point ShownEnd(const End& e, const Plan& plan) {
  const Rect shown{kLeft + 12.0, 52, kLeft + kWidth - 12.0, kHeight - 4.0};
  for (const Point& p : e.inward) {
    bool clear = shown.Holds(p.x, p.y);
    for (const Rect& r : plan.bars) clear = clear && !r.Grown(8).Holds(p.x, p.y);
    if (clear) return p;
  }
  return e.at;
}

// The entries and the goal where the roads come into sight, each a layer drawn above the
// units, so that they come out of the entries and go into the keep.
std::vector<std::pair<std::string, Placed>> Marks(const Plan& plan, Pieces& pieces) {
  const Theme& theme = plan.theme;
  std::vector<std::pair<std::string, Placed>> out;
  int entries = 0;
  for (const End& e : plan.level.ends) {
    const Point p = ShownEnd(e, plan);
    Placed m = e.goal ? PlaceAt(pieces.Keep(theme.keep, theme.keepFloor), 1.15, p.x, p.y)
                      : PlaceAt(PackagePicture(theme.entry.path), theme.entry.scale, p.x, p.y);
    // The road runs into the mark's middle. The mark stays within the shown width and below
    // the top bar; at the bottom it may run on past the screen's edge.
    m.y += (m.crop.h * m.scale) * (e.goal ? 0.3 : 0.35);
    const Rect b = BoxOf(m);
    m.x += std::max(0.0, kLeft + 12.0 - b.x0) - std::max(0.0, b.x1 - (kLeft + kWidth - 12.0));
    m.y += std::max(0.0, 48 - b.y0);
    // It leaves every spot's tower clear (a pad and 90 px above it), moving out towards the
    // edge where it must.
    for (int step = 0; step < 40; ++step) {
      bool clear = true;
      for (const Point& s : plan.level.spots)
        clear = clear && !BoxOf(m).Meets(Rect{s.x - kPadRx, s.y - 90, s.x + kPadRx, s.y + kPadRy}.Grown(3));
      if (clear) break;
      m.x += e.out.x * 2, m.y += e.out.y * 2;
    }
    out.push_back({e.goal ? "^goal" : "^entry" + std::to_string(++entries), m});
  }
  return out;
}

// The probe: a point of plain ground that a 4:3 window shows and that nothing covers at the
// start (no road, pad, mark, HUD element, tutorial panel, wave hint, ambient effect or the
// level's name), the quietest there is: a pixel whose neighbours share its colour reads the
// same if a screenshot is a pixel off. Returns the picture's pixel.
bool ChooseProbe(const Plan& plan, cairo_surface_t* bg, std::vector<Rect> covered, int& probeX, int& probeY) {
  for (const Rect& r : plan.hud) covered.push_back(r);
  for (const Rect& r : plan.tutorial) covered.push_back(r);
  // The episode's and the level's names, in two lines about the middle of the screen.
  covered.push_back({0, 290, kNarrowRight, 460});
  for (const End& e : plan.level.ends) {
    if (e.goal) continue;
    // The wave hint at the spawn, clamped into the 4:3 screen, with its countdown beside it.
    const double hx = std::clamp(e.at.x, 0.0, kNarrowRight - 40.0), hy = std::clamp(e.at.y, 100.0, 628.0);
    covered.push_back({hx - 80, hy - 50, hx + 380, hy + 90});
  }
  double best = 1e9;
  probeX = probeY = -1;
  for (int y = 64; y < 690; y += 6)
    for (int x = 12 - kLeft; x < kNarrowRight - 12 - kLeft; x += 6) {
      if (plan.Room(x, y) < 40 || plan.water.At(x, y) > -36) continue;
      bool clear = true;
      for (const Rect& r : covered) clear = clear && !r.Grown(14).Holds(x + kLeft, y);
      if (!clear) continue;
      const uint32_t c = PixelAt(bg, x, y);
      double spread = 0;
      for (int k = 0; k < 9; ++k) {
        const uint32_t o = PixelAt(bg, x + k % 3 - 1, y + k / 3 - 1);
        for (int shift : {0, 8, 16})
          spread += std::abs(static_cast<int>((c >> shift) & 0xFF) - static_cast<int>((o >> shift) & 0xFF));
      }
      if (spread < best) best = spread, probeX = x, probeY = y;
    }
  return probeX >= 0;
}

const Prop& Choose(const std::vector<Prop>& props, uint32_t h) {
  int total = 0;
  for (const Prop& p : props) total += p.weight;
  int k = static_cast<int>(h % static_cast<uint32_t>(total));
  for (const Prop& p : props)
    if ((k -= p.weight) < 0) return p;
  return props.front();
}

// Scenery: clumps of forest or mountains on hex centres where the noise says so, then single
// pieces; each stands clear of what is taken and on its own kind of ground. In drawing order.
std::vector<Placed> Scenery(const Plan& plan, Taken& taken, Pieces& pieces) {
  const Theme& theme = plan.theme;
  const uint32_t seed = plan.level.seed;
  auto fits = [&](const Rect& b, On on) {
    // The lower half of the piece, where it meets the ground.
    for (double y = (b.y0 + b.y1) / 2; y <= b.y1; y += 4)
      for (double x = b.x0; x <= b.x1; x += 4) {
        const double s = plan.water.Design(x, y);
        if (on == On::kWater ? s < 14 : s > (on == On::kShore ? -10 : -34)) return false;
      }
    // By the water: its foot less than 60 px from the line.
    return on != On::kShore || plan.water.Design((b.x0 + b.x1) / 2, b.y1) > -60;
  };
  std::vector<Placed> scenery;
  std::vector<Rect> clumps;
  const Field woods = NoiseField(210, seed + 9);
  const double cut = ShareAbove(woods, theme.clumpShare);
  for (int c = 0; c * 54 < kWidth + 54; ++c)
    for (int r = 0; r * 72 < kHeight + 72; ++r) {
      const double cx = kLeft + c * 54.0, cy = r * 72.0 + ((c & 1) ? 36 : 0);
      if (woods.Design(cx, cy) < cut) continue;
      const Prop& prop = Choose(theme.clumps, Mix(seed + 10, c, r));
      const Placed p =
          PlaceAt(prop.soft ? pieces.Softened(prop.path) : PackagePicture(prop.path), prop.scale, cx, cy + 36);
      const Rect b = BoxOf(p);
      if (!taken.Free(b.Grown(-4)) || !fits(b, prop.on)) continue;
      scenery.push_back(p);
      clumps.push_back(b);
    }
  // Clumps stand side by side; single pieces keep apart from them and from each other.
  for (const Rect& b : clumps) taken.Mark(b.Grown(-6));
  std::map<On, std::vector<Point>> feet;
  for (double y = 100; y < kHeight - 8; y += 8)
    for (double x = kLeft + 20; x < kLeft + kWidth - 20; x += 8) {
      const double s = plan.water.Design(x, y);
      if (s > 30) feet[On::kWater].push_back({x, y});
      if (s < -34) feet[On::kLand].push_back({x, y});
      if (s > -50 && s < -15) feet[On::kShore].push_back({x, y});
    }
  std::map<const Prop*, int> count;
  for (int i = 0; i < theme.propTries; ++i) {
    const uint32_t h = Mix(seed + 12, i, 0);
    const Prop& prop = Choose(theme.props, Mix(h));
    const std::vector<Point>& where = feet[prop.on];
    if (count[&prop] >= prop.most || where.empty()) continue;
    const Point foot = where[Mix(h + 1) % where.size()];
    const Placed p = PlaceAt(prop.team ? pieces.Coloured(prop.path, prop.team) : PackagePicture(prop.path), prop.scale,
                             foot.x, foot.y);
    const Rect b = BoxOf(p);
    if (!taken.Free(b) || !fits(b, prop.on)) continue;
    scenery.push_back(p);
    taken.Mark(b.Grown(8));
    ++count[&prop];
  }
  std::stable_sort(scenery.begin(), scenery.end(),
                   [](const Placed& a, const Placed& b) { return BoxOf(a).y1 < BoxOf(b).y1; });
  return scenery;
}

// The bank of bushes along the bottom edge, left of the first spell slot, where no road, pad
// or water is.
std::vector<Placed> Bushes(const Plan& plan) {
  double spellLeft = 322;
  for (const Rect& r : plan.bars)
    if (r.y0 > 600) spellLeft = std::min(spellLeft, r.x0);
  std::vector<Placed> out;
  for (double x = kLeft + 30 + plan.level.seed % 30; x < spellLeft - 30; x += 44) {
    const Prop& prop = Choose(plan.theme.bushes, Mix(plan.level.seed + 13, static_cast<int>(x), 0));
    const Placed p = PlaceAt(PackagePicture(prop.path), prop.scale, x, kHeight + 6);
    const Rect b = BoxOf(p);
    bool clear = b.x1 < spellLeft - 4;
    for (double y = b.y0; y < kHeight && clear; y += 4)
      for (double bx = b.x0; bx < b.x1 && clear; bx += 4)
        clear =
            plan.road.Design(bx, y) > kRoadHalf + 12 && plan.pad.Design(bx, y) > 12 && plan.water.Design(bx, y) < -20;
    if (clear) out.push_back(p);
  }
  return out;
}

// The first tower item of the free-spot menu on the first spot of the first level: its icon
// sits 80 px left of the spot centre once the menu is open (away from the edges).
void MenuItemProbe(const Level& level, const fs::path& levelFile, const fs::path& root, std::string& probeTable) {
  if (level.folder != "brim/data/levels/level_01_01" || level.spots.empty()) return;
  const double cx = level.spots.front().x, cy = level.spots.front().y;
  if (cx <= 150 || cx >= 874 || cy <= 150 || cy >= 650) return;
  const double a = 270 * 3.14 / 180;
  // A bottom corner of the icon's fill, clear of its label and of the price drawn 30 px above
  // the item's centre.
  const fs::path icon = root / "brim/data/ui_parts/ui/tower_01.png";
  cairo_surface_t* s = cairo_image_surface_create_from_png(icon.c_str());
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int px = 4, py = h - 4;
  const uint32_t colour = PixelAt(s, px, py);
  cairo_surface_destroy(s);
  if ((colour >> 24) != 0xFF) Fail(levelFile, 0, "the menu icon probe is not on an opaque pixel");
  const int x = static_cast<int>(std::lround(cx + std::sin(a) * 80)) - w / 2 + px;
  const int y = static_cast<int>(std::lround(cy + std::cos(a) * 80)) - h / 2 + py;
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08X", colour);
  probeTable += "menu_item_10000 " + std::to_string(x) + " " + std::to_string(y) + " " + hex +
                " brim/data/ui_parts/ui/tower_01 " + std::to_string(px) + " " + std::to_string(py) + "\n";
}

}  // namespace

cairo_surface_t* HexTexture(const std::vector<std::string>& variants, int w, int h, uint32_t seed) {
  cairo_surface_t* s = NewSurface(w, h);
  cairo_t* cr = cairo_create(s);
  const int n = static_cast<int>(variants.size());
  for (int c = -1; c * 54 < w + 18; ++c)
    for (int r = -1; r * 72 < h + 36; ++r) {
      // The first variant half the time, the others shared out.
      const uint32_t pick = Mix(seed, c, r);
      const int v = n == 1 || (pick & 1) ? 0 : 1 + static_cast<int>((pick >> 1) % static_cast<uint32_t>(n - 1));
      cairo_set_source_surface(cr, PackagePicture(variants[static_cast<size_t>(v)]), c * 54 - 18,
                               r * 72 + ((c & 1) ? 36 : 0) - 36);
      cairo_paint(cr);
    }
  cairo_destroy(cr);
  return s;
}

void WriteLevelArt(const fs::path& levelFile, const fs::path& root, std::string& probeTable) {
  const Level level = ReadLevel(levelFile);
  Plan plan{
      level, ThemeOf(level.episode), LayoutRects(root, "brim/ui"), {}, LayoutRects(root, "brim/data/tutorial"), {}, {},
      {}};
  for (const Rect& r : LayoutRects(root, "brim/data/tutorial/skip")) plan.tutorial.push_back(r);
  for (const Rect& r : plan.hud)
    if (r.y0 < 60 || r.y1 > 690) plan.bars.push_back(r);
  MeasureRoadsAndPads(plan);
  LayWater(plan);
  cairo_surface_t* bg = LayGround(plan);

  // Scenery leaves clear the roads and pads with a margin, the HUD's bars, the marks and the
  // probe's point.
  Taken taken;
  for (int cy = 0; cy < Taken::Rows(); ++cy)
    for (int cx = 0; cx < Taken::Cols(); ++cx)
      if (plan.Room(std::min(kWidth - 1, cx * Taken::kCell), std::min(kHeight - 1, cy * Taken::kCell)) < 16)
        taken.MarkCell(cx, cy);
  for (const Rect& r : plan.bars) taken.Mark(r.Grown(6));
  Pieces pieces;
  const auto marks = Marks(plan, pieces);
  std::vector<Rect> covered;
  for (const auto& [name, m] : marks) {
    taken.Mark(BoxOf(m).Grown(10));
    covered.push_back(BoxOf(m));
  }
  const char* ambient = level.episode == 0 ? "fx/tr1" : level.episode == 1 ? "fx/bird" : nullptr;
  const int ambientX = 880, ambientY = 120;
  if (ambient) covered.push_back({ambientX - 140.0, ambientY - 100.0, ambientX + 140.0, ambientY + 100.0});
  int probeX, probeY;
  if (!ChooseProbe(plan, bg, covered, probeX, probeY))
    Fail(levelFile, 0, "the level art shows no plain ground for its probe");
  taken.Mark(Rect{probeX + kLeft - 24.0, probeY - 24.0, probeX + kLeft + 24.0, probeY + 24.0});
  {
    cairo_t* cr = cairo_create(bg);
    for (const Placed& p : Scenery(plan, taken, pieces)) Draw(cr, p, kLeft, 0);
    cairo_destroy(cr);
  }
  Tint(bg, plan.theme.tint, plan.theme.saturation);

  const std::set<uint32_t> reserved = ReservedColours(probeTable);
  Folder f;
  f.source = levelFile;
  f.path = level.folder;
  auto add = [&](const std::string& name, int x, int y, int w, int h, cairo_surface_t* picture) {
    AvoidColours(picture, reserved);
    Layer l{name, x, y, w, h, 255, static_cast<int>(f.layers.size()), {}};
    l.style.shape = Shape::kCustom;
    l.custom = picture;
    f.layers.push_back(l);
  };
  add("bg", kLeft, 0, kWidth, kHeight, bg);
  for (const auto& [name, m] : marks) {
    const Drawn d = DrawTogether({m}, plan.theme);
    add(name, d.x, d.y, d.w, d.h, d.picture);
  }
  if (const std::vector<Placed> bushes = Bushes(plan); !bushes.empty()) {
    const Drawn d = DrawTogether(bushes, plan.theme);
    add("^bushes", d.x, d.y, d.w, d.h, d.picture);
  }
  if (ambient) {
    Layer fx{ambient, ambientX, ambientY, 2, 2, 255, static_cast<int>(f.layers.size()), {}};
    fx.style.shape = Shape::kMarker;
    f.layers.push_back(fx);
  }
  MenuItemProbe(level, levelFile, root, probeTable);
  f.probes.push_back({"level_art_" + level.folder.substr(level.folder.rfind('/') + 1), kLeft + probeX, probeY, "bg"});
  WriteFolder(f, root, probeTable);
}

}  // namespace gen
