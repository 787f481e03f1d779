// Units on a small network: their record, walking, death with its reward, explosions,
// children, raising and leaks at the goal. Fixed dt throughout.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PathFixture.h"
#include "RecordSheet.h"
#include "game/world/BrimEffect.h"
#include "game/world/BrimEffects.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimRoutes.h"
#include "game/world/BrimUnit.h"
#include "game/world/BrimWaves.h"
#include "game/world/Game.h"
#include "game/world/MapActors.h"
#include "game/world/MapContent.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapFlow.h"
#include "game/world/MapServices.h"
#include "game/world/SpriteSet.h"
#include "support/ActorAccess.h"
#include "support/RecordingListener.h"
#include "support/Wiring.h"

namespace {

// Spawn 1 through 2 to the goal 3, two straight links of 400 px.
const std::string kNetwork = network(point(1, 100, 300, kSpawn) + point(2, 500, 300) + point(3, 900, 300, kGoal),
                                     link(1, 2, 300, 300) + link(2, 3, 700, 300));

// Columns of the test sheet; every record walks at 100 px/s unless it says otherwise.
const std::string kSheet =
    "id;parent;health;speed;cost;strength;fps;levelid;straight;air;carrier;raiseDead;r;explodeStr;explodeRadius\n"
    "1;-1;100;100;10;1;10;0;0;0;0;0;0;0;0\n"
    "2;1;150;100;10;1;10;2;0;0;0;0;0;0;0\n"
    "3;1;200;100;10;1;10;3;0;0;0;0;0;0;0\n"
    "4;-1;50;100;10;2.5;10;0;0;0;0;0;0;0;0\n"
    "5;-1;40;200;10;1;10;0;1;1;0;0;0;0;0\n"
    "6;-1;40;100;10;1;0;0;0;0;0;0;0;0;0\n"
    "7;-1;40;100;10;1;10;0;0;0;0;0;0;30;50\n"
    "8;-1;40;100;10;1;10;0;0;0;1;0;0;0;0\n"
    "9;-1;40;50;10;1;10;0;0;0;0;1;100;0;0\n"
    "11;-1;10;100;1;1;10;0;0;0;0;0;0;0;0\n"
    "12;-1;40;100;10;1;10;0;0;0;0;0;0;0;0\n"
    "39;-1;10;100;1;1;10;0;0;0;0;0;0;0;0\n";

using worldtest::databaseOf;

// Each test runs against a real map that holds one empty wave, the three-point network and records
// parsed from a text sheet. Spawn files an entry in that wave and returns the unit the map makes
// from it, ActorAccess then forces the fields a case needs, and Step or a bare updateUnits moves
// time on. The entries stay in the wave after their units are gone, so a test reads a unit's end
// from its entry. Units are held by plain pointers that are good only until the wave manager
// removes the unit.
class Units : public ::testing::Test {
 protected:
  void SetUp() override {
    map = std::make_unique<BrimMap>(worldtest::Listener());
    Game::setMap(map.get());
    map->content().setWaves(std::make_unique<BrimWaveManager>());
    map->economy().createScore();
    map->content().setRoutes(std::make_unique<BrimRoutes>());
    map->services().setFloatingIcons(std::make_unique<FloatingIcons>());
    map->services().setProtoDatabase(databaseOf(kSheet));
    worldtest::ShowState(*map, UiState::kPlaying);
    map->economy().setLives(25.0f);
    loadNetwork(*map, kNetwork);
    wave = new BrimWaveProto();
    map->content().waves()->waves.push_back(wave);
  }
  // The map goes while Game still points at it, and before the sprite sets, which the records
  // refer to by bare pointer and which die with the fixture after this.
  void TearDown() override {
    map.reset();
    Game::setMap(nullptr);
    worldtest::RecordingListener::Installed().clear();
  }

  // Replaces every record, and with them any sprite set that Dress attached, so call it before
  // Dress and Spawn. The old database is let go before the new sheet is parsed.
  void Records(const std::string& sheet) {
    map->services().setProtoDatabase(nullptr);
    map->services().setProtoDatabase(databaseOf(sheet));
  }

