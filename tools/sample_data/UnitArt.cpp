// Units from the art package's unit pictures. The table below says which pictures each kind is
// made of: its walk cycle (the package's run or flight frames where it has them, else its
// standing picture rocked and lifted in step), its death (the package's dying frames, else its
// defending picture tipping over backwards) and a caster's special frames (its spell frames
// under one of the package's glows). Every frame of a kind is drawn with one scale and one
// foot point, so that the unit stands still on its marker while its frames change.
#include "UnitArt.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "Package.h"

namespace gen {

namespace {

// One frame: a package picture below units/ and the pose it is drawn in, about the feet (a
// flyer's middle).
struct Pose {
  Pose(std::string pic, double x = 0, double y = 0, double t = 0, double s = 1, double a = 1, std::string g = "")
      : picture(std::move(pic)), dx(x), dy(y), turn(t), squash(s), alpha(a), glow(std::move(g)) {}
  std::string picture;
  double dx, dy;  // shift in the picture's pixels (up is negative)
  double turn;    // degrees, clockwise; negative tips a right-facing unit backwards
  double squash;  // height factor
  double alpha;
  std::string glow;  // a picture below halo/ drawn over the frame, on the same canvas
};
using Poses = std::vector<Pose>;

enum class Skin { kAsIs, kStone };

struct Kind {
  const char* look = "";
  const char* portrait = "";  // the icon's picture (pictures are named below units/)
  uint32_t team = 0;          // the colour of the pictures' team-colour parts (0: none)
  bool flatTeam = false;      // those parts in the one colour, unshaded
  Poses walk{}, death{}, special{};
  bool flyer = false;  // the picture's own ground shadow is dropped: the game lays one under flyers
  Skin skin = Skin::kAsIs;
};

Poses Frames(const std::string& prefix, std::initializer_list<const char*> names) {
  Poses out;
  for (const char* n : names) out.push_back({prefix + n + ".png"});
  return out;
}

// A gait for a kind with one standing picture: lifted and rocked forward and back in turn.
Poses Lumber(const std::string& picture, double lift, double rock) {
  return {{picture, 0, 0, 0}, {picture, 0.5, -lift, rock}, {picture, 0, 0, 0}, {picture, -0.5, -lift, -rock}};
}

// A fall backwards onto the ground from the picture, about its feet.
Poses TipOver(const std::string& picture) {
  return {{picture, 0, 0, -15, 1, 1},
          {picture, -2, 1, -40, 0.95, 1},
          {picture, -3, 2, -70, 0.9, 0.95},
          {picture, -4, 2, -85, 0.85, 0.9}};
}

// A flyer struck out of the air: it jerks and rolls forward while the game drops it.
Poses Tumble(const std::string& picture) {
  return {{picture, 0, 0, 10}, {picture, 1, 2, 25}, {picture, 2, 4, 45}, {picture, 3, 6, 65, 1, 0.9}};
}

// Every picture faces right, as units are drawn, except the spider and the wyvern, which face
// the onlooker and so serve either way. Deaths and casts have four frames each: their length
// is game time (a caster stands still while it casts), which the level simulations keep.
const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = [] {
    const std::string gob = "goblins/", trl = "trolls/", mon = "monsters/", wyv = "monsters/wyvern/", und = "undead/",
                      drk = "drakes/";
    const Poses scuttle = {{mon + "spider.png"},
                           {mon + "spider-melee-1.png"},
                           {mon + "spider-melee-12.png"},
                           {mon + "spider-melee-13.png"}};
    const Poses curl = {{mon + "spider.png", 0, 1, 0, 0.85},
                        {mon + "spider.png", 0, 2, 0, 0.7, 0.95},
                        {mon + "spider.png", 0, 3, 0, 0.55, 0.9},
                        {mon + "spider.png", 0, 3, 0, 0.45, 0.85}};
    return std::vector<Kind>{
        // The first kind's loincloth in a flat colour used nowhere else on the first map, for the
        // screenshot probes.
        {.look = "goblin",
         .portrait = "goblins/spearman.png",
         .team = 0x00E0E0,
         .flatTeam = true,
         .walk = Frames(
             gob, {"spearman-se-run1", "spearman-se-run2", "spearman-se-run3", "spearman-se-run4", "spearman-se-run5",
                   "spearman-se-run6", "spearman-se-run7", "spearman-se-run8", "spearman-se-run9"}),
         .death = Frames(gob, {"spearman-die-1", "spearman-die-2", "spearman-die-3", "spearman-die-4"})},
        {.look = "wolf",
         .portrait = "goblins/wolf-rider.png",
         .team = 0xFF4030,
         .walk = {{gob + "wolf-rider-attack.png", 0, -2},
                  {gob + "wolf-rider-moving.png", 0, -1},
                  {gob + "wolf-rider.png"},
                  {gob + "wolf-rider-moving.png", 0, -1}},
         .death = Frames(gob, {"wolf-rider-die-1", "wolf-rider-die-2", "wolf-rider-die-3", "wolf-rider-die-4"})},
        {.look = "wyvern",
         .portrait = "monsters/wyvern/wild-wyvern-fly4.png",
         .walk = Frames(wyv, {"wild-wyvern-fly1", "wild-wyvern-fly2", "wild-wyvern-fly3", "wild-wyvern-fly4",
                              "wild-wyvern-fly5", "wild-wyvern-fly6", "wild-wyvern-fly7"}),
         .death = Tumble(wyv + "wild-wyvern-fly-defend.png"),
         .flyer = true},
        {.look = "shaman",
         .portrait = "trolls/shaman.png",
         .team = 0xE070FF,
         .walk = Lumber(trl + "shaman.png", 1, 2),
         .death = TipOver(trl + "shaman-defend-1.png"),
         .special = {{trl + "shaman-ranged-1.png", 0, 0, 0, 1, 1, "elven/druid-healing1.png"},
                     {trl + "shaman-ranged-2.png", 0, 0, 0, 1, 1, "elven/druid-healing3.png"},
                     {trl + "shaman-ranged-3.png", 0, 0, 0, 1, 1, "elven/druid-healing5.png"},
                     {trl + "shaman-ranged-2.png", 0, 0, 0, 1, 1, "elven/druid-healing7.png"}}},
        {.look = "troll",
         .portrait = "trolls/grunt.png",
         .team = 0x4A80FF,
         .walk = Lumber(trl + "grunt.png", 1.5, 3),
         .death = TipOver(trl + "grunt-defend.png")},
        {.look = "spider_queen", .portrait = "monsters/spider.png", .walk = scuttle, .death = curl},
        {.look = "spiderling", .portrait = "monsters/spider.png", .walk = scuttle, .death = curl},
        // A troll warrior turned to stone, moss on its hide, its eyes still glowing.
        {.look = "golem",
         .portrait = "trolls/warrior.png",
         .team = 0x80B050,
         .walk = Lumber(trl + "warrior.png", 1, 2),
         .death = TipOver(trl + "warrior-defend.png"),
         .skin = Skin::kStone},
        // It fades as it rises when it dies.
        {.look = "ghost",
         .portrait = "undead/ghost-s-1.png",
         .team = 0x70A0FF,
         .walk = Frames(und, {"ghost-s-1", "ghost-s-2", "ghost-s-3", "ghost-s-2"}),
         .death = {{und + "ghost-s-attack-1.png", 0, -2, 0, 1, 0.85},
                   {und + "ghost-s-attack-2.png", 0, -5, 0, 1, 0.65},
                   {und + "ghost-s-attack-3.png", 0, -8, 0, 1, 0.45},
                   {und + "ghost-s-attack-3.png", 0, -11, 0, 1, 0.25}}},
        {.look = "drake",
         .portrait = "drakes/burner.png",
         .team = 0xFF4020,
         .walk = Frames(drk, {"burner-fly-1", "burner-fly-2", "burner-fly-3", "burner-fly-4", "burner-fly-5",
                              "burner-fly-3-upstroke", "burner-fly-2-upstroke"}),
         .death = Tumble(drk + "burner-defend-1.png"),
         .flyer = true},
    };
  }();
  return kinds;
}

const Kind* FindKind(const std::string& look) {
  for (const Kind& k : Kinds())
    if (look == k.look) return &k;
  return nullptr;
}

// The package's ground shadow under its units: one colour at a fixed alpha.
constexpr uint32_t kShadowRgb = 0x160034u;

uint32_t Straight(uint32_t p) {
  const uint32_t a = p >> 24;
  if (a == 0) return 0;
  auto un = [&](int shift) { return ((((p >> shift) & 0xFF) * 255 + a / 2) / a) << shift; };
  return (a << 24) | un(16) | un(8) | un(0);
}

uint32_t Premultiplied(uint32_t argb) {
  const uint32_t a = argb >> 24;
  auto pre = [&](int shift) { return ((((argb >> shift) & 0xFF) * a + 127) / 255) << shift; };
  return (a << 24) | pre(16) | pre(8) | pre(0);
}

bool IsShadow(uint32_t straight) { return (straight & 0xFFFFFFu) == kShadowRgb && (straight >> 24) < 0xFF; }

// Weathered grey stone for the troll's skin and hide, its red eyes left glowing; the team
// colour is left for its own pass.
uint32_t Stone(uint32_t straight) {
  const double r = (straight >> 16) & 0xFF, g = (straight >> 8) & 0xFF, b = straight & 0xFF;
  if (r > 150 && g < 90 && b < 90) return straight;
  const double l = std::pow((0.3 * r + 0.59 * g + 0.11 * b) / 255.0, 0.8);
  auto ch = [&](double k, double lift) {
    return static_cast<uint32_t>(std::lround(std::min(255.0, 255 * (lift + l * k))));
  };
  return (straight & 0xFF000000u) | (ch(0.86, 0.06) << 16) | (ch(0.80, 0.06) << 8) | ch(0.70, 0.05);
}

// Pictures are kept kSharp times enlarged pixel for pixel, so that scaling them down to the
// unit's size keeps the pixel art's edges and flat patches crisp instead of blurring them.
constexpr int kSharp = 4;

cairo_surface_t* Enlarged(cairo_surface_t* s) {
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  cairo_surface_t* big = NewSurface(w * kSharp, h * kSharp);
  cairo_t* cr = cairo_create(big);
  cairo_scale(cr, kSharp, kSharp);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return big;
}

// A picture as the kind wears it (team colour, skin), split into the unit and the ground
// shadow under it, which stays on the ground when the unit falls; flyers have no shadow here.
struct Prepared {
  cairo_surface_t* body = nullptr;
  cairo_surface_t* shadow = nullptr;
};

Prepared Prepare(const Kind& kind, const std::string& rel) {
  cairo_surface_t* src = PackagePicture(rel);
  cairo_surface_flush(src);
  const int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
  Prepared out{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h),
               cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)};
  const int si = cairo_image_surface_get_stride(src), so = cairo_image_surface_get_stride(out.body);
  const unsigned char* in = cairo_image_surface_get_data(src);
  unsigned char* body = cairo_image_surface_get_data(out.body);
  unsigned char* shadow = cairo_image_surface_get_data(out.shadow);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t p, none = 0;
      std::memcpy(&p, in + y * si + 4 * x, 4);
      const uint32_t s = Straight(p);
      if (s != 0 && IsShadow(s)) {
        std::memcpy(shadow + y * so + 4 * x, kind.flyer ? &none : &p, 4);
        p = 0;
      } else if (s != 0 && IsTeamColour(s)) {
        if (kind.flatTeam) p = Premultiplied((s & 0xFF000000u) | kind.team);
      } else if (s != 0 && kind.skin == Skin::kStone) {
        p = Premultiplied(Stone(s));
      }
      std::memcpy(body + y * so + 4 * x, &p, 4);
    }
  cairo_surface_mark_dirty(out.body);
  cairo_surface_mark_dirty(out.shadow);
  if (kind.team && !kind.flatTeam) {
    cairo_surface_t* coloured = TeamColoured(out.body, 0xFF000000u | kind.team);
    cairo_surface_destroy(out.body);
    out.body = coloured;
  }
  out.body = Enlarged(out.body);
  out.shadow = Enlarged(out.shadow);
  return out;
}

