// What units and towers put in the map's draw lists: groups and frames by state, lists,
// flip, placement, tower directions and the health bar.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <memory>
#include <string>
#include <vector>

#include "game/world/BoardInput.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimTower.h"
#include "game/world/BrimUnit.h"
#include "game/world/BrimWaves.h"
#include "game/world/Game.h"
#include "game/world/MapActors.h"
#include "game/world/MapContent.h"
#include "game/world/MapDrawLists.h"
#include "game/world/MapServices.h"
#include "game/world/SpriteSet.h"
#include "support/ActorAccess.h"
#include "support/RecordingListener.h"
#include "support/Wiring.h"

namespace {

class Drawing : public ::testing::Test {
 protected:
  void SetUp() override {
    map = std::make_unique<BrimMap>(worldtest::Listener());
    Game::setMap(map.get());
    map->content().setWaves(std::make_unique<BrimWaveManager>());
    tinyxml2::XMLDocument doc;
    tinyxml2::XMLElement* data = doc.NewElement("data");
    doc.InsertEndChild(data);
    tinyxml2::XMLElement* units = doc.NewElement("units");
    data->InsertEndChild(units);
    // Kinds 1 to 3 are units: plain, air and ice. 100 and 200 are used as towers, and 200 is the
    // rotating one. Only the units are dressed in SetUp; a tower test has to call Dress for its
    // own id.
    loadSheetTextAsXml(
        "id;parent;health;speed;fps;air;ice;rotating\n1;-1;100;10;10;0;0;0\n2;-1;100;10;10;1;0;0\n3;-1;100;10;10;0;1;0\n"
        "100;-1;0;0;10;0;0;0\n200;-1;0;0;10;0;0;1\n",
        units, doc);
    map->services().setProtoDatabase(std::make_unique<ProtoDatabase>(data));
    // Has to follow setProtoDatabase, because Dress looks the record up there and writes the
    // sprite set into it.
    for (int id : {1, 2, 3}) Dress(id);
  }
  void TearDown() override {
    // The lists are reached through the map, so what the draws filed must be dropped before the
    // map is reset.
    map->drawLists().discardFiled();
    map.reset();
    Game::setMap(nullptr);
    worldtest::RecordingListener::Installed().clear();
  }

  // Groups of three frames each, frame i of group g at x = 10 * i, tagged "g:i".
  SpriteSet* Dress(int id, const std::vector<std::string>& groups = {"walk", "death", "special"}, size_t count = 3) {
    // The record gets a raw pointer while the fixture keeps ownership. Dressing the same id again
    // swaps the record's set, but the earlier one stays alive in sets. The id must exist in the
    // sheet, since the lookup result is dereferenced unchecked.
    auto set = std::make_unique<SpriteSet>();
    for (const std::string& g : groups) {
      for (size_t i = 0; i < count; ++i) {
        auto* f = new BrimFrameEntry();
        f->tag = g + ":" + std::to_string(i);
        f->x = 10.0f * static_cast<float>(i);
        f->width = 20.0f;
        f->height = 40.0f;
        set->groups[g].push_back(f);
      }
    }
    map->services().protoDatabase()->findProto(id)->spriteSet = set.get();
    sets.push_back(std::move(set));
    return sets.back().get();
  }

  // Creates the unit through the wave manager, as the map holds it, so findUnitAt can find it
  // later. The entry is kept in entries because createUnit receives a bare pointer to it. A test
  // that needs a different sprite set calls Dress before this.
  BrimUnit* Unit(int id) {
    auto* entry = new BrimWaveUnitEntry();
    entry->id = id;
    entry->upgrade = 1;
    entries.emplace_back(entry);
    BrimUnit* u = map->content().waves()->createUnit(*map, entry, nullptr);
    ActorAccess::fade(*u) = 1.0f;
    return u;
  }

