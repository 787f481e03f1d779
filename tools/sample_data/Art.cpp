/*
 * Turns a text description into folders of layer pictures and writes them as PNG files with an XML
 * list of the layers. ReadFolders parses each line, picks the drawing for its kind and appends
 * layers to the current folder; most kinds paint at once into a cairo surface that the layer
 * carries, while plain shapes keep only a style that is drawn on writing. WriteFolder then saves
 * the pictures and checks the probes against their pixels. Text needs SetPictureFont to have run
 * before the drawing, and ReleasePictureFont belongs after the last use of cairo.
 */
#include "Art.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "Composed.h"
#include "Levels.h"
#include "MenuArt.h"
#include "Package.h"
#include "TowerArt.h"
#include "UnitArt.h"

namespace gen {

namespace {

// One font serves the whole process. The cairo face is built on gFace, and gFace belongs to
// gLibrary, so they must be released in the reverse of the order in which they are made.
FT_Library gLibrary = nullptr;
FT_Face gFace = nullptr;
cairo_font_face_t* gCairoFace = nullptr;

// Takes three fifths of each colour channel, rounded down, and forces full alpha: 0xFF808080
// becomes 0xFF4C4C4C, since 128 * 3 / 5 is 76.
uint32_t Darker(uint32_t argb) {
  const uint32_t r = ((argb >> 16) & 0xFF) * 3 / 5, g = ((argb >> 8) & 0xFF) * 3 / 5, b = (argb & 0xFF) * 3 / 5;
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Places ten points 36 degrees apart, beginning straight up because y grows downwards; even points
// lie on the outer radius and odd ones on the inner.
void StarPath(cairo_t* cr, double cx, double cy, double outer, double inner) {
  for (int i = 0; i < 10; ++i) {
    const double a = -M_PI / 2 + i * M_PI / 5;
    const double r = (i % 2) ? inner : outer;
    if (i == 0) cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    else cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
  }
  cairo_close_path(cr);
}

// Draws a unit circle under a scaled matrix. The matrix is restored before the caller strokes,
// because cairo shapes its pen by the matrix in force at the stroke, and a scaled one would give
// an uneven line.
void EllipsePath(cairo_t* cr, double x, double y, double w, double h) {
  cairo_save(cr);
  cairo_translate(cr, x + w / 2, y + h / 2);
  cairo_scale(cr, w / 2, h / 2);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
}

struct ShapeName {
  const char* name;
  Shape shape;
};
// Shape::kCustom has no word here, so a description cannot ask for it; it is set by CustomLayer
// alongside a picture.
constexpr ShapeName kShapes[] = {
    {"marker", Shape::kMarker},   {"clear", Shape::kClear}, {"rect", Shape::kRect}, {"round", Shape::kRound},
    {"circle", Shape::kCircle},   {"ring", Shape::kRing},   {"star", Shape::kStar}, {"tri", Shape::kTriangle},
    {"diamond", Shape::kDiamond}, {"frame", Shape::kFrame},
};

bool ShapeFromName(const std::string& word, Shape& out) {
  for (const ShapeName& s : kShapes)
    if (word == s.name) {
      out = s.shape;
      return true;
    }
  return false;
}

// key=value options after the geometry.
struct Options {
  std::map<std::string, std::string> values;
  // Keys that the code has asked for. CheckAllUsed compares them with the keys given, so an option
  // that the chosen kind, or the branch taken within it, never reads is reported as unknown.
  std::set<std::string> used;
  // Points at the caller's path, which must outlive these options.
  const fs::path* file;
  int line;
  bool Has(const std::string& k) const { return values.count(k) != 0; }
  std::string Get(const std::string& k, const std::string& fallback = "") {
    used.insert(k);
    auto it = values.find(k);
    return it == values.end() ? fallback : it->second;
  }
  int Int(const std::string& k, int fallback) {
    return Has(k) ? ParseInt(*file, line, Get(k)) : (used.insert(k), fallback);
  }
  double Double(const std::string& k, double fallback) {
    return Has(k) ? ParseDouble(*file, line, Get(k)) : (used.insert(k), fallback);
  }
  uint32_t Colour(const std::string& k, uint32_t fallback) {
    return Has(k) ? ParseColour(*file, line, Get(k)) : (used.insert(k), fallback);
  }
  // Has to run after the kind has read its options; earlier, valid keys would still count as
  // unknown.
  void CheckAllUsed() const {
    for (const auto& [k, v] : values)
      if (!used.count(k)) Fail(*file, line, "unknown option '" + k + "'");
  }
};

// Splits at the first '=' only, so text=a=b gives the value a=b. An empty value is accepted, an
// empty key is not, and the last of several equal keys wins.
Options ReadOptions(const fs::path& file, const Line& line, size_t first) {
  Options o;
  o.file = &file;
  o.line = line.number;
  for (size_t i = first; i < line.words.size(); ++i) {
    const std::string& w = line.words[i];
    const size_t eq = w.find('=');
    if (eq == std::string::npos || eq == 0) Fail(file, line.number, "expected key=value, found '" + w + "'");
    o.values[w.substr(0, eq)] = w.substr(eq + 1);
  }
  return o;
}

Style ReadStyle(Options& o, Shape shape) {
  Style s;
  s.shape = shape;
  s.fill = o.Colour("fill", 0xFF808080u);
  // Zero means no colour was given: DrawShape then derives the outline from the fill.
  s.line = o.Colour("line", 0);
  s.textColour = o.Colour("tc", 0xFF101010u);
  s.text = o.Get("text");
  s.lineWidth = o.Double("lw", 2.0);
  const std::string dir = o.Get("dir", "r");
  // The numbers index the triangle table in DrawShape; any word other than d, l or u points right.
  s.direction = dir == "d" ? 1 : dir == "l" ? 2 : dir == "u" ? 3 : 0;
  s.textWidth = o.Int("tw", 0);
  s.fillFrom = o.Int("fx", 0);
  return s;
}

// Pads to two digits, so 3 gives 03 and frame names sort in drawing order up to 99.
std::string Frame(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", i);
  return buf;
}

// A picture drawn by code, for a layer of the folder.
cairo_surface_t* Drawn(int w, int h, const std::function<void(cairo_t*)>& draw) {
  cairo_surface_t* surface = NewSurface(w, h);
  cairo_t* cr = cairo_create(surface);
  draw(cr);
  cairo_destroy(cr);
  return surface;
}

// The layer takes over the caller's reference to the picture, and the destructor of the folder it
// is added to drops it. Copies of a layer share that single reference, so only one copy may end up
// in a folder.
Layer CustomLayer(const std::string& name, int x, int y, int w, int h, int ind, cairo_surface_t* picture) {
  Layer l{name, x, y, w, h, 255, ind, {}};
  l.style.shape = Shape::kCustom;
  l.custom = picture;
  return l;
}

TowerLook ReadTowerLook(Options& o, const std::string& look) {
  TowerLook t;
  t.look = look;
  t.rank = o.Get("tier", "0");
  if (!IsTowerLook(t.look, t.rank)) Fail(*o.file, o.line, "unknown tower look '" + look + "' of tier " + t.rank);
  t.mark = o.Colour("mark", 0);
  return t;
}

// Sprite-set macros: whole groups of frames from one line.
void AddUnit(Folder& f, const std::string& set, int x, int y, int w, int h, Options& o, int& ind) {
  AddUnitFrames(f, o.line, set, x, y, w, h, o.Get("look"), o.Int("special", 0) != 0, ind);
}

// Makes two idle frames, four blast frames and a clear 2 by 2 layer that marks the foot. The mark
// is centred across the box, so x=10 and w=40 put it at 29 to 31, with its top kTowerFoot above
// the bottom edge. Each layer takes the next ind.
void AddTower(Folder& f, const std::string& set, int x, int y, int w, int h, Options& o, int& ind) {
  const TowerLook t = ReadTowerLook(o, o.Get("look"));
  for (int i = 0; i < 2; ++i)
    f.layers.push_back(CustomLayer(set + "/idle/" + Frame(i), x, y, w, h, ind++,
                                   Drawn(w, h, [&](cairo_t* cr) { DrawTower(cr, t, w, h, i, false); })));
  for (int i = 0; i < 4; ++i)
    f.layers.push_back(CustomLayer(set + "/blast/" + Frame(i), x, y, w, h, ind++,
                                   Drawn(w, h, [&](cairo_t* cr) { DrawTower(cr, t, w, h, i, true); })));
  Layer base{set + "/base_point/p", x + w / 2 - 1, y + h - kTowerFoot, 2, 2, 255, ind++, {}};
  base.style.shape = Shape::kClear;
  f.layers.push_back(base);
}

// A menu or message icon: a tower kind (tower=LOOK tier=) or a unit kind (unit=LOOK) on a tile
// of colour tile= with a frame of colour line=.
void AddIcon(Folder& f, const std::string& name, int x, int y, int w, int h, Options& o, int& ind) {
  // The tower branch returns before unit=, tile= and line= are read, so giving any of these with
  // tower= ends in CheckAllUsed as an unknown option.
  const std::string tower = o.Get("tower");
  if (!tower.empty()) {
    const TowerLook t = ReadTowerLook(o, tower);
    f.layers.push_back(
        CustomLayer(name, x, y, w, h, ind++, Drawn(w, h, [&](cairo_t* cr) { DrawTowerIcon(cr, t, w, h); })));
    return;
  }
  const std::string unit = o.Get("unit");
  if (!IsUnitLook(unit)) Fail(*o.file, o.line, "an icon takes tower= or unit= with a known look");
  const uint32_t tile = o.Colour("tile", 0xFF283040u), line = o.Colour("line", 0xFFC0C8D0u);
  f.layers.push_back(CustomLayer(name, x, y, w, h, ind++, DrawUnitIcon(unit, w, h, tile, line)));
}

// A picture of the art package (src=PATH below its images/), fitted to the layer's box, with an
// optional caption drawn over it. Several sources (src=A;B) are drawn one over the other; src=-
// draws none. slice=N stretches each as a nine-slice with N-pixel corners; frame=PREFIX lays a
// dialog frame of the package's pieces under them; back=COLOUR fills the box first; tile=PATH
// lays a picture stretched as a nine-slice of inset=N-pixel corners (4) under them, and the
// sources are then fitted N pixels inside the box: an icon on a button.
void AddPicture(Folder& f, const std::string& name, int x, int y, int w, int h, Options& o, int& ind) {
  const std::string src = o.Get("src");
  if (src.empty()) Fail(*o.file, o.line, "pic takes src=PATH of the art package");
  Paint paint;
  paint.mirror = o.Int("mirror", 0) != 0;
  paint.crop = o.Int("crop", 1) != 0;
  paint.stretch = o.Int("stretch", 0) != 0;
  paint.alpha = o.Double("alpha", 1.0);
  paint.anchorX = o.Double("ax", 0.5);
  paint.anchorY = o.Double("ay", 0.5);
  paint.scale = o.Double("scale", 1.0);
  paint.team = o.Colour("team", 0);
  const uint32_t back = o.Colour("back", 0);
  const std::string text = o.Get("text");
  const uint32_t tc = o.Colour("tc", 0xFFF0E8D0u);
  const int ty = o.Int("ty", 0), th = o.Int("th", h);
  const int slice = o.Int("slice", 0);
  const std::string frame = o.Get("frame");
  const std::string tile = o.Get("tile");
  // inset= is read only when there is a tile; without one it stays unread and is rejected by
  // CheckAllUsed. The zero then lets the sources fill the whole box.
  const int inset = tile.empty() ? 0 : o.Int("inset", 4);
  for (const std::string& part : Split(src, ';'))
    if (part != "-") PackageFile(part);
  // Each step paints over the one before, so the order decides what is visible: fill, frame, tile,
  // sources, caption. The box for the sources shrinks on both sides, so w=64 with inset 4 leaves
  // 56 pixels starting at 4.
  auto draw = [&](cairo_t* cr) {
    if (back) {
      SetColour(cr, back);
      cairo_paint(cr);
    }
    if (!frame.empty()) PaintFrame(cr, frame, 0, 0, w, h);
    if (!tile.empty()) PaintSliced(cr, PackagePicture(tile), 0, 0, w, h, inset);
    for (const std::string& part : Split(src, ';')) {
      if (part == "-") continue;
      // Of the paint settings only alpha reaches a nine-slice; mirror, crop, anchors, scale and
      // team take effect only in PaintPicture.
      if (slice > 0)
        PaintSliced(cr, PackagePicture(part), inset, inset, w - 2 * inset, h - 2 * inset, slice, paint.alpha);
      else PaintPicture(cr, part, inset, inset, w - 2 * inset, h - 2 * inset, paint);
    }
    DrawText(cr, text, 0, ty, w, th, tc);
  };
  Layer l = CustomLayer(name, x, y, w, h, ind, Drawn(w, h, draw));
  l.opacity = o.Int("op", 255);
  // An explicit ind= changes this layer alone. The counter still moves on by one, so the numbers
  // of later layers do not depend on it.
  l.ind = o.Int("ind", ind);
  ++ind;
  f.layers.push_back(l);
}

// An animation of pictures of the art package (src=A;B;..., a frame of several drawn one over
// the other as A+B), every picture fitted to the box by its whole canvas so that the frames
// keep their places; fire=N frames of the same pictures again for the fire group; the anchor
// in the middle.
void AddAnimation(Folder& f, const std::string& set, int x, int y, int w, int h, Options& o, int& ind) {
  const std::string src = o.Get("src");
  if (src.empty()) Fail(*o.file, o.line, "anim takes src=PATH;PATH... of the art package");
  const std::vector<std::string> pictures = Split(src, ';');
  for (const std::string& frame : pictures)
    for (const std::string& p : Split(frame, '+')) PackageFile(p);
  Paint paint;
  paint.crop = o.Int("crop", 0) != 0;
  paint.alpha = o.Double("alpha", 1.0);
  paint.anchorY = 0.5;
  paint.scale = o.Double("scale", 1.0);
  paint.team = o.Colour("team", 0);
  const int fire = o.Int("fire", 0);
  auto frame = [&](const std::string& name, size_t i) {
    f.layers.push_back(CustomLayer(name, x, y, w, h, ind++, Drawn(w, h, [&](cairo_t* cr) {
                                     // The remainder repeats the pictures when more fire frames
                                     // are wanted than there are sources: three pictures with
                                     // fire=5 use 0, 1, 2, 0, 1.
                                     for (const std::string& p : Split(pictures[i % pictures.size()], '+'))
                                       PaintPicture(cr, p, 0, 0, w, h, paint);
                                   })));
  };
  for (size_t i = 0; i < pictures.size(); ++i) frame(set + "/" + Frame(static_cast<int>(i)), i);
  for (int i = 0; i < fire; ++i) frame(set + "/fire/" + Frame(i), static_cast<size_t>(i));
  Layer anchor{set + "/s_point/p", x + w / 2 - 1, y + h / 2 - 1, 2, 2, 255, ind++, {}};
  anchor.style.shape = Shape::kClear;
  f.layers.push_back(anchor);
}

// A box in layout coordinates, written X,Y,W,H.
struct Box {
  int x = 0, y = 0, w = 0, h = 0;
};

// Needs exactly four numbers and a positive size, while x and y may be negative: 0,-10,320,240 is
// accepted.
Box ParseBox(const fs::path& file, int line, const std::string& text) {
  const std::vector<std::string> parts = Split(text, ',');
  if (parts.size() != 4) Fail(file, line, "expected X,Y,W,H, found '" + text + "'");
  Box b{ParseInt(file, line, parts[0]), ParseInt(file, line, parts[1]), ParseInt(file, line, parts[2]),
        ParseInt(file, line, parts[3])};
  if (b.w <= 0 || b.h <= 0) Fail(file, line, "a box's width and height must be above 0");
  return b;
}

// A dialog that dims whatever lies under it: with shade=COLOUR cover=X,Y,W,H, taken out of a
// line's options before its kind reads them, the layer grows to the cover box, filled with the
// shade, and its picture keeps its place on it.
struct Dimming {
  bool on = false;
  uint32_t colour = 0;
  Box cover;
};

// Erasing the two keys matters because AddComposed receives the remaining values as a whole, and
// CheckAllUsed would report them as unknown for other kinds. An empty value counts the same as an
// absent key.
Dimming TakeDimming(const fs::path& file, const Line& line, Options& o) {
  auto take = [&](const char* key) {
    auto it = o.values.find(key);
    if (it == o.values.end()) return std::string();
    std::string v = it->second;
    o.values.erase(it);
    return v;
  };
  const std::string colour = take("shade"), cover = take("cover");
  if (colour.empty() != cover.empty()) Fail(file, line.number, "shade= and cover= go together");
  Dimming s;
  if (cover.empty()) return s;
  s.on = true;
  s.colour = ParseColour(file, line.number, colour);
  s.cover = ParseBox(file, line.number, cover);
  return s;
}

// Replaces the layer's picture with one of the cover's size and moves the layer's box to match.
// Touching edges are allowed, but no side of the layer may stick out of the cover.
void ApplyDimming(const fs::path& file, int number, const Dimming& s, Layer& l) {
  if (!l.custom) Fail(file, number, "shade= takes a line that draws a picture");
  const Box& c = s.cover;
  if (c.x > l.x || c.y > l.y || c.x + c.w < l.x + l.w || c.y + c.h < l.y + l.h)
    Fail(file, number, "the cover box must hold the layer's box");
  cairo_surface_t* grown = Drawn(c.w, c.h, [&](cairo_t* cr) {
    SetColour(cr, s.colour);
    cairo_paint(cr);
    // The offset is the layer's place within the cover: a layer at x=100 under a cover at x=-20 is
    // painted at 120, so it stays put in layout coordinates.
    cairo_set_source_surface(cr, l.custom, l.x - c.x, l.y - c.y);
    cairo_paint(cr);
  });
  // The old picture may go only now that it has been painted into the new one; likewise the box
  // fields change last because the drawing above reads l.x and l.y.
  cairo_surface_destroy(l.custom);
  l.custom = grown;
  l.x = c.x;
  l.y = c.y;
  l.w = c.w;
  l.h = c.h;
}

// Works character by character, so an ampersand it adds is not escaped again. Apostrophes can stay
// as they are because WriteFolder puts attributes in double quotes.
std::string XmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Cairo calls this with successive pieces of the PNG; closure is the string that PngBytes passed
// in.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// Scales red, green and blue by k, caps them at 255 and keeps alpha: 0xFF804020 with k=1.5 gives
// 0xFFC06030. k must not be negative, since converting a negative double to unsigned is undefined.
uint32_t Shade(uint32_t argb, double k) {
  auto c = [&](int shift) {
    const double v = std::min(255.0, ((argb >> shift) & 0xFF) * k);
    return static_cast<uint32_t>(v) << shift;
  };
  return (argb & 0xFF000000u) | c(16) | c(8) | c(0);
}

void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // Limiting the radius to half the shorter side keeps the corner arcs from overlapping; a larger
  // r gives fully rounded ends.
  r = std::min({r, w / 2, h / 2});
  // Without a new sub-path, cairo would join the current point to the first arc by a line. The
  // straight edges come from cairo_arc itself, which links each arc to the end of the previous
  // one.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

Folder::~Folder() {
  for (Layer& l : layers)
    if (l.custom) cairo_surface_destroy(l.custom);
}

// The first successful call decides the font; later calls return at once, even with another file,
// until ReleasePictureFont has run.
void SetPictureFont(const std::string& fontFile) {
  if (gCairoFace) return;
  if (FT_Init_FreeType(&gLibrary) != 0 || FT_New_Face(gLibrary, fontFile.c_str(), 0, &gFace) != 0)
    Fail(fontFile, 0, "cannot open the font");
  gCairoFace = cairo_ft_font_face_create_for_ft_face(gFace, 0);
}

// Order matters here: cairo's caches can still hold the FreeType face after our reference is
// dropped, so they are cleared before the face and then the library are closed. Resetting cairo's
// static data requires that no surfaces, contexts or other cairo objects are still alive. Nulling
// the globals lets SetPictureFont open a font again.
void ReleasePictureFont() {
  if (gCairoFace) cairo_font_face_destroy(gCairoFace);
  gCairoFace = nullptr;
  cairo_debug_reset_static_data();
  if (gFace) FT_Done_Face(gFace);
  if (gLibrary) FT_Done_FreeType(gLibrary);
  gFace = nullptr;
  gLibrary = nullptr;
}

// Gives a fully transparent surface of at least 1 by 1 pixel, which the caller must destroy or
// hand to a layer.
cairo_surface_t* NewSurface(int w, int h) {
  return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, w), std::max(1, h));
}

// Takes a colour that is not premultiplied; cairo multiplies by alpha itself when it paints.
void SetColour(cairo_t* cr, uint32_t argb) {
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        ((argb >> 24) & 0xFF) / 255.0);
}

