// Level art against its level: the ground fills every window width, and the layers drawn above
// towers and units ("^" and "$") hide no build spot's tower and no stretch of road the units
// walk, away from the marks (within 160 px) where the roads come into sight.
#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DataRoot.h"

namespace datacheck {
namespace {

struct Point {
  double x = 0, y = 0;
};

// What a wide window shows of the map: design x -171 .. 1195, below the HUD's top bar and
// clear of its spell slots along the bottom.
bool Shown(const Point& p) {
  static const std::vector<const base::ImageInfo*> slots = [] {
    static const Layout hud("brim/ui");
    std::vector<const base::ImageInfo*> out;
    for (const std::string& name : hud.Names())
      if (hud.Find(name)->y > 600) out.push_back(hud.Find(name));
    return out;
  }();
  for (const base::ImageInfo* s : slots)
    if (p.x >= s->x - 8 && p.x < s->x + s->width + 8 && p.y >= s->y - 8) return false;
  return p.x >= -171 && p.x < 1195 && p.y >= 48 && p.y < 768;
}

struct Overlay {
  double x = 0, y = 0;
  Picture picture;
  // Whether the overlay shows anything at a design point.
  bool Covers(double px, double py) const {
    return (picture.Argb(static_cast<int>(std::floor(px - x)), static_cast<int>(std::floor(py - y))) >> 24) != 0;
  }
};

std::vector<std::string> LevelFiles() {
  std::vector<std::string> out;
  for (const char* mode : {"levels_normal", "levels_hardcore"})
    for (int e = 1; e <= 9; ++e)
      for (int l = 1; l <= 20; ++l) {
        char name[96];
        std::snprintf(name, sizeof name, "brim/%s/level_%02d_%02d.xml", mode, e, l);
        std::string text;
        if (!ReadData(name, text)) break;
        out.push_back(name);
      }
  return out;
}

struct Road {
  bool fromEnd, toEnd;
  std::vector<Point> points;
};

// Each link's curve sampled in 400 steps; a road whose end is an entry or the goal says so.
std::vector<Road> Roads(const tinyxml2::XMLElement* root) {
  std::map<int, Point> points;
  std::set<int> ends;
  for (const auto* p = root->FirstChildElement("points")->FirstChildElement(); p; p = p->NextSiblingElement()) {
    points[p->IntAttribute("id")] = {p->DoubleAttribute("x"), p->DoubleAttribute("y")};
    for (const auto* q = p->FirstChildElement("param"); q; q = q->NextSiblingElement("param"))
      if (q->IntAttribute("value") != 0 &&
          (std::string(q->Attribute("name")) == "spawn" || std::string(q->Attribute("name")) == "goal"))
        ends.insert(p->IntAttribute("id"));
  }
  std::vector<Road> roads;
  for (const auto* l = root->FirstChildElement("links")->FirstChildElement(); l; l = l->NextSiblingElement()) {
    const Point a = points[l->IntAttribute("sid")], b = points[l->IntAttribute("eid")];
    const Point c{l->DoubleAttribute("anchor_x"), l->DoubleAttribute("anchor_y")};
    Road road{ends.count(l->IntAttribute("sid")) != 0, ends.count(l->IntAttribute("eid")) != 0, {}};
    for (int i = 0; i <= 400; ++i) {
      const double t = i / 400.0, u = 1 - t;
      road.points.push_back({u * u * a.x + 2 * u * t * c.x + t * t * b.x, u * u * a.y + 2 * u * t * c.y + t * t * b.y});
    }
    roads.push_back(road);
  }
  return roads;
}

TEST(LevelArt, FillsWideWindowsAndItsOverlaysHideNoTowerAndNoRoad) {
  EnterDataRoot();
  const std::vector<std::string> files = LevelFiles();
  ASSERT_EQ(files.size(), 12u);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::string text = ReadOrFail(file);
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.Parse(text.c_str(), text.size()), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* root = doc.RootElement();
    const std::string li = root->FirstChildElement("li")->GetText();
    const std::string art = "brim/data/" + li.substr(li.rfind("/brim/data/") + 11);
    const Layout layout(art.substr(0, art.rfind('/')));
    const base::ImageInfo* bg = layout.Find("bg");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->x, -171.0f);
    EXPECT_EQ(bg->y, 0.0f);
    EXPECT_EQ(bg->width, 1366.0f);
    EXPECT_EQ(bg->height, 768.0f);
    std::vector<Overlay> overlays;
    for (const std::string& name : layout.Names()) {
      if ((name[0] != '^' && name[0] != '$') || !layout.HasPicture(name)) continue;
      const base::ImageInfo* info = layout.Find(name);
      overlays.push_back({info->x, info->y, DecodeLayerPicture(layout, name)});
      EXPECT_GT(overlays.back().picture.width, 0) << name;
    }
    auto covered = [&](double x, double y) {
      for (const Overlay& o : overlays)
        if (o.Covers(x, y)) return true;
      return false;
    };

