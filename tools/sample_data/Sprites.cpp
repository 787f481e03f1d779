// Tower and unit pictures drawn by code: each tower kind its own silhouette and colours with
// its tier marked by bands, each unit kind its own shape with an outline, walk frames that
// move their legs or wings, and a fall for the death frames. Icons put the same drawings on
// a tile, so that a menu item or a message shows the kind it stands for.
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

using PoseFn = void (*)(cairo_t*, double, double, double, uint32_t);

void Humanoid(cairo_t* cr, double w, double h, double phase, uint32_t body, uint32_t skin, double size) {
  const double ground = h - 2, cx = w / 2;
  const double swing = std::sin(phase * 2 * M_PI) * size * 0.22;
  const double bob = std::fabs(std::sin(phase * 2 * M_PI)) * 2;
  const double hip = ground - size * 0.38;
  Limb(cr, cx - 3, hip, cx - 3 + swing, ground, Shade(skin, 0.8), size * 0.1);
  Limb(cr, cx + 3, hip, cx + 3 - swing, ground, Shade(skin, 0.8), size * 0.1);
  const double top = hip - size * 0.38 - bob;
  RoundRect(cr, cx - size * 0.2, top, size * 0.4, hip - top + 2, 4);
  FillLine(cr, body);
  Limb(cr, cx, top + 4, cx + swing * 0.8 + size * 0.12, top + size * 0.3, skin, size * 0.08);
  Ellipse(cr, cx + 1, top - size * 0.12, size * 0.15, size * 0.14);
  FillLine(cr, skin);
  Ellipse(cr, cx + size * 0.08, top - size * 0.14, 1.6, 1.6);
  SetColour(cr, 0xFF101010u);
  cairo_fill(cr);
}

void Goblin(cairo_t* cr, double w, double h, double phase, uint32_t fill) {
  // The tunic wears the kind's colour flat: the screenshot checks look for it.
  const double ground = h - 2, cx = w / 2;
  const double swing = std::sin(phase * 2 * M_PI) * 6;
  Limb(cr, cx - 4, ground - 14, cx - 4 + swing, ground, 0xFF4E8A30u, 4);
  Limb(cr, cx + 4, ground - 14, cx + 4 - swing, ground, 0xFF4E8A30u, 4);
  const double lift = std::fabs(std::sin(phase * 2 * M_PI)) * 2;
  RoundRect(cr, cx - 8, ground - 31 - lift, 16, 19 + lift, 3);
  FillLine(cr, fill, 1.5);
  Limb(cr, cx + 6, ground - 26 - lift, cx + 13, ground - 19 - lift + swing * 0.4, 0xFF6AB040u, 3);
  Line(cr, cx + 13, ground - 19 - lift + swing * 0.4, cx + 17, ground - 32, 0xFFC0C0C0u, 2);
  // A big green head with pointed ears.
  Poly(cr, {cx - 9, ground - 37 - lift, cx - 17, ground - 41 - lift, cx - 8, ground - 33 - lift});
  FillLine(cr, 0xFF6AB040u, 1.5);
  Poly(cr, {cx + 9, ground - 37 - lift, cx + 17, ground - 41 - lift, cx + 8, ground - 33 - lift});
  FillLine(cr, 0xFF6AB040u, 1.5);
  Ellipse(cr, cx, ground - 35 - lift, 9, 8);
  FillLine(cr, 0xFF6AB040u, 1.5);
  Ellipse(cr, cx + 4, ground - 36 - lift, 1.8, 1.8);
  SetColour(cr, 0xFFF0E020u);
  cairo_fill(cr);
}

