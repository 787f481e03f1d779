// Tower pictures drawn by code: each tower kind its own silhouette and colours with its tier
// marked by bands. Icons put the same drawings on a tile, so that a menu item or a message
// shows the kind it stands for.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "Art.h"

namespace gen {

namespace {

constexpr uint32_t kOutline = 0xFF201810u;
constexpr uint32_t kGold = 0xFFF0C840u;

// Fills the current path with the colour and strokes it with the outline.
void FillLine(cairo_t* cr, uint32_t fill, double lw = 2.0, uint32_t line = kOutline) {
  SetColour(cr, fill);
  cairo_fill_preserve(cr);
  SetColour(cr, line);
  cairo_set_line_width(cr, lw);
  cairo_stroke(cr);
}

void Ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
}

void Poly(cairo_t* cr, std::initializer_list<double> xy) {
  auto it = xy.begin();
  cairo_move_to(cr, it[0], it[1]);
  for (size_t i = 2; i + 1 < xy.size(); i += 2) cairo_line_to(cr, it[i], it[i + 1]);
  cairo_close_path(cr);
}

void Line(cairo_t* cr, double x0, double y0, double x1, double y1, uint32_t colour, double lw) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  SetColour(cr, colour);
  cairo_set_line_width(cr, lw);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr);
}

// A thick line with an outline: a leg, an arm, a staff.
void Limb(cairo_t* cr, double x0, double y0, double x1, double y1, uint32_t colour, double lw) {
  Line(cr, x0, y0, x1, y1, kOutline, lw + 2.5);
  Line(cr, x0, y0, x1, y1, colour, lw);
}

void Burst(cairo_t* cr, double cx, double cy, double r, uint32_t colour) {
  for (int i = 0; i < 16; ++i) {
    const double a = i * M_PI / 8;
    const double rr = (i % 2) ? r * 0.45 : r;
    if (i == 0) cairo_move_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
    else cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
  }
  cairo_close_path(cr);
  FillLine(cr, colour, 1.0, 0xFFF08020u);
}

// Tier bands across a body between x0 and x1, from y downwards.
void Bands(cairo_t* cr, const TowerLook& t, double x0, double x1, double y) {
  const int n = t.tier == 0 ? 0 : t.tier == 1 ? 1 : 2;
  for (int i = 0; i < n; ++i) {
    cairo_rectangle(cr, x0, y + i * 7, x1 - x0, 4);
    FillLine(cr, t.special ? t.accent : kGold, 1.0);
  }
  if (t.special) {
    // The specialisation's emblem: a diamond of its own colour under the bands.
    const double cx = (x0 + x1) / 2, cy = y + 22;
    Poly(cr, {cx, cy - 7, cx + 7, cy, cx, cy + 7, cx - 7, cy});
    FillLine(cr, t.accent, 1.5);
  }
}

void DrawArrowTower(cairo_t* cr, const TowerLook& t, double w, double h, int frame, bool blast) {
  const double base = h - 12;
  const double x0 = w * 0.2, x1 = w * 0.8, top = h * 0.32;
  // Body of stone, a little wider at its foot.
  Poly(cr, {x0 - 3, base + 4, x1 + 3, base + 4, x1, top, x0, top});
  FillLine(cr, t.fill);
  // Stone courses.
  for (double y = top + 10; y < base; y += 10) Line(cr, x0 + 2, y, x1 - 2, y, Shade(t.fill, 0.8), 1.0);
  // Battlements.
  const double mw = (x1 - x0 + 8) / 5;
  for (int i = 0; i < 3; ++i) {
    cairo_rectangle(cr, x0 - 4 + i * 2 * mw, top - 10, mw, 12);
    FillLine(cr, Shade(t.fill, 1.1));
  }
  // The crossbow on top: a bow arc and its bolt.
  cairo_new_path(cr);
  cairo_arc(cr, w / 2, top - 6, w * 0.26, M_PI * 1.1, M_PI * 1.9);
  SetColour(cr, kOutline);
  cairo_set_line_width(cr, 5);
  cairo_stroke_preserve(cr);
  SetColour(cr, 0xFF9A6030u);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  Line(cr, w / 2, top - 4, w / 2, top - 6 - w * 0.28, 0xFFE0E0E0u, 2);
  // Window slit and tier bands.
  cairo_rectangle(cr, w / 2 - 2, base - 20, 4, 12);
  FillLine(cr, 0xFF181818u, 1.0);
  Bands(cr, t, x0 + 1, x1 - 1, top + 4);
  if (frame == 1) {
    // A pennant that flaps between the idle frames.
    Poly(cr, {x1 - 2, top - 10, x1 - 2, top - 26, x1 + 10, top - 20});
    FillLine(cr, t.special ? t.accent : 0xFFD03030u, 1.0);
  } else {
    Poly(cr, {x1 - 2, top - 10, x1 - 2, top - 26, x1 + 9, top - 16});
    FillLine(cr, t.special ? t.accent : 0xFFD03030u, 1.0);
  }
  if (blast) Burst(cr, w / 2, top - 8 - w * 0.28, 5 + 2.5 * frame, 0xFFFFF0A0u);
}