// The pictures of one kind, prepared once.
class Pictures {
 public:
  explicit Pictures(const Kind& kind) : kind_(kind) {}
  ~Pictures() {
    for (auto& [rel, p] : prepared_) {
      cairo_surface_destroy(p.body);
      cairo_surface_destroy(p.shadow);
    }
  }
  Pictures(const Pictures&) = delete;
  Pictures& operator=(const Pictures&) = delete;
  const Prepared& Get(const std::string& rel) {
    auto it = prepared_.find(rel);
    if (it == prepared_.end()) it = prepared_.emplace(rel, Prepare(kind_, "units/" + rel)).first;
    return it->second;
  }

 private:
  const Kind& kind_;
  std::map<std::string, Prepared> prepared_;
};

// Where the frames are placed: picture pixels about the foot point (fx, fy) to the box, k box
// pixels a picture pixel, the feet at (bx, by) of the box. A pose turns about the pivot: the
// feet of a walker, the middle of a flyer.
struct Placement {
  double fx = 0, fy = 0, px = 0, py = 0, k = 1, bx = 0, by = 0;
};

// Draws an enlarged picture at its own size in the current units.
void Blit(cairo_t* cr, cairo_surface_t* s, double alpha) {
  cairo_save(cr);
  cairo_scale(cr, 1.0 / kSharp, 1.0 / kSharp);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
}