  std::unique_ptr<BrimMap> map;
  // These vectors outlive the map: TearDown resets it, while they go with the fixture. The
  // pointers handed to records and units therefore stay valid for as long as the map exists.
  std::vector<std::unique_ptr<SpriteSet>> sets;
  std::vector<std::unique_ptr<BrimWaveUnitEntry>> entries;
};

// The frame is animation time times fps, cut to a whole number and held at the group's last frame:
// 0.15 s gives 1, 5 s gives 50 and is held at 2. Fading shows the last death frame even at time 0.
// The ice unit keeps its walk frame when held, unlike the plain unit tested below the table.
TEST_F(Drawing, FramesByState) {
  struct Case {
    int id;
    UnitState state;
    float animTime;
    const char* frame;  // "" nothing drawn
  } cases[] = {
      {1, UnitState::kWalking, 0.15f, "walk:1"}, {1, UnitState::kWalking, 5.0f, "walk:2"},
      {1, UnitState::kDying, 0.0f, "death:0"},   {1, UnitState::kCasting, 0.25f, "special:2"},
      {1, UnitState::kFading, 0.0f, "death:2"},  {1, static_cast<UnitState>(3), 0.0f, ""},  // a number no state has
      {3, UnitState::kHeld, 0.1f, "walk:1"},
  };
  for (const Case& c : cases) {
    BrimUnit* u = Unit(c.id);
    ActorAccess::state(*u) = c.state;
    ActorAccess::animTime(*u) = c.animTime;
    // Clearing the sprite first makes the comparison see what this draw() chose, which matters for
    // the case that expects nothing.
    ActorAccess::sprite(*u) = nullptr;
    u->draw(nullptr);
    EXPECT_EQ(u->sprite() != nullptr ? u->sprite()->tag : std::string(), c.frame) << c.state << " " << c.animTime;
  }
  // Held: death frame 1 or 2 at random; the world's animation time is left alone.
  BrimUnit* held = Unit(1);
  ActorAccess::state(*held) = UnitState::kHeld;
  ActorAccess::animTime(*held) = 0.7f;
  // The pick is random, so one draw would prove little; twenty draws make a frame outside the
  // allowed pair likely to show up.
  for (int i = 0; i < 20; ++i) {
    held->draw(nullptr);
    EXPECT_TRUE(held->sprite()->tag == "death:1" || held->sprite()->tag == "death:2");
  }
  EXPECT_EQ(held->animTime(), 0.7f);
}

TEST_F(Drawing, ListsAndFlip) {
  BrimUnit* ground = Unit(1);
  BrimUnit* raised = Unit(1);
  // A raised layer is enough to move a ground kind to the air list, so that list holds two
  // entries: this unit and the flyer.
  ActorAccess::layer(*raised) = 1.0f;
  BrimUnit* flyer = Unit(2);
  ASSERT_EQ(flyer->shadow(), nullptr);  // no shadow picture for this kind
  for (BrimUnit* u : {ground, raised, flyer}) u->draw(nullptr);
  EXPECT_EQ(map->drawLists().groundList().size(), 1u);
  EXPECT_EQ(map->drawLists().airList().size(), 2u);
  EXPECT_TRUE(map->drawLists().airShadowList().empty());
  ActorAccess::facingLeft(*ground) = true;
  ActorAccess::alpha(*ground) = 0.5f;
  ActorAccess::drawY(*ground) = 77.0f;
  ground->draw(nullptr);
  // The second draw adds another entry for the same unit, so the newest one, at the back, carries
  // the changed flip, alpha and drawY.
  const BrimFrameEntry* e = map->drawLists().groundList().back();
  EXPECT_TRUE(e->flipped);
  EXPECT_FLOAT_EQ(e->colour.w, 0.5f);
  EXPECT_EQ(e->sortKey, 77.0f);
}

TEST_F(Drawing, FlipSignOfThePlacement) {
  // One frame at x 10, width 20, height 40; no base, a set of 30 x 40.
  BrimUnit* u = Unit(1);
  // The set's width enters the expected sum twice with opposite signs and cancels out, but a wrong
  // sign on either term would shift the result by 30.
  ActorAccess::setWidth(*u) = 30.0f;
  ActorAccess::setHeight(*u) = 40.0f;
  ActorAccess::drawX(*u) = 100.0f;
  ActorAccess::drawY(*u) = 200.0f;
  ActorAccess::animTime(*u) = 0.1f;  // frame 1 at x 10
  for (bool left : {false, true}) {
    ActorAccess::facingLeft(*u) = left;
    u->draw(nullptr);
    math::Transform2D t = map->drawLists().groundList().back()->transform;
    float ox = 0.0f, oy = 0.0f;
    t.GetMatrix().TransformPoint(0.0f, 0.0f, ox, oy);
    // Facing right gives 10 + 10 - 15 + 100 + 15 = 120, facing left gives 80. The frame's centre
    // is 10 + 20 / 2 = 20 from the set's left edge, so it lands 20 to either side of drawX. The
    // height is 220 both ways, as flipping leaves y alone.
    const float s = left ? 1.0f : -1.0f;
    EXPECT_FLOAT_EQ(ox, 20.0f * s * -0.5f - 10.0f * s + 15.0f * s + 100.0f - 15.0f * s) << left;
    EXPECT_FLOAT_EQ(oy, 20.0f + 0.0f - 20.0f + 20.0f + 200.0f) << left;
  }
}

TEST_F(Drawing, APressMarksTheUnitWhoseDrawnFrameItHits) {
  // A base point off the frame's centre: a box mirrored the wrong way would miss the picture.
  SpriteSet* set = Dress(1, {"", "walk"}, 3);
  set->groups[""].front()->x = 4.0f;
  set->groups[""].front()->y = 30.0f;
  BrimUnit* u = Unit(1);
  ActorAccess::drawX(*u) = 300.0f;
  ActorAccess::drawY(*u) = 200.0f;
  ActorAccess::corpseDrop(*u) = 6.0f;
  ActorAccess::animTime(*u) = 0.1f;  // walk frame 1: x 10, 20 x 40
  math::Rect box;
  EXPECT_EQ(map->content().waves()->findUnitAt(300, 206), nullptr);  // never drawn: nothing to pick
  worldtest::ShowState(*map, UiState::kPlaying);
  for (bool left : {false, true}) {
    SCOPED_TRACE(left);
    ActorAccess::facingLeft(*u) = left;
    u->draw(nullptr);
    // The expected box centre is taken from the filed transform rather than worked out again,
    // which ties picking to the picture as drawn.
    math::Transform2D t = map->drawLists().groundList().back()->transform;
    float cx = 0.0f, cy = 0.0f;
    t.GetMatrix().TransformPoint(0.0f, 0.0f, cx, cy);  // the frame's drawn centre
    box = u->getBounds();
    EXPECT_FLOAT_EQ(box.x, cx);
    EXPECT_FLOAT_EQ(box.y, cy);
    EXPECT_EQ(box.width, 20.0f);
    EXPECT_EQ(box.height, 40.0f);
    // Edges inside, one pixel beyond them outside.
    const int32_t x0 = static_cast<int32_t>(cx - 10.0f), y0 = static_cast<int32_t>(cy - 20.0f);
    EXPECT_EQ(map->content().waves()->findUnitAt(x0, y0), u);
    EXPECT_EQ(map->content().waves()->findUnitAt(x0 + 20, y0 + 40), u);
    EXPECT_EQ(map->content().waves()->findUnitAt(x0 - 1, y0), nullptr);
    EXPECT_EQ(map->content().waves()->findUnitAt(x0, y0 + 41), nullptr);
    // A press on it marks it; a press on nothing keeps the mark; outside play nothing is marked.
    map->actors().markUnit(nullptr);
    // The same press is made first in the pause menu and then in play, so the UI state is the one
    // thing that differs between no mark and a mark.
    worldtest::ShowState(*map, UiState::kPauseMenu);
    worldtest::Input().onTouchDown(*map, x0 + 10, y0 + 20);
    EXPECT_EQ(map->actors().markedUnit(), nullptr);
    worldtest::ShowState(*map, UiState::kPlaying);
    worldtest::Input().onTouchDown(*map, x0 + 10, y0 + 20);
    EXPECT_EQ(map->actors().markedUnit(), u);
    worldtest::Input().onTouchDown(*map, x0 + 200, y0);
    EXPECT_EQ(map->actors().markedUnit(), u);
  }
  // The first in list order wins.
  BrimUnit* second = Unit(1);
  // Copying position, drop, time and facing makes both boxes coincide, so the list order alone
  // decides which unit is found.
  ActorAccess::drawX(*second) = u->drawX();
  ActorAccess::drawY(*second) = u->drawY();
  ActorAccess::corpseDrop(*second) = u->corpseDrop();
  ActorAccess::animTime(*second) = u->animTime();
  ActorAccess::facingLeft(*second) = u->facingLeft();
  second->draw(nullptr);
  box = u->getBounds();
  EXPECT_EQ(map->content().waves()->findUnitAt(static_cast<int32_t>(box.x), static_cast<int32_t>(box.y)), u);
}

// Shown for a living, damaged unit with bar time left. Green is the health share, 50 of 100 giving
// 0.5. Alpha is full at 2.5 s and half at 0.25 s, which fits a fade over the last half second.
// Full, zero or negative health, no time left, or dying hides the bar.
TEST_F(Drawing, HealthBarCases) {
  struct Case {
    float health;
    float barTime;
    UnitState state;
    bool shown;
    float green;
    float alpha;
  } cases[] = {
      {100, 2.5f, UnitState::kWalking, false, 0, 0},  {0, 2.5f, UnitState::kWalking, false, 0, 0},
      {50, 2.5f, UnitState::kWalking, true, 0.5f, 1}, {50, 0.25f, UnitState::kWalking, true, 0.5f, 0.5f},
      {50, 0.0f, UnitState::kWalking, false, 0, 0},   {50, 2.5f, UnitState::kDying, false, 0, 0},
      {-5, 2.5f, UnitState::kWalking, false, 0, 0},
  };
  for (const Case& c : cases) {
    BrimUnit* u = Unit(1);
    ActorAccess::health(*u) = c.health * u->getMaxHealth() / 100.0f;  // shares of the full health
    ActorAccess::healthBarTime(*u) = c.barTime;
    ActorAccess::state(*u) = c.state;
    float red = 0, green = 0, a = 0;
    EXPECT_EQ(u->healthBar(red, green, a), c.shown) << c.health << " " << c.barTime;
    if (c.shown) {
      EXPECT_FLOAT_EQ(green, c.green);
      EXPECT_FLOAT_EQ(a, c.alpha);
    }
    EXPECT_EQ(u->health(), c.health * u->getMaxHealth() / 100.0f);  // drawing keeps the world as it is
  }
}

TEST_F(Drawing, TowerDirectionsAndFrames) {
  // The circle has 32 steps of 11.25 degrees, counted down from 31: 90 / 11.25 = 8 and 31 - 8 =
  // 23. 359 falls in step 31 and gives 0, while 360 wraps round to the result for 0.
  struct Case {
    float heading;
    int32_t direction;
  } cases[] = {{0.0f, 31}, {90.0f, 23}, {360.0f, 31}, {359.0f, 0}};
  for (const Case& c : cases) EXPECT_EQ(BrimTower::directionIndex(c.heading), c.direction) << c.heading;

  // 128 frames are 32 directions of 4 frames. Direction 23 starts at 23 * 4 = 92, and firing for
  // 0.25 s at 10 fps adds 2, giving 94.
  SpriteSet* rotating = Dress(200, {""}, 128);
  (void)rotating;
  BrimTower tower(*map);
  tower.setRecord(map->services().protoDatabase()->findProto(200));
  ActorAccess::heading(tower) = 90.0f;
  ActorAccess::state(tower) = TowerState::kIdle;
  EXPECT_EQ(tower.currentFrame()->tag, ":92");
  ActorAccess::state(tower) = TowerState::kFiring;
  ActorAccess::animTime(tower) = 0.25f;
  EXPECT_EQ(tower.currentFrame()->tag, ":94");

  Dress(100, {"idle", "blast"}, 3);
  BrimTower plain(*map);
  plain.setRecord(map->services().protoDatabase()->findProto(100));
  ActorAccess::state(plain) = TowerState::kIdle;
  ActorAccess::animTime(plain) = 0.5f;  // past the idle length: frame 0
  EXPECT_EQ(plain.currentFrame()->tag, "idle:0");
  ActorAccess::state(plain) = TowerState::kFiring;
  // The time is still 0.5 s, past the three frames of the blast. Unlike idle, which falls back to
  // frame 0, firing holds the last frame, and so does the arc reload below.
  EXPECT_EQ(plain.currentFrame()->tag, "blast:2");
  ActorAccess::state(plain) = TowerState::kArcReload;
  ActorAccess::animTime(plain) = 0.3f;
  EXPECT_EQ(plain.currentFrame()->tag, "blast:2");
}

TEST_F(Drawing, TowerPlacement) {
  SpriteSet* set = Dress(100, {"idle"}, 1);
  BrimTower tower(*map);
  tower.setRecord(map->services().protoDatabase()->findProto(100));  // a 20 x 40 set
  ActorAccess::anchorX(tower) = 300.0f;
  ActorAccess::anchorY(tower) = 400.0f;
  ActorAccess::state(tower) = TowerState::kIdle;
  const BrimFrameEntry* frame = tower.currentFrame();
  float ox = 0, oy = 0;
  // Without a base point: the set's middle and bottom on the anchor.
  math::Transform2D t = tower.placement(*frame);
  t.GetMatrix().TransformPoint(0.0f, 0.0f, ox, oy);
  EXPECT_FLOAT_EQ(ox, 300.0f + 10.0f - 10.0f);
  EXPECT_FLOAT_EQ(oy, 400.0f + 20.0f - 40.0f);
  auto* base = new BrimFrameEntry();
  base->x = 4.0f;
  base->y = 30.0f;
  // Added after setRecord and the first placement, so the second call has to look the base point
  // up afresh. Its (4, 30) now sits on the anchor in place of (10, 40), moving the centre to (306,
  // 390).
  set->groups["base_point"].push_back(base);
  t = tower.placement(*frame);
  t.GetMatrix().TransformPoint(0.0f, 0.0f, ox, oy);
  EXPECT_FLOAT_EQ(ox, 300.0f + 10.0f - 4.0f);
  EXPECT_FLOAT_EQ(oy, 400.0f + 20.0f - 30.0f);
}

}  // namespace