void DrawShape(cairo_t* cr, const Style& s, double w, double h) {
  const double lw = s.lineWidth;
  // Cairo centres a stroke on its path, so the path is moved in by half the line width: a 40 wide
  // rectangle with lw=2 runs from 1 to 39 and its stroke covers 0 to 40.
  const double m = lw / 2;
  const uint32_t line = s.line ? s.line : Darker(s.fill);
  cairo_new_path(cr);
  switch (s.shape) {
    // These draw nothing here. WriteFolder still saves a transparent picture for kClear, saves no
    // picture for kMarker, and uses the ready surface for kCustom.
    case Shape::kMarker:
    case Shape::kClear:
    case Shape::kCustom:
      return;
    case Shape::kRect:
    case Shape::kFrame:
      cairo_rectangle(cr, m, m, w - lw, h - lw);
      break;
    case Shape::kRound:
      RoundRect(cr, m, m, w - lw, h - lw, std::min(w, h) / 5);
      break;
    case Shape::kCircle:
    case Shape::kRing:
      EllipsePath(cr, m, m, w - lw, h - lw);
      break;
    case Shape::kStar:
      StarPath(cr, w / 2, h / 2, std::min(w, h) / 2 - m, std::min(w, h) / 4.5);
      break;
    case Shape::kDiamond:
      cairo_move_to(cr, w / 2, m);
      cairo_line_to(cr, w - m, h / 2);
      cairo_line_to(cr, w / 2, h - m);
      cairo_line_to(cr, m, h / 2);
      cairo_close_path(cr);
      break;
    case Shape::kTriangle: {
      // Three corner points per row, in the order right, down, left, up that ReadStyle assigns;
      // the mask keeps the index within the four rows.
      const double pts[4][6] = {{m, m, w - m, h / 2, m, h - m},
                                {m, m, w - m, m, w / 2, h - m},
                                {w - m, m, m, h / 2, w - m, h - m},
                                {m, h - m, w / 2, m, w - m, h - m}};
      const double* p = pts[s.direction & 3];
      cairo_move_to(cr, p[0], p[1]);
      cairo_line_to(cr, p[2], p[3]);
      cairo_line_to(cr, p[4], p[5]);
      cairo_close_path(cr);
      break;
    }
  }
  // Rings and frames stay hollow. For the others the fill must preserve the path, because the
  // stroke below uses it again.
  if (s.shape != Shape::kRing && s.shape != Shape::kFrame) {
    SetColour(cr, s.fill);
    cairo_fill_preserve(cr);
  }
  // An outline-only shape without a line colour takes the fill colour itself, not the darker one,
  // as the outline is all that shows of it.
  SetColour(cr, s.shape == Shape::kRing || s.shape == Shape::kFrame ? (s.line ? s.line : s.fill) : line);
  cairo_set_line_width(cr, lw);
  cairo_stroke(cr);
}

