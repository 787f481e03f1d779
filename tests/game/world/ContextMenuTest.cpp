// The tower menu: its layout around the spot and near the screen edges, the open and close
// animation, hits, prices along the tier chain, the locked spot's label and the range preview
// recorded on the drawing double.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "RecordSheet.h"
#include "corvex/render/Graphics.h"
#include "game/model/GameMode.h"
#include "game/model/ParamSet.h"
#include "game/world/BrimContextMenu.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimTower.h"
#include "game/world/Game.h"
#include "game/world/MapActors.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapImages.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "game/world/SoundTags.h"
#include "game/world/SpriteSet.h"
#include "support/ActorAccess.h"
#include "support/RecordingListener.h"
#include "support/TestRender.h"
#include "support/Wiring.h"

namespace {

// The four base towers, a tier of the first and a unit that is no tower. The sheet reader
// puts later rows first, so the database holds 10000, 20000, 30000, 40000 in this order.
const char kTowers[] =
    "id;parent;type;levelid;require;cost;r;stars;addons\n"
    "50000;-1;0;0;0;5;10;0;\n"
    "40000;-1;1;0;0;120;250;0;\n"
    "30000;-1;1;0;0;100;350;0;\n"
    "20000;-1;1;0;0;90;280;0;\n"
    "10000;-1;1;0;0;70;300;0;aim/gold\n"
    "10001;10000;0;1;0;60;320;1;star1\n";

// Every picture gets its own texture, and the names map turns the texture of a recorded draw back
// into a name. The tests can then ask where "tower10000" or "radius" was drawn without knowing the
// order of the draws.
class ContextMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(render.Init(), CX_OK);
    // The map is also reachable through a global pointer. It is a member of the fixture, so
    // TearDown resets the pointer before the map is destroyed.
    Game::setMap(&map);
    map.selection().setMode(kModeHardcore);  // hardcore: the unlock table allows every tower
    map.services().setProtoDatabase(worldtest::databaseOf(kTowers, "towers"));
    map.economy().createScore();
    map.images().setRadiusImage(Image("radius", 336));
    for (int32_t id : {10000, 20000, 30000, 40000}) map.images().setTowerIcon(id, Image("tower" + std::to_string(id)));
    map.images().setLevelImage(0, Image("lvl2"));
    map.images().setAbilityIcon("aim", Image("aim"));
    map.images().setAbilityIcon("gold", Image("gold"));
    map.images().setBuyImage(Image("buy"));
    map.images().setSellImage(Image("sell"));
    // The shared sound object writes the requested names into this vector. It has to be detached
    // in TearDown, or it would keep a pointer to a destroyed member.
    w9::SoundTags::Instance()->requested = &sounds;
  }
  void TearDown() override {
    w9::SoundTags::Instance()->requested = nullptr;
    Game::setMap(nullptr);
    // The recorded events are shared between tests, and one test compares the whole list, so it
    // must start empty.
    worldtest::RecordingListener::Installed().clear();
  }

  render::Image* Image(const std::string& name, int size = 10) {
    render::Image* image = render.MakeImage(size, size);
    names[image->GetTexture()] = name;
    return image;
  }
  // A 20 x 20 spot marker centred on the point, with its build parameters.
  BrimFrameEntry* Spot(float cx, float cy, int32_t gold = 0, int32_t crystals = 0) {
    tinyxml2::XMLDocument doc;
    doc.Parse("<spot x=\"0\" y=\"0\"><param name=\"radius_mult\" value=\"1\"/></spot>");
    defs.push_back(std::make_unique<SpotDef>(doc.RootElement()));
    SpotDef* def = defs.back().get();
    def->cost_gold = gold;
    def->cost_real = crystals;
    // Menus and towers are given plain pointers to these frames. Holding each frame by unique_ptr
    // keeps its address fixed while the vector grows.
    frames.push_back(std::make_unique<BrimFrameEntry>());
    BrimFrameEntry* frame = frames.back().get();
    // A frame is placed by its top-left corner, so half of the 20 px size is taken off: a centre
    // of 512 gives x 502.
    frame->x = cx - 10.0f;
    frame->y = cy - 10.0f;
    frame->width = frame->height = 20.0f;
    frame->record = def;
    return frame;
  }
  std::unique_ptr<BrimContextMenu> SpotMenu(float cx, float cy) {
    auto menu = std::make_unique<BrimContextMenu>(map);
    menu->openForSpot(Spot(cx, cy));
    return menu;
  }
  // Returns a copy of the record, so draws kept from one call stay valid after the next call
  // clears it.
  std::vector<drawtest::DrawCall> Draw(BrimContextMenu& menu) {
    render.draws.clear();
    render.Frame([&] {
      render::Graphics g(&render);
      menu.draw(&g);
    });
    return render.draws;
  }
  // The centre of the first draw of the named picture.
  static bool CentreOf(const std::vector<drawtest::DrawCall>& draws, std::map<render::Texture*, std::string>& names,
                       const std::string& name, float& x, float& y, uint32_t* diffuse = nullptr) {
    // The first match wins, and x, y and the colour stay untouched when there is none. Range
    // circles are lines and are passed over. Looking up an unknown texture adds an empty name to
    // the map, which is why it is taken by non-const reference.
    for (const drawtest::DrawCall& d : draws) {
      if (d.type == render::PT_LINELIST || d.texture == nullptr || names[d.texture] != name || d.vertices.empty())
        continue;
      const drawtest::Extent e = drawtest::ExtentOf(d);
      x = (e.minX + e.maxX) / 2;
      y = (e.minY + e.maxY) / 2;
      if (diffuse != nullptr) *diffuse = d.vertices.front().diffuse;
      return true;
    }
    return false;
  }

  // Declared before the map, so it is destroyed after it: the map is given images whose textures
  // come from this device.
  drawtest::TestRender render;
  std::map<render::Texture*, std::string> names;
  BrimMap map{worldtest::Listener()};
  std::vector<std::unique_ptr<SpotDef>> defs;
  std::vector<std::unique_ptr<BrimFrameEntry>> frames;
  std::vector<std::u16string> sounds;
};