  // Sprite groups of the record: frames of "walk", "death" and "special".
  void Dress(int id, size_t walk, size_t death, size_t special) {
    auto set = std::make_unique<SpriteSet>();
    const std::pair<const char*, size_t> groups[] = {{"walk", walk}, {"death", death}, {"special", special}};
    for (const auto& [name, count] : groups) {
      // A count of 0 never touches the map of groups, so that group is absent rather than present
      // and empty.
      for (size_t i = 0; i < count; ++i) set->groups[name].push_back(new BrimFrameEntry());
    }
    UnitProto* record = map->services().protoDatabase()->findProto(id);
    record->spriteSet = set.get();
    // The record got only a bare pointer. Keeping the set here lets a record be dressed twice, as
    // DeathTable does with record 1, while the earlier set stays valid to the end of the test.
    sets.push_back(std::move(set));
  }

  // The default upgrade of 1 selects the base record, so most tests get exactly the row they name.
  // The entry goes into the wave before the unit is made, which makes wave->entries.back() the
  // entry of the latest plain spawn.
  BrimUnit* Spawn(int id, int upgrade = 1, float laneY = -65.0f) {
    auto* entry = new BrimWaveUnitEntry();
    entry->id = id;
    entry->upgrade = upgrade;
    entry->y = laneY;
    entry->wave = wave;
    entry->markSpawned();
    wave->entries.push_back(entry);
    return map->spawnUnit(entry, map->findSpawn());
  }

  // Units' frames and the wave manager's removal, as the map runs them.
  void Step(float dt, int frames = 1) {
    // The order matters: updateUnits lets units walk, die or leak, and the wave manager then drops
    // those no longer alive. Tests that call updateUnits alone do so to read a finished unit,
    // which is still in the list at that point.
    for (int i = 0; i < frames; ++i) {
      map->updateUnits(dt);
      map->content().waves()->update(*map, dt);
    }
  }

  // Counts by the id the entry asked for, not by the tier's record: a unit spawned as 1 with
  // upgrade 0 uses record 3 but counts as 1.
  size_t Count(int id) const {
    size_t n = 0;
    for (const BrimUnit* u : map->content().waves()->units) n += u->entry()->id == id ? 1 : 0;
    return n;
  }