void DrawText(cairo_t* cr, const std::string& text, double x, double y, double w, double h, uint32_t colour) {
  if (text.empty() || !gCairoFace) return;
  cairo_save(cr);
  cairo_set_font_face(cr, gCairoFace);
  double size = std::min(h * 0.6, 40.0);
  cairo_text_extents_t ext;
  // Shrinks the font by a tenth per round until the text fits 90% of the width or the size is 6 or
  // less. A box 50 high starts at 30 and goes on to 27 and 24.3; a box of height 10 or less keeps
  // its first size.
  for (;;) {
    cairo_set_font_size(cr, size);
    cairo_text_extents(cr, text.c_str(), &ext);
    if (ext.width <= w * 0.9 || size <= 6) break;
    size *= 0.9;
  }
  SetColour(cr, colour);
  // The bearings are the distance from the text origin to the inked box, so taking them off
  // centres the visible letters rather than the origin.
  cairo_move_to(cr, x + (w - ext.width) / 2 - ext.x_bearing, y + (h - ext.height) / 2 - ext.y_bearing);
  cairo_show_text(cr, text.c_str());
  cairo_restore(cr);
}

// Returns an empty string when cairo cannot encode the surface, so no partial PNG is handed on.
std::string PngBytes(cairo_surface_t* surface) {
  std::string out;
  cairo_surface_flush(surface);
  if (cairo_surface_write_to_png_stream(surface, AppendBytes, &out) != CAIRO_STATUS_SUCCESS) out.clear();
  return out;
}

