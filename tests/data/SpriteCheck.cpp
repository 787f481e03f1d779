// Sprite sets: every set the records and the code name exists in a preloaded folder (or as
// a folder of its own) with the groups its kind needs.
#include <algorithm>
#include <string>
#include <vector>

#include "DataRoot.h"

namespace datacheck {
namespace {

const char* const kPreloaded[] = {"brim/units/t1units",    "brim/units/t2units", "brim/units/t3units",
                                  "brim/towers/artillery", "brim/towers/dart",   "brim/towers/cannon",
                                  "brim/towers/support",   "brim/data/ui_parts"};

// The layers of one set, relative to it, with whether each has a picture. Anchor points
// (foot, base_point, s_point) are transparent pictures: the sprite loader loads every layer.
struct SpriteSet {
  bool found = false;
  std::vector<std::pair<std::string, bool>> layers;
  int Count(const std::string& group) const {  // layers directly in the group ("" = the set itself)
    int n = 0;
    const std::string prefix = group.empty() ? "" : group + "/";
    for (const auto& [name, picture] : layers)
      if (name.rfind(prefix, 0) == 0 && name.find('/', prefix.size()) == std::string::npos) ++n;
    return n;
  }
  int Markers(const std::string& group) const {
    int n = 0;
    const std::string prefix = group.empty() ? "" : group + "/";
    for (const auto& [name, picture] : layers)
      if (!picture && name.rfind(prefix, 0) == 0 && name.find('/', prefix.size()) == std::string::npos) ++n;
    return n;
  }
};

SpriteSet FindSet(const std::string& set) {
  SpriteSet out;
  for (const char* folder : kPreloaded) {
    Layout layout(folder);
    for (const std::string& g : layout.Groups(""))
      if (g == set) out.found = true;
    if (!out.found) continue;
    for (const std::string& name : layout.Names())
      if (name.rfind(set + "/", 0) == 0) out.layers.push_back({name.substr(set.size() + 1), layout.HasPicture(name)});
    return out;
  }
  return out;
}

class SpriteSets : public ::testing::Test {
 protected:
  void SetUp() override { EnterDataRoot(); }
};

TEST_F(SpriteSets, UnitsWalkDieStandAndCastersCast) {
  const Sheet& units = GetRecords().units;
  ASSERT_FALSE(units.rows.empty());
  for (size_t i = 0; i < units.rows.size(); ++i) {
    const std::string id = units.Get(i, "id"), psd = units.Get(i, "psd");
    SCOPED_TRACE("unit " + id + " set " + psd);
    EXPECT_GT(std::atof(units.Get(i, "fps").c_str()), 0.0);
    const SpriteSet s = FindSet(psd);
    ASSERT_TRUE(s.found);
    EXPECT_GT(s.Count("walk"), 0);
    EXPECT_GT(s.Count("death"), 0);
    EXPECT_EQ(s.Count(""), 1) << "one foot point directly in the set";
    const bool caster = units.Int(i, "healer") || units.Int(i, "summon") || units.Int(i, "raiseDead") || id == "39";
    if (caster) {
      EXPECT_GT(s.Count("special"), 0);
    }
  }
}

TEST_F(SpriteSets, TowersIdleBlastAndStandOnTheirBasePoint) {
  const Sheet& towers = GetRecords().towers;
  ASSERT_FALSE(towers.rows.empty());
  for (size_t i = 0; i < towers.rows.size(); ++i) {
    const std::string psd = towers.Get(i, "psd");
    SCOPED_TRACE("tower " + towers.Get(i, "id") + " set " + psd);
    const SpriteSet s = FindSet(psd);
    ASSERT_TRUE(s.found);
    EXPECT_GT(s.Count("idle"), 0);
    EXPECT_GT(s.Count("blast"), 0);
    EXPECT_EQ(s.Count("base_point"), 1);
    EXPECT_GT(std::atof(towers.Get(i, "fps").c_str()), 0.0);
  }
}

TEST_F(SpriteSets, AnimationsHaveFramesAndOneAnchor) {
  std::vector<std::string> sets{"enemy_spot", "spell_cast", "mob_dot", "mob_heal", "disabletower", "tower_debuff"};
  const Sheet& ammo = GetRecords().ammo;
  for (size_t i = 0; i < ammo.rows.size(); ++i)
    if (!ammo.Get(i, "psd").empty()) sets.push_back(ammo.Get(i, "psd"));
  for (const std::string& set : sets) {
    SCOPED_TRACE(set);
    const SpriteSet s = FindSet(set);
    ASSERT_TRUE(s.found);
    EXPECT_GT(s.Count(""), 0);
    EXPECT_EQ(s.Markers(""), 0) << "every layer directly in the set is a frame";
    EXPECT_EQ(s.Count("s_point"), 1);
  }
  // The arc shot plays "fire" and restarts after (layers directly in the set) / 30 s.
  const SpriteSet arc = FindSet("tower3_1b");
  EXPECT_GT(arc.Count("fire"), 0);
  EXPECT_GE(arc.Count(""), arc.Count("fire"));
}

// The health bar over a unit is narrower than the narrowest unit, and its ends are dark in
// every channel, which either tint keeps dark: the bars of a crowd stand apart, each with its
// ends, instead of running into one band.
TEST_F(SpriteSets, HealthBarsStayNarrowerThanAnyUnitWithDarkEnds) {
  const Layout parts("brim/data/ui_parts");
  const Picture bar = DecodeLayerPicture(parts, "ui/bar");
  ASSERT_GT(bar.width, 2);
  for (int x : {0, bar.width - 1}) {
    const uint32_t p = bar.Argb(x, bar.height / 2);
    EXPECT_EQ(p >> 24, 0xFFu) << "end " << x;
    for (int shift : {0, 8, 16}) EXPECT_LT((p >> shift) & 0xFF, 0x40u) << "end " << x;
  }
  const Sheet& units = GetRecords().units;
  std::vector<Layout> folders;
  for (const char* folder : kPreloaded) folders.emplace_back(folder);
  int narrowest = 1 << 20;
  std::string which;
  for (size_t i = 0; i < units.rows.size(); ++i) {
    const std::string psd = units.Get(i, "psd");
    for (const Layout& layout : folders) {
      const std::string frame = psd + "/walk/00";
      if (layout.Find(frame) == nullptr) continue;
      const Picture walk = DecodeLayerPicture(layout, frame);
      int left = walk.width, right = -1;
      for (int y = 0; y < walk.height; ++y)
        for (int x = 0; x < walk.width; ++x)
          if ((walk.Argb(x, y) >> 24) >= 128) left = std::min(left, x), right = std::max(right, x);
      if (right >= left && right - left + 1 < narrowest) narrowest = right - left + 1, which = psd;
      break;
    }
  }
  ASSERT_LT(narrowest, 1 << 20) << "no unit's first walk frame found";
  EXPECT_LT(bar.width, narrowest) << "the narrowest unit is " << which;
}

TEST_F(SpriteSets, NamedSetsOfTheMapExist) {
  for (const char* set : {"ui", "spots", "shadows"}) {
    EXPECT_TRUE(FindSet(set).found) << set;
  }
}

}  // namespace
}  // namespace datacheck