void DrawPose(cairo_t* cr, Pictures& pictures, const Pose& pose, const Placement& at, bool withGlow,
              bool withShadow = true) {
  const Prepared& picture = pictures.Get(pose.picture);
  cairo_save(cr);
  cairo_translate(cr, at.bx, at.by);
  cairo_scale(cr, at.k, at.k);
  cairo_translate(cr, -at.fx + pose.dx, -at.fy);
  // The shadow keeps to the ground, squashed with the unit; the unit rises, turns and
  // squashes about its pivot.
  if (withShadow) {
    cairo_save(cr);
    cairo_translate(cr, 0, at.fy);
    cairo_scale(cr, 1, pose.squash);
    cairo_translate(cr, 0, -at.fy);
    Blit(cr, picture.shadow, pose.alpha);
    cairo_restore(cr);
  }
  cairo_translate(cr, at.px, at.py + pose.dy);
  cairo_rotate(cr, pose.turn * M_PI / 180);
  cairo_scale(cr, 1, pose.squash);
  cairo_translate(cr, -at.px, -at.py);
  Blit(cr, picture.body, pose.alpha);
  if (withGlow && !pose.glow.empty()) {
    // The glow shares the unit picture's canvas, as the package centres both on one spot.
    cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
    cairo_set_source_surface(cr, PackagePicture("halo/" + pose.glow), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr, 0.5);
  }
  cairo_restore(cr);
}