// Colours within one step per channel (the device rounds).
bool NearColour(uint32_t got, uint32_t want) {
  // Channels are compared one by one, because a difference of the whole numbers would mix them.
  // 0xFFEF7070 against 0xFFF07070 differs by one step of red and passes.
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = static_cast<int>((got >> shift) & 0xFFu);
    const int b = static_cast<int>((want >> shift) & 0xFFu);
    if (std::abs(a - b) > 1) return false;
  }
  return true;
}

// Where the menu's own rule puts angle a at distance r (with its 3.14).
math::Point3 Expected(float cx, float cy, float angle, float r) {
  // Angle 0 points down the screen and 90 to the right, since y grows downwards. For a centre of
  // 512, 384, angle 90 at distance 80 gives about 592, 384.
  const float a = angle * 3.14f / 180.0f;
  return math::Point3(cx + std::sin(a) * r, cy + std::cos(a) * r, 0.0f);
}

TEST_F(ContextMenu, FreeSpotOffersTheTowersAtTheirSides) {
  struct Case {
    float cx, cy;
    std::vector<float> angles;  // of the items 10000, 20000, 30000, 40000
    float distance;             // once open
  };
  // A menu in the open spreads over the full circle, one near an edge over half of it. Four items
  // on 180 degrees have three gaps of 60: from 270 they stand at 270, 330, 390 and 450, which are
  // written here as 270, 330, 30 and 90. The half circle also has the larger radius, 104 instead
  // of 80.
  const Case cases[] = {
      {512.0f, 384.0f, {270.0f, 180.0f, 0.0f, 90.0f}, 80.0f},
      {512.0f, 120.0f, {270.0f, 330.0f, 30.0f, 90.0f}, 104.0f},  // top edge: 270 to 450
      {100.0f, 700.0f, {0.0f, 60.0f, 120.0f, 180.0f}, 104.0f},   // the x rule wins over the y rule
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cy);
    auto menu = SpotMenu(c.cx, c.cy);
    ASSERT_EQ(menu->items.size(), 4u);  // the tier and the unit are no candidates
    EXPECT_EQ(menu->priceOf(20000), 90.0f);
    // Setting the phase by hand skips the opening animation, so the items are drawn at their full
    // distance and can be hit.
    menu->phase = BrimContextMenu::kOpen;
    const std::vector<drawtest::DrawCall> draws = Draw(*menu);
    const int32_t ids[] = {10000, 20000, 30000, 40000};
    for (size_t i = 0; i < 4; ++i) {
      const math::Point3 want = Expected(c.cx, c.cy, c.angles[i], c.distance);
      float x = 0.0f, y = 0.0f;
      ASSERT_TRUE(CentreOf(draws, names, "tower" + std::to_string(ids[i]), x, y));
      EXPECT_NEAR(x, want.x, 1.0f) << ids[i];
      EXPECT_NEAR(y, want.y, 1.0f) << ids[i];
      EXPECT_EQ(menu->hitTest(want.x, want.y), ids[i]);
    }
  }
}

