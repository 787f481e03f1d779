// Level art: one layer folder per level, drawn from the level's own path network (roads
// along its links, pads at its spots), with an overlay drawn above the units and markers
// for the ambient effects.
#include <cairo.h>
#include <tinyxml2.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "Art.h"
#include "Generator.h"

namespace gen {

namespace {

struct Point {
  double x = 0, y = 0;
};

// Ground and road colours per episode; the roads differ so that screenshots tell maps apart.
constexpr uint32_t kGround[] = {0xFF4E7A3Au, 0xFF8A7A50u, 0xFF4A4238u};
constexpr uint32_t kRoad[] = {0xFFB89A6Au, 0xFF6A6A72u, 0xFF9A8468u};

}  // namespace

void WriteLevelArt(const fs::path& levelFile, const fs::path& root, std::string& probeTable) {
  const std::string text = ReadFile(levelFile);
  tinyxml2::XMLDocument doc;
  if (doc.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS)
    Fail(levelFile, doc.ErrorLineNum(), doc.ErrorStr() ? doc.ErrorStr() : "malformed XML");
  const tinyxml2::XMLElement* map = doc.RootElement();
  const tinyxml2::XMLElement* li = map ? map->FirstChildElement("li") : nullptr;
  if (!li || !li->GetText()) Fail(levelFile, map ? map->GetLineNum() : 0, "no <li> naming the level art");
  const std::string link = li->GetText();
  const size_t at = link.rfind("/brim/data/");
  if (at == std::string::npos) Fail(levelFile, li->GetLineNum(), "<li> holds no /brim/data/ path");
  const std::string artPath = "brim/data/" + link.substr(at + 11);
  const std::string folderPath = artPath.substr(0, artPath.rfind('/'));

  // Episode from the file name level_EE_LL.
  const std::string stem = levelFile.stem().string();
  const int episode = stem.size() >= 8 ? std::atoi(stem.substr(6, 2).c_str()) - 1 : 0;
  const uint32_t ground = kGround[episode % 3];
  const uint32_t road = kRoad[episode % 3];

  std::map<int, Point> points;
  std::set<int> ends;  // spawns and the goal: their roads run on past the screen edge
  if (const auto* ps = map->FirstChildElement("points"))
    for (const auto* p = ps->FirstChildElement(); p; p = p->NextSiblingElement()) {
      points[p->IntAttribute("id")] = {p->DoubleAttribute("x"), p->DoubleAttribute("y")};
      for (const auto* q = p->FirstChildElement("param"); q; q = q->NextSiblingElement("param"))
        if (q->IntAttribute("value") != 0 && q->Attribute("name") &&
            (std::string(q->Attribute("name")) == "spawn" || std::string(q->Attribute("name")) == "goal"))
          ends.insert(p->IntAttribute("id"));
    }

  // Design x -171 .. 1195 so that wide windows are filled.
  const int left = -171, width = 1366, height = 768;
  cairo_surface_t* bg = NewSurface(width, height);
  cairo_t* cr = cairo_create(bg);
  SetColour(cr, ground);
  cairo_paint(cr);
  // A faint grid of tufts, placed from the file name so that each map differs.
  uint32_t seed = Hash(stem);
  SetColour(cr, 0xFF000000u | ((ground & 0xFEFEFE) >> 1) | 0x202020u);
  for (int i = 0; i < 60; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double x = (seed >> 8) % width, y = 30 + (seed >> 20) % (height - 30);
    cairo_arc(cr, x, y, 4, 0, 2 * M_PI);
    cairo_fill(cr);
  }
  cairo_translate(cr, -left, 0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // Three passes: a dark border, a pale rim and the road itself, so the road's edges read.
  for (int pass = 0; pass < 3; ++pass) {
    if (const auto* ls = map->FirstChildElement("links"))
      for (const auto* l = ls->FirstChildElement(); l; l = l->NextSiblingElement()) {
        const auto a = points.find(l->IntAttribute("sid")), b = points.find(l->IntAttribute("eid"));
        if (a == points.end() || b == points.end()) Fail(levelFile, l->GetLineNum(), "link names a missing point");
        const Point c{l->DoubleAttribute("anchor_x"), l->DoubleAttribute("anchor_y")};
        // The quadratic curve through the anchor as a control point, as cubic.
        const Point p0 = a->second, p2 = b->second;
        cairo_move_to(cr, p0.x, p0.y);
        cairo_curve_to(cr, p0.x + 2.0 / 3 * (c.x - p0.x), p0.y + 2.0 / 3 * (c.y - p0.y), p2.x + 2.0 / 3 * (c.x - p2.x),
                       p2.y + 2.0 / 3 * (c.y - p2.y), p2.x, p2.y);
        // Past a spawn or the goal the road goes on, straight, away from the curve.
        for (const auto& [end, toward] : {std::make_pair(a, c), std::make_pair(b, c)}) {
          if (!ends.count(end->first)) continue;
          const Point e = end->second;
          const double dx = e.x - toward.x, dy = e.y - toward.y, len = std::hypot(dx, dy);
          if (len <= 0) continue;
          cairo_move_to(cr, e.x, e.y);
          cairo_line_to(cr, e.x + dx / len * 300, e.y + dy / len * 300);
        }
        SetColour(cr, pass == 0 ? 0xFF3A2E20u : pass == 1 ? Shade(road, 1.18) : road);
        cairo_set_line_width(cr, pass == 0 ? 62 : pass == 1 ? 54 : 46);
        cairo_stroke(cr);
      }
  }
  const tinyxml2::XMLElement* spots = map->FirstChildElement("spots");
  for (const auto* s = spots ? spots->FirstChildElement("spot") : nullptr; s; s = s->NextSiblingElement()) {
    const double x = s->DoubleAttribute("x"), y = s->DoubleAttribute("y");
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, 1.0, 0.6);
    cairo_arc(cr, 0, 0, 44, 0, 2 * M_PI);
    cairo_restore(cr);
    SetColour(cr, 0xFF5A5048u);
    cairo_fill_preserve(cr);
    SetColour(cr, 0xFF2A2420u);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);

  Folder f;
  f.source = levelFile;
  f.path = folderPath;
  Layer back{"bg", left, 0, width, height, 255, 0, {}};
  back.style.shape = Shape::kCustom;
  back.custom = bg;
  f.layers.push_back(back);

  // The overlay drawn above towers and units: a bank of bushes along the bottom edge.
  cairo_surface_t* top = NewSurface(240, 60);
  cr = cairo_create(top);
  // Each bush a clump of three leafy balls with a dark rim and a lit top.
  const uint32_t leaf = episode & 1 ? 0xFF5A6A2Au : 0xFF2A5A24u;
  const uint32_t lit = episode & 1 ? 0xFF7A8C3Cu : 0xFF3E7A32u;
  for (int i = 0; i < 5; ++i) {
    const double bx = 24 + i * 48;
    const double balls[3][3] = {{bx - 10, 40, 14}, {bx + 10, 40, 14}, {bx, 30, 16}};
    for (const auto& b : balls) {
      cairo_new_sub_path(cr);
      cairo_arc(cr, b[0], b[1], b[2], 0, 2 * M_PI);
    }
    SetColour(cr, 0xFF183818u);
    cairo_set_line_width(cr, 3);
    cairo_stroke_preserve(cr);
    SetColour(cr, leaf);
    cairo_fill(cr);
    for (const auto& b : balls) {
      cairo_arc(cr, b[0] - b[2] * 0.3, b[1] - b[2] * 0.35, b[2] * 0.45, 0, 2 * M_PI);
      SetColour(cr, lit);
      cairo_fill(cr);
    }
  }
  cairo_destroy(cr);
  // It ends left of the first spell slot (x 322): drawn above the map, the bushes would
  // otherwise stand in the spell bar.
  Layer over{"^bushes", 20 + static_cast<int>(Hash(stem) % 60), 708, 240, 60, 255, 1, {}};
  over.style.shape = Shape::kCustom;
  over.custom = top;
  f.layers.push_back(over);
  const char* ambient = episode == 0 ? "fx/tr1" : episode == 1 ? "fx/bird" : nullptr;
  if (ambient) {
    Layer fx{ambient, 880, 120, 2, 2, 255, 2, {}};
    fx.style.shape = Shape::kMarker;
    f.layers.push_back(fx);
  }
  // The first tower item of the free-spot menu on the first spot of the first level: its
  // icon sits 80 px left of the spot centre once the menu is open (away from the edges).
  if (folderPath == "brim/data/levels/level_01_01" && spots) {
    const double cx = spots->FirstChildElement("spot")->DoubleAttribute("x");
    const double cy = spots->FirstChildElement("spot")->DoubleAttribute("y");
    if (cx > 150 && cx < 874 && cy > 150 && cy < 650) {
      const double a = 270 * 3.14 / 180;
      // A bottom corner of the icon's fill, clear of its label and of the price drawn 30 px
      // above the item's centre.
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
  }
  // A ground pixel of the map that no road crosses: the left edge at mid height.
  // The first spot of plain ground (no road, pad or tuft nearby), scanning from the top left
  // of the design screen below the HUD bar, so that a 4:3 window shows it too.
  int probeX = -1, probeY = -1;
  for (int y = 60; y < height - 6 && probeX < 0; y += 8)
    for (int x = -left + 6; x < width - 6 && probeX < 0; x += 8) {
      bool plain = true;
      for (int dy = -6; dy <= 6 && plain; dy += 3)
        for (int dx = -6; dx <= 6 && plain; dx += 3) plain = PixelAt(bg, x + dx, y + dy) == ground;
      if (plain) probeX = x, probeY = y;
    }
  if (probeX < 0) Fail(levelFile, 0, "the level art shows no plain ground for its probe");
  f.probes.push_back({"level_art_" + folderPath.substr(folderPath.rfind('/') + 1), left + probeX, probeY, "bg"});
  WriteFolder(f, root, probeTable);
}

}  // namespace gen