    // A tower stands on its spot's pad (88 x 52) and rises about 90 px above the spot.
    for (const auto* s = root->FirstChildElement("spots")->FirstChildElement("spot"); s; s = s->NextSiblingElement()) {
      const double sx = s->DoubleAttribute("x"), sy = s->DoubleAttribute("y");
      int hidden = 0;
      for (double y = sy - 90; y <= sy + 26; y += 2)
        for (double x = sx - 44; x <= sx + 44; x += 2) hidden += covered(x, y);
      EXPECT_EQ(hidden, 0) << "an overlay covers the tower on the spot at " << sx << ", " << sy;
    }

    // The roads: a unit stands within 20 px of its path and reaches about 50 px above it. The
    // marks of the entries and the goal stand where a road comes into sight.
    const std::vector<Road> roads = Roads(root);
    std::vector<Point> marks;
    auto firstShown = [&](auto from, auto to) {
      for (auto p = from; p != to; ++p)
        if (Shown(*p)) return marks.push_back(*p);
    };
    for (const Road& road : roads) {
      if (road.fromEnd) firstShown(road.points.begin(), road.points.end());
      if (road.toEnd) firstShown(road.points.rbegin(), road.points.rend());
    }
    auto unitHidden = [&](const Point& p) {
      for (double dy = -50; dy <= 20; dy += 5)
        for (double dx : {-20.0, 0.0, 20.0})
          if (covered(p.x + dx, p.y + dy)) return true;
      return false;
    };
    int hidden = 0, seen = 0;
    for (const Road& road : roads)
      for (const Point& p : road.points) {
        bool nearMark = !Shown(p);
        for (const Point& m : marks) nearMark = nearMark || std::hypot(p.x - m.x, p.y - m.y) < 160;
        if (nearMark) continue;
        ++seen;
        hidden += unitHidden(p);
      }
    EXPECT_GT(seen, 200);
    EXPECT_EQ(hidden, 0) << "an overlay hides units on " << hidden << " points of the roads";
  }
}

// The HUD's buttons over the map: the bar's buttons and the spell buttons (70 x 70 pictures
// centred on their slots). No road (23 px either side of its path), no entry or goal, and no
// build spot's pad or tower lies under any of them, so that no unit walks where a button hides it.
TEST(LevelArt, NoRoadEntryGoalOrSpotLiesUnderTheHudButtons) {
  EnterDataRoot();
  struct Box {
    std::string name;
    double left, top, right, bottom;
    // Whether a thing at p, reaching dx either side, up above and down below it, meets the box.
    bool Near(const Point& p, double dx, double up, double down) const {
      return p.x + dx > left && p.x - dx < right && p.y + down > top && p.y - up < bottom;
    }
  };
  const Layout hud("brim/ui");
  std::vector<Box> boxes;
  for (const std::string& name : hud.Names()) {
    const base::ImageInfo* r = hud.Find(name);
    if (name.rfind("button/", 0) == 0) {
      boxes.push_back({name, r->x, r->y, r->x + r->width, r->y + r->height});
    } else if (name.rfind("spell/", 0) == 0) {
      const double cx = r->x + r->width / 2, cy = r->y + r->height / 2;
      boxes.push_back({name, cx - 35, cy - 35, cx + 35, cy + 35});
    }
  }
  ASSERT_EQ(std::count_if(boxes.begin(), boxes.end(), [](const Box& b) { return b.name[0] == 's'; }), 5);
  ASSERT_GE(boxes.size(), 9u);
  const std::vector<std::string> files = LevelFiles();
  ASSERT_EQ(files.size(), 12u);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::string text = ReadOrFail(file);
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.Parse(text.c_str(), text.size()), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* root = doc.RootElement();
    for (const Box& box : boxes) {
      int under = 0;
      for (const Road& road : Roads(root)) {
        for (const Point& p : road.points) under += box.Near(p, 23, 23, 23);
        if (road.fromEnd) {
          EXPECT_FALSE(box.Near(road.points.front(), 23, 23, 23)) << "an entry under " << box.name;
        }
        if (road.toEnd) {
          EXPECT_FALSE(box.Near(road.points.back(), 23, 23, 23)) << "the goal under " << box.name;
        }
      }
      EXPECT_EQ(under, 0) << "a road runs under " << box.name << " on " << under << " points";
      for (const auto* s = root->FirstChildElement("spots")->FirstChildElement("spot"); s;
           s = s->NextSiblingElement()) {
        const Point p{s->DoubleAttribute("x"), s->DoubleAttribute("y")};
        // The pad reaches 26 px below the spot, the tower 90 px above it.
        EXPECT_FALSE(box.Near(p, 44, 90, 26)) << "the spot at " << p.x << ", " << p.y << " under " << box.name;
      }
    }
  }
}

}  // namespace
}  // namespace datacheck