// The menu may be arranged again and again while it is up, so reversing must happen once: a second
// reversal would bring 10000 back to the front and swap the items on screen. The range 90 to 270
// passes through 180, which is straight up, away from the bottom edge.
TEST_F(ContextMenu, AnEdgeMenuReversesItsOrderOnlyTheFirstTime) {
  auto menu = SpotMenu(512.0f, 700.0f);  // bottom edge, away from the left and top
  menu->arrange();
  EXPECT_EQ(menu->items.front()->value, 40000);
  menu->arrange();
  EXPECT_EQ(menu->items.front()->value, 40000);
  EXPECT_EQ(menu->startAngle, 90.0f);
  EXPECT_EQ(menu->endAngle, 270.0f);
}

TEST_F(ContextMenu, OpensAndClosesInAFifthOfASecond) {
  auto menu = SpotMenu(512.0f, 384.0f);
  EXPECT_EQ(sounds, std::vector<std::u16string>{u"context_in"});
  EXPECT_EQ(worldtest::RecordingListener::Installed().events, std::vector<std::u16string>{u"tower_select"});
  // Half of the 0.2 s animation, so the open fraction is 0.1 / 0.2 = 0.5.
  menu->update(0.1f);
  EXPECT_EQ(menu->phase, BrimContextMenu::kOpening);
  EXPECT_FLOAT_EQ(menu->openFraction(), 0.5f);
  // Half open: 40 px out, at half alpha; nothing is hit yet.
  const std::vector<drawtest::DrawCall> draws = Draw(*menu);
  float x = 0.0f, y = 0.0f;
  uint32_t diffuse = 0;
  // The item 30000 stands at angle 0, straight below the spot, so the opening distance can be read
  // from y alone.
  ASSERT_TRUE(CentreOf(draws, names, "tower30000", x, y, &diffuse));
  EXPECT_NEAR(y - 384.0f, 40.0f, 1.0f);
  EXPECT_NEAR(static_cast<float>(diffuse >> 24), 127.5f, 1.0f);
  EXPECT_EQ(menu->hitTest(512.0f, 464.0f), -1);
  // The total of 0.21 s goes clearly past the end, so rounding cannot leave the menu one step
  // short of open.
  menu->update(0.11f);
  EXPECT_EQ(menu->phase, BrimContextMenu::kOpen);
  EXPECT_EQ(menu->timer, 0.0f);
  // Hits within 32 px of an item only.
  struct Hit {
    float dy;
    int32_t value;
  };
  // The limit itself is outside: 31.9 px away still hits, 32 px does not. The order of the probes
  // matters, as the last one misses and the check after the loop expects the hovered item to be
  // cleared.
  for (const Hit& h : {Hit{0.0f, 30000}, Hit{31.9f, 30000}, Hit{32.0f, -1}}) {
    EXPECT_EQ(menu->hitTest(512.0f, 464.0f + h.dy), h.value) << h.dy;
  }
  EXPECT_EQ(menu->hoverItem, nullptr);
  menu->close();
  // A second close() during the closing animation changes nothing, so the closing sound is
  // requested once. From here on the items can no longer be hit, although they are still on their
  // way in.
  menu->close();
  EXPECT_EQ(sounds, (std::vector<std::u16string>{u"context_in", u"context_out"}));
  EXPECT_EQ(menu->hitTest(512.0f, 464.0f), -1);
  menu->update(0.21f);
  // A menu that has closed reports phase 2 with active 0.
  EXPECT_EQ(menu->phase, BrimContextMenu::kOpen);
  EXPECT_EQ(menu->active, 0);
  EXPECT_TRUE(Draw(*menu).empty());
}

TEST_F(ContextMenu, TheMapDeletesAClosedMenuWhenItDraws) {
  map.services().setRunning(1);
  worldtest::ShowState(map, UiState::kPlaying);
  map.actors().setContextMenu(std::make_unique<BrimContextMenu>(map));  // no items: it goes inactive at its first draw
  render.Frame([&] {
    render::Graphics g(&render);
    map.draw(&g);
  });
  // The menu is still there after the draw that made it inactive, so the pointer may be read. The
  // map removes it one frame later, at its next draw.
  EXPECT_EQ(map.actors().contextMenu()->active, 0);
  render.Frame([&] {
    render::Graphics g(&render);
    map.draw(&g);
  });
  EXPECT_EQ(map.actors().contextMenu(), nullptr);
}

