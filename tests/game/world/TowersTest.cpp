// Towers, their shots and the map's building and selling, on small sheets with a fixed dt.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <memory>
#include <string>
#include <vector>

#include "WorldFixture.h"
#include "game/model/ParamSet.h"
#include "game/world/BrimBullet.h"
#include "game/world/BrimEffects.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimRoutes.h"
#include "game/world/BrimTower.h"
#include "game/world/BrimUnit.h"
#include "game/world/BrimWaves.h"
#include "game/world/Game.h"
#include "game/world/LocalStrings.h"
#include "game/world/MapActors.h"
#include "game/world/MapClock.h"
#include "game/world/MapContent.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapServices.h"
#include "game/world/SpriteAnimator.h"
#include "game/world/SpriteSet.h"
#include "support/ActorAccess.h"
#include "support/RecordingListener.h"

namespace {

const std::string kNetwork = network(point(1, 0, 0, kSpawn) + point(2, 1000, 0, kGoal), link(1, 2, 500, 0));

// Each kind after 1 sets one flag of its own, so a different outcome can be traced to that flag.
// Kinds 6 and 7 also have an r of 100, which their effect on towers is measured by.
const std::string kUnits =
    "id;parent;health;speed;cost;strength;air;fire_dmg_only;poisonImmun;ice;blocktower;debufftower;r\n"
    "1;-1;100;100;10;1;0;0;0;0;0;0;0\n"
    "2;-1;100;100;10;1;1;0;0;0;0;0;0\n"
    "3;-1;100;100;10;1;0;1;0;0;0;0;0\n"
    "4;-1;100;100;10;1;0;0;1;0;0;0;0\n"
    "5;-1;100;100;10;1;0;0;0;1;0;0;0\n"
    "6;-1;100;100;10;1;0;0;0;0;1;0;100\n"
    "7;-1;100;100;10;1;0;0;0;0;0;1;100\n";

// 100: instant, 200: homing, 300: straight, 400: arc, 500: beam, 600: income; 10/20: tiers.
const std::string kTowers =
    "id;parent;levelid;r;strength;cooldown;speed;cost;ammoid;aimed;air;teleportEnemy;goldIncome;health;fps;"
    "tierUpdates;tierK;tierCost;hold;dot\n"
    "100;-1;0;200;10;1;-1;75;2001;0;0;0;0;0;10;2;0.5;30;0;0\n"
    "101;100;1;300;20;0.5;-1;150;2001;0;0;0;0;0;10;0;0;0;0;0\n"
    "102;100;2;200;10;1;-1;150;2001;0;0;0;0;0;10;0;0;0;1;1\n"
    "200;-1;0;400;10;1;100;75;2002;1;1;0;0;0;10;0;0;0;0;0\n"
    "300;-1;0;400;10;1;100;75;2002;0;0;0;0;0;10;0;0;0;0;0\n"
    "400;-1;0;400;10;4;100;75;2003;0;0;0;0;0;10;0;0;0;0;0\n"
    "500;-1;0;400;10;1;-1;75;2001;0;0;1;0;0;10;0;0;0;0;0\n"
    "600;-1;0;400;-1;1;0;75;0;0;0;0;5;25;10;0;0;0;0;0\n"
    "700;-1;0;400;10;1;100;75;2004;0;0;0;0;0;10;0;0;0;0;0\n";

// For ammunition the r is used whole as the reach of a blast, 50 px here, whereas a tower's 200
// gives a range of 100.
const std::string kAmmo = "id;parent;r\n2001;-1;0\n2002;-1;50\n2003;-1;50\n2004;-1;50\n";

// A unit of a case: record, place, health, state and invisibility.
struct Placed {
  int id;
  float x, y, health;
  UnitState state = UnitState::kWalking;
  float invisible = 0.0f;
};

// The tests build towers on the small sheets above, mostly at the origin, and write private state
// through ActorAccess to reach a situation directly. They then run the tower, the bullet list or
// the whole map, depending on which part is being tested.
class Towers : public worldtest::WorldTest {
 protected:
  void SetUp() override { SetUpWorld(kNetwork, kUnits, kTowers, kAmmo); }