void Wolf(cairo_t* cr, double w, double h, double phase, uint32_t fill) {
  const double ground = h - 2;
  const double s = std::sin(phase * 2 * M_PI) * 6;
  const double body = ground - 16;
  for (int i = 0; i < 4; ++i) {
    const double x = w * (0.24 + 0.17 * i);
    Limb(cr, x, body + 2, x + ((i % 2) ? s : -s), ground, Shade(fill, 0.75), 3.5);
  }
  Line(cr, w * 0.16, body - 2, w * 0.02, body - 10 + s * 0.5, kOutline, 6);
  Line(cr, w * 0.16, body - 2, w * 0.02, body - 10 + s * 0.5, fill, 3.5);
  Ellipse(cr, w * 0.46, body - 2, w * 0.3, 8);
  FillLine(cr, fill);
  // Head with ears and a snout, facing right.
  Poly(cr, {w * 0.74, body - 12, w * 0.78, body - 24, w * 0.84, body - 13});
  FillLine(cr, Shade(fill, 0.8), 1.5);
  Poly(cr, {w * 0.72, body - 14, w * 0.98, body - 6, w * 0.9, body, w * 0.7, body - 2});
  FillLine(cr, fill, 1.5);
  Ellipse(cr, w * 0.82, body - 9, 1.5, 1.5);
  SetColour(cr, 0xFFF0D020u);
  cairo_fill(cr);
}

void Winged(cairo_t* cr, double w, double h, double phase, uint32_t fill, bool horns) {
  // Flying: no legs on the ground, the body in the upper middle, wings that beat.
  const double cy = h * 0.55;
  const double beat = std::sin(phase * 2 * M_PI);
  // Up and down to level, never through the body.
  const double tipY = cy - h * 0.45 * (0.25 + 0.75 * (0.5 + 0.5 * beat));
  Poly(cr, {w * 0.35, cy - 2, w * 0.6, cy - 2, w * 0.4, tipY, w * 0.2, tipY + 6});
  FillLine(cr, Shade(fill, 1.25), 1.5);
  Line(cr, w * 0.2, cy + 2, w * 0.02, cy - 6 + beat * 3, kOutline, 6);
  Line(cr, w * 0.2, cy + 2, w * 0.02, cy - 6 + beat * 3, fill, 3.5);
  Ellipse(cr, w * 0.45, cy + 2, w * 0.26, h * 0.14);
  FillLine(cr, fill);
  Limb(cr, w * 0.66, cy, w * 0.8, cy - h * 0.16, fill, 5);
  Ellipse(cr, w * 0.85, cy - h * 0.18, w * 0.09, h * 0.09);
  FillLine(cr, fill, 1.5);
  if (horns) {
    Poly(cr, {w * 0.82, cy - h * 0.25, w * 0.78, cy - h * 0.4, w * 0.86, cy - h * 0.26});
    FillLine(cr, 0xFFE0D0B0u, 1.0);
  }
  Ellipse(cr, w * 0.87, cy - h * 0.2, 1.6, 1.6);
  SetColour(cr, 0xFFF0F040u);
  cairo_fill(cr);
  // The near wing, in front of the body.
  Poly(cr, {w * 0.4, cy, w * 0.62, cy, w * 0.55, tipY + 4, w * 0.38, tipY + 10});
  FillLine(cr, Shade(fill, 0.85), 1.5);
}

void Wyvern(cairo_t* cr, double w, double h, double phase, uint32_t fill) { Winged(cr, w, h, phase, fill, false); }
void Drake(cairo_t* cr, double w, double h, double phase, uint32_t fill) { Winged(cr, w, h, phase, fill, true); }

void Shaman(cairo_t* cr, double w, double h, double phase, uint32_t fill) {
  const double ground = h - 2, cx = w / 2;
  const double sway = std::sin(phase * 2 * M_PI) * 3;
  // A long robe, swaying at its hem, a hood and a staff with an orb.
  Poly(cr, {cx - 6, ground - 36, cx + 6, ground - 36, cx + 13 + sway, ground, cx - 13 + sway, ground});
  FillLine(cr, fill);
  Limb(cr, cx + 14, ground, cx + 16, ground - 46, 0xFF8A5A2Au, 3);
  Ellipse(cr, cx + 16, ground - 48, 5, 5);
  FillLine(cr, 0xFF80F080u, 1.5);
  Ellipse(cr, cx, ground - 42, 8, 8);
  FillLine(cr, Shade(fill, 0.7));
  Ellipse(cr, cx + 3, ground - 41, 4, 4.5);
  FillLine(cr, 0xFFD0A880u, 1.0);
}