// The price of a tier is the sum of the steps from the current tier up to it. From 0, tier 2 costs
// 100 + 150 = 250; from 1 it costs only its own 150. A chain that runs in a circle or leads to a
// tier not among the candidates must still end, and then gives the tier's own cost: 50 for the
// third and 70 for the fifth.
TEST_F(ContextMenu, TierChainPrices) {
  UnitProto a, b, c, d, e;
  a.levelid = 1, a.require = 0, a.cost = 100.0f;
  b.levelid = 2, b.require = 1, b.cost = 150.0f;
  c.levelid = 3, c.require = 4, c.cost = 50.0f;  // c and d require each other
  d.levelid = 4, d.require = 3, d.cost = 60.0f;
  e.levelid = 5, e.require = 9, e.cost = 70.0f;  // its link was filtered out
  const std::vector<UnitProto*> candidates = {&a, &b, &c, &d, &e};
  struct Case {
    const UnitProto* tier;
    int32_t current;
    float price;
  };
  const Case cases[] = {{&a, 0, 100.0f}, {&b, 0, 250.0f}, {&b, 1, 150.0f}, {&c, 0, 50.0f}, {&e, 0, 70.0f}};
  for (const Case& k : cases) EXPECT_EQ(tierChainPrice(candidates, *k.tier, k.current), k.price) << k.tier->levelid;
}

TEST_F(ContextMenu, LockedSpotLabel) {
  struct Case {
    int32_t gold, crystals;
    std::string label;
  };
  // A price of zero is left out together with the separator, so with both at zero the label is
  // empty.
  const Case cases[] = {{150, 5, "$150; #5"}, {150, 0, "$150"}, {0, 5, "#5"}, {0, 0, ""}};
  for (const Case& c : cases) {
    BrimContextMenu menu{map};
    menu.openForLockedSpot(Spot(512.0f, 384.0f, c.gold, c.crystals));
    ASSERT_EQ(menu.items.size(), 1u);
    EXPECT_EQ(menu.items[0]->value, 1);
    EXPECT_EQ(menu.items[0]->label, c.label);
    EXPECT_EQ(menu.startAngle, 0.0f);
    EXPECT_EQ(menu.endAngle, 360.0f);
  }
}

TEST_F(ContextMenu, PriceAndLabelColours) {
  auto menu = SpotMenu(512.0f, 384.0f);
  menu->phase = BrimContextMenu::kOpen;
  // Each price text gets a coin of its own, so the coin of one item can be found among the draws.
  // The coin takes the colour of the text, which makes its diffuse value show whether the price
  // can be paid.
  for (BrimContextMenuItem* item : menu->items)
    item->priceText.setIcon(u'$', Image("coin" + std::to_string(item->value)));
  struct Case {
    int32_t gold;
    uint32_t colour;
  };
  // The price of 10000 is 70: having exactly that much is enough, one less turns the text red.
  for (const Case& c : {Case{70, 0xFFFFFFFFu}, Case{69, 0xFFF07070u}}) {
    map.economy().score()->gold = c.gold;
    float x = 0.0f, y = 0.0f;
    uint32_t diffuse = 0;
    ASSERT_TRUE(CentreOf(Draw(*menu), names, "coin10000", x, y, &diffuse));
    EXPECT_TRUE(NearColour(diffuse, c.colour)) << std::hex << diffuse;
    EXPECT_NEAR(y, 384.0f - 30.0f, 1.0f);  // above the item, at the plain radius
  }
  // The locked spot's label shows its gem, red while the player is short of either price.
  BrimContextMenu locked{map};
  locked.openForLockedSpot(Spot(512.0f, 384.0f, 150, 5));
  locked.phase = BrimContextMenu::kOpen;
  locked.items[0]->priceText.setIcon(u'#', Image("gem"));
  // Gold stays at exactly the price of 150, so only the crystals decide the colour below: 5 are
  // enough, 4 are not.
  map.economy().score()->gold = 150;
  struct Short {
    int32_t crystals;
    uint32_t colour;
  };
  for (const Short& s : {Short{5, 0xFFFFFFFFu}, Short{4, 0xFFFF0000u}}) {
    map.economy().score()->crystals = s.crystals;
    float x = 0.0f, y = 0.0f;
    uint32_t diffuse = 0;
    const std::vector<drawtest::DrawCall> draws = Draw(locked);
    ASSERT_TRUE(CentreOf(draws, names, "gem", x, y, &diffuse));
    EXPECT_TRUE(NearColour(diffuse, s.colour)) << std::hex << diffuse;
    // The buy picture is drawn in both cases, so being short changes the label's colour and does
    // not take the item away.
    EXPECT_TRUE(CentreOf(draws, names, "buy", x, y));
  }
}

