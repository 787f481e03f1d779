#include "MenuArt.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "Art.h"
#include "Generator.h"
#include "Package.h"

namespace gen {

namespace {

std::string gWordMarkFont;

// ---- drawing helpers -------------------------------------------------------------------

void Gradient(cairo_t* cr, double x0, double y0, double x1, double y1,
              std::initializer_list<std::pair<double, uint32_t>> stops) {
  cairo_pattern_t* g = cairo_pattern_create_linear(x0, y0, x1, y1);
  for (const auto& [at, c] : stops)
    cairo_pattern_add_color_stop_rgba(g, at, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                      ((c >> 24) & 0xFF) / 255.0);
  cairo_set_source(cr, g);
  cairo_pattern_destroy(g);
}

// A soft round glow of the colour, strongest at its middle.
void Glow(cairo_t* cr, double cx, double cy, double r, uint32_t c, double strength = 1.0) {
  cairo_pattern_t* g = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
  const double red = ((c >> 16) & 0xFF) / 255.0, green = ((c >> 8) & 0xFF) / 255.0, blue = (c & 0xFF) / 255.0;
  cairo_pattern_add_color_stop_rgba(g, 0, red, green, blue, 0.85 * strength);
  cairo_pattern_add_color_stop_rgba(g, 0.35, red, green, blue, 0.35 * strength);
  cairo_pattern_add_color_stop_rgba(g, 1, red, green, blue, 0);
  cairo_set_source(cr, g);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
}

// ---- word marks ----------------------------------------------------------------------------

// A cairo face of the word-mark font. FreeType's face and library go when cairo drops the face
// (after its last scaled font), so that no cached glyph outlives them.
cairo_font_face_t* WordMarkFace() {
  struct Owned {
    FT_Library library;
    FT_Face face;
  };
  static cairo_user_data_key_t key;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, gWordMarkFont.c_str(), 0, &face) != 0)
    Fail(gWordMarkFont, 0, "cannot open the word marks' font");
  cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
  cairo_font_face_set_user_data(cairoFace, &key, new Owned{library, face}, [](void* p) {
    const auto* owned = static_cast<Owned*>(p);
    FT_Done_Face(owned->face);
    FT_Done_FreeType(owned->library);
    delete owned;
  });
  return cairoFace;
}

struct Mark {
  double size = 48;
  uint32_t top = 0xFFFFF0C0u, bottom = 0xFFC08A30u;  // the letters' fill, top to baseline
  uint32_t outline = 0xFF201408u;
  double outlineWidth = 3;
  double spacing = 0;  // extra room between letters
};

// The word mark centred on cx, its baseline at y, shrunk to maxWidth.
void WordMark(cairo_t* cr, const std::string& text, double cx, double y, const Mark& m, double maxWidth = 1e9) {
  cairo_font_face_t* face = WordMarkFace();
  cairo_save(cr);
  cairo_set_font_face(cr, face);
  double size = m.size;
  std::vector<std::string> letters;
  for (size_t i = 0; i < text.size();) {
    size_t n = 1;
    while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
    letters.push_back(text.substr(i, n));
    i += n;
  }
  auto widthAt = [&](double s) {
    cairo_set_font_size(cr, s);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    return e.x_advance + m.spacing * s / m.size * (static_cast<double>(letters.size()) - 1);
  };
  while (widthAt(size) > maxWidth && size > 8) size *= 0.96;
  const double width = widthAt(size);
  const double spacing = m.spacing * size / m.size;
  cairo_new_path(cr);
  double x = cx - width / 2;
  for (const std::string& l : letters) {
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, l.c_str());
    cairo_text_extents_t e;
    cairo_text_extents(cr, l.c_str(), &e);
    x += e.x_advance + spacing;
  }
  cairo_path_t* path = cairo_copy_path(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // A drop shadow, the outline, then the letters' fill.
  cairo_save(cr);
  cairo_translate(cr, size * 0.03, size * 0.06);
  cairo_new_path(cr);
  cairo_append_path(cr, path);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
  cairo_set_line_width(cr, m.outlineWidth * 2);
  cairo_stroke_preserve(cr);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_new_path(cr);
  cairo_append_path(cr, path);
  SetColour(cr, m.outline);
  cairo_set_line_width(cr, m.outlineWidth * 2);
  cairo_stroke_preserve(cr);
  Gradient(cr, 0, y - size * 0.75, 0, y, {{0, m.top}, {1, m.bottom}});
  cairo_fill(cr);
  cairo_path_destroy(path);
  cairo_restore(cr);
  cairo_font_face_destroy(face);
}

// ---- package pictures ----------------------------------------------------------------------

bool InPackage(const std::string& rel) {
  return fs::is_regular_file(PackageRoot() / "data/core/images" / rel) ||
         fs::is_regular_file(PackageRoot() / "images" / rel);
}

