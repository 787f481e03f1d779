// Particle atlases.
#include <cairo.h>
#include <tinyxml2.h>

#include <cmath>

#include "Art.h"
#include "Generator.h"

namespace gen {

// Draws one square picture per atlas element of the particle XML and saves it as a PNG under the
// element's file name, taken relative to the particle file's own folder. The outer loop owns one
// surface and one cairo context per atlas; the inner loop turns a cell number into a centre, a
// radius and a shape. Sizes inside a shape are fractions of the cell or the radius, so an atlas of
// another width keeps the same look. Malformed XML and an atlas without a file name go to Fail.
void WriteParticleAtlases(const fs::path& particleFile, const fs::path& root) {
  const std::string text = ReadFile(particleFile);
  tinyxml2::XMLDocument doc;
  if (doc.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS)
    Fail(particleFile, doc.ErrorLineNum(), "malformed XML");
  const tinyxml2::XMLElement* top = doc.RootElement();
  // A document without a root element, such as one holding only a comment, gives a null start and
  // the loop writes nothing.
  for (const auto* atlas = top ? top->FirstChildElement("atlas") : nullptr; atlas;
       atlas = atlas->NextSiblingElement("atlas")) {
    const char* file = atlas->Attribute("file");
    if (!file) Fail(particleFile, atlas->GetLineNum(), "atlas without a file");
    // The width serves for both sides. A missing or non-numeric value gives 256, hence cells of 64
    // px.
    const int size = atlas->IntAttribute("width", 256);
    // A 4 x 4 grid of white particle shapes; colours come from the emitters. Row 0: soft dot,
    // spark, ring, square; row 1: flame tongue, snowflake, star, bubble; row 2: smoke puff,
    // lightning bolt, droplet, chevron; row 3 repeats row 0.
    cairo_surface_t* s = NewSurface(size, size);
    cairo_t* cr = cairo_create(s);
    const double cell = size / 4.0;
    auto white = [&](double a) { cairo_set_source_rgba(cr, 1, 1, 1, a); };
    // Only the alpha falls off towards r; the colour stays white at both stops, so the fading edge
    // does not darken. The context holds its own reference to the pattern, so the destroy gives up
    // just the local one.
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
      // With 64 px cells, i = 6 is column 2, row 1: centre (160, 96), r = 28.8, which leaves 3.2
      // px to the cell's edge.
      const double cx = (i % 4 + 0.5) * cell, cy = (i / 4 + 0.5) * cell, r = cell * 0.45;
      // The last row wraps round, so 13 becomes 1. Shape 3 has no case of its own and reaches the
      // default, the square.
      const int shape = i < 12 ? i : i % 4;
      // Save and restore must bracket each cell: a clip can only shrink, so without the restore
      // the second cell would be clipped away. The restore also drops the line width, cap and join
      // a shape has set.
      cairo_save(cr);
      cairo_rectangle(cr, cx - cell / 2, cy - cell / 2, cell, cell);
      cairo_clip(cr);
      switch (shape) {
        case 0:  // soft dot
          softDot(cx, cy, r, 1);
          break;
        case 1:  // spark
          white(1);
          cairo_set_line_width(cr, cell * 0.08);
          // Four full diameters, 45 degrees apart, give eight rays.
          for (int k = 0; k < 4; ++k) {
            const double ang = k * M_PI / 4;
            cairo_move_to(cr, cx - r * std::cos(ang), cy - r * std::sin(ang));
            cairo_line_to(cr, cx + r * std::cos(ang), cy + r * std::sin(ang));
          }
          cairo_stroke(cr);
          break;
        case 2:  // ring
          white(1);
          cairo_set_line_width(cr, cell * 0.1);
          cairo_arc(cr, cx, cy, r * 0.8, 0, 2 * M_PI);
          cairo_stroke(cr);
          break;
        case 4: {  // flame tongue, pointing up, brighter at its foot
          cairo_move_to(cr, cx, cy - r);
          cairo_curve_to(cr, cx + r * 0.3, cy - r * 0.3, cx + r * 0.75, cy + r * 0.1, cx + r * 0.55, cy + r * 0.55);
          cairo_curve_to(cr, cx + r * 0.35, cy + r, cx - r * 0.35, cy + r, cx - r * 0.55, cy + r * 0.55);
          cairo_curve_to(cr, cx - r * 0.75, cy + r * 0.1, cx - r * 0.3, cy - r * 0.3, cx, cy - r);
          cairo_close_path(cr);
          cairo_pattern_t* p = cairo_pattern_create_linear(cx, cy - r, cx, cy + r);
          cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.2);
          cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 1);
          cairo_set_source(cr, p);
          cairo_fill(cr);
          cairo_pattern_destroy(p);
          break;
        }
        case 5:  // snowflake: three crossed bars with side twigs
          white(1);
          cairo_set_line_width(cr, cell * 0.06);
          cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
          SnowflakePath(cr, cx, cy, r);
          cairo_stroke(cr);
          break;
        case 6:  // five-point star
          white(1);
          // Ten corners, 36 degrees apart, alternate between r and 0.42 r. The start at -90
          // degrees is the top, since y grows downwards.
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
          // The circle's path is kept for the rim's stroke; that stroke clears it, so the
          // highlight starts a fresh path.
          cairo_fill_preserve(cr);
          white(1);
          cairo_set_line_width(cr, cell * 0.06);
          cairo_stroke(cr);
          cairo_arc(cr, cx - r * 0.3, cy - r * 0.3, r * 0.18, 0, 2 * M_PI);
          cairo_fill(cr);
          break;
        case 8:  // smoke puff: overlapping soft dots
          // Overlaps build up instead of replacing each other: where two dots both have alpha 0.5
          // the result is 0.75.
          softDot(cx - r * 0.35, cy + r * 0.1, r * 0.6, 0.8);
          softDot(cx + r * 0.35, cy + r * 0.15, r * 0.6, 0.8);
          softDot(cx, cy - r * 0.25, r * 0.65, 0.9);
          break;
        case 9:  // lightning bolt
          white(1);
          BoltPath(cr, cx, cy, r);
          cairo_fill(cr);
          break;
        case 10:  // droplet, point up
          white(1);
          cairo_move_to(cr, cx, cy - r);
          cairo_curve_to(cr, cx + r * 0.2, cy - r * 0.4, cx + r * 0.65, cy, cx + r * 0.65, cy + r * 0.35);
          // From angle 0 to pi the arc passes through the bottom. It begins where the first curve
          // ends and stops where the next one starts, so the outline has no gap.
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
