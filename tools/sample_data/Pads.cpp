// Build spots, seen from above at a slant: a round pad of the art package's paving set in a
// rim of darker stones. A free pad is plain cobbles; a bonus pad is laid with large dressed
// slabs in a gold-trimmed rim; a pad that must be bought first is dark and worn, with a chain
// across it and the package's padlock on the chain.
#include <cairo.h>

#include <cmath>
#include <map>

#include "Art.h"
#include "Levels.h"
#include "Package.h"

namespace gen {

namespace {

struct PadLook {
  std::vector<std::string> paving;  // below images/, laid as hex tiles
  double light;                     // the paving's brightness
  uint32_t rim, trim;               // the rim's stone and an inlaid line round the paving (0: none)
  bool locked;
};

const std::map<std::string, PadLook>& Looks() {
  static const std::map<std::string, PadLook> kLooks = {
      {"free", {{"terrain/flat/road-clean.png", "terrain/flat/road-clean2.png"}, 1.0, 0xFF6A625Au, 0, false}},
      {"bonus",
       {{"terrain/interior/stone-ancient.png", "terrain/interior/stone-ancient3.png"},
        1.08,
        0xFF5A4A2Cu,
        0xFFE8C050u,
        false}},
      {"locked", {{"terrain/flat/road-clean.png", "terrain/flat/road-clean2.png"}, 0.55, 0xFF3A3632u, 0, true}},
  };
  return kLooks;
}

void Ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
}

void Linear(cairo_t* cr, double y0, double y1, uint32_t top, uint32_t bottom) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  for (const auto& [at, argb] : {std::make_pair(0.0, top), std::make_pair(1.0, bottom)})
    cairo_pattern_add_color_stop_rgba(p, at, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                                      (argb & 0xFF) / 255.0, ((argb >> 24) & 0xFF) / 255.0);
  cairo_set_source(cr, p);
  cairo_pattern_destroy(p);
}

// A chain of oval links along a sagging line across the pad.
void Chain(cairo_t* cr, double w, double cy) {
  cairo_set_line_width(cr, 2.2);
  for (int i = 0; i * 7.0 < w - 10; ++i) {
    const double x = 6 + i * 7.0, t = x / w;
    const double y = cy + 7 * std::sin(t * M_PI) - 3;
    const bool flat = i % 2 == 0;
    Ellipse(cr, x + 3.5, y, flat ? 4.6 : 3.6, flat ? 2.6 : 1.4);
    SetColour(cr, 0xFF1A1814u);
    cairo_set_line_width(cr, 3.4);
    cairo_stroke_preserve(cr);
    SetColour(cr, flat ? 0xFFB8B8BCu : 0xFF8A8A90u);
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
  }
}

}  // namespace

bool IsPadLook(const std::string& look) { return Looks().count(look) != 0; }

cairo_surface_t* DrawPad(const std::string& look, int w, int h) {
  const PadLook& pad = Looks().at(look);
  cairo_surface_t* s = NewSurface(w, h);
  cairo_t* cr = cairo_create(s);
  const double cx = w / 2.0, cy = h / 2.0, rx = w / 2.0 - 1, ry = h / 2.0 - 1;
  // The rim: a ring of stones, lit from above.
  Ellipse(cr, cx, cy, rx, ry);
  SetColour(cr, pad.rim);
  cairo_fill_preserve(cr);
  Linear(cr, cy - ry, cy + ry, 0x50FFFFFFu, 0x70000000u);
  cairo_fill(cr);
  // Joints between the rim's blocks.
  const double fx = rx - 5, fy = ry - 4.5;
  for (int k = 0; k < 14; ++k) {
    const double a = (k + 0.5) * 2 * M_PI / 14, c = std::cos(a), sn = std::sin(a);
    cairo_move_to(cr, cx + c * fx, cy - 0.5 + sn * fy);
    cairo_line_to(cr, cx + c * rx, cy + sn * ry);
  }
  SetColour(cr, 0xB0181410u);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  // The paving, foreshortened like the map, in a slightly sunken face.
  cairo_surface_t* paving = HexTexture(pad.paving, w, static_cast<int>(h / 0.75) + 2, Hash(look));
  cairo_save(cr);
  Ellipse(cr, cx, cy - 0.5, fx, fy);
  cairo_clip(cr);
  cairo_scale(cr, 1, 0.75);
  cairo_set_source_surface(cr, paving, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(paving);
  // Light over the face: darker where the rim shades it at the top, a glint below the middle.
  cairo_save(cr);
  Ellipse(cr, cx, cy - 0.5, fx, fy);
  cairo_clip(cr);
  if (pad.light < 1) {
    SetColour(cr, static_cast<uint32_t>((1 - pad.light) * 255) << 24);
    cairo_paint(cr);
  } else if (pad.light > 1) {
    SetColour(cr, static_cast<uint32_t>((pad.light - 1) * 255) << 24 | 0xFFF0D0u);
    cairo_paint(cr);
  }
  Linear(cr, cy - fy, cy + fy, 0x68000000u, 0x00000000u);
  cairo_paint(cr);
  cairo_restore(cr);
  Ellipse(cr, cx, cy - 0.5, fx, fy);
  SetColour(cr, 0xA0181410u);
  cairo_set_line_width(cr, 1.4);
  cairo_stroke(cr);
  if (pad.trim) {
    Ellipse(cr, cx, cy - 0.5, fx + 1.8, fy + 1.6);
    SetColour(cr, pad.trim);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // Four gold studs on the rim.
    for (int k = 0; k < 4; ++k) {
      const double a = M_PI / 4 + k * M_PI / 2;
      Ellipse(cr, cx + std::cos(a) * (rx - 2.3), cy + std::sin(a) * (ry - 2.2), 2.2, 1.6);
      SetColour(cr, 0xFFFFE080u);
      cairo_fill_preserve(cr);
      SetColour(cr, 0xFF6A4A10u);
      cairo_set_line_width(cr, 0.8);
      cairo_stroke(cr);
    }
  }
  Ellipse(cr, cx, cy, rx, ry);
  SetColour(cr, 0xFF14100Cu);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  if (pad.locked) {
    Chain(cr, w, cy);
    // The padlock hangs on the chain's lowest link.
    PaintPicture(cr, "icons/action/lock_ornate_30.png", cx - 13, cy - 12, 26, 26, Paint{});
  }
  cairo_destroy(cr);
  return s;
}

}  // namespace gen