// Returns the colour as plain ARGB, or 0 for a point outside the surface or a fully transparent
// pixel. The surface must be in the ARGB32 format that NewSurface creates.
uint32_t PixelAt(cairo_surface_t* surface, int x, int y) {
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  if (x < 0 || y < 0 || x >= w || y >= h) return 0;
  const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  uint32_t p;
  std::memcpy(&p, row + 4 * x, 4);
  const uint32_t a = p >> 24;
  if (a == 0) return 0;
  // Undoes cairo's premultiplied alpha with rounding: a stored 64 at alpha 128 gives (64 * 255 +
  // 64) / 128 = 128.
  auto un = [&](int shift) { return ((((p >> shift) & 0xFF) * 255 + a / 2) / a) << shift; };
  return (a << 24) | un(16) | un(8) | un(0);
}

// Reads top to bottom, with each layer or probe line going to the latest folder. The layer counter
// and the set of names restart at each folder line, so numbers and names need to be distinct only
// within one folder entry.
std::vector<std::unique_ptr<Folder>> ReadFolders(const fs::path& file) {
  std::vector<std::unique_ptr<Folder>> out;
  int ind = 0;
  std::set<std::string> names;
  for (const Line& line : ReadDescription(file)) {
    const std::string& cmd = line.words[0];
    if (cmd == "folder" || cmd == "pictures") {
      if (line.words.size() != 2) Fail(file, line.number, cmd + " takes one path");
      out.push_back(std::make_unique<Folder>());
      out.back()->pictureOnly = cmd == "pictures";
      out.back()->source = file;
      out.back()->path = line.words[1];
      ind = 0;
      names.clear();
      continue;
    }
    if (out.empty()) Fail(file, line.number, "a layer before the first 'folder' line");
    Folder& f = *out.back();
    if (cmd == "probe") {
      if (line.words.size() != 5 && line.words.size() != 6)
        Fail(file, line.number, "probe takes: key x y layer [colour]");
      // The layer name is only stored here and looked up in WriteFolder, so a probe may come
      // before its layer. Colour 0 means that none was asked for.
      f.probes.push_back({line.words[1], ParseInt(file, line.number, line.words[2]),
                          ParseInt(file, line.number, line.words[3]), line.words[4],
                          line.words.size() == 6 ? ParseColour(file, line.number, line.words[5]) : 0u});
      continue;
    }
    if (line.words.size() < 6) Fail(file, line.number, "expected: kind name x y width height [key=value...]");
    const std::string& name = line.words[1];
    const int x = ParseInt(file, line.number, line.words[2]);
    const int y = ParseInt(file, line.number, line.words[3]);
    const int w = ParseInt(file, line.number, line.words[4]);
    const int h = ParseInt(file, line.number, line.words[5]);
    if (w <= 0 || h <= 0) Fail(file, line.number, "width and height must be above 0");
    Options o = ReadOptions(file, line, 6);
    const Dimming dimming = TakeDimming(file, line, o);
    // Remembers where this line's layers begin, since a macro may add many; the dimming and
    // duplicate checks below look only at those.
    const size_t before = f.layers.size();
    if (cmd == "unit") {
      AddUnit(f, name, x, y, w, h, o, ind);
    } else if (cmd == "tower") {
      AddTower(f, name, x, y, w, h, o, ind);
    } else if (cmd == "anim") {
      AddAnimation(f, name, x, y, w, h, o, ind);
    } else if (cmd == "pic") {
      AddPicture(f, name, x, y, w, h, o, ind);
    } else if (cmd == "menu") {
      f.layers.push_back(
          CustomLayer(name, x, y, w, h, ind++, DrawMenuArt(o.Get("look"), o.Get("text"), w, h, file, line.number)));
    } else if (cmd == kComposedKind) {
      AddComposed(f, name, x, y, w, h, o.values, file, line.number, ind);
      // AddComposed gets the raw map and not the Options object, so its keys have to be marked by
      // hand or CheckAllUsed would reject them.
      for (const auto& kv : o.values) o.used.insert(kv.first);  // checked by AddComposed
    } else if (cmd == "icon") {
      AddIcon(f, name, x, y, w, h, o, ind);
    } else if (cmd == "pad") {
      const std::string look = o.Get("look");
      if (!IsPadLook(look)) Fail(file, line.number, "unknown pad look '" + look + "'");
      f.layers.push_back(CustomLayer(name, x, y, w, h, ind++, DrawPad(look, w, h)));
    } else if (cmd == "effect") {
      const std::string look = o.Get("look");
      const int frame = o.Int("frame", 0);
      if (!IsEffectLook(look)) Fail(file, line.number, "unknown effect look '" + look + "'");
      f.layers.push_back(
          CustomLayer(name, x, y, w, h, ind++, Drawn(w, h, [&](cairo_t* cr) { DrawEffect(cr, look, w, h, frame); })));
    } else {
      Shape shape;
      if (!ShapeFromName(cmd, shape)) Fail(file, line.number, "unknown kind '" + cmd + "'");
      Layer l{name, x, y, w, h, 255, ind, ReadStyle(o, shape)};
      l.opacity = o.Int("op", 255);
      l.ind = o.Int("ind", ind);
      ++ind;
      f.layers.push_back(l);
    }
    o.CheckAllUsed();
    if (dimming.on) {
      // Dimming replaces the picture of the last layer only, so a line that added none or several
      // is refused.
      if (f.layers.size() != before + 1) Fail(file, line.number, "shade= takes a line of one layer");
      ApplyDimming(file, line.number, dimming, f.layers.back());
    }
    // Names must be unique because each one becomes a PNG path in the folder and the key by which
    // probes find their picture.
    for (size_t i = before; i < f.layers.size(); ++i)
      if (!names.insert(f.layers[i].name).second)
        Fail(file, line.number, "layer '" + f.layers[i].name + "' is listed twice in " + f.path);
  }
  return out;
}