void Troll(cairo_t* cr, double w, double h, double phase, uint32_t fill) {
  Humanoid(cr, w, h, phase, Shade(fill, 0.8), fill, h * 0.9);
  const double ground = h - 2;
  // A club over the shoulder.
  Limb(cr, w * 0.62, ground - h * 0.5, w * 0.86, ground - h * 0.86, 0xFF7A5030u, 6);
  Ellipse(cr, w * 0.86, ground - h * 0.86, 6, 6);
  FillLine(cr, 0xFF7A5030u, 1.5);
}

void Spider(cairo_t* cr, double w, double h, double phase, uint32_t fill, bool crown) {
  const double ground = h - 2;
  const double cy = ground - h * 0.38;
  for (int i = 0; i < 4; ++i) {
    const double s = std::sin(phase * 2 * M_PI + i * M_PI / 2) * w * 0.05;
    const double x = w * (0.3 + 0.13 * i);
    cairo_move_to(cr, x, cy);
    cairo_line_to(cr, x - w * 0.1 + s, cy - h * 0.3);
    cairo_line_to(cr, x - w * 0.16 - s, ground);
    SetColour(cr, kOutline);
    cairo_set_line_width(cr, std::max(2.0, w * 0.05));
    cairo_stroke(cr);
    cairo_move_to(cr, x, cy);
    cairo_line_to(cr, x + w * 0.1 - s, cy - h * 0.3);
    cairo_line_to(cr, x + w * 0.16 + s, ground);
    cairo_stroke(cr);
  }
  Ellipse(cr, w * 0.36, cy, w * 0.24, h * 0.3);
  FillLine(cr, fill);
  Ellipse(cr, w * 0.68, cy + 1, w * 0.13, h * 0.2);
  FillLine(cr, Shade(fill, 1.2));
  Ellipse(cr, w * 0.74, cy - 1, 1.5, 1.5);
  SetColour(cr, 0xFFF04040u);
  cairo_fill(cr);
  if (crown) {
    Poly(cr, {w * 0.6, cy - h * 0.18, w * 0.62, cy - h * 0.36, w * 0.67, cy - h * 0.24, w * 0.72, cy - h * 0.38,
              w * 0.76, cy - h * 0.18});
    FillLine(cr, kGold, 1.0);
  }
}

void SpiderQueen(cairo_t* cr, double w, double h, double phase, uint32_t fill) { Spider(cr, w, h, phase, fill, true); }
void Spiderling(cairo_t* cr, double w, double h, double phase, uint32_t fill) { Spider(cr, w, h, phase, fill, false); }

void Golem(cairo_t* cr, double w, double h, double phase, uint32_t fill) {
  const double ground = h - 2, cx = w / 2;
  const double s = std::sin(phase * 2 * M_PI) * 5;
  cairo_rectangle(cr, cx - 16 + s, ground - 20, 12, 20);
  FillLine(cr, Shade(fill, 0.8));
  cairo_rectangle(cr, cx + 4 - s, ground - 20, 12, 20);
  FillLine(cr, Shade(fill, 0.8));
  Poly(cr, {cx - 22, ground - 22, cx + 22, ground - 22, cx + 18, ground - 52, cx - 18, ground - 52});
  FillLine(cr, fill);
  cairo_rectangle(cr, cx - 30, ground - 50 + s * 0.5, 10, 24);
  FillLine(cr, Shade(fill, 0.9));
  cairo_rectangle(cr, cx + 20, ground - 50 - s * 0.5, 10, 24);
  FillLine(cr, Shade(fill, 0.9));
  cairo_rectangle(cr, cx - 9, ground - 66, 18, 14);
  FillLine(cr, Shade(fill, 1.1));
  cairo_rectangle(cr, cx + 1, ground - 62, 5, 3);
  SetColour(cr, 0xFF60E0F0u);
  cairo_fill(cr);
  Line(cr, cx - 8, ground - 40, cx + 6, ground - 30, Shade(fill, 0.6), 1.5);
}

