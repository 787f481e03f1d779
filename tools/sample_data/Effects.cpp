// Shadows and spell buttons drawn by code. A flyer's shadow is a soft-edged ellipse. Each
// spell's button shows the spell's own sign and colour.
#include <cairo.h>

#include <cmath>
#include <map>

#include "Art.h"

namespace gen {

void SnowflakePath(cairo_t* cr, double cx, double cy, double r) {
  for (int k = 0; k < 6; ++k) {
    const double a = -M_PI / 2 + k * M_PI / 3, ca = std::cos(a), sa = std::sin(a);
    cairo_move_to(cr, cx, cy);
    cairo_line_to(cr, cx + r * ca, cy + r * sa);
    const double bx = cx + r * 0.55 * ca, by = cy + r * 0.55 * sa;
    for (double side : {-1.0, 1.0}) {
      const double b = a + side * M_PI / 4;
      cairo_move_to(cr, bx, by);
      cairo_line_to(cr, bx + r * 0.35 * std::cos(b), by + r * 0.35 * std::sin(b));
    }
  }
}

void BoltPath(cairo_t* cr, double cx, double cy, double r) {
  cairo_move_to(cr, cx + r * 0.25, cy - r);
  cairo_line_to(cr, cx - r * 0.55, cy + r * 0.15);
  cairo_line_to(cr, cx - r * 0.02, cy + r * 0.15);
  cairo_line_to(cr, cx - r * 0.3, cy + r);
  cairo_line_to(cr, cx + r * 0.6, cy - r * 0.25);
  cairo_line_to(cr, cx + r * 0.05, cy - r * 0.25);
  cairo_close_path(cr);
}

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

void Stroke(cairo_t* cr, uint32_t colour, double lw) {
  SetColour(cr, colour);
  cairo_set_line_width(cr, lw);
  cairo_stroke(cr);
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

// A spell's button: a shaded disc with a white rim and the spell's sign in the middle; frame 1
// is the recharging button, all in greys.
struct SpellLook {
  uint32_t disc, sign;
  void (*drawSign)(cairo_t*, double cx, double cy, double r);
};

void FlameSign(cairo_t* cr, double cx, double cy, double r) {
  cairo_move_to(cr, cx, cy - r);
  cairo_curve_to(cr, cx + r * 0.5, cy - r * 0.35, cx + r * 0.8, cy + r * 0.1, cx + r * 0.55, cy + r * 0.65);
  cairo_curve_to(cr, cx + r * 0.3, cy + r, cx - r * 0.3, cy + r, cx - r * 0.55, cy + r * 0.65);
  cairo_curve_to(cr, cx - r * 0.8, cy + r * 0.1, cx - r * 0.2, cy - r * 0.2, cx - r * 0.15, cy - r * 0.55);
  cairo_curve_to(cr, cx + r * 0.05, cy - r * 0.3, cx + r * 0.1, cy - r * 0.6, cx, cy - r);
  cairo_close_path(cr);
}

void DropSign(cairo_t* cr, double cx, double cy, double r) {
  // A drop with two bubbles beside it.
  cairo_move_to(cr, cx - r * 0.15, cy - r);
  cairo_curve_to(cr, cx + r * 0.1, cy - r * 0.4, cx + r * 0.5, cy - r * 0.05, cx + r * 0.5, cy + r * 0.35);
  cairo_arc(cr, cx - r * 0.15, cy + r * 0.35, r * 0.65, 0, M_PI);
  cairo_curve_to(cr, cx - r * 0.8, cy - r * 0.05, cx - r * 0.4, cy - r * 0.4, cx - r * 0.15, cy - r);
  cairo_close_path(cr);
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx + r * 0.72, cy - r * 0.5, r * 0.2, 0, 2 * M_PI);
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx + r * 0.75, cy + r * 0.05, r * 0.13, 0, 2 * M_PI);
}

