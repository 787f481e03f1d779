// Shadows drawn by code: a flyer's shadow is a soft-edged ellipse.
#include <cairo.h>

#include <cmath>
#include <map>

#include "Art.h"

namespace gen {

namespace {

void Radial(cairo_t* cr, double cx, double cy, double r, std::initializer_list<std::pair<double, uint32_t>> stops) {
  cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
  for (const auto& [at, argb] : stops)
    cairo_pattern_add_color_stop_rgba(p, at, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                                      (argb & 0xFF) / 255.0, ((argb >> 24) & 0xFF) / 255.0);
  cairo_set_source(cr, p);
  cairo_pattern_destroy(p);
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
  static const std::map<std::string, EffectFn> kEffects = {{"shadow", Shadow}};
  return kEffects;
}

}  // namespace

bool IsEffectLook(const std::string& look) { return Effects().count(look) != 0; }

void DrawEffect(cairo_t* cr, const std::string& look, double w, double h, int frame) {
  auto it = Effects().find(look);
  if (it != Effects().end()) it->second(cr, w, h, frame);
}

}  // namespace gen