void DrawDartTower(cairo_t* cr, const TowerLook& t, double w, double h, int frame, bool blast) {
  const double base = h - 12;
  const double deck = h * 0.42;
  // Stilts.
  Limb(cr, w * 0.22, base + 2, w * 0.36, deck, 0xFF8A5A2Au, 4);
  Limb(cr, w * 0.78, base + 2, w * 0.64, deck, 0xFF8A5A2Au, 4);
  Line(cr, w * 0.28, base - 12, w * 0.72, base - 12, 0xFF6A4020u, 2.5);
  // The hut on its deck.
  cairo_rectangle(cr, w * 0.26, deck - 16, w * 0.48, 22);
  FillLine(cr, t.fill);
  Bands(cr, t, w * 0.26 + 1, w * 0.74 - 1, deck - 12);
  // A pointed roof of leaves.
  Poly(cr, {w * 0.14, deck - 14, w * 0.86, deck - 14, w / 2, h * 0.06});
  FillLine(cr, Shade(t.fill, 0.7));
  // The dart launcher: a tube leaning right.
  const double lift = frame % 2 ? 2 : 0;
  Limb(cr, w * 0.5, deck - 4, w * 0.9, deck - 14 - lift, 0xFF505050u, 4);
  if (blast) Burst(cr, w * 0.92, deck - 15, 4 + 2 * frame, 0xFFD0FFD0u);
}

void DrawCannonTower(cairo_t* cr, const TowerLook& t, double w, double h, int frame, bool blast) {
  const double base = h - 12;
  // A squat round bastion.
  Ellipse(cr, w / 2, base, w * 0.36, 7);
  FillLine(cr, t.fill);
  cairo_rectangle(cr, w * 0.14, base - h * 0.34, w * 0.72, h * 0.34);
  SetColour(cr, t.fill);
  cairo_fill(cr);
  Line(cr, w * 0.14, base - h * 0.34, w * 0.14, base, kOutline, 2);
  Line(cr, w * 0.86, base - h * 0.34, w * 0.86, base, kOutline, 2);
  Ellipse(cr, w / 2, base - h * 0.34, w * 0.36, 7);
  FillLine(cr, Shade(t.fill, 1.25));
  Bands(cr, t, w * 0.14 + 1, w * 0.86 - 1, base - h * 0.26);
  // The barrel, raised towards the upper right, recoiling on the blast.
  const double kick = blast ? 3 - frame * 0.7 : 0;
  const double bx = w * 0.45 - kick, by = base - h * 0.36;
  Limb(cr, bx, by, bx + w * 0.34, by - h * 0.3, 0xFF303030u, 10);
  Ellipse(cr, w * 0.42, base - h * 0.36, 9, 7);
  FillLine(cr, 0xFF404040u);
  if (frame == 1 && !blast) Ellipse(cr, bx + w * 0.34, by - h * 0.3 - 4, 3, 3), FillLine(cr, 0xFFB0B0B0u, 1.0);
  if (blast) Burst(cr, bx + w * 0.38, by - h * 0.34, 6 + 3 * frame, 0xFFFFD060u);
}

void DrawGoldTower(cairo_t* cr, const TowerLook& t, double w, double h, int frame, bool blast) {
  const double base = h - 12;
  // A mine hut: walls, a roof and a dark door.
  cairo_rectangle(cr, w * 0.2, base - h * 0.38, w * 0.6, h * 0.38);
  FillLine(cr, 0xFF9A7048u);
  Poly(cr, {w * 0.1, base - h * 0.36, w * 0.9, base - h * 0.36, w / 2, base - h * 0.72});
  FillLine(cr, t.fill);
  cairo_rectangle(cr, w * 0.4, base - h * 0.2, w * 0.2, h * 0.2);
  FillLine(cr, 0xFF201810u, 1.0);
  Bands(cr, t, w * 0.2 + 1, w * 0.8 - 1, base - h * 0.34);
  // A heap of gold in front.
  for (int i = 0; i < 3; ++i) {
    Ellipse(cr, w * (0.3 + 0.2 * i), base - 1 - (i == 1 ? 4 : 0), 7, 4);
    FillLine(cr, kGold, 1.0, 0xFF806010u);
  }
  if (blast || frame == 1) Burst(cr, w * 0.66, base - h * 0.5, blast ? 4 + 2 * frame : 3, 0xFFFFF8C0u);
}

}  // namespace

void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  r = std::min({r, w / 2, h / 2});
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

bool IsTowerLook(const std::string& look) {
  return look == "arrow" || look == "dart" || look == "cannon" || look == "gold";
}

void DrawTower(cairo_t* cr, const TowerLook& t, double w, double h, int frame, bool blast) {
  cairo_save(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // A soft shadow on the ground under every kind.
  Ellipse(cr, w / 2, h - 10, w * 0.42, 6);
  SetColour(cr, 0x50000000u);
  cairo_fill(cr);
  if (t.look == "arrow") DrawArrowTower(cr, t, w, h, frame, blast);
  if (t.look == "dart") DrawDartTower(cr, t, w, h, frame, blast);
  if (t.look == "cannon") DrawCannonTower(cr, t, w, h, frame, blast);
  if (t.look == "gold") DrawGoldTower(cr, t, w, h, frame, blast);
  if (t.mark != 0) {
    // A flat patch of the screenshot checks' colour, on the tower's front.
    cairo_rectangle(cr, w / 2 - 6, h / 2 - 6, 12, 12);
    SetColour(cr, t.mark);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

void DrawIcon(cairo_t* cr, const IconLook& icon, double w, double h) {
  // A tile with a frame in the kind's colour; the tower drawn to fit inside.
  cairo_rectangle(cr, 1, 1, w - 2, h - 2);
  SetColour(cr, icon.tile);
  cairo_fill_preserve(cr);
  SetColour(cr, icon.frame);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  cairo_save(cr);
  const double sw = icon.sourceW, sh = icon.sourceH;
  const double k = std::min((w - 6) / sw, (h - 6) / sh);
  cairo_translate(cr, (w - sw * k) / 2, (h - sh * k) / 2 + 3 * k);
  cairo_scale(cr, k, k);
  DrawTower(cr, icon.tower, sw, sh, 0, false);
  cairo_restore(cr);
}

}  // namespace gen