void Ghost(cairo_t* cr, double w, double h, double phase, uint32_t fill) {
  const double wave = std::sin(phase * 2 * M_PI) * 3;
  const double top = h * 0.1 + wave * 0.5, hem = h - 6;
  cairo_move_to(cr, w * 0.2, hem);
  cairo_curve_to(cr, w * 0.1, top + h * 0.3, w * 0.25, top, w * 0.5, top);
  cairo_curve_to(cr, w * 0.75, top, w * 0.9, top + h * 0.3, w * 0.8, hem);
  for (int i = 0; i < 3; ++i) {
    const double x = w * (0.8 - 0.2 * i);
    cairo_curve_to(cr, x - w * 0.05, hem + 5 + wave, x - w * 0.15, hem - 5 - wave, x - w * 0.2, hem);
  }
  cairo_close_path(cr);
  FillLine(cr, (fill & 0x00FFFFFFu) | 0xD0000000u, 2.0, 0xFF505870u);
  Ellipse(cr, w * 0.44, top + h * 0.28, 3, 4);
  Ellipse(cr, w * 0.62, top + h * 0.28, 3, 4);
  SetColour(cr, 0xFF202840u);
  cairo_fill(cr);
}

const std::map<std::string, PoseFn>& Poses() {
  static const std::map<std::string, PoseFn> poses = {
      {"goblin", Goblin},
      {"wolf", Wolf},
      {"wyvern", Wyvern},
      {"drake", Drake},
      {"shaman", Shaman},
      {"troll", Troll},
      {"spider_queen", SpiderQueen},
      {"spiderling", Spiderling},
      {"golem", Golem},
      {"ghost", Ghost},
  };
  return poses;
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

bool IsUnitLook(const std::string& look) { return Poses().count(look) != 0; }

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

void DrawUnit(cairo_t* cr, const std::string& look, uint32_t fill, double w, double h, double phase) {
  cairo_save(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  Poses().at(look)(cr, w, h, phase, fill);
  cairo_restore(cr);
}

void DrawFallenUnit(cairo_t* cr, const std::string& look, uint32_t fill, double w, double h, int frame, int frames) {
  // Tips over backwards around its feet and fades; flyers tumble on their middle.
  const double k = (frame + 1.0) / frames;
  const bool flyer = look == "wyvern" || look == "drake" || look == "ghost";
  cairo_save(cr);
  const double px = w / 2, py = flyer ? h / 2 : h - 2;
  cairo_translate(cr, px, py);
  cairo_rotate(cr, -k * M_PI / 2);
  const double shrink = 1.0 - 0.35 * k;
  cairo_scale(cr, shrink, shrink);
  cairo_translate(cr, -px, -py);
  cairo_push_group(cr);
  DrawUnit(cr, look, Shade(fill, 0.75), w, h, 0.0);
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, 1.0 - 0.2 * frame);
  cairo_restore(cr);
}

void DrawAura(cairo_t* cr, double w, double h, int frame, uint32_t colour) {
  cairo_save(cr);
  Ellipse(cr, w / 2, h / 2, w * (0.3 + 0.05 * frame), h * (0.3 + 0.05 * frame));
  SetColour(cr, (colour & 0x00FFFFFFu) | 0xA0000000u);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void DrawIcon(cairo_t* cr, const IconLook& icon, double w, double h) {
  // A tile with a frame in the kind's colour; the tower or unit drawn to fit inside.
  cairo_rectangle(cr, 1, 1, w - 2, h - 2);
  SetColour(cr, icon.tile);
  cairo_fill_preserve(cr);
  SetColour(cr, icon.frame);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  cairo_save(cr);
  const double sw = icon.sourceW, sh = icon.sourceH;
  const double k = std::min((w - 6) / sw, (h - 6) / sh);
  cairo_translate(cr, (w - sw * k) / 2, (h - sh * k) / 2 + (IsTowerLook(icon.tower.look) ? 3 * k : 0));
  cairo_scale(cr, k, k);
  if (IsTowerLook(icon.tower.look)) DrawTower(cr, icon.tower, sw, sh, 0, false);
  else DrawUnit(cr, icon.unit, icon.unitFill, sw, sh, 0.125);
  cairo_restore(cr);
}

}  // namespace gen