  std::unique_ptr<BrimMap> map;
  BrimWaveProto* wave = nullptr;
  std::vector<std::unique_ptr<SpriteSet>> sets;
};

TEST_F(Units, TierSelection) {
  // An upgrade above 1 selects the tier whose levelid is one less: upgrade 4 gives levelid 3,
  // record 3.
  struct Case {
    int id;
    int upgrade;
    int record;
  } cases[] = {
      {1, 1, 1},    // upgrade 1: the base
      {1, 0, 3},    // no upgrade: the last tier
      {1, 3, 2},    // upgrade 3: levelid 2
      {1, 4, 3},    // levelid 3
      {12, 0, 12},  // a base without tiers stands for every tier
      {12, 5, 12},
  };
  for (const Case& c : cases) {
    BrimUnit* unit = Spawn(c.id, c.upgrade);
    ASSERT_NE(unit->getProto(), nullptr);
    EXPECT_EQ(unit->getProto()->id, c.record) << c.id << " upgrade " << c.upgrade;
  }
}

TEST_F(Units, KillGoldWithTheEnemyCostBonus) {
  map->economy().setEnemyCostBonus(0.15f);
  BrimUnit* unit = Spawn(1);
  unit->takeDamage(500.0f);
  Step(0.1f);
  EXPECT_EQ(unit->state(), UnitState::kDying);
  // The cost of 10 with a 15% bonus is 11.5, and the reward comes out as 12, so the half is not
  // cut off.
  EXPECT_EQ(map->economy().score()->gold, 12);
  EXPECT_EQ(map->economy().score()->killGold, 12);
  ASSERT_EQ(map->services().floatingIcons()->icons.size(), 1u);
  EXPECT_EQ(map->services().floatingIcons()->icons[0]->kind, 4);
  EXPECT_EQ(map->services().floatingIcons()->icons[0]->text, u"+ 12");
}

TEST_F(Units, DeathTable) {
  constexpr UnitState D = UnitState::kDying;
  constexpr UnitState F = UnitState::kFading;
  constexpr std::nullopt_t gone = std::nullopt;
  // A new row needs one entry per 0.1 s frame, with gone for the frame that removes the unit. In
  // the first row the fade loses 0.15 a frame: six frames after the change to fading it has lost
  // 0.9, and the seventh takes it past 1. That makes seven F entries, the first being the change
  // itself.
  struct Case {
    const char* what;
    int id;
    size_t deathFrames;
    // state after each 0.1 s frame from the killing blow on
    std::vector<std::optional<UnitState>> states;
  } cases[] = {
      // two death frames at 10 fps: dying for 0.2 s, then fading for 1/1.5 s
      {"frames", 1, 2, {D, D, F, F, F, F, F, F, F, gone}},
      {"no death frames", 1, 0, {D, gone}},
      {"fps 0", 6, 2, {D, F, F, F, F, F, F, F, gone}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dress(c.id, 2, c.deathFrames, 0);
    BrimUnit* unit = Spawn(c.id);
    // Starts from full opacity with no fade under way, so that the frames counted below belong to
    // the death alone.
    ActorAccess::fade(*unit) = 1.0f;
    ActorAccess::fadeSpeed(*unit) = 0.0f;
    unit->takeDamage(1000.0f);
    for (size_t i = 0; i < c.states.size(); ++i) {
      Step(0.1f);
      // Once the unit is removed its pointer is dead, so presence is read from the list, and the
      // ASSERT below stops the test before a removed unit could be read.
      const bool present = !map->content().waves()->units.empty();
      if (!c.states[i]) {
        EXPECT_FALSE(present) << "frame " << i;
      } else {
        ASSERT_TRUE(present) << "frame " << i;
        EXPECT_EQ(unit->state(), *c.states[i]) << "frame " << i;
      }
    }
    // State 2 marks an entry whose unit was killed; one that leaked ends in 3, as in
    // WalksTwoLinksToTheGoal.
    EXPECT_EQ(wave->entries.back()->state(), 2);
    map->content().waves()->clearUnits();
  }
}

TEST_F(Units, DamageIgnoredWhileDyingOrFading) {
  BrimUnit* unit = Spawn(1);
  for (UnitState state : {UnitState::kDying, UnitState::kFading}) {
    ActorAccess::state(*unit) = state;
    ActorAccess::health(*unit) = 5.0f;
    unit->takeDamage(3.0f);
    EXPECT_EQ(unit->health(), 5.0f);
  }
  // Health is still the 5 set in the loop, so a hit of 3 leaves 2. A hit that counts also ends
  // invisibility at once and shows the health bar for 2.5 s.
  ActorAccess::state(*unit) = UnitState::kWalking;
  ActorAccess::invisibleTime(*unit) = 3.0f;
  unit->takeDamage(3.0f);
  EXPECT_EQ(unit->health(), 2.0f);
  EXPECT_EQ(unit->invisibleTime(), 0.0f);
  EXPECT_EQ(unit->healthBarTime(), 2.5f);
}

TEST_F(Units, ExplosionSparesDyingUnits) {
  Dress(1, 2, 2, 0);
  BrimUnit* bomber = Spawn(7);
  BrimUnit* near = Spawn(1);
  BrimUnit* dying = Spawn(1);
  BrimUnit* fading = Spawn(1);
  BrimUnit* far = Spawn(1);
  for (BrimUnit* u : {bomber, near, dying, fading, far}) ActorAccess::x(*u) = ActorAccess::drawX(*u) = 200.0f;
  // Only the walked position moves; the drawn one stays at 200, on top of the bomber. That the far
  // unit is spared shows the blast measures walked positions: 51 px is outside the radius of 50,
  // while exactly 50 is inside.
  ActorAccess::x(*far) = 251.0f;
  ActorAccess::x(*near) = 250.0f;  // on the radius
  ActorAccess::state(*dying) = UnitState::kDying;
  ActorAccess::state(*fading) = UnitState::kFading;
  const float full = near->health();
  bomber->takeDamage(100.0f);
  // A frame of no length sets off the explosion without letting anyone walk, which would spoil the
  // exact distances.
  map->updateUnits(0.0f);
  EXPECT_EQ(near->health(), full - 30.0f);
  EXPECT_EQ(dying->health(), full);
  EXPECT_EQ(fading->health(), full);
  EXPECT_EQ(far->health(), full);
  ASSERT_EQ(map->actors().spriteEffects().size(), 1u);
}

TEST_F(Units, CarrierChildren) {
  struct Case {
    float progress;
    float expected[3];
  } cases[] = {{0.05f, {0.0f, 0.1f, 0.2f}}, {0.99f, {0.85f, 0.95f, 1.05f}}};
  // Children stand 0.1 apart along the link. Near its start the first is held at 0 instead of
  // going negative, and near its end the group is moved back to begin at 0.85, though the last may
  // still pass 1.
  for (const Case& c : cases) {
    BrimUnit* carrier = Spawn(8, 2);
    ActorAccess::progress(*carrier) = c.progress;
    ActorAccess::x(*carrier) = 123.0f;
    map->spawnChildren(carrier, 3);
    ASSERT_EQ(Count(11), 3u);
    int i = 0;
    for (BrimUnit* u : map->content().waves()->units) {
      if (u->entry()->id != 11) continue;
      EXPECT_FLOAT_EQ(u->progress(), c.expected[i++]);
      EXPECT_EQ(u->routeIndex(), carrier->routeIndex());
      // The position is the carrier's own and is not worked out from the child's progress.
      EXPECT_EQ(u->x(), 123.0f);
      EXPECT_EQ(u->entry()->upgrade, 2);
      EXPECT_EQ(u->entry()->x, -1.0f);
      EXPECT_EQ(u->entry()->wave, wave);
    }
    map->content().waves()->clearUnits();
  }
}

TEST_F(Units, ChildrenMadeInTheUnitPassWalkInThatFrame) {
  BrimUnit* carrier = Spawn(8);
  carrier->takeDamage(1000.0f);
  Step(0.1f);
  for (BrimUnit* u : map->content().waves()->units) {
    if (u->entry()->id == 11) {
      EXPECT_GT(u->linkTime(), 0.0f);
    }
  }
  // Without this count the loop above would pass even if no child had been made.
  EXPECT_EQ(Count(11), 3u);
}

TEST_F(Units, ChildWithoutARecordIsNotMade) {
  Records("id;parent;health;speed;carrier\n8;-1;40;100;1\n");
  BrimUnit* carrier = Spawn(8);
  carrier->takeDamage(1000.0f);
  map->updateUnits(0.0f);
  // Just the carrier remains, since the wave manager has not run. The three children still leave
  // entries in the wave, and those are closed with state 2 as if killed.
  EXPECT_EQ(map->content().waves()->units.size(), 1u);
  ASSERT_EQ(wave->entries.size(), 4u);
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(wave->entries[i]->state(), 2);
}

TEST_F(Units, RaiseTable) {
  struct Case {
    const char* what;
    float raiserX;
    float raiserSlow;
    UnitState raiserState;
    bool raised;
  } cases[] = {
      {"in reach", 150.0f, 0.0f, UnitState::kWalking, true},
      {"out of reach", 250.0f, 0.0f, UnitState::kWalking, false},
      {"dying raiser", 150.0f, 0.0f, UnitState::kDying, false},
      {"held in place", 150.0f, 50.0f, UnitState::kHeld, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BrimUnit* raiser = Spawn(9);
    ActorAccess::x(*raiser) = ActorAccess::drawX(*raiser) = c.raiserX;
    ActorAccess::y(*raiser) = ActorAccess::drawY(*raiser) = 300.0f;
    ActorAccess::state(*raiser) = c.raiserState;
    ActorAccess::slow(*raiser) = c.raiserSlow;
    BrimUnit* dead = Spawn(1);
    ActorAccess::x(*dead) = ActorAccess::drawX(*dead) = 100.0f;
    ActorAccess::y(*dead) = ActorAccess::drawY(*dead) = 300.0f;
    ActorAccess::progress(*dead) = 0.3f;
    // The call is made on the fallen unit, which looks for a raiser that has it in reach. The
    // risen unit, id 39, takes over its place and progress and joins at the end of the list.
    dead->raiseDead();
    EXPECT_EQ(Count(39), c.raised ? 1u : 0u);
    if (c.raised) {
      BrimUnit* risen = map->content().waves()->units.back();
      EXPECT_EQ(risen->state(), UnitState::kCasting);
      EXPECT_FLOAT_EQ(risen->progress(), 0.3f);
      EXPECT_EQ(risen->x(), 100.0f);
      EXPECT_EQ(raiser->state(), UnitState::kCasting);
      // A raised unit is not raised again.
      risen->raiseDead();
      EXPECT_EQ(Count(39), 1u);
    }
    map->content().waves()->clearUnits();
  }
}

TEST_F(Units, WalksTwoLinksToTheGoal) {
  Dress(1, 4, 0, 0);
  BrimUnit* unit = Spawn(1);
  ASSERT_EQ(unit->route(), (std::vector<int32_t>{1, 2, 3}));
  Step(0.1f);
  EXPECT_GT(unit->x(), 100.0f);
  EXPECT_EQ(unit->routeIndex(), 0);
  int frames = 1;
  // The limit of 200 frames ends the test if the unit never arrives. The unit is its list's only
  // member, so a list that is not empty means the pointer is still good.
  while (!map->content().waves()->units.empty() && frames < 200) {
    if (unit->routeIndex() == 1) {
      // The second link may begin a little before point 2 at x 500, hence the 50 px of slack.
      EXPECT_GE(unit->x(), 450.0f);
    }
    Step(0.1f);
    ++frames;
  }
  EXPECT_TRUE(map->content().waves()->units.empty());
  // 800 px at 100 px/s, give or take the trajectory's sampling.
  EXPECT_NEAR(frames, 80, 6);
  EXPECT_EQ(wave->entries[0]->state(), 3);
  EXPECT_EQ(map->economy().lives(), 24.0f);
  EXPECT_EQ(map->economy().score()->leaks, 1);
}

TEST_F(Units, HeldUnitNeitherWalksNorAnimates) {
  Dress(1, 4, 0, 0);
  BrimUnit* unit = Spawn(1);
  Step(0.1f);
  const float x = unit->x();
  const float t = unit->animTime();
  // A slow equal to the record's speed of 100 leaves nothing to walk with.
  ActorAccess::slow(*unit) = 100.0f;
  map->updateUnits(0.1f);
  EXPECT_EQ(unit->x(), x);
  EXPECT_EQ(unit->animTime(), t);
}

TEST_F(Units, StraightFlyer) {
  // Straight flyers ignore slow and haste: 200 px/s for 0.5 s takes both of the first rows from
  // 100 to 200, where (200 - 150) * 3 would have given 175. The long frame covers 2000 px of an
  // 800 px route and must end at the goal, not beyond it.
  struct Case {
    const char* what;
    float slow;
    float haste;
    float dt;
    float x;  // after one frame; 0: at the goal
  } cases[] = {
      {"plain", 0.0f, 1.0f, 0.5f, 200.0f},
      {"slowed and hasted", 150.0f, 3.0f, 0.5f, 200.0f},
      {"long frame", 0.0f, 1.0f, 10.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BrimUnit* unit = Spawn(5);
    ASSERT_EQ(unit->route(), (std::vector<int32_t>{1, 3}));
    ActorAccess::slow(*unit) = c.slow;
    ActorAccess::haste(*unit) = ActorAccess::targetHaste(*unit) = c.haste;
    // Long enough that the haste cannot run out within even the 10 s frame.
    ActorAccess::hasteTime(*unit) = 100.0f;
    map->updateUnits(c.dt);
    if (c.x == 0.0f) {
      EXPECT_FALSE(unit->alive());
      EXPECT_TRUE(unit->reachedGoal());
    } else {
      EXPECT_FLOAT_EQ(unit->x(), c.x);
      EXPECT_EQ(unit->drawX(), unit->x());
      EXPECT_FALSE(unit->facingLeft());
    }
    map->content().waves()->clearUnits();
  }
}

TEST_F(Units, ShortRoutes) {
  // A unit with no route dies without counting as a leak; one whose route is a single point counts
  // as having arrived.
  BrimUnit* none = Spawn(1);
  ActorAccess::route(*none).clear();
  BrimUnit* one = Spawn(1);
  ActorAccess::route(*one) = {3};
  map->updateUnits(0.1f);
  EXPECT_FALSE(none->alive());
  EXPECT_FALSE(none->reachedGoal());
  EXPECT_FALSE(one->alive());
  EXPECT_TRUE(one->reachedGoal());
  EXPECT_EQ(map->economy().score()->leaks, 1);
}

TEST_F(Units, LeaksAfterTheLastLife) {
  map->economy().setLives(1.0f);
  BrimUnit* first = Spawn(4);
  BrimUnit* second = Spawn(4);
  worldtest::RecordingListener& screens = worldtest::RecordingListener::Installed();
  screens.clear();
  map->mobReachedGoal(first);
  // A strength of 2.5 against one life stops at 0 and does not go negative.
  EXPECT_EQ(map->economy().lives(), 0.0f);
  EXPECT_EQ(map->uiState(), UiState::kDefeat);
  const std::vector<std::string> lost = {"livesChanged", "hideTutorial", "levelStateChanged 2",
                                         "speedChanged", "gemsChanged",  "levelEnded defeat"};
  EXPECT_EQ(screens.heard, lost);
  // The screen is put back to playing so that a second defeat would show, and the list is cleared
  // afterwards to drop whatever that change itself reported.
  worldtest::ShowState(*map, UiState::kPlaying);
  screens.heard.clear();
  map->mobReachedGoal(second);
  EXPECT_EQ(map->uiState(), UiState::kPlaying);          // lost once
  EXPECT_EQ(screens.heard, std::vector<std::string>{});  // and told once
  EXPECT_EQ(map->economy().lives(), 0.0f);
  EXPECT_EQ(map->economy().score()->leaks, 2);
  // Each leak adds its strength without the fraction: 2 + 2, not 2.5 + 2.5 = 5.
  EXPECT_EQ(map->economy().score()->leakedStrength, 4);
}

TEST_F(Units, FindUnitsInCircleIsInclusive) {
  BrimUnit* on = Spawn(1);
  BrimUnit* off = Spawn(1);
  ActorAccess::drawX(*on) = 150.0f;
  ActorAccess::drawX(*off) = 150.01f;
  ActorAccess::drawY(*on) = ActorAccess::drawY(*off) = 0.0f;
  std::vector<BrimUnit*> found;
  // The last argument is a diameter: 100 reaches 50 px, to x 150 exactly. Drawn positions are
  // searched, the only ones set here.
  map->content().waves()->findUnitsInCircle(100.0f, 0.0f, 100.0f, found);
  EXPECT_EQ(found, (std::vector<BrimUnit*>{on}));
}

TEST_F(Units, MarkedUnitForgottenWhenRemoved) {
  BrimUnit* unit = Spawn(1);
  map->actors().markUnit(unit);
  // Removal must clear the mark too, or the map would keep a pointer to a unit that no longer
  // exists.
  ActorAccess::alive(*unit) = 0;
  map->content().waves()->update(*map, 0.1f);
  EXPECT_EQ(map->actors().markedUnit(), nullptr);
}

}  // namespace
