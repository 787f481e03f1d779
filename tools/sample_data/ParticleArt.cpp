// The particle atlases: a 4 x 4 grid of white particle shapes, coloured by the emitters. Row
// 0: soft dot, spark, ring, square; row 1: flame tongue, snowflake, star, bubble; row 2: smoke
// puff, lightning bolt, droplet, chevron; row 3 repeats row 0. The spark, the ring, the flame,
// the smoke and the bolt are the art package's glows, whitened (their light becomes the
// particle's cover); the plain shapes are drawn.
#include <cairo.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Art.h"
#include "Generator.h"
#include "Package.h"

namespace gen {

namespace {

// The cells made of package pictures, and how each is whitened: a glow's light becomes its
// cover, a smoke keeps its own cover and its light shades it.
struct GlowCell {
  int cell;
  const char* picture;
  bool smoke;
};
constexpr GlowCell kGlowCells[] = {
    {1, "halo/elven/faerie-fire-halo1.png", false}, {2, "halo/illuminates-aura.png", false},
    {4, "halo/flame-burst-2.png", false},           {8, "projectiles/muzzle-flash-6.png", true},
    {9, "halo/lightning-bolt-2-1.png", false},
};

// Three crossed bars of radius r round (cx, cy) with side twigs.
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

// A white copy of the picture (the caller destroys it).
cairo_surface_t* Whitened(cairo_surface_t* s, bool smoke) {
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int si = cairo_image_surface_get_stride(s);
  const unsigned char* in = cairo_image_surface_get_data(s);
  auto light = [&](int x, int y, uint32_t& a) {
    uint32_t p;
    std::memcpy(&p, in + y * si + 4 * x, 4);
    a = p >> 24;
    if (a == 0) return 0.0;
    // Premultiplied: the brightest channel over the cover is the straight light.
    return std::max({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF}) / static_cast<double>(a);
  };
  double brightest = 1e-6;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t a;
      brightest = std::max(brightest, light(x, y, a));
    }
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  const int so = cairo_image_surface_get_stride(out);
  unsigned char* to = cairo_image_surface_get_data(out);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t a;
      const double l = light(x, y, a) / brightest;
      // A glow's faint haze over its whole picture is no part of the particle.
      const double cover = smoke ? a / 255.0 : std::max(0.0, (a / 255.0 * std::pow(l, 0.7) - 0.05) / 0.95);
      const double white = smoke ? 0.55 + 0.45 * l : 1.0;
      const uint32_t na = static_cast<uint32_t>(std::lround(cover * 255));
      const uint32_t c = static_cast<uint32_t>(std::lround(white * na));
      const uint32_t p = (na << 24) | (c << 16) | (c << 8) | c;
      std::memcpy(to + y * so + 4 * x, &p, 4);
    }
  cairo_surface_mark_dirty(out);
  return out;
}

}  // namespace

void WriteParticleAtlases(const fs::path& particleFile, const fs::path& root) {
  const std::string text = ReadFile(particleFile);
  tinyxml2::XMLDocument doc;
  if (doc.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS)
    Fail(particleFile, doc.ErrorLineNum(), "malformed XML");
  const tinyxml2::XMLElement* top = doc.RootElement();
  for (const auto* atlas = top ? top->FirstChildElement("atlas") : nullptr; atlas;
       atlas = atlas->NextSiblingElement("atlas")) {
    const char* file = atlas->Attribute("file");
    if (!file) Fail(particleFile, atlas->GetLineNum(), "atlas without a file");
    const int size = atlas->IntAttribute("width", 256);
    cairo_surface_t* s = NewSurface(size, size);
    cairo_t* cr = cairo_create(s);
    const double cell = size / 4.0;
    auto white = [&](double a) { cairo_set_source_rgba(cr, 1, 1, 1, a); };
    auto softDot = [&](double cx, double cy, double r, double a) {
      cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
      cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, a);
      cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
      cairo_set_source(cr, p);
      cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
      cairo_fill(cr);
      cairo_pattern_destroy(p);
    };
    for (int i = 0; i < 16; ++i) {
      const double cx = (i % 4 + 0.5) * cell, cy = (i / 4 + 0.5) * cell, r = cell * 0.45;
      const int shape = i < 12 ? i : i % 4;
      cairo_save(cr);
      cairo_rectangle(cr, cx - cell / 2, cy - cell / 2, cell, cell);
      cairo_clip(cr);
      const GlowCell* glow = nullptr;
      for (const GlowCell& g : kGlowCells)
        if (g.cell == shape) glow = &g;
      if (glow) {
        cairo_surface_t* picture = Whitened(PackagePicture(glow->picture), glow->smoke);
        Paint fit;
        fit.anchorY = 0.5;
        PaintSurface(cr, picture, cx - r, cy - r, 2 * r, 2 * r, fit);
        cairo_surface_destroy(picture);
        cairo_restore(cr);
        continue;
      }
      switch (shape) {
        case 0:  // soft dot
          softDot(cx, cy, r, 1);
          break;
        case 5:  // snowflake: three crossed bars with side twigs
          white(1);
          cairo_set_line_width(cr, cell * 0.06);
          cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
          SnowflakePath(cr, cx, cy, r);
          cairo_stroke(cr);
          break;
        case 6:  // five-point star
          white(1);
          for (int k = 0; k < 10; ++k) {
            const double a = -M_PI / 2 + k * M_PI / 5, rr = (k % 2) ? r * 0.42 : r;
            if (k == 0) cairo_move_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
            else cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
          }
          cairo_close_path(cr);
          cairo_fill(cr);
          break;
        case 7:  // bubble: a thin rim, a faint inside and a highlight
          white(0.25);
          cairo_arc(cr, cx, cy, r * 0.8, 0, 2 * M_PI);
          cairo_fill_preserve(cr);
          white(1);
          cairo_set_line_width(cr, cell * 0.06);
          cairo_stroke(cr);
          cairo_arc(cr, cx - r * 0.3, cy - r * 0.3, r * 0.18, 0, 2 * M_PI);
          cairo_fill(cr);
          break;
        case 10:  // droplet, point up
          white(1);
          cairo_move_to(cr, cx, cy - r);
          cairo_curve_to(cr, cx + r * 0.2, cy - r * 0.4, cx + r * 0.65, cy, cx + r * 0.65, cy + r * 0.35);
          cairo_arc(cr, cx, cy + r * 0.35, r * 0.65, 0, M_PI);
          cairo_curve_to(cr, cx - r * 0.65, cy, cx - r * 0.2, cy - r * 0.4, cx, cy - r);
          cairo_fill(cr);
          break;
        case 11:  // chevron, pointing up
          white(1);
          cairo_set_line_width(cr, cell * 0.12);
          cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
          cairo_move_to(cr, cx - r * 0.7, cy + r * 0.35);
          cairo_line_to(cr, cx, cy - r * 0.35);
          cairo_line_to(cr, cx + r * 0.7, cy + r * 0.35);
          cairo_stroke(cr);
          break;
        default:  // solid square
          white(1);
          cairo_rectangle(cr, cx - r * 0.6, cy - r * 0.6, r * 1.2, r * 1.2);
          cairo_fill(cr);
      }
      cairo_restore(cr);
    }
    cairo_destroy(cr);
    WriteFile(particleFile.parent_path() / file, PngBytes(s));
    cairo_surface_destroy(s);
  }
  (void)root;
}

}  // namespace gen