// The picture with its feet (bottom centre) at (x, y), h pixels tall.
void Piece(cairo_t* cr, const std::string& rel, double x, double y, double h) {
  cairo_surface_t* s = PackagePicture(rel);
  const Box b = OpaqueBounds(s);
  const double w = h * b.w / b.h;
  PaintSurface(cr, s, x - w / 2, y - h, w, h);
}

// The part (sx, sy, sw, sh) of a picture stretched over the box (x, y, w, h).
void PaintRegion(cairo_t* cr, const std::string& rel, double sx, double sy, double sw, double sh, double x, double y,
                 double w, double h) {
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, w / sw, h / sh);
  cairo_set_source_surface(cr, PackagePicture(rel), -sx, -sy);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
}

// A copy of the picture with every pixel's brightness mapped onto the ramp dark..light: a
// falcon becomes a raven, a blue button a red or a gold one. The caller destroys it.
cairo_surface_t* Toned(cairo_surface_t* s, uint32_t dark, uint32_t light) {
  return Recoloured(s, [dark, light](uint32_t p) {
    const double l = (0.299 * ((p >> 16) & 0xFF) + 0.587 * ((p >> 8) & 0xFF) + 0.114 * (p & 0xFF)) / 255;
    auto ch = [&](int shift) {
      const double c = ((dark >> shift) & 0xFF) + (((light >> shift) & 0xFF) - ((dark >> shift) & 0xFF)) * l;
      return static_cast<uint32_t>(std::lround(std::clamp(c, 0.0, 255.0))) << shift;
    };
    return (p & 0xFF000000u) | ch(16) | ch(8) | ch(0);
  });
}

// ---- hex lands -----------------------------------------------------------------------------

// The grounds of a land, by the letter a map row spells them with. A higher layer spreads its
// fringe (PREFIX-n.png .. PREFIX-nw.png) over lower ground, and land (layer 2 and up) its shore
// fringe over water (layers 0 and 1). The overlay stands on the hex (forest, peak, pier) and is
// drawn row by row, so that what stands lower covers what stands higher. Variants are
// ';'-separated and chosen by the hex's place.
struct Ground {
  char key;
  const char* tiles;
  int layer;
  const char* fringe;
  const char* shore;
  const char* overlay;
};
constexpr Ground kGrounds[] = {
    {'~', "terrain/water/ocean-A01.png", 0, nullptr, nullptr, nullptr},
    {'-', "terrain/water/coast-tropical-A01.png", 1, "terrain/water/coast-tropical-A01", nullptr, nullptr},
    {'*', "terrain/water/coast-tropical-A01.png", 1, "terrain/water/coast-tropical-A01", nullptr,
     "terrain/water/reef.png;terrain/water/reef2.png;terrain/water/reef3.png"},
    {'.', "terrain/sand/beach.png;terrain/sand/beach2.png;terrain/sand/beach3.png", 2, "terrain/sand/beach",
     "terrain/sand/beach", nullptr},
    {'g', "terrain/grass/green.png;terrain/grass/green2.png;terrain/grass/green3.png;terrain/grass/green4.png", 3,
     "terrain/grass/green-medium", "terrain/flat/bank", nullptr},
    {'f', "terrain/grass/green.png;terrain/grass/green2.png", 3, "terrain/grass/green-medium", "terrain/flat/bank",
     "terrain/forest/deciduous-summer.png;terrain/forest/deciduous-summer2.png;terrain/forest/deciduous-summer3.png"},
    {'p', "terrain/grass/green.png;terrain/grass/green3.png", 3, "terrain/grass/green-medium", "terrain/flat/bank",
     "terrain/forest/pine.png;terrain/forest/pine2.png"},
    {'r', "terrain/flat/road.png;terrain/flat/road2.png;terrain/flat/road3.png", 4, "terrain/flat/road",
     "terrain/flat/bank", nullptr},
    {'d', "terrain/flat/dirt.png;terrain/flat/dirt2.png;terrain/flat/dirt3.png", 4, "terrain/flat/dirt",
     "terrain/flat/bank", nullptr},
    {'s', "terrain/flat/dirt-dark.png;terrain/flat/dirt-dark2.png", 4, "terrain/flat/dirt-dark", "terrain/flat/bank",
     nullptr},
    {'h', "terrain/hills/regular.png;terrain/hills/regular2.png;terrain/hills/regular3.png", 5, "terrain/hills/regular",
     "terrain/hills/regular-to-water", nullptr},
    {'m', "terrain/hills/regular.png;terrain/hills/regular2.png", 5, "terrain/hills/regular",
     "terrain/hills/regular-to-water", "terrain/mountains/basic.png;terrain/mountains/basic2.png"},
    {'w', "terrain/water/ocean-A01.png", 0, nullptr, nullptr, "terrain/bridge/wood-n-s.png"},
    {'e', "terrain/water/ocean-A01.png", 0, nullptr, nullptr, "terrain/bridge/wood-end-n.png"},
};