// The lowest row of the unit's own pixels (not its ground shadow) in the picture, divided by
// its enlargement.
int FeetRow(cairo_surface_t* s, int enlarged = kSharp) {
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) {
      uint32_t p;
      std::memcpy(&p, data + y * stride + 4 * x, 4);
      if ((p >> 24) >= 128) return y / enlarged;
    }
  return h / enlarged - 1;
}

std::vector<Poses> Groups(const Kind& kind, bool special) {
  std::vector<Poses> groups = {kind.walk, kind.death};
  if (special) groups.push_back(kind.special);
  return groups;
}

// The frames of one kind in place: one scale and foot point for all.
struct Fitted {
  Placement at;
  std::vector<Poses> groups;  // walk, death and maybe special, as drawn
};

// The scale and place that fit every frame of the kind into the box's height, from its left
// edge, feet at its bottom; a box too narrow for the widest frame stops the run naming the
// width needed. A
// walker's turned poses are lifted to lie on the ground, not sink through it.
Fitted Fit(const Kind& kind, Pictures& pictures, bool special, int w, int h, const fs::path& file, int line) {
  cairo_surface_t* first = pictures.Get(kind.walk.front().picture).body;
  const int cw = cairo_image_surface_get_width(first) / kSharp, ch = cairo_image_surface_get_height(first) / kSharp;
  Fitted out;
  Placement& at = out.at;
  at.fx = cw / 2.0;
  // Walkers stand on their first walk frame's feet; flyers hover above their lowest wingbeat.
  at.fy = FeetRow(first) + 1;
  if (kind.flyer)
    for (const Pose& p : kind.walk) at.fy = std::max(at.fy, FeetRow(pictures.Get(p.picture).body) + 1.0);
  at.px = at.fx;
  at.py = kind.flyer ? ch / 2.0 : at.fy;
  // Frames drawn unscaled on a roomy canvas, the feet at its middle.
  const int room = 3 * std::max(cw, ch);
  Placement unscaled = at;
  unscaled.bx = unscaled.by = room / 2.0;
  auto drawn = [&](const std::vector<const Pose*>& poses, bool shadow) {
    cairo_surface_t* s = NewSurface(room, room);
    cairo_t* cr = cairo_create(s);
    for (const Pose* p : poses) DrawPose(cr, pictures, *p, unscaled, false, shadow);
    cairo_destroy(cr);
    return s;
  };
  out.groups = Groups(kind, special);
  if (!kind.flyer)
    for (Poses& group : out.groups)
      for (Pose& p : group) {
        if (p.turn == 0) continue;
        cairo_surface_t* body = drawn({&p}, false);
        const double sunk = FeetRow(body, 1) + 1 - room / 2.0;
        cairo_surface_destroy(body);
        if (sunk > 0) p.dy -= sunk;
      }
  std::vector<const Pose*> every;
  for (const Poses& group : out.groups)
    for (const Pose& p : group) every.push_back(&p);
  cairo_surface_t* all = drawn(every, true);
  const Box b = OpaqueBounds(all, 16);
  cairo_surface_destroy(all);
  const double left = room / 2.0 - b.x, right = b.x + b.w - room / 2.0;
  const double above = room / 2.0 - b.y, below = std::max(0.0, b.y + b.h - room / 2.0);
  // The foot marker's two pixels stay inside the box.
  at.k = std::min(h / (above + below), (h - 2.0) / above);
  const int needed = static_cast<int>(std::ceil((left + right) * at.k)) + 1;
  if (needed > w)
    Fail(file, line, "the unit '" + std::string(kind.look) + "' needs a box " + std::to_string(needed) + " px wide");
  at.bx = std::ceil(left * at.k);
  at.by = above * at.k;
  return out;
}

