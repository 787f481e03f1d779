// Interface pictures composed from the art package. A line
//
//   ui NAME x y w h key=value...
//
// draws, in this order and each part only when asked for:
//   back=COLOUR            the box filled
//   frame=PREFIX           a dialog frame of the package's pieces (PREFIX-background, -border-...)
//   base=SRC               stretched over the box as a nine-slice with slice= px corners (8)
//   wash=COLOUR            a tint laid over the box washpad= px in (5)
//   glow=COLOUR            a soft light along the inside of the box and a rim: a lit button
//   halo=COLOUR            a soft light fading from the box's middle to its edge, under the icons
//   star=COLOUR            a five-point star filling the box, rim= its outline; hollow=1 leaves
//                          its inside dark (an empty star place)
//   icon=SRC               fitted into the box pad= px in (or into box=X,Y,W,H), cropped to its
//                          opaque bounds unless crop=0; icon2= and icon3= with pad2=, box2=,
//                          crop2= (and 3) are drawn over it; ax= ay= scale= mirror=1 team=RRGGBB
//                          stretch=1 (fill the box), alpha= and turn=1..3 (quarter turns
//                          clockwise) hold for every icon; pale=F (0 to 1) moves every icon's
//                          colours that far towards white, for an icon the code tints (a
//                          colour multiplies: a dark blue goes black in red, a pale one red)
//   text=".." tc= ty= th=  a caption with a dark shadow under it
//   grey=1                 the whole picture in dull greys: a spell button while it recharges
// and op= ind= as every layer. SRC is a path below the package's images/. The description
// lines are thereby the table of which package picture each interface picture is made of.
#include "Composed.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "Package.h"

namespace gen {

namespace {

// The options of one line; each is marked when read, and one never read is a fault.
class Options {
 public:
  Options(const std::map<std::string, std::string>& values, const fs::path& file, int line)
      : values_(values), file_(file), line_(line) {}
  bool Has(const std::string& k) const { return values_.count(k) != 0; }
  std::string Text(const std::string& k, const std::string& fallback = "") {
    used_.insert(k);
    auto it = values_.find(k);
    return it == values_.end() ? fallback : it->second;
  }
  int Int(const std::string& k, int fallback) {
    const std::string v = Text(k);
    return v.empty() ? fallback : ParseInt(file_, line_, v);
  }
  double Double(const std::string& k, double fallback) {
    const std::string v = Text(k);
    return v.empty() ? fallback : ParseDouble(file_, line_, v);
  }
  uint32_t Colour(const std::string& k, uint32_t fallback) {
    const std::string v = Text(k);
    return v.empty() ? fallback : ParseColour(file_, line_, v);
  }
  int Number(const std::string& word) const { return ParseInt(file_, line_, word); }
  [[noreturn]] void Fault(const std::string& message) const { Fail(file_, line_, message); }
  void CheckAllUsed() const {
    for (const auto& [k, v] : values_)
      if (!used_.count(k)) Fault("unknown option '" + k + "'");
  }