TEST_F(ContextMenu, FreeSpotRangePreview) {
  auto menu = SpotMenu(512.0f, 384.0f);
  menu->phase = BrimContextMenu::kOpen;
  // The timer drives the pulse, and 0.5 is the middle of its cycle. A fixed value gives the second
  // circle a radius that can be worked out.
  menu->timer = 0.5f;
  // No hover: no preview.
  std::vector<drawtest::DrawCall> draws = Draw(*menu);
  float x = 0.0f, y = 0.0f;
  EXPECT_FALSE(CentreOf(draws, names, "radius", x, y));
  menu->hoverValue = 10000;  // r 300
  draws = Draw(*menu);
  ASSERT_TRUE(CentreOf(draws, names, "radius", x, y));
  int outer = 0, pulse = 0, other = 0;
  float width = 0.0f;
  for (const drawtest::DrawCall& d : draws) {
    const bool line = d.type == render::PT_LINELIST;
    if (!line && d.texture != nullptr && names[d.texture] == "radius") {
      float lo = 1e9f, hi = -1e9f;
      for (const drawtest::Vertex& v : d.vertices) lo = std::min(lo, v.x), hi = std::max(hi, v.x);
      width = hi - lo;
    }
    if (!line) continue;
    for (const drawtest::Vertex& v : d.vertices) {
      // Each end of a line is sorted by its distance from the spot: 150 is the range circle,
      // 84.375 the pulse. A circle of 36 lines has 72 ends, and an end at some other distance
      // would show in the third count.
      const float r = std::hypot(v.x - 512.0f, v.y - 384.0f);
      (std::fabs(r - 150.0f) < 1.5f ? outer : std::fabs(r - 84.375f) < 1.5f ? pulse : other) += 1;
    }
  }
  EXPECT_NEAR(width, 300.0f, 1.0f);  // 336 px scaled by r / 336
  // The range circle (r / 2) and the pulse at half its cycle (1.125 x 150 x 0.5).
  EXPECT_EQ(outer, 72);  // 36 lines each
  EXPECT_EQ(pulse, 72);
  EXPECT_EQ(other, 0);
  // Closing shows no preview.
  menu->close();
  EXPECT_FALSE(CentreOf(Draw(*menu), names, "radius", x, y));
}

