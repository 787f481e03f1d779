// Shots and shadows drawn by code. Shot pictures are drawn unrotated at the bullet, so each
// reads the same whichever way it flies: a glint, a barbed dart, a fireball, an ice shard.
// The cannon's ball spins its glint from frame to frame. A flyer's shadow is a soft-edged
// ellipse.
#include <cairo.h>

#include <cmath>
#include <map>

#include "Art.h"

namespace gen {

namespace {

constexpr uint32_t kDark = 0xFF201810u;

void Radial(cairo_t* cr, double cx, double cy, double r, std::initializer_list<std::pair<double, uint32_t>> stops) {
  cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
  for (const auto& [at, argb] : stops)
    cairo_pattern_add_color_stop_rgba(p, at, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                                      (argb & 0xFF) / 255.0, ((argb >> 24) & 0xFF) / 255.0);
  cairo_set_source(cr, p);
  cairo_pattern_destroy(p);
}

// A star of n points between radii r0 (inner) and r1, turned by a.
void StarAround(cairo_t* cr, double cx, double cy, int n, double r0, double r1, double a) {
  for (int i = 0; i < 2 * n; ++i) {
    const double t = a + i * M_PI / n, r = (i % 2) ? r0 : r1;
    if (i == 0)
      cairo_move_to(cr, cx + r * std::cos(t), cy + r * std::sin(t));
    else
      cairo_line_to(cr, cx + r * std::cos(t), cy + r * std::sin(t));
  }
  cairo_close_path(cr);
}

void Stroke(cairo_t* cr, uint32_t colour, double lw) {
  SetColour(cr, colour);
  cairo_set_line_width(cr, lw);
  cairo_stroke(cr);
}

// An arrow's steel head seen as it flies: a four-point glint with a bright core.
void Glint(cairo_t* cr, double w, double h, int) {
  const double cx = w / 2, cy = h / 2, r = std::min(w, h) / 2 - 1;
  Radial(cr, cx, cy, r, {{0, 0x90FFFFE0u}, {1, 0x00FFFFE0u}});
  cairo_paint(cr);
  StarAround(cr, cx, cy, 4, r * 0.28, r * 0.95, -M_PI / 2);
  SetColour(cr, 0xFFD8DCE8u);
  cairo_fill_preserve(cr);
  Stroke(cr, 0xFF404858u, 1.2);
  cairo_arc(cr, cx, cy, r * 0.22, 0, 2 * M_PI);
  SetColour(cr, 0xFFFFFFFFu);
  cairo_fill(cr);
}

// A dart: a green barbed star with a dark outline and a pale tip.
void Barb(cairo_t* cr, double w, double h, int) {
  const double cx = w / 2, cy = h / 2, r = std::min(w, h) / 2 - 1;
  StarAround(cr, cx, cy, 3, r * 0.4, r, -M_PI / 2);
  SetColour(cr, 0xFF60E060u);
  cairo_fill_preserve(cr);
  Stroke(cr, kDark, 1.2);
  cairo_arc(cr, cx, cy, r * 0.25, 0, 2 * M_PI);
  SetColour(cr, 0xFFE0FFC0u);
  cairo_fill(cr);
}

// A fireball: flame tongues round a white-hot core.
void Fireball(cairo_t* cr, double w, double h, int) {
  const double cx = w / 2, cy = h / 2, r = std::min(w, h) / 2;
  Radial(cr, cx, cy, r, {{0, 0xA0FF8020u}, {1, 0x00FF4000u}});
  cairo_paint(cr);
  StarAround(cr, cx, cy, 7, r * 0.55, r * 0.9, 0.3);
  SetColour(cr, 0xFFF05018u);
  cairo_fill(cr);
  Radial(cr, cx, cy, r * 0.6, {{0, 0xFFFFFFE0u}, {0.45, 0xFFFFE060u}, {1, 0xFFFF9020u}});
  cairo_arc(cr, cx, cy, r * 0.58, 0, 2 * M_PI);
  cairo_fill(cr);
}

// An ice shard: a six-point crystal on a pale glow.
void Shard(cairo_t* cr, double w, double h, int) {
  const double cx = w / 2, cy = h / 2, r = std::min(w, h) / 2 - 1;
  Radial(cr, cx, cy, r + 1, {{0, 0xA0C0F0FFu}, {1, 0x00C0F0FFu}});
  cairo_paint(cr);
  StarAround(cr, cx, cy, 6, r * 0.35, r, -M_PI / 2);
  SetColour(cr, 0xFFB0E8FFu);
  cairo_fill_preserve(cr);
  Stroke(cr, 0xFF2060A0u, 1.0);
  for (int i = 0; i < 3; ++i) {
    const double a = -M_PI / 2 + i * M_PI / 3;
    cairo_move_to(cr, cx - r * 0.8 * std::cos(a), cy - r * 0.8 * std::sin(a));
    cairo_line_to(cr, cx + r * 0.8 * std::cos(a), cy + r * 0.8 * std::sin(a));
  }
  Stroke(cr, 0xFFFFFFFFu, 1.0);
}

// A cannonball: dark iron with a highlight that turns with the frame, and a burning fuse.
void Cannonball(cairo_t* cr, double w, double h, int frame) {
  const double cx = w / 2, cy = h / 2, r = std::min(w, h) / 2 - 3;
  Radial(cr, cx - r * 0.35, cy - r * 0.35, r * 1.4, {{0, 0xFF8A8A96u}, {0.35, 0xFF404048u}, {1, 0xFF141418u}});
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_fill_preserve(cr);
  Stroke(cr, 0xFF000000u, 1.2);
  const double a = frame * M_PI / 2 - M_PI / 4;
  const double fx = cx + (r + 1) * std::cos(a), fy = cy + (r + 1) * std::sin(a);
  StarAround(cr, fx, fy, 4, 1.2, 3.2, a);
  SetColour(cr, 0xFFFFD040u);
  cairo_fill(cr);
}

// A flyer's shadow on the ground: dark in the middle, fading to nothing at the edge.
void Shadow(cairo_t* cr, double w, double h, int) {
  cairo_save(cr);
  cairo_translate(cr, w / 2, h / 2);
  cairo_scale(cr, w / 2, h / 2);
  Radial(cr, 0, 0, 1, {{0, 0x90000000u}, {0.6, 0x60000000u}, {1, 0x00000000u}});
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_restore(cr);
}

using EffectFn = void (*)(cairo_t*, double, double, int);

const std::map<std::string, EffectFn>& Effects() {
  static const std::map<std::string, EffectFn> kEffects = {
      {"glint", Glint}, {"barb", Barb},       {"fireball", Fireball},
      {"shard", Shard}, {"cannonball", Cannonball}, {"shadow", Shadow}};
  return kEffects;
}

}  // namespace

bool IsEffectLook(const std::string& look) { return Effects().count(look) != 0; }

void DrawEffect(cairo_t* cr, const std::string& look, double w, double h, int frame) {
  auto it = Effects().find(look);
  if (it != Effects().end()) it->second(cr, w, h, frame);
}

}  // namespace gen