const Ground& GroundOf(char key) {
  for (const Ground& g : kGrounds)
    if (g.key == key) return g;
  Fail("MenuArt.cpp", 0, std::string("no ground '") + key + "'");
}

std::string Variant(const char* list, int col, int row) {
  const std::vector<std::string> v = Split(list, ';');
  return v[Hash(std::to_string(col) + "," + std::to_string(row)) % v.size()];
}

constexpr const char* kDirections[] = {"n", "ne", "se", "s", "sw", "nw"};

// The neighbour of (col, row) in direction d (0 n .. 5 nw); odd columns stand half a hex lower.
void Neighbour(int col, int row, int d, int& nc, int& nr) {
  const bool odd = (col & 1) != 0;
  static constexpr int kEven[6][2] = {{0, -1}, {1, -1}, {1, 0}, {0, 1}, {-1, 0}, {-1, -1}};
  static constexpr int kOdd[6][2] = {{0, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
  nc = col + (odd ? kOdd : kEven)[d][0];
  nr = row + (odd ? kOdd : kEven)[d][1];
}

// Something standing on a land, in the map's own pixels: its feet at (x, y), at its own size
// times scale.
struct Standing {
  const char* picture;
  double x, y, scale;
  bool mirror;
};

// A map of 72 px hexes from (0, 0), at the package's own size: tiles, fringes, overlays, then
// what stands on it, lowest last.
void DrawHexes(cairo_t* cr, const std::vector<std::string>& rows, std::vector<Standing> standing = {}) {
  const int height = static_cast<int>(rows.size());
  auto at = [&](int c, int r) -> const Ground* {
    if (r < 0 || r >= height || c < 0 || c >= static_cast<int>(rows[r].size())) return nullptr;
    return &GroundOf(rows[r][c]);
  };
  auto place = [&](int c, int r, double& x, double& y) {
    x = c * 54.0 - 18;
    y = r * 72.0 + ((c & 1) ? 36.0 : 0.0) - 36;
  };
  auto tile = [&](const std::string& rel, double x, double y) {
    cairo_set_source_surface(cr, PackagePicture(rel), x, y);
    cairo_paint(cr);
  };
  auto eachHex = [&](const std::function<void(int, int, const Ground&, double, double)>& fn) {
    // Row by row, the even columns of a row first: the odd ones stand half a hex lower.
    for (int r = 0; r < height; ++r)
      for (int parity = 0; parity < 2; ++parity)
        for (int c = parity; c < static_cast<int>(rows[r].size()); c += 2) {
          double x, y;
          place(c, r, x, y);
          fn(c, r, *at(c, r), x, y);
        }
  };
  eachHex([&](int c, int r, const Ground& g, double x, double y) {
    tile(Variant(g.tiles, c, r), x, y);
    for (int d = 0; d < 6; ++d) {
      int nc, nr;
      Neighbour(c, r, d, nc, nr);
      const Ground* n = at(nc, nr);
      if (!n || n->layer <= g.layer) continue;
      const char* fringe = g.layer <= 1 && n->layer >= 2 ? n->shore : n->fringe;
      if (!fringe) continue;
      const std::string rel = std::string(fringe) + "-" + kDirections[d] + ".png";
      if (InPackage(rel)) tile(rel, x, y);
    }
  });
  eachHex([&](int c, int r, const Ground& g, double x, double y) {
    if (!g.overlay) return;
    cairo_surface_t* o = PackagePicture(Variant(g.overlay, c, r));
    // Overlays larger than a hex are centred on it.
    const double w = cairo_image_surface_get_width(o), h = cairo_image_surface_get_height(o);
    cairo_set_source_surface(cr, o, x + 36 - w / 2, y + 36 - h / 2);
    cairo_paint(cr);
  });
  std::stable_sort(standing.begin(), standing.end(), [](const Standing& a, const Standing& b) { return a.y < b.y; });
  for (const Standing& s : standing) {
    cairo_surface_t* p = PackagePicture(s.picture);
    const Box b = OpaqueBounds(p);
    Paint paint;
    paint.mirror = s.mirror;
    PaintSurface(cr, p, s.x - b.w * s.scale / 2, s.y - b.h * s.scale, b.w * s.scale, b.h * s.scale, paint);
  }
}

// The map drawn at its own size, then scaled into the box: hexes scaled one by one would show
// their seams.
void DrawMap(cairo_t* cr, const std::vector<std::string>& rows, const std::vector<Standing>& standing, double x,
             double y, double w, double h, double scale, double mapX, double mapY) {
  const int mw = static_cast<int>(std::ceil(w / scale)), mh = static_cast<int>(std::ceil(h / scale));
  cairo_surface_t* map = NewSurface(mw, mh);
  cairo_t* m = cairo_create(map);
  cairo_translate(m, -mapX, -mapY);
  DrawHexes(m, rows, standing);
  cairo_destroy(m);
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, map, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(map);
}

// ---- the lands of the episodes -------------------------------------------------------------

// One episode's land: its hexes and what stands on them, a loss of colour, a tone multiplied
// over it all and the lamps that shine through the tone; all in the map's pixels, of which the
// card shows those from (mapX, mapY) on.
struct Land {
  const char* look;
  std::vector<std::string> rows;
  std::vector<Standing> standing;
  double mapX, mapY;
  double greyed;  // 0 keeps the colours, 1 leaves greys
  uint32_t tone;  // 0: none
  std::vector<std::pair<double, double>> lamps;
};

const std::vector<Land>& Lands() {
  static const std::vector<Land> lands = {
      // The Green Shore: fields and woods down to a sandy bay, a village and its windmill, the
      // lighthouse on the point.
      {"land_shore",
       {"ppggggffgggg", "pgggrgfggggg", "ggggrggggggg", "gfggrggggg..", "gggrgggg..--", "ggrggg..-~~~", "ggg...--~~~~",
        "g..--~~~~~~~", ".-~~~~~~~~~~", "~~~~~~~~~~~~"},
       {{"terrain/village/human.png", 170, 170, 1.2, false},
        {"terrain/village/human2.png", 330, 130, 1.2, true},
        {"terrain/village/human.png", 300, 250, 1.2, true},
        {"scenery/windmill-01.png", 440, 210, 1.3, false},
        {"scenery/well.png", 230, 230, 0.9, false},
        {"scenery/lighthouse.png", 545, 330, 1.5, false},
        {"units/transport/boat.png", 330, 520, 1.2, true},
        {"units/transport/galleon.png", 520, 560, 1.3, false}},
       20,
       20,
       0,
       0,
       {}},
      // The Grey Cliffs: peaks and hills dropping into a grey sea, a watchtower on the heights,
      // a wreck on the rocks below.
      {"land_cliffs",
       {"mmmmmmmmmmmm", "mmmmhmmmmmmm", "mmhmhhmhmmhm", "hmhhhdhhhmhh", "hhhhddhhhhh-", "-mhhhdhhhm-~", "~-hhhhhhh-~~",
        "~~-h-*-h-*~~", "~~~~~~~~~~~~", "~~~~~~~~~~~~"},
       {{"terrain/mountains/basic2.png", 120, 170, 1.6, false},
        {"terrain/mountains/basic.png", 470, 150, 1.7, true},
        {"scenery/castle-ruins.png", 330, 300, 1.2, false},
        {"terrain/castle/keep-castle-convex-tl.png", 300, 250, 1.8, false},
        {"scenery/rock2.png", 110, 520, 1.3, false},
        {"scenery/rock4.png", 560, 500, 1.3, true},
        {"scenery/shipwreck-1.png", 420, 560, 1.3, false}},
       20,
       20,
       0.8,
       0xFFD0D8E4u,
       {}},
      // The Dark Harbour: a harbour town at night, its keep and quays, piers and ships at anchor,
      // lamps lit along the water.
      {"land_harbour",
       {"sspppsspppss", "srrrssssssps", "srrrssssssss", "ssrrrrrrrrr.", "rrrrrrrrrr--", "~w~~w~~w~-~~", "~e~~w~~e~~~~",
        "~~~~e~~~~~~~", "~~~~~~~~~~~~", "~~~~~~~~~~~~"},
       {{"terrain/castle/castle-tile.png", 110, 170, 1.5, false},
        {"terrain/village/human-city-night.png", 300, 150, 1.2, false},
        {"terrain/village/human-city2-night.png", 420, 120, 1.2, true},
        {"terrain/village/human-city3-night.png", 500, 210, 1.2, false},
        {"terrain/village/human-city4-night.png", 250, 240, 1.2, true},
        {"items/brazier-lit1.png", 180, 300, 1, false},
        {"items/brazier-lit1.png", 400, 300, 1, false},
        {"items/brazier-lit1.png", 72, 430, 0.8, false},
        {"items/brazier-lit1.png", 396, 430, 0.8, false},
        {"units/transport/galleon.png", 160, 560, 1.4, false},
        {"units/transport/pirate-galleon.png", 470, 540, 1.3, true},
        {"units/transport/boat.png", 320, 460, 1, false}},
       20,
       20,
       0.25,
       0xFF7888B8u,
       {{180, 275}, {400, 275}, {72, 410}, {396, 410}, {318, 118}, {438, 90}, {512, 178}, {262, 208}}},
  };
  return lands;
}

// An episode's card: its land at 0.6 of the package's size inside the package's gold-roped
// frame (at the same scale).
void DrawLand(cairo_t* cr, const Land& land, int w, int h) {
  constexpr double kScale = 0.6, kInset = 20;
  DrawMap(cr, land.rows, land.standing, kInset, kInset, w - 2 * kInset, h - 2 * kInset, kScale, land.mapX, land.mapY);
  cairo_save(cr);
  cairo_rectangle(cr, kInset, kInset, w - 2 * kInset, h - 2 * kInset);
  cairo_clip(cr);
  if (land.greyed > 0) {
    cairo_set_operator(cr, CAIRO_OPERATOR_HSL_SATURATION);
    cairo_set_source_rgba(cr, 0.5, 0.5, 0.5, land.greyed);
    cairo_paint(cr);
  }
  if (land.tone) {
    cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
    SetColour(cr, land.tone);
    cairo_paint(cr);
  }
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  for (const auto& [x, y] : land.lamps)
    Glow(cr, kInset + (x - land.mapX) * kScale, kInset + (y - land.mapY) * kScale, 30, 0xFFFFC060u, 0.8);
  // A soft shade towards the frame.
  cairo_pattern_t* shade =
      cairo_pattern_create_radial(w / 2.0, h / 2.0, std::min(w, h) * 0.3, w / 2.0, h / 2.0, std::max(w, h) * 0.7);
  cairo_pattern_add_color_stop_rgba(shade, 0, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(shade, 1, 0, 0, 0, 0.4);
  cairo_set_source(cr, shade);
  cairo_paint(cr);
  cairo_pattern_destroy(shade);
  cairo_restore(cr);
  cairo_save(cr);
  cairo_scale(cr, kScale, kScale);
  PaintFrame(cr, "dialogs/thick_opaque", 0, 0, w / kScale, h / kScale, false);
  cairo_restore(cr);
}

// ---- the locked card -----------------------------------------------------------------------

// The picture toned onto the ramp and fitted into the middle of the box.
void PaintToned(cairo_t* cr, const std::string& rel, uint32_t dark, uint32_t light, double x, double y, double w,
                double h) {
  cairo_surface_t* t = Toned(PackagePicture(rel), dark, light);
  Paint p;
  p.anchorY = 0.5;
  PaintSurface(cr, t, x, y, w, h, p);
  cairo_surface_destroy(t);
}

constexpr uint32_t kGoldDark = 0xFF2A1804u, kGoldLight = 0xFFFFE8A0u;

// A veil over the whole card, the package's padlock in gold at its top and a dark band across
// its middle, where the screen writes the stars needed.
void DrawLock(cairo_t* cr, int w, int h) {
  RoundRect(cr, 8, 8, w - 16, h - 16, 10);
  cairo_set_source_rgba(cr, 0.03, 0.04, 0.07, 0.7);
  cairo_fill(cr);
  Gradient(cr, 0, h * 0.28, 0, h * 0.72,
           {{0, 0x00080A10u}, {0.18, 0xE0080A10u}, {0.82, 0xE0080A10u}, {1, 0x00080A10u}});
  cairo_rectangle(cr, 14, h * 0.28, w - 28, h * 0.44);
  cairo_fill(cr);
  Glow(cr, w / 2.0, 62, 50, 0xFFFFD080u, 0.45);
  PaintToned(cr, "icons/action/lock_30@2x.png", kGoldDark, kGoldLight, w / 2.0 - 30, 32, 60, 60);
}

// ---- buttons, plates and badges from the package's buttons ---------------------------------

// A package button nine-sliced to the layer, recoloured along a ramp (dark 0: its own
// colours), an icon fitted over its middle (toned the same way, or kept), then its text.
struct SlicedLook {
  const char* look;
  const char* picture;
  int slice;
  uint32_t dark, light;
  const char* icon;  // nullptr: none
  uint32_t iconDark, iconLight;
  double iconSize;  // of the layer's height
  uint32_t textColour;
};
constexpr SlicedLook kSlicedLooks[] = {
    // The "new" marks of the carousel and the level select.
    {"badge_new", "buttons/button_square/button_square_30-active.png", 6, 0xFF500806u, 0xFFFFB090u, nullptr, 0, 0, 0,
     0xFFFFFFFFu},
    // The hardcore mark, its switch (open) and the switch while hardcore is still closed.
    {"badge_hardcore", "buttons/button_square/button_square_60.png", 10, 0xFF200404u, 0xFFE06050u, nullptr, 0, 0, 0,
     0xFFFFE8D8u},
    {"switch_hardcore", "buttons/button_square/button_square_60.png", 10, 0xFF280606u, 0xFFFF7060u, nullptr, 0, 0, 0,
     0xFFFFF0E0u},
    {"switch_hardcore_closed", "buttons/button_square/button_square_60-disabled.png", 10, 0, 0, nullptr, 0, 0, 0,
     0xFF9098A0u},
    // Level plates: three stars earn the gold plate with its laurel; a locked plate shows the
    // padlock.
    {"plate_super", "buttons/button_square/button_square_60-active.png", 12, 0xFF6A4408u, 0xFFFFF4C0u,
     "misc/laurel.png", 0, 0, 0.8, 0},
    {"plate_locked", "buttons/button_square/button_square_60-disabled.png", 12, 0, 0, "icons/action/lock_30@2x.png",
     0xFF101418u, 0xFF9AA4B0u, 0.45, 0},
    // The options' volume bars, in gold over their dark grooves.
    {"bar_gold", "buttons/button_normal/button_H22-active.png", 4, 0xFF8A5C10u, 0xFFFFF4C0u, nullptr, 0, 0, 0, 0},
    // The carousel's arrows.
    {"arrow_left", "buttons/button_square/button_square_60.png", 10, 0, 0, "icons/arrows/arrows_left_30-active.png", 0,
     0, 0.5, 0},
    {"arrow_right", "buttons/button_square/button_square_60.png", 10, 0, 0, "icons/arrows/arrows_right_30-active.png",
     0, 0, 0.5, 0},
};

void DrawSliced(cairo_t* cr, const SlicedLook& t, const std::string& text, int w, int h) {
  cairo_surface_t* base = t.dark ? Toned(PackagePicture(t.picture), t.dark, t.light) : nullptr;
  PaintSliced(cr, base ? base : PackagePicture(t.picture), 0, 0, w, h, t.slice);
  if (base) cairo_surface_destroy(base);
  if (t.icon) {
    const double size = h * t.iconSize;
    if (t.iconDark) PaintToned(cr, t.icon, t.iconDark, t.iconLight, (w - size) / 2, (h - size) / 2, size, size);
    else PaintPicture(cr, t.icon, (w - size) / 2, (h - size) / 2, size, size);
  }
  DrawText(cr, text, 0, 0, w, h, t.textColour);
}

// ---- dialog windows ------------------------------------------------------------------------

// The package's opaque dialog frame inset by kShadow on every side, over a soft shadow that
// sets it apart from a window under it, lit from its top.
constexpr int kShadow = 16;
void DrawShadowedDialog(cairo_t* cr, int w, int h) {
  for (int i = kShadow; i > 0; i -= 2) {
    RoundRect(cr, kShadow - i + 4, kShadow - i + 6, w - 2 * (kShadow - i) - 8, h - 2 * (kShadow - i) - 8, i);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.07);
    cairo_fill(cr);
  }
  PaintFrame(cr, "dialogs/opaque", kShadow, kShadow, w - 2 * kShadow, h - 2 * kShadow);
  // Lit from above: its own shade, so that no other window's picture matches its probe.
  Gradient(cr, 0, kShadow, 0, h - kShadow, {{0, 0x303C5A8Cu}, {1, 0x00000000u}});
  cairo_rectangle(cr, kShadow + 5, kShadow + 5, w - 2 * kShadow - 10, h - 2 * kShadow - 10);
  cairo_fill(cr);
}

// ---- stars and slider grooves --------------------------------------------------------------

// The star of the star counts, which no picture of the package holds: gold, outlined, lit
// from its top.
void DrawStar(cairo_t* cr, int w, int h) {
  const double cx = w / 2.0, cy = h / 2.0 + h * 0.04, outer = std::min(w, h) / 2.0 - 1.5, inner = outer * 0.45;
  cairo_new_path(cr);
  for (int i = 0; i < 10; ++i) {
    const double a = -M_PI / 2 + i * M_PI / 5, r = (i % 2) ? inner : outer;
    if (i == 0) cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    else cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
  }
  cairo_close_path(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  Gradient(cr, 0, cy - outer, 0, cy + outer, {{0, 0xFFFFF4B0u}, {0.45, 0xFFF0C040u}, {1, 0xFFA06010u}});
  cairo_fill_preserve(cr);
  SetColour(cr, 0xFF3A2004u);
  cairo_set_line_width(cr, std::max(1.5, outer * 0.12));
  cairo_stroke(cr);
}

// A slider's back: its name on the left, the groove (the package's menu frame, dark) from
// `from` pixels on.
void DrawGroove(cairo_t* cr, const std::string& text, int w, int h) {
  constexpr int kFrom = 180, kLabel = 120;
  PaintFrame(cr, "dialogs/menu", kFrom, 0, w - kFrom, h);
  DrawText(cr, text, 0, 0, kLabel, h, 0xFFF0E8D0u);
}

// ---- the main menu's emblem ----------------------------------------------------------------

// A round picture of the harbour at dusk: sky from a painting, the sea, a keep on the shore, a
// galleon; ringed in gold.
void Medallion(cairo_t* cr, double cx, double cy, double r, void (*inside)(cairo_t*, double, double, double),
               uint32_t ringLight, uint32_t ringDark) {
  cairo_save(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_clip(cr);
  inside(cr, cx, cy, r);
  cairo_restore(cr);
  // The ring: a dark rim, a metal band lit from above, a fine inner line.
  cairo_set_line_width(cr, r * 0.16);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  Gradient(cr, 0, cy - r, 0, cy + r, {{0, ringLight}, {0.5, ringDark}, {1, ringLight}});
  cairo_stroke(cr);
  cairo_set_line_width(cr, 2);
  SetColour(cr, 0xFF140C04u);
  cairo_arc(cr, cx, cy, r * 1.08, 0, 2 * M_PI);
  cairo_stroke(cr);
  cairo_arc(cr, cx, cy, r * 0.92, 0, 2 * M_PI);
  cairo_stroke(cr);
}

void HarbourAtDusk(cairo_t* cr, double cx, double cy, double r) {
  const double x = cx - r, y = cy - r, d = 2 * r;
  PaintRegion(cr, "story/landscape-bridge_sun.jpg", 300, 0, 700, 380, x, y, d, d * 0.62);
  Gradient(cr, 0, y, 0, y + d * 0.62, {{0, 0x00FF9040u}, {1, 0x90FF9040u}});
  cairo_rectangle(cr, x, y, d, d * 0.62);
  cairo_fill(cr);
  DrawMap(cr, {"~~~~~~", "~~~~~~", "~~~~~~"}, {}, x, y + d * 0.55, d, d * 0.45, d / 260, 0, 0);
  Piece(cr, "terrain/castle/keep-tile.png", cx - r * 0.38, cy + r * 0.34, r * 0.9);
  Piece(cr, "scenery/rock1.png", cx - r * 0.72, cy + r * 0.45, r * 0.36);
  Piece(cr, "units/transport/galleon.png", cx + r * 0.42, cy + r * 0.62, r * 0.8);
}

void DrawEmblem(cairo_t* cr, int w, int h) {
  const double r = h / 2.0 - 6;
  PaintFrame(cr, "dialogs/opaque", r, h * 0.2, w - r - 4, h * 0.6);
  Mark m;
  m.size = h * 0.42;
  const double textLeft = 2 * r + 4, textWidth = w - textLeft - 20;
  WordMark(cr, "HarborWatch 2", textLeft + textWidth / 2, h * 0.5 + m.size * 0.36, m, textWidth);
  Medallion(cr, r + 4, h / 2.0, r, HarbourAtDusk, 0xFFF8D888u, 0xFF8A5A18u);
}

// ---- splash logos --------------------------------------------------------------------------

void LighthouseAtNight(cairo_t* cr, double cx, double cy, double r) {
  const double x = cx - r, y = cy - r, d = 2 * r;
  Gradient(cr, 0, y, 0, y + d, {{0, 0xFF0A1426u}, {0.6, 0xFF1C3458u}, {1, 0xFF0A1426u}});
  cairo_paint(cr);
  DrawMap(cr, {"~~~~~~", "~~~~~~", "~~~~~~"}, {}, x, y + d * 0.62, d, d * 0.38, d / 240, 0, 0);
  Gradient(cr, 0, y + d * 0.6, 0, y + d, {{0, 0x60000818u}, {1, 0xC0000818u}});
  cairo_rectangle(cr, x, y + d * 0.6, d, d * 0.4);
  cairo_fill(cr);
  // The beams, then the tower on its rock with the lamp's glow.
  const double lampX = cx + r * 0.02, lampY = cy - r * 0.36;
  for (double side : {-1.0, 1.0}) {
    cairo_move_to(cr, lampX, lampY);
    cairo_line_to(cr, lampX + side * r * 1.2, lampY - r * 0.3);
    cairo_line_to(cr, lampX + side * r * 1.2, lampY + r * 0.12);
    cairo_close_path(cr);
    Gradient(cr, lampX, 0, lampX + side * r * 1.2, 0, {{0, 0xA0FFE8A0u}, {1, 0x00FFE8A0u}});
    cairo_fill(cr);
  }
  Piece(cr, "scenery/rock4.png", cx - r * 0.1, cy + r * 0.62, r * 0.5);
  Piece(cr, "scenery/rock2.png", cx + r * 0.3, cy + r * 0.66, r * 0.34);
  Piece(cr, "scenery/lighthouse.png", cx, cy + r * 0.5, r * 1.05);
  Glow(cr, lampX, lampY, r * 0.35, 0xFFFFE8A0u);
}

void RavenOnTheAnvil(cairo_t* cr, double cx, double cy, double r) {
  Gradient(cr, 0, cy - r, 0, cy + r, {{0, 0xFF2A303Cu}, {1, 0xFF12161Eu}});
  cairo_paint(cr);
  // The forge's glow, the anvil, and the raven (the package's falcon in black) rising from it.
  Glow(cr, cx, cy + r * 0.45, r * 0.95, 0xFFFF8A30u, 0.6);
  Piece(cr, "items/anvil.png", cx, cy + r * 0.7, r * 0.42);
  Glow(cr, cx + r * 0.05, cy + r * 0.32, r * 0.2, 0xFFFFE0A0u, 0.9);
  cairo_surface_t* raven = Toned(PackagePicture("units/monsters/falcon/falcon.png"), 0xFF04060Au, 0xFF6A7A9Cu);
  // The bird alone: its faint shadow on the ground is left out.
  const Box b = OpaqueBounds(raven, 192);
  const double w = r * 1.3, h = w * b.h / b.w, x = cx - w / 2, y = cy + r * 0.3 - h;
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_translate(cr, x + w, y);
  cairo_scale(cr, -w / b.w, h / b.h);
  cairo_set_source_surface(cr, raven, -b.x, -b.y);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(raven);
}

// The studio's lighthouse and the engine's raven, each in its medallion beside its word mark.
// A name without a logo of its own gets the bare medallion: no file name is ever written on a
// picture.
void DrawLogo(cairo_t* cr, const std::string& name, int w, int h) {
  const bool engine = name.find("engine") != std::string::npos;
  const bool studio = name.find("studio") != std::string::npos;
  const double r = h * 0.4;
  if (engine) Medallion(cr, h / 2.0, h / 2.0, r, RavenOnTheAnvil, 0xFFE8ECF4u, 0xFF5A6270u);
  else Medallion(cr, h / 2.0, h / 2.0, r, LighthouseAtNight, 0xFFF8D888u, 0xFF8A5A18u);
  const double textX = h + (w - h) / 2.0 - 10, textWidth = w - h - 10;
  Mark big;
  big.size = 64;
  Mark small = big;
  small.size = 26;
  small.spacing = 8;
  small.outlineWidth = 2;
  if (engine) {
    big.top = 0xFFFFFFFFu, big.bottom = 0xFF9AA4B8u, big.outline = 0xFF0C1018u;
    small.top = 0xFFFFC070u, small.bottom = 0xFFD07A20u, small.outline = 0xFF180C04u;
    WordMark(cr, "CORVEX", textX, h * 0.54, big, textWidth);
    WordMark(cr, "ENGINE", textX, h * 0.54 + 42, small, textWidth);
  } else if (studio) {
    WordMark(cr, "Harbor Light", textX, h * 0.54, big, textWidth);
    small.top = 0xFFE8F0FFu, small.bottom = 0xFFA0B8D8u, small.outline = 0xFF081020u;
    WordMark(cr, "GAMES", textX, h * 0.54 + 42, small, textWidth);
  }
}

cairo_surface_t* Drawn(int w, int h, const std::function<void(cairo_t*)>& draw) {
  cairo_surface_t* s = NewSurface(w, h);
  cairo_t* cr = cairo_create(s);
  draw(cr);
  cairo_destroy(cr);
  return s;
}

}  // namespace

void SetWordMarkFont(const std::string& fontFile) { gWordMarkFont = fontFile; }

cairo_surface_t* DrawMenuArt(const std::string& look, const std::string& text, int w, int h, const fs::path& file,
                             int line) {
  for (const Land& land : Lands())
    if (look == land.look) return Drawn(w, h, [&](cairo_t* cr) { DrawLand(cr, land, w, h); });
  for (const SlicedLook& t : kSlicedLooks)
    if (look == t.look) return Drawn(w, h, [&](cairo_t* cr) { DrawSliced(cr, t, text, w, h); });
  if (look == "land_lock") return Drawn(w, h, [&](cairo_t* cr) { DrawLock(cr, w, h); });
  if (look == "emblem") return Drawn(w, h, [&](cairo_t* cr) { DrawEmblem(cr, w, h); });
  if (look == "dialog_shadowed") return Drawn(w, h, [&](cairo_t* cr) { DrawShadowedDialog(cr, w, h); });
  if (look == "star") return Drawn(w, h, [&](cairo_t* cr) { DrawStar(cr, w, h); });
  if (look == "groove") return Drawn(w, h, [&](cairo_t* cr) { DrawGroove(cr, text, w, h); });
  Fail(file, line, "unknown menu look '" + look + "'");
}

void WriteLogos(const fs::path& logoIni, const fs::path& root, std::string& probeTable) {
  const std::string text = ReadFile(logoIni);
  int number = 0;
  for (const std::string& raw : Split(text, '\n')) {
    ++number;
    std::string line;
    for (char c : raw)
      if (c != ' ' && c != '\t') line += c;
    if (line.empty()) continue;
    const size_t semi = line.find(';');
    if (semi == std::string::npos) Fail(logoIni, number, "expected label;name,name");
    for (const std::string& name : Split(line.substr(semi + 1), ',')) {
      if (name.empty()) continue;
      cairo_surface_t* s = Drawn(480, 240, [&](cairo_t* cr) { DrawLogo(cr, name, 480, 240); });
      WriteFile(root / "logo" / (name + ".png"), PngBytes(s));
      // The probe lies on the medallion's picture, left of its middle.
      constexpr int kProbeX = 60, kProbeY = 150;
      char hex[16];
      std::snprintf(hex, sizeof hex, "%08X", PixelAt(s, kProbeX, kProbeY));
      probeTable += "logo_" + name + " " + std::to_string(512 - 240 + kProbeX) + " " +
                    std::to_string(384 - 120 + kProbeY) + " " + hex + " logo/" + name + " " + std::to_string(kProbeX) +
                    " " + std::to_string(kProbeY) + "\n";
      cairo_surface_destroy(s);
    }
  }
}

}  // namespace gen