TEST_F(ContextMenu, TowerRangePreview) {
  // Enough for the tower's cost of 70, so that building it succeeds.
  map.economy().score()->gold = 1000;
  BrimTower* tower = map.buildTower(map.services().protoDatabase()->findProto(10000), Spot(512.0f, 384.0f));
  ASSERT_NE(tower, nullptr);
  BrimContextMenu menu{map};
  menu.openForTower(tower);
  ASSERT_EQ(menu.items.size(), 2u);  // selling and the tier 1 (record 10001)
  menu.phase = BrimContextMenu::kOpen;
  menu.timer = 0.5f;
  // Angles and radius are needed by the loop below before the first draw, so the menu is arranged
  // by hand.
  menu.arrange();
  struct Case {
    const char* what;
    int32_t hover;  // item value under the pointer, -1 none
    float width;    // of the range picture
    float circle;   // 0: no circles
  };
  // The tier item has the value 1 and the range 320 of record 10001, so its picture is 320 wide
  // and its circle 320 / 2 = 160. The sell item has the value 0 and leaves the picture at its
  // natural 336.
  const Case cases[] = {
      {"no hover: the current tier", -1, 300.0f, 150.0f},
      {"the tier item", 1, 320.0f, 160.0f},
      {"the sell item: unscaled, no circles", 0, 336.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A probe far outside clears the hover left by the case before. The case without hover matches
    // no item in the loop and stays that way.
    menu.hitTest(-1000.0f, -1000.0f);
    for (BrimContextMenuItem* item : menu.items) {
      if (item->value == c.hover) {
        const math::Point3 p = menu.pointAt(item->angle, menu.radius);
        ASSERT_EQ(menu.hitTest(p.x, p.y), c.hover);
      }
    }
    float width = 0.0f;
    // The largest distance is kept, so the smaller pulse does not matter: at range 320 it is 90
    // against 160. Without lines it stays 0, which is what the sell case expects.
    float outer = 0.0f;
    for (const drawtest::DrawCall& d : Draw(menu)) {
      if (d.type == render::PT_LINELIST) {
        for (const drawtest::Vertex& v : d.vertices) outer = std::max(outer, std::hypot(v.x - 512.0f, v.y - 384.0f));
      } else if (d.texture != nullptr && names[d.texture] == "radius") {
        float lo = 1e9f, hi = -1e9f;
        for (const drawtest::Vertex& v : d.vertices) lo = std::min(lo, v.x), hi = std::max(hi, v.x);
        width = hi - lo;
      }
    }
    EXPECT_NEAR(width, c.width, 1.0f);
    EXPECT_NEAR(outer, c.circle, 1.5f);
  }
}

TEST_F(ContextMenu, TheTowerShowsOverTheRangePreviewWhileItsMenuIsUp) {
  SpriteSet set;
  auto* frame = new BrimFrameEntry();
  frame->image = Image("tower frame", 40);
  frame->width = frame->height = 40.0f;
  set.groups["idle"].push_back(frame);
  map.services().protoDatabase()->findProto(10000)->spriteSet = &set;
  map.economy().score()->gold = 1000;
  BrimTower* tower = map.buildTower(map.services().protoDatabase()->findProto(10000), Spot(512.0f, 384.0f));
  ASSERT_NE(tower, nullptr);
  // No update runs in this test, so the tower is made fully opaque by hand.
  ActorAccess::alpha(*tower) = 1.0f;
  const auto drawsFrame = [&](BrimContextMenu& menu) {
    float x = 0.0f, y = 0.0f;
    return CentreOf(Draw(menu), names, "tower frame", x, y);
  };
  BrimContextMenu menu{map};
  menu.openForTower(tower);
  menu.phase = BrimContextMenu::kOpen;
  EXPECT_TRUE(drawsFrame(menu));
  menu.close();
  // The tower leaves the menu's draws as soon as closing starts, not when the closing animation
  // ends.
  EXPECT_FALSE(drawsFrame(menu));
  // The tower still stands on the map, but a menu opened for a free spot has no tower of its own
  // to draw over the preview.
  auto spotMenu = SpotMenu(300.0f, 300.0f);
  spotMenu->phase = BrimContextMenu::kOpen;
  EXPECT_FALSE(drawsFrame(*spotMenu));
  // The set is a local of this test and ends before the map does, so the record must let go of it.
  map.services().protoDatabase()->findProto(10000)->spriteSet = nullptr;
}

TEST_F(ContextMenu, AddonIconsAndStarTiersDrawTheirIcons) {
  auto menu = SpotMenu(512.0f, 384.0f);
  menu->phase = BrimContextMenu::kOpen;
  const std::vector<drawtest::DrawCall> draws = Draw(*menu);
  // Two addons of 10000 (at 270 degrees): 60 and 120 degrees on from 270, 35 px out.
  const math::Point3 item = Expected(512.0f, 384.0f, 270.0f, 80.0f);
  const struct {
    const char* name;
    float angle;
  } icons[] = {{"aim", 330.0f}, {"gold", 390.0f}};
  for (const auto& icon : icons) {
    const math::Point3 want = Expected(item.x, item.y, icon.angle, 35.0f);
    float x = 0.0f, y = 0.0f;
    ASSERT_TRUE(CentreOf(draws, names, icon.name, x, y)) << icon.name;
    EXPECT_NEAR(x, want.x, 1.0f);
    EXPECT_NEAR(y, want.y, 1.0f);
  }
  // A one-star record shows "ui/lvl2" instead of its tower icon.
  BrimContextMenu tiers{map};
  BrimContextMenuItem* star = tiers.addItem(1);
  star->record = createUpgradedProto(10001);
  star->ownsRecord = true;
  tiers.centreX = 512.0f;
  tiers.centreY = 384.0f;
  tiers.phase = BrimContextMenu::kOpen;
  float x = 0.0f, y = 0.0f;
  EXPECT_TRUE(CentreOf(Draw(tiers), names, "lvl2", x, y));
}

}  // namespace