std::string FrameName(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", i);
  return buf;
}

// The frame's opaque part as a layer of its own size, placed where it lies in the box.
Layer FrameLayer(const std::string& name, int x, int y, cairo_surface_t* frame, int ind) {
  const Box b = OpaqueBounds(frame, 1);
  cairo_surface_t* part = NewSurface(b.w, b.h);
  cairo_t* cr = cairo_create(part);
  cairo_set_source_surface(cr, frame, -b.x, -b.y);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  Layer l{name, x + b.x, y + b.y, b.w, b.h, 255, ind, {}};
  l.style.shape = Shape::kCustom;
  l.custom = part;
  return l;
}

}  // namespace

bool IsUnitLook(const std::string& look) { return FindKind(look) != nullptr; }

void AddUnitFrames(Folder& f, int line, const std::string& set, int x, int y, int w, int h, const std::string& look,
                   bool special, int& ind) {
  const Kind* kind = FindKind(look);
  if (!kind) Fail(f.source, line, "unknown unit look '" + look + "'");
  if (special && kind->special.empty()) Fail(f.source, line, "the unit '" + look + "' has no special frames");
  Pictures pictures(*kind);
  const Fitted fitted = Fit(*kind, pictures, special, w, h, f.source, line);
  const Placement& at = fitted.at;
  const char* names[] = {"walk", "death", "special"};
  for (size_t g = 0; g < fitted.groups.size(); ++g)
    for (size_t i = 0; i < fitted.groups[g].size(); ++i) {
      cairo_surface_t* s = NewSurface(w, h);
      cairo_t* cr = cairo_create(s);
      DrawPose(cr, pictures, fitted.groups[g][i], at, true);
      cairo_destroy(cr);
      f.layers.push_back(FrameLayer(set + "/" + names[g] + "/" + FrameName(static_cast<int>(i)), x, y, s, ind++));
      cairo_surface_destroy(s);
    }
  Layer foot{set + "/foot",
             x + static_cast<int>(std::lround(at.bx)),
             y + static_cast<int>(std::lround(at.by)),
             2,
             2,
             255,
             ind++,
             {}};
  foot.style.shape = Shape::kClear;
  f.layers.push_back(foot);
}

cairo_surface_t* DrawUnitIcon(const std::string& look, int w, int h, uint32_t tile, uint32_t frame) {
  const Kind* kind = FindKind(look);
  cairo_surface_t* s = NewSurface(w, h);
  cairo_t* cr = cairo_create(s);
  cairo_rectangle(cr, 1, 1, w - 2, h - 2);
  SetColour(cr, tile);
  cairo_fill_preserve(cr);
  SetColour(cr, frame);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  if (kind) {
    Pictures pictures(*kind);
    cairo_surface_t* portrait = pictures.Get(kind->portrait).body;
    Paint paint;
    paint.anchorY = 0.5;
    PaintSurface(cr, portrait, 4, 4, w - 8, h - 8, paint);
  }
  cairo_destroy(cr);
  return s;
}

}  // namespace gen