  // The result keeps the order of the list, so an index in a case names the same unit in both.
  std::vector<BrimUnit*> Place(const std::vector<Placed>& units) {
    std::vector<BrimUnit*> made;
    for (const Placed& u : units) {
      made.push_back(Unit(u.id, u.x, u.y, u.health));
      ActorAccess::state(*made.back()) = u.state;
      ActorAccess::invisibleTime(*made.back()) = u.invisible;
    }
    return made;
  }
};

// Each case searches the range and then lets the tower choose. When ready, the marked unit comes
// first, then the lowest health, then the nearer and then the earlier unit. When not ready, the
// search reaches 100 px further and the nearest unit is taken whatever its health.
TEST_F(Towers, CandidatesAndTargets) {
  struct Case {
    const char* what;
    int tower;
    std::vector<Placed> units;
    bool markSecond;
    bool ready;
    int expected;  // index of the chosen unit, -1 none
  } cases[] = {
      {"on the range edge is out", 100, {{1, 100, 0, 100}}, false, true, -1},
      {"just inside", 100, {{1, 99.9f, 0, 100}}, false, true, 0},
      {"dying and fading are not candidates",
       100,
       {{1, 10, 0, 100, UnitState::kDying}, {1, 10, 0, 100, UnitState::kFading}},
       false,
       true,
       -1},
      {"ground tower skips flyers", 100, {{2, 10, 0, 1}, {1, 50, 0, 100}}, false, true, 1},
      {"air tower keeps to the flyers", 200, {{1, 10, 0, 1}, {2, 80, 0, 90}, {2, 60, 0, 50}}, false, true, 2},
      {"equal lowest health: the nearer", 100, {{1, 60, 0, 50}, {1, 30, 0, 50}, {1, 10, 0, 80}}, false, true, 1},
      {"equally near: the earlier", 100, {{1, 0, 30, 50}, {1, 30, 0, 50}}, false, true, 0},
      {"the marked unit in range", 100, {{1, 10, 0, 10}, {1, 50, 0, 90}}, true, true, 1},
      {"pre-aim: nearest, the mark ignored", 100, {{1, 150, 0, 10}, {1, 120, 0, 90}, {1, 199, 0, 1}}, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BrimTower* tower = Build(c.tower);
    const std::vector<BrimUnit*> made = Place(c.units);
    // A case that marks the second unit must list at least two.
    map->actors().markUnit(c.markSecond ? made[1] : nullptr);
    std::vector<BrimUnit*> candidates;
    tower->findUnitsInRange(candidates, c.ready ? 0 : 100);
    BrimUnit* chosen = candidates.empty() ? nullptr : tower->chooseTarget(candidates, nullptr, c.ready);
    EXPECT_EQ(chosen, c.expected < 0 ? nullptr : made[static_cast<size_t>(c.expected)]);
    // The mark and the units go before the tower is sold, so every case starts on an empty map.
    map->actors().markUnit(nullptr);
    map->content().waves()->clearUnits();
    map->sellTower(tower);
  }
}

// The current target is kept although the other unit is both nearer and weaker. A mark overrides
// it, but only when the tower is ready, and a target that is no longer among the candidates gives
// way.
TEST_F(Towers, KeptTargetAndMark) {
  BrimTower* tower = Build(100);
  BrimUnit* a = Unit(1, 10, 0, 10);
  BrimUnit* b = Unit(1, 50, 0, 90);
  std::vector<BrimUnit*> candidates{a, b};
  EXPECT_EQ(tower->chooseTarget(candidates, b, true), b);
  map->actors().markUnit(a);
  EXPECT_EQ(tower->chooseTarget(candidates, b, true), a);
  EXPECT_EQ(tower->chooseTarget(candidates, b, false), b);  // the mark counts only in range
  EXPECT_EQ(tower->chooseTarget({a}, b, false), a);         // a target gone from the list is dropped
}

// A step's target is the one a search of the range (then of the pre-aim band) and the
// choice give, whatever the tower aimed at before: a kept target is looked at where it
// stands, and only a search finds another.
TEST_F(Towers, AStepTargetsWhatTheSearchAndTheChoiceGive) {
  struct Case {
    const char* what;
    int tower;
    std::vector<Placed> units;
    int target;  // index of the unit aimed at before the step, -1 none
    int marked;  // index of the marked unit, -1 none
    int expected;
  } cases[] = {
      {"a target in range is kept over a weaker one", 100, {{1, 50, 0, 90}, {1, 10, 0, 10}}, 0, -1, 0},
      {"a target in the pre-aim band gives way to one in range", 100, {{1, 150, 0, 1}, {1, 10, 0, 90}}, 0, -1, 1},
      {"a target on the range edge is out", 100, {{1, 100, 0, 10}, {1, 90, 0, 90}}, 0, -1, 1},
      {"an invisible target is dropped", 100, {{1, 50, 0, 10, UnitState::kWalking, 1.0f}, {1, 60, 0, 90}}, 0, -1, 1},
      {"a dying target is dropped", 100, {{1, 50, 0, 10, UnitState::kDying}, {1, 60, 0, 90}}, 0, -1, 1},
      {"a ground tower drops a flying target", 100, {{2, 50, 0, 10}, {1, 60, 0, 90}}, 0, -1, 1},
      {"an air tower keeps a flying target", 200, {{2, 50, 0, 90}, {2, 60, 0, 10}}, 0, -1, 0},
      {"the marked unit in range wins over the target", 100, {{1, 50, 0, 10}, {1, 60, 0, 90}}, 0, 1, 1},
      {"the marked unit out of range leaves the target", 100, {{1, 50, 0, 90}, {1, 150, 0, 10}}, 0, 1, 0},
      {"an invisible marked unit leaves the target",
       100,
       {{1, 50, 0, 90}, {1, 60, 0, 10, UnitState::kWalking, 1.0f}},
       0,
       1,
       0},
      {"the marked unit in range is taken without a target", 100, {{1, 50, 0, 10}, {1, 60, 0, 90}}, -1, 1, 1},
      {"in the pre-aim band the target is kept over a nearer one", 100, {{1, 190, 0, 90}, {1, 120, 0, 10}}, 0, -1, 0},
      {"in the pre-aim band without a target: the nearest", 100, {{1, 190, 0, 10}, {1, 120, 0, 90}}, -1, -1, 1},
      {"in the pre-aim band the mark does not count", 100, {{1, 190, 0, 90}, {1, 120, 0, 10}}, 0, 1, 0},
      {"beyond the pre-aim band the target is let go", 100, {{1, 200, 0, 10}}, 0, -1, -1},
      {"a tower that never shoots aims at nothing", 600, {{1, 50, 0, 10}}, 0, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BrimTower* tower = Build(c.tower);
    const std::vector<BrimUnit*> made = Place(c.units);
    // Turns an index of the table into a unit, with -1 standing for none.
    const auto at = [&](int i) { return i < 0 ? nullptr : made[static_cast<size_t>(i)]; };
    ActorAccess::target(*tower) = at(c.target);
    map->actors().markUnit(at(c.marked));
    // What the search and the choice give before the step, as a whole-list walk would.
    BrimUnit* searched = nullptr;
    // The tier in use is asked for its strength: -1, as in tower 600, means that the tower never
    // shoots, and then no search is made.
    const UnitProto* tier = tower->getTierProto(-1);
    if (tier == nullptr || tier->strength != -1.0f) {
      std::vector<BrimUnit*> candidates;
      tower->findUnitsInRange(candidates, 0);
      if (!candidates.empty()) {
        searched = tower->chooseTarget(candidates, tower->target(), true);
      } else {
        // The wider search runs only when the range itself is empty, so a unit in range is
        // preferred to one in the band beyond it. The list is still empty at this point, so
        // nothing is entered twice.
        tower->findUnitsInRange(candidates, 100);
        if (!candidates.empty()) searched = tower->chooseTarget(candidates, tower->target(), false);
      }
    }
    // The search is compared with the table before the step runs, so a failure shows whether the
    // choice or the step went wrong.
    EXPECT_EQ(searched, at(c.expected));
    tower->update(0.01f);
    EXPECT_EQ(tower->target(), at(c.expected));
    map->actors().markUnit(nullptr);
    map->sellTower(tower);
    map->content().waves()->clearUnits();
  }
}

// The spot's multipliers are its set's values as they stand, the absent ones 0 (the range
// then counts 1), also after the set changes under a tower that has asked for them.
TEST_F(Towers, RangeAndDamageFollowTheSpotsParameters) {
  struct Case {
    const char* what;
    std::string params;
    float range, damageMult;
  } cases[] = {
      {"none", "", 100.0f, 0.0f},
      {"a zero radius counts 1", "<param name=\"radius_mult\" value=\"0\"/>", 100.0f, 0.0f},
      {"both", "<param name=\"radius_mult\" value=\"1.5\"/><param name=\"damage_mult\" value=\"2\"/>", 150.0f, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BrimTower* tower = Build(100, 0, 0, c.params);
    EXPECT_FLOAT_EQ(tower->getRange(), c.range);
    EXPECT_FLOAT_EQ(tower->spotDamageMult(), c.damageMult);
    EXPECT_FLOAT_EQ(tower->spotRadiusMult(), tower->spotParam("radius_mult"));
    // The spot's record is a SpotDef that carries the parameter set. Changing it in place, after
    // the tower has read it once, shows that no old multiplier is kept: 100 x 3 gives 300.
    ParamSet& set = *static_cast<SpotDef*>(tower->spot()->record)->params;
    set.values["radius_mult"] = 3.0f;
    set.values["damage_mult"] = 5.0f;
    EXPECT_FLOAT_EQ(tower->getRange(), 300.0f);
    EXPECT_FLOAT_EQ(tower->spotDamageMult(), 5.0f);
    map->sellTower(tower);
  }
}

// Towers turn 360 degrees a second. In 0.1 s that is 36, so 10 becomes 46; in 0.05 s it is 18, so
// 350 passes 0 and ends at 8. In 0.5 s it would be 180, more than the 30 still missing, so the
// tower stops at 40.
TEST_F(Towers, Turning) {
  struct Case {
    const char* what;
    float heading;
    float desired;
    float dt;
    float after;
  } cases[] = {
      {"180 apart turns up without wrapping", 10.0f, 190.0f, 0.1f, 46.0f},
      {"the short way through 0", 350.0f, 20.0f, 0.05f, 8.0f},
      {"stops at the heading", 10.0f, 40.0f, 0.5f, 40.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BrimTower* tower = Build(100);
    ActorAccess::state(*tower) = TowerState::kSeeking;
    ActorAccess::heading(*tower) = c.heading;
    ActorAccess::desiredHeading(*tower) = c.desired;
    tower->update(c.dt);
    EXPECT_NEAR(tower->heading(), c.after, 1e-3);
    map->sellTower(tower);
  }
}

TEST_F(Towers, SectorSnapThenFireAfterTheBlast) {
  BrimTower* tower = Build(100);
  BrimUnit* unit = Unit(1, 0, 50);      // straight down: heading 0
  // A heading in the same sector as the target is set to the target's direction at once, not
  // turned there, which is why exactly 0 is expected below.
  ActorAccess::heading(*tower) = 5.0f;  // same sector
  tower->update(0.1f);
  EXPECT_EQ(tower->target(), unit);
  EXPECT_EQ(tower->heading(), 0.0f);
  // Aligned, it starts firing; without blast frames the shot goes in the same step and
  // hits at the bullets' pass.
  ASSERT_EQ(map->actors().bullets()->bullets.size(), 1u);
  map->actors().bullets()->update(0.1f);
  EXPECT_EQ(unit->health(), 90.0f);
  EXPECT_EQ(tower->state(), TowerState::kIdle);
  EXPECT_FLOAT_EQ(tower->cooldownTimer(), 1.0f);
}

// map->updateTowers handles blockers and debuffers for all towers in one pass. Three towers stand
// far apart, so each meets its own kind of unit, and the later passes check that nothing is
// remembered from the one before.
TEST_F(Towers, TheWholePassFindsBlockersAndDebuffersAsEachTowerAloneDoes) {
  BrimTower* nearBlocker = Build(100, 0, 0);
  BrimTower* nearDebuffer = Build(100, 600, 0);
  BrimTower* alone = Build(100, 300, 600);
  Unit(1, 0, 40);
  BrimUnit* blocker = Unit(6, 50, 0);  // at half its r: inclusive
  Unit(7, 600, 100);                   // at its r
  BrimUnit* held = Unit(6, 300, 590);  // held in place: blocks nothing
  // A slow of 100 holds the unit in place, and a held unit does not block, although it stands 10
  // px from the tower.
  ActorAccess::slow(*held) = 100.0f;
  map->updateTowers(0.1f);
  ASSERT_NE(nearBlocker->disableMark(), nullptr);
  EXPECT_EQ(nearDebuffer->disableMark(), nullptr);
  EXPECT_EQ(nearDebuffer->debuffed(), 1);
  // The two marks play at their own pace.
  EXPECT_EQ(nearBlocker->disableMark()->animator->fps, 20.0f);
  ASSERT_NE(nearDebuffer->debuffMark(), nullptr);
  EXPECT_EQ(nearDebuffer->debuffMark()->animator->fps, 10.0f);
  EXPECT_EQ(alone->disableMark(), nullptr);
  EXPECT_EQ(alone->debuffed(), 0);
  // The next pass sees who joined, moved or left meanwhile.
  Unit(7, 300, 620);
  // One pixel beyond the 50 px at which a blocker still reaches the tower.
  ActorAccess::x(*blocker) = ActorAccess::drawX(*blocker) = 51.0f;
  map->updateTowers(0.1f);
  EXPECT_EQ(nearBlocker->disableMark(), nullptr);
  EXPECT_EQ(alone->debuffed(), 1);
  map->content().waves()->clearUnits();
  map->updateTowers(0.1f);
  EXPECT_EQ(nearDebuffer->debuffed(), 0);
  EXPECT_EQ(alone->debuffed(), 0);
}

// A tower with blast frames lets its shot go once those frames have played. A debuffer in reach
// lengthens the reload from 1 to 1.5 s, unless a spell's boost guards the tower.
TEST_F(Towers, FiringTimeAndDebuff) {
  struct Case {
    bool debuffer;
    bool spellGuard;
    float cooldown;
  } cases[] = {{false, false, 1.0f}, {true, false, 1.5f}, {true, true, 1.0f}};
  for (const Case& c : cases) {
    BrimTower* tower = Build(100);
    ActorAccess::boostedBySpell(*tower) = c.spellGuard;
    SpriteSet set;
    for (int i = 0; i < 3; ++i) set.groups["blast"].push_back(new BrimFrameEntry());
    UnitProto* record = map->services().protoDatabase()->findProto(100);
    record->spriteSet = &set;
    BrimUnit* unit = Unit(1, 0, 50);
    // At 90 px the debuffer is within its r of 100.
    if (c.debuffer) Unit(7, 0, 90);
    // The step that starts the firing already counts: this one and the next two make up the 0.3 s,
    // so the shot leaves in the third.
    tower->update(0.1f);  // aligned: firing starts
    ASSERT_EQ(tower->state(), TowerState::kFiring);
    tower->update(0.1f);
    EXPECT_TRUE(map->actors().bullets()->bullets.empty());  // 3 frames at 10 fps: 0.3 s
    tower->update(0.1f);
    map->actors().bullets()->update(0.1f);
    EXPECT_EQ(unit->health(), 90.0f);
    EXPECT_FLOAT_EQ(tower->cooldownTimer(), c.cooldown);
    EXPECT_EQ(tower->debuffed() != 0, c.debuffer && !c.spellGuard);
    // The record outlives this pass of the loop and the set does not, so the pointer is taken back
    // first.
    record->spriteSet = nullptr;
    map->content().waves()->clearUnits();
    map->sellTower(tower);
  }
}

TEST_F(Towers, DisabledTowerIsFrozen) {
  BrimTower* tower = Build(100);
  ActorAccess::cooldownTimer(*tower) = 0.5f;
  ActorAccess::heading(*tower) = 100.0f;
  BrimUnit* blocker = Unit(6, 50, 0);  // exactly at half its r: inclusive
  Unit(1, 0, 50);
  tower->update(0.1f);
  // A blocked tower stands still altogether: its reload does not run, it does not turn and it
  // picks no target, although a unit is in range.
  EXPECT_EQ(tower->cooldownTimer(), 0.5f);
  EXPECT_EQ(tower->heading(), 100.0f);
  EXPECT_EQ(tower->target(), nullptr);
  ASSERT_NE(tower->disableMark(), nullptr);
  // The mark is also listed among the map's animations and must leave that list when the tower is
  // free again.
  EXPECT_EQ(map->actors().animations().size(), 1u);
  ActorAccess::slow(*blocker) = 100.0f;  // held in place: no longer blocks
  tower->update(0.1f);
  EXPECT_EQ(tower->disableMark(), nullptr);
  EXPECT_TRUE(map->actors().animations().empty());
  // The reload goes on from where it stopped, 0.5 - 0.1, in the same step that frees the tower.
  EXPECT_FLOAT_EQ(tower->cooldownTimer(), 0.4f);
  ActorAccess::slow(*blocker) = 0.0f;
  // The blocker can block again here, so the spell's boost alone keeps the tower free.
  ActorAccess::boostedBySpell(*tower) = 1;
  tower->update(0.1f);
  EXPECT_EQ(tower->disableMark(), nullptr);
}

// The strength of -1 keeps the tower from aiming. Its payment is the goldIncome of 5 times the
// spot's income_mult: 0 when the spot names none, 10 for a multiplier of 2.
TEST_F(Towers, IncomeTowerNeverAimsAndPaysItsShare) {
  BrimTower* tower = Build(600);
  Unit(1, 0, 50);
  tower->update(0.1f);
  EXPECT_EQ(tower->target(), nullptr);
  const int gold = map->economy().score()->gold;
  tower->payIncome();  // no "income_mult": nothing, but the text is shown
  EXPECT_EQ(map->economy().score()->gold, gold);
  EXPECT_EQ(map->services().floatingIcons()->icons.back()->text, u"+0");
  EXPECT_EQ(tower->state(), TowerState::kFiring);
  BrimTower* paid = Build(600, 0, 0, "<param name=\"income_mult\" value=\"2\"/>");
  paid->payIncome();
  EXPECT_EQ(map->economy().score()->gold, gold + 10);
}

TEST_F(Towers, KillGoldWithAnIncomeTowerCovering) {
  map->economy().setEnemyCostBonus(0.15f);
  // The tower's range is 200, so the unit at 100 px is covered. The unit is priced at 10, and the
  // bonus set above together with the tower brings the kill to 15.
  Build(600);  // health 25: a quarter more
  BrimUnit* unit = Unit(1, 100, 0);
  unit->takeDamage(1000.0f);
  map->updateUnits(0.1f);
  EXPECT_EQ(map->economy().score()->killGold, 15);
}

TEST_F(Towers, UpgradeTexts) {
  // The string table is shared by the whole program, so it is kept here and put back at the end.
  // The checks between are EXPECTs, which do not leave the test early, so the last line is reached
  // even when one fails.
  const auto saved = LocalStrings::Instance()->table;
  LocalStrings::Instance()->loadText(
      "towerUpgradeInfoRange;R%+d%%\ntowerUpgradeInfoDamage;D%d\ntowerUpgradeInfoRof;F%+d%%\ntowerUpgradeInfoIncome;I%d\n");
  BrimTower* tower = Build(100);
  map->economy().score()->gold = 200;
  tower->upgrade(7, 10.0f);   // no such tier
  // The price is compared with its fraction: 200 gold do not cover 200.5.
  tower->upgrade(1, 200.5f);  // too dear
  EXPECT_EQ(tower->chosenTier(), 0);
  EXPECT_TRUE(worldtest::RecordingListener::Installed().events.empty());  // failed upgrades tell the tutorial nothing
  // The fraction is dropped when paying, so 150.7 takes 150 and leaves 50.
  tower->upgrade(1, 150.7f);
  EXPECT_EQ(worldtest::RecordingListener::Installed().events, std::vector<std::u16string>{u"tower_upgraded"});
  EXPECT_EQ(tower->chosenTier(), 1);
  EXPECT_EQ(map->economy().score()->gold, 50);
  // Tier 101 against 100: the r goes from 200 to 300, +50%; the strength from 10 to 20, 100%; the
  // cooldown from 1 to 0.5 s, which doubles the rate, +100%.
  EXPECT_EQ(map->services().floatingIcons()->icons.back()->text, u"R+50%D100F+100%");  // printf-style templates
  EXPECT_EQ(map->services().floatingIcons()->icons.back()->life, 2.5f);
  EXPECT_EQ(tower->getTierProto(-1)->id, 101);
  BrimTower* same = Build(100);
  map->economy().score()->gold = 200;
  same->upgrade(2, 0.0f);  // equal range, damage and rate: no line
  EXPECT_EQ(map->services().floatingIcons()->icons.back()->text, u"");
  LocalStrings::Instance()->table = saved;
}

// A step costs the tierCost of the row, 30, so 29 gold buy nothing and 100 leave 70. The boost is
// worked out anew each frame: a second frame still shows 100 and 5 and does not add them again.
TEST_F(Towers, InTierStepsLastAndCostTheKindsPrice) {
  BrimTower* tower = Build(100);
  map->economy().score()->gold = 29;
  tower->tierStep();
  EXPECT_EQ(tower->tierSteps(), 0);
  map->economy().score()->gold = 100;
  tower->tierStep();
  EXPECT_EQ(map->economy().score()->gold, 70);
  EXPECT_EQ(tower->tierSteps(), 1);
  for (int frame = 0; frame < 2; ++frame) {
    map->updateTowers(0.1f);
    EXPECT_FLOAT_EQ(tower->boost()->r, 100.0f);  // 1 x 0.5 x 200
    EXPECT_FLOAT_EQ(tower->boost()->strength, 5.0f);
  }
  // The boost joins the r before it is halved: (200 + 100) / 2.
  EXPECT_FLOAT_EQ(tower->getRange(), 150.0f);
}

TEST_F(Towers, BuildPriceAndRefunds) {
  UnitProto* record = map->services().protoDatabase()->findProto(100);
  // A price with a fraction shows both rules at once: 79 gold are too few for 79.6, but with 80
  // just 79 are taken and 1 is left.
  record->cost = 79.6f;
  map->economy().score()->gold = 79;
  EXPECT_EQ(map->buildTower(record, Spot(0, 0)), nullptr);
  EXPECT_EQ(map->economy().score()->gold, 79);
  map->economy().score()->gold = 80;
  BrimFrameEntry* spot = Spot(300, 200);
  BrimTower* tower = map->buildTower(record, spot);
  ASSERT_NE(tower, nullptr);
  EXPECT_EQ(map->economy().score()->gold, 1);
  EXPECT_EQ(map->economy().score()->spentGold, 79);
  // The spot is hidden while a tower stands on it.
  EXPECT_FALSE(spot->visible);
  EXPECT_EQ(tower->x(), 300.0f);
  EXPECT_EQ(tower->y(), 200.0f);
  record->cost = 75.0f;

  map->economy().score()->gold = 0;
  map->sellTower(tower);  // tier 1 kind of cost 75
  // Half of 75 is 37.5, and the fraction is dropped.
  EXPECT_EQ(map->economy().score()->gold, 37);
  EXPECT_TRUE(map->actors().towers().empty());
  BrimTower* upgraded = Build(100);
  // For a chosen tier, half of its own price and of its parent's comes back: (150 + 100) / 2 =
  // 125. Below, where the parent does not exist, half of 150 is left.
  ActorAccess::chosenTier(*upgraded) = 1;
  map->services().protoDatabase()->findProto(101)->cost = 150.0f;
  map->services().protoDatabase()->findProto(100)->cost = 100.0f;
  map->economy().score()->gold = 0;
  map->sellTower(upgraded);
  EXPECT_EQ(map->economy().score()->gold, 125);
  BrimTower* orphan = Build(100);
  ActorAccess::chosenTier(*orphan) = 1;
  map->services().protoDatabase()->findProto(101)->parent = 9999;  // no such record: no parent cost
  map->economy().score()->gold = 0;
  map->sellTower(orphan);
  EXPECT_EQ(map->economy().score()->gold, 75);
}

// The shot is set down by hand at a given distance from its target. The limit itself is a miss: at
// 10 px it flies on, at 9.99 px it hits and leaves the list.
TEST_F(Towers, HomingShotHitsInsideTenPixels) {
  struct Case {
    float gap;
    bool hit;
  } cases[] = {{10.0f, false}, {9.99f, true}};
  for (const Case& c : cases) {
    BrimTower* tower = Build(200);
    BrimUnit* unit = Unit(1, 0, 100);
    ActorAccess::target(*tower) = unit;
    tower->fire();
    ASSERT_EQ(map->actors().bullets()->bullets.size(), 1u);
    BrimBullet* shot = map->actors().bullets()->bullets[0];
    shot->x = 0.0f;
    shot->y = 100.0f - c.gap;
    // No time passes, so the shot is tested at the very place it was given.
    map->actors().bullets()->update(0.0f);
    EXPECT_EQ(unit->health() < 100.0f, c.hit);
    EXPECT_EQ(map->actors().bullets()->bullets.empty(), c.hit);
    map->sellTower(tower);
    EXPECT_TRUE(map->actors().bullets()->bullets.empty());  // selling takes the shots
    map->content().waves()->clearUnits();
  }
}

// The blast covers 50 px with its rim, and the damage falls in a straight line with distance: 10
// at the centre, 10 x (1 - 20 / 50) = 6 at 20 px and 0 at the rim. A unit at 50.5 px is not
// touched.
TEST_F(Towers, StraightShotAreaIsInclusive) {
  BrimTower* tower = Build(300);
  BrimUnit* aimed = Unit(1, 0, 100);
  BrimUnit* edge = Unit(1, 50, 100);
  BrimUnit* inside = Unit(1, 0, 120);
  BrimUnit* out = Unit(1, 50.5f, 100);
  ActorAccess::target(*tower) = aimed;
  tower->fire();
  map->actors().bullets()->update(10.0f);  // a long frame still hits its aim point
  EXPECT_TRUE(map->actors().bullets()->bullets.empty());
  EXPECT_EQ(aimed->health(), 90.0f);
  EXPECT_EQ(edge->health(), 100.0f);       // at the area's rim the fall-off leaves nothing
  // The health cannot show a hit without damage, so the time of the health bar is checked instead.
  EXPECT_EQ(edge->healthBarTime(), 2.5f);  // but it was hit
  EXPECT_FLOAT_EQ(inside->health(), 94.0f);
  EXPECT_EQ(out->health(), 100.0f);
}

TEST_F(Towers, ArcShotMiddleAndReload) {
  BrimTower* tower = Build(400);
  BrimUnit* unit = Unit(1, 0, 100);
  ActorAccess::target(*tower) = unit;
  // Starting in the firing state skips the aiming, so an update of no length is enough to launch
  // the shot.
  ActorAccess::state(*tower) = TowerState::kFiring;
  tower->update(0.0f);
  ASSERT_EQ(map->actors().bullets()->bullets.size(), 1u);
  EXPECT_EQ(tower->state(), TowerState::kArcReload);
  // The tower lets go of its target once the shot is away; the shot carries on without it.
  EXPECT_EQ(tower->target(), nullptr);
  BrimBullet* shot = map->actors().bullets()->bullets[0];
  shot->speed = 0.0f;  // no rise: the launch height stays
  map->actors().bullets()->update(0.5f);
  EXPECT_EQ(shot->arcPhase, 1);
  const float launchY = shot->y;
  map->actors().bullets()->update(0.5f);
  // The middle of the curve stands 17.5 px above the launch height.
  EXPECT_FLOAT_EQ(shot->y, launchY - 17.5f);
  while (!map->actors().bullets()->bullets.empty()) map->actors().bullets()->update(0.25f);
  // The tower has not been updated since the launch, so it is the shot's own flight that puts it
  // back to idle.
  EXPECT_EQ(tower->state(), TowerState::kIdle);
  EXPECT_LT(unit->health(), 100.0f);
}

// The beam strikes within fire itself: the unit is held and loses 10 while the bullet list stays
// empty. What remains is a particle on the map, and after the sale that goes with the map's next
// update.
TEST_F(Towers, BeamShotIsNeverListedAndSellingFreesItsUnit) {
  BrimTower* tower = Build(500);
  BrimUnit* unit = Unit(1, 0, 50);
  ActorAccess::target(*tower) = unit;
  tower->fire();
  EXPECT_TRUE(map->actors().bullets()->bullets.empty());
  EXPECT_EQ(unit->state(), UnitState::kHeld);
  EXPECT_EQ(unit->health(), 90.0f);
  ASSERT_NE(tower->beam(), nullptr);
  EXPECT_EQ(map->actors().particles().size(), 1u);
  map->sellTower(tower);
  EXPECT_TRUE(map->actors().towers().empty());
  map->update(0.1f);  // the beam, stopped, goes
  EXPECT_TRUE(map->actors().particles().empty());
}

// Hits are given directly with a shot made on the spot, without aiming or flight. An immune unit
// loses nothing and one floating icon appears instead. In the blast case 25 of 50 px halve the
// damage to 5, which leaves 95.
TEST_F(Towers, HitTable) {
  struct Case {
    const char* what;
    int unit;
    int tower;
    float distance;  // of the bullet, for a blast
    bool direct;
    float health;
    size_t icons;
  } cases[] = {
      {"plain", 1, 100, 0, true, 90, 0},
      {"fire only, not fire ammunition", 3, 700, 0, true, 100, 1},
      {"fire only, ammunition 2002", 3, 200, 0, true, 90, 0},
      {"poison immune against hold", 4, 102, 0, true, 100, 1},
      {"ice against dot", 5, 102, 0, true, 100, 1},
      {"fall-off at half the ammunition r", 1, 300, 25, false, 95, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BrimTower* tower = Build(c.tower == 102 ? 100 : c.tower);
    // Record 102 is the second tier of 100, so the base tower is built and the tier is then chosen
    // by hand.
    if (c.tower == 102) ActorAccess::chosenTier(*tower) = 2;
    BrimUnit* unit = Unit(c.unit, 0, 0);
    BrimBullet shot(tower, unit);
    shot.x = c.distance;
    shot.y = 0.0f;
    // Emptied before the hit, so the icons counted below come from this hit alone.
    map->services().floatingIcons()->clear();
    unit->onHit(&shot, c.direct);
    EXPECT_FLOAT_EQ(unit->health(), c.health);
    EXPECT_EQ(map->services().floatingIcons()->icons.size(), c.icons);
    map->content().waves()->clearUnits();
    map->sellTower(tower);
  }
}

// Units and towers are pointed to from many places, and a pointer left behind would lead to
// deleted memory. The test sets up a mark, two tower targets, shot targets and a hit list, removes
// both units in one pass, then sells a tower and runs whole frames on the rest.
TEST_F(Towers, RemovedUnitsAndSoldTowersAreForgottenInOneFrame) {
  BrimTower* beamer = Build(500);
  BrimTower* homing = Build(200);
  BrimTower* arc = Build(400);
  BrimUnit* a = Unit(1, 0, 50);
  BrimUnit* b = Unit(1, 0, 60);
  ActorAccess::target(*beamer) = a;
  beamer->fire();
  ActorAccess::target(*homing) = a;
  homing->fire();
  ActorAccess::target(*arc) = b;
  arc->fire();
  // The tower now aims at b while its shot still flies at a, so tower and shot must each forget a
  // different unit.
  ActorAccess::target(*homing) = b;
  map->actors().markUnit(a);
  // Put on the hit list by hand, so that this shot refers to both units, one as target and one as
  // already struck.
  map->actors().bullets()->bullets[0]->hitList.push_back(b);
  // The homing and the arc shot; a beam never enters the list.
  ASSERT_EQ(map->actors().bullets()->bullets.size(), 2u);
  ActorAccess::alive(*a) = 0;
  ActorAccess::alive(*b) = 0;
  map->content().waves()->update(*map, 0.1f);
  EXPECT_EQ(map->actors().markedUnit(), nullptr);
  EXPECT_EQ(beamer->target(), nullptr);
  EXPECT_EQ(homing->target(), nullptr);
  for (BrimBullet* shot : map->actors().bullets()->bullets) {
    EXPECT_EQ(shot->target, nullptr);
    EXPECT_TRUE(shot->hitList.empty());
  }
  map->sellTower(arc);
  // The arc tower takes its own shot with it, and the homing one remains.
  EXPECT_EQ(map->actors().bullets()->bullets.size(), 1u);
  // A whole frame runs on what is left.
  map->update(0.1f);
  map->update(0.1f);
  EXPECT_TRUE(map->actors().bullets()->bullets.empty());
}

// The update is given no game time, so the fade must come from the clock's frame time of 0.5 s.
// The second frame brings the alpha to 1, where it stops and the rate becomes 0.
TEST_F(Towers, FadesInRealTime) {
  BrimTower* tower = Build(100);
  map->clock().setFrameDt(0.5f);
  tower->update(0.0f);
  EXPECT_FLOAT_EQ(tower->alpha(), 0.75f);
  tower->update(0.0f);
  EXPECT_EQ(tower->alpha(), 1.0f);
  EXPECT_EQ(tower->fadeRate(), 0.0f);
}

}  // namespace