// Saves a folder's pictures and layer list, then tests its probes. Lines are appended to
// probeTable, so one table can collect the probes of several folders.
void WriteFolder(const Folder& f, const fs::path& root, std::string& probeTable) {
  const fs::path dir = root / f.path;
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Layers>\n";
  std::map<std::string, cairo_surface_t*> drawn;
  for (const Layer& l : f.layers) {
    xml += "  <Layer name=\"" + XmlEscape(l.name) + "\" x=\"" + std::to_string(l.x) + "\" y=\"" + std::to_string(l.y) +
           "\" width=\"" + std::to_string(l.w) + "\" height=\"" + std::to_string(l.h) + "\" opacity=\"" +
           std::to_string(l.opacity) + "\" ind=\"" + std::to_string(l.ind) + "\"/>\n";
    // A marker gets its entry in the list but no picture, so a probe naming it fails below.
    if (l.style.shape == Shape::kMarker) continue;
    // Taking an extra reference on a ready picture gives every entry of drawn one reference of its
    // own. The loop at the end can then release all of them alike, and the folder keeps its own.
    cairo_surface_t* surface = l.custom ? cairo_surface_reference(l.custom) : NewSurface(l.w, l.h);
    if (!l.custom) {
      cairo_t* cr = cairo_create(surface);
      // A label beside its shape (a slider's name and its groove) is one picture: the text
      // on the left, the shape from fillFrom on.
      const int from = std::clamp(l.style.fillFrom, 0, l.w - 1);
      cairo_save(cr);
      // Moves the shape to its starting column and narrows it by as much: with w=200, fx=90 and
      // tw=80 the text is centred in 0 to 80 and the shape fills 90 to 200.
      cairo_translate(cr, from, 0);
      DrawShape(cr, l.style, l.w - from, l.h);
      cairo_restore(cr);
      const int textWidth = l.style.textWidth > 0 ? std::min(l.style.textWidth, l.w) : l.w;
      DrawText(cr, l.style.text, 0, 0, textWidth, l.h, l.style.textColour);
      cairo_destroy(cr);
    }
    // Slashes in a layer name become subfolders, as in the set/idle/00 names that AddTower makes.
    WriteFile(dir / (l.name + ".png"), PngBytes(surface));
    drawn[l.name] = surface;
  }
  xml += "</Layers>\n";
  if (!f.pictureOnly) WriteFile(dir / "layers.xml", xml);
  for (const Probe& p : f.probes) {
    auto it = drawn.find(p.layer);
    const Layer* layer = nullptr;
    for (const Layer& l : f.layers)
      if (l.name == p.layer) layer = &l;
    if (it == drawn.end() || !layer) Fail(f.source, 0, "probe '" + p.key + "' names no picture of " + f.path);
    // Probe positions are in layout coordinates: x=120 on a layer at x=100 reads column 20 of its
    // picture. A point off the picture reads as 0 and so fails the opaque test. The layer's
    // opacity and the layers above it play no part.
    const int px = p.x - layer->x, py = p.y - layer->y;
    const uint32_t colour = PixelAt(it->second, px, py);
    if ((colour >> 24) != 0xFF) Fail(f.source, 0, "probe '" + p.key + "' is not on an opaque pixel");
    if (p.colour && colour != p.colour) Fail(f.source, 0, "probe '" + p.key + "' is not on its colour");
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08X", colour);
    // One line per probe: key, layout x and y, ARGB in hex, folder path and layer, then x and y
    // within the picture.
    probeTable += p.key + " " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + hex + " " + f.path + "/" +
                  p.layer + " " + std::to_string(px) + " " + std::to_string(py) + "\n";
  }
  for (auto& [name, s] : drawn) cairo_surface_destroy(s);
}

}  // namespace gen