void ChevronSign(cairo_t* cr, double cx, double cy, double r) {
  // Two chevrons pointing up: a tower's strength raised.
  for (double dy : {-0.45, 0.3}) {
    cairo_move_to(cr, cx - r * 0.8, cy + r * (dy + 0.45));
    cairo_line_to(cr, cx, cy + r * (dy - 0.3));
    cairo_line_to(cr, cx + r * 0.8, cy + r * (dy + 0.45));
    cairo_line_to(cr, cx + r * 0.8, cy + r * (dy + 0.75));
    cairo_line_to(cr, cx, cy + r * dy);
    cairo_line_to(cr, cx - r * 0.8, cy + r * (dy + 0.75));
    cairo_close_path(cr);
  }
}

uint32_t Grey(uint32_t argb) {
  const uint32_t v = (((argb >> 16) & 0xFF) * 30 + ((argb >> 8) & 0xFF) * 59 + (argb & 0xFF) * 11) / 100;
  const uint32_t g = 0x40 + v * 0x50 / 0xFF;  // a dull middle grey whatever the colour
  return (argb & 0xFF000000u) | (g << 16) | (g << 8) | g;
}

void SpellButton(cairo_t* cr, double w, double h, int frame, const SpellLook& look) {
  const bool grey = frame == 1;
  const uint32_t disc = grey ? 0xFF606060u : look.disc;
  const double cx = w / 2, cy = h / 2, r = std::min(w, h) / 2 - 2;
  Radial(cr, cx - r * 0.3, cy - r * 0.3, r * 1.5, {{0, Shade(disc, 1.35)}, {0.6, disc}, {1, Shade(disc, 0.6)}});
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_fill_preserve(cr);
  Stroke(cr, grey ? 0xFFA0A0A0u : 0xFFF0F0F0u, std::max(2.0, r * 0.08));
  // The sign stays within half the radius, clear of the disc's edge.
  const double sr = r * 0.5;
  cairo_new_path(cr);
  look.drawSign(cr, cx, cy, sr);
  const uint32_t sign = grey ? Grey(look.sign) : look.sign;
  if (look.drawSign == SnowflakePath) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_save(cr);
    Stroke(cr, kDark, sr * 0.3);
    cairo_restore(cr);
    cairo_new_path(cr);
    look.drawSign(cr, cx, cy, sr);
    Stroke(cr, sign, sr * 0.16);
    return;
  }
  SetColour(cr, sign);
  cairo_fill_preserve(cr);
  Stroke(cr, kDark, std::max(1.5, sr * 0.1));
}

void FireSpell(cairo_t* cr, double w, double h, int f) {
  SpellButton(cr, w, h, f, {0xFFD84818u, 0xFFFFD040u, FlameSign});
}
void IceSpell(cairo_t* cr, double w, double h, int f) {
  SpellButton(cr, w, h, f, {0xFF3C7CC8u, 0xFFF0FAFFu, SnowflakePath});
}
void PoisonSpell(cairo_t* cr, double w, double h, int f) {
  SpellButton(cr, w, h, f, {0xFF4A8A30u, 0xFFB0F060u, DropSign});
}
void StormSpell(cairo_t* cr, double w, double h, int f) {
  SpellButton(cr, w, h, f, {0xFF403C80u, 0xFFFFF070u, BoltPath});
}
void BoostSpell(cairo_t* cr, double w, double h, int f) {
  SpellButton(cr, w, h, f, {0xFFC07A20u, 0xFFFFF0B0u, ChevronSign});
}

using EffectFn = void (*)(cairo_t*, double, double, int);

const std::map<std::string, EffectFn>& Effects() {
  static const std::map<std::string, EffectFn> kEffects = {{"shadow", Shadow},          {"spell_fire", FireSpell},
                                                           {"spell_ice", IceSpell},     {"spell_poison", PoisonSpell},
                                                           {"spell_storm", StormSpell}, {"spell_boost", BoostSpell}};
  return kEffects;
}

}  // namespace

bool IsEffectLook(const std::string& look) { return Effects().count(look) != 0; }

void DrawEffect(cairo_t* cr, const std::string& look, double w, double h, int frame) {
  auto it = Effects().find(look);
  if (it != Effects().end()) it->second(cr, w, h, frame);
}

}  // namespace gen