 private:
  const std::map<std::string, std::string>& values_;
  std::set<std::string> used_;
  const fs::path& file_;
  int line_;
};

std::string Source(Options& o, const std::string& key) {
  const std::string rel = o.Text(key);
  if (!rel.empty()) PackageFile(rel);  // a missing picture stops the run before anything is drawn
  return rel;
}

// A copy of the picture turned clockwise by quarter turns; the caller destroys it.
cairo_surface_t* Turned(cairo_surface_t* s, int quarters) {
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const bool swap = quarters % 2 != 0;
  cairo_surface_t* out = NewSurface(swap ? h : w, swap ? w : h);
  cairo_t* cr = cairo_create(out);
  switch (quarters % 4) {
    case 1:
      cairo_translate(cr, h, 0);
      break;
    case 2:
      cairo_translate(cr, w, h);
      break;
    case 3:
      cairo_translate(cr, 0, w);
      break;
    default:
      break;
  }
  cairo_rotate(cr, (quarters % 4) * M_PI / 2);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  return out;
}

void FivePointStar(cairo_t* cr, double cx, double cy, double outer, double inner) {
  for (int i = 0; i < 10; ++i) {
    const double a = -M_PI / 2 + i * M_PI / 5, r = (i % 2) ? inner : outer;
    if (i == 0) cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    else cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
  }
  cairo_close_path(cr);
}

void AddStop(cairo_pattern_t* p, double at, uint32_t argb) {
  cairo_pattern_add_color_stop_rgba(p, at, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                                    (argb & 0xFF) / 255.0, ((argb >> 24) & 0xFF) / 255.0);
}

// The package holds no star: a star in the frames' gold, lit from the top left, with a dark
// rim so that it reads on any ground. A hollow star is the empty place an earned one fills.
void Star(cairo_t* cr, double w, double h, uint32_t fill, uint32_t rim, bool hollow) {
  const double r = std::min(w, h) / 2 - 2, cx = w / 2, cy = h / 2 + r * 0.06;
  FivePointStar(cr, cx, cy, r, r * 0.45);
  if (hollow) {
    SetColour(cr, 0xC0101418u);
  } else {
    cairo_pattern_t* p = cairo_pattern_create_linear(cx - r, cy - r, cx + r * 0.6, cy + r);
    AddStop(p, 0, Shade(fill, 1.35));
    AddStop(p, 0.5, fill);
    AddStop(p, 1, Shade(fill, 0.62));
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
  }
  cairo_fill_preserve(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  SetColour(cr, rim);
  cairo_set_line_width(cr, std::max(1.5, r * 0.07));
  cairo_stroke(cr);
  if (!hollow) {
    // A bright facet on the upper arms, as on the frames' bevelled gold.
    FivePointStar(cr, cx, cy, r * 0.55, r * 0.25);
    SetColour(cr, 0x50FFFFE0u);
    cairo_fill(cr);
  }
}

// Light along the inside of the box, strongest at the edge, and a bright rim: a lit button.
void Glow(cairo_t* cr, double w, double h, uint32_t colour) {
  const double band = std::min(w, h) * 0.3, r = std::min(w, h) * 0.14;
  const int steps = 16;
  cairo_set_line_width(cr, band / steps + 0.5);
  for (int i = 0; i < steps; ++i) {
    const double in = 2 + band * i / steps, k = 1.0 - static_cast<double>(i) / steps;
    const uint32_t a = static_cast<uint32_t>(((colour >> 24) & 0xFF) * k * k * 0.6);
    RoundRect(cr, in, in, w - 2 * in, h - 2 * in, std::max(1.0, r - in / 2));
    SetColour(cr, (a << 24) | (colour & 0xFFFFFFu));
    cairo_stroke(cr);
  }
  RoundRect(cr, 1.5, 1.5, w - 3, h - 3, r);
  SetColour(cr, colour | 0xFF000000u);
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
}

// Light fading from the middle of the box to its edge: an icon that must catch the eye.
void Halo(cairo_t* cr, double w, double h, uint32_t colour) {
  cairo_save(cr);
  cairo_translate(cr, w / 2, h / 2);
  cairo_scale(cr, w / 2, h / 2);
  cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
  AddStop(p, 0, colour);
  AddStop(p, 0.55, (((colour >> 24) / 2) << 24) | (colour & 0xFFFFFFu));
  AddStop(p, 1, colour & 0xFFFFFFu);
  cairo_set_source(cr, p);
  cairo_pattern_destroy(p);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_restore(cr);
}

// Every pixel in a dull grey: darker than the picture's greys and lighter than its black, so
// that the recharging button differs from the ready one at every opaque pixel that is not a
// middle grey already.
void MakeGrey(cairo_surface_t* s) {
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t p;
      std::memcpy(&p, data + y * stride + 4 * x, 4);
      const uint32_t a = p >> 24;
      if (a == 0) continue;
      // Premultiplied: the luma of the stored channels is already times alpha.
      const double luma = 0.30 * ((p >> 16) & 0xFF) + 0.59 * ((p >> 8) & 0xFF) + 0.11 * (p & 0xFF);
      const uint32_t g = static_cast<uint32_t>(std::lround(0.2 * a + 0.5 * luma));
      p = (a << 24) | (g << 16) | (g << 8) | g;
      std::memcpy(data + y * stride + 4 * x, &p, 4);
    }
  cairo_surface_mark_dirty(s);
}

cairo_surface_t* Paled(cairo_surface_t* s, double k) {
  return Recoloured(s, [k](uint32_t p) {
    auto ch = [&](int shift) {
      const double c = (p >> shift) & 0xFF;
      return static_cast<uint32_t>(std::lround(c + (255 - c) * k)) << shift;
    };
    return (p & 0xFF000000u) | ch(16) | ch(8) | ch(0);
  });
}

struct Rect {
  double x, y, w, h;
};

Rect IconBox(Options& o, const std::string& suffix, int w, int h) {
  const std::string box = o.Text("box" + suffix);
  if (!box.empty()) {
    const std::vector<std::string> v = Split(box, ',');
    if (v.size() != 4) o.Fault("box" + suffix + " takes X,Y,W,H");
    return {static_cast<double>(o.Number(v[0])), static_cast<double>(o.Number(v[1])),
            static_cast<double>(o.Number(v[2])), static_cast<double>(o.Number(v[3]))};
  }
  const double pad = o.Double("pad" + suffix, 0);
  return {pad, pad, w - 2 * pad, h - 2 * pad};
}

struct Icon {
  std::string source;
  Rect box;
  bool crop;
};

}  // namespace

void AddComposed(Folder& f, const std::string& name, int x, int y, int w, int h,
                 const std::map<std::string, std::string>& options, const fs::path& file, int line, int& ind) {
  Options o(options, file, line);
  const uint32_t back = o.Colour("back", 0);
  const std::string frame = o.Text("frame");
  if (!frame.empty()) PackageFile(frame + "-background.png");
  const std::string base = Source(o, "base");
  const int slice = o.Int("slice", 8);
  const uint32_t wash = o.Colour("wash", 0);
  const double washPad = o.Double("washpad", 5);
  const uint32_t glow = o.Colour("glow", 0);
  const uint32_t halo = o.Colour("halo", 0);
  const uint32_t star = o.Colour("star", 0);
  const uint32_t rim = o.Colour("rim", 0xFF3A2808u);
  const bool hollow = o.Int("hollow", 0) != 0;
  std::vector<Icon> icons;
  for (const std::string suffix : {"", "2", "3"}) {
    const std::string source = Source(o, "icon" + suffix);
    const Rect box = IconBox(o, suffix, w, h);
    const bool crop = o.Int("crop" + suffix, 1) != 0;
    if (!source.empty()) icons.push_back({source, box, crop});
  }
  Paint paint;
  paint.anchorX = o.Double("ax", 0.5);
  paint.anchorY = o.Double("ay", 0.5);
  paint.scale = o.Double("scale", 1.0);
  paint.mirror = o.Int("mirror", 0) != 0;
  paint.stretch = o.Int("stretch", 0) != 0;
  paint.alpha = o.Double("alpha", 1.0);
  paint.team = o.Colour("team", 0);
  const double pale = o.Double("pale", 0);
  if (pale < 0 || pale > 1) o.Fault("pale takes 0 to 1");
  const int turn = o.Int("turn", 0);
  if (turn < 0 || turn > 3) o.Fault("turn takes 0 to 3 quarter turns");
  const std::string text = o.Text("text");
  const uint32_t tc = o.Colour("tc", 0xFFF4ECD8u);
  const int ty = o.Int("ty", 0), th = o.Int("th", h);
  const bool grey = o.Int("grey", 0) != 0;
  Layer l{name, x, y, w, h, o.Int("op", 255), o.Int("ind", ind), {}};
  ++ind;
  o.CheckAllUsed();

  cairo_surface_t* surface = NewSurface(w, h);
  cairo_t* cr = cairo_create(surface);
  if (back) {
    SetColour(cr, back);
    cairo_paint(cr);
  }
  if (!frame.empty()) PaintFrame(cr, frame, 0, 0, w, h);
  if (!base.empty()) PaintSliced(cr, PackagePicture(base), 0, 0, w, h, slice);
  if (wash) {
    cairo_rectangle(cr, washPad, washPad, w - 2 * washPad, h - 2 * washPad);
    SetColour(cr, wash);
    cairo_fill(cr);
  }
  if (glow) Glow(cr, w, h, glow);
  if (halo) Halo(cr, w, h, halo);
  if (star) Star(cr, w, h, star, rim, hollow);
  for (const Icon& i : icons) {
    cairo_surface_t* picture = PackagePicture(i.source);
    cairo_surface_t* paled = pale > 0 ? Paled(picture, pale) : nullptr;
    cairo_surface_t* shown = paled ? paled : picture;
    cairo_surface_t* turned = turn ? Turned(shown, turn) : nullptr;
    Paint p = paint;
    p.crop = i.crop;
    PaintSurface(cr, turned ? turned : shown, i.box.x, i.box.y, i.box.w, i.box.h, p);
    if (turned) cairo_surface_destroy(turned);
    if (paled) cairo_surface_destroy(paled);
  }
  if (!text.empty()) {
    DrawText(cr, text, 2, ty + 2, w, th, 0xC0000000u);
    DrawText(cr, text, 0, ty, w, th, tc);
  }
  cairo_destroy(cr);
  if (grey) MakeGrey(surface);
  l.style.shape = Shape::kCustom;
  l.custom = surface;
  f.layers.push_back(l);
}

}  // namespace gen
