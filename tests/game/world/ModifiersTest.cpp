// Modifiers: the clock, the acceptance test, the kinds on units, on the map and on towers,
// and their place in the map's frame. Small sheets, a fixed dt.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "WorldFixture.h"
#include "corvex/render/ParticleEmitter.h"
#include "corvex/render/ParticleSystem.h"
#include "game/model/GameMode.h"
#include "game/world/BrimEffect.h"
#include "game/world/BrimModifiers.h"
#include "game/world/MapActors.h"
#include "game/world/MapContent.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "game/world/SpriteAnimator.h"
#include "platform/magic/Magic.h"
#include "support/ActorAccess.h"
#include "support/EffectsFile.h"
#include "support/TestRender.h"

namespace {

using worldtest::WorldTest;

// Spawn 1 to the goal 3 through 2, two straight links of 500 px.
const std::string kNetwork = network(point(1, 0, 0, kSpawn) + point(2, 500, 0) + point(3, 1000, 0, kGoal),
                                     link(1, 2, 250, 0) + link(2, 3, 750, 0));

// 1 plain, 2 healer, 3 regenerating, 4 invisible, 5 summoner of 9, 6 haste, 7 invisibility
// area, 8 straight flyer, 10 ice, 0 the portals' unit, 3004 the boost spell.
const std::string kUnits =
    "id;parent;health;speed;cost;strength;r;cooldown;ammoid;healer;regen;invisible;invisibleArea;haste_buff;"
    "summon;straight;ice;fps;onFire\n"
    "1;-1;100;100;10;1;0;0;0;0;0;0;0;0;0;0;0;10;\n"
    "2;-1;100;100;10;1;100;1;0;1;0;0;0;0;0;0;0;10;\n"
    "3;-1;100;100;10;1;0;1;0;0;1;0;0;0;0;0;0;10;\n"
    "4;-1;100;100;10;1;0;5;0;0;0;1;0;0;0;0;0;10;\n"
    "5;-1;100;100;10;1;0;2;9;0;0;0;0;0;1;0;0;10;\n"
    "6;-1;100;100;10;1;100;1;0;0;0;0;0;1;0;0;0;10;\n"
    "7;-1;100;100;10;1;100;1;0;0;0;0;1;0;0;0;0;10;\n"
    "8;-1;100;100;10;1;0;0;0;0;0;0;0;0;0;1;0;10;\n"
    "9;-1;1;1;0;0;0;3;0;0;0;0;0;0;0;0;0;10;portal_fx\n"
    "10;-1;100;100;10;1;0;0;0;0;0;0;0;0;0;0;1;10;\n"
    "0;-1;10;100;1;1;0;0;0;0;0;0;0;0;0;0;0;10;\n"
    "3004;-1;1;10;0;50;0;0;0;0;0;0;0;0;0;0;0;10;\n";

// 100 instant, 110 dot, 120 teleport beam, 121 teleport beam with dot, 130 fire splash,
// 140 splash, 150 booster, 160 revealer, 170 income, 180 homing.
const std::string kTowers =
    "id;parent;levelid;r;strength;cooldown;speed;cost;ammoid;aimed;dot;teleportEnemy;firesplash;splash;"
    "boostTower;showInvisible;goldIncome;fps\n"
    "100;-1;0;200;10;1;-1;75;2001;0;0;0;0;0;0;0;0;10\n"
    "101;100;1;300;20;1;-1;150;2001;0;0;0;0;0;0;0;0;10\n"
    "110;-1;0;200;10;1;-1;75;2001;0;1;0;0;0;0;0;0;10\n"
    "120;-1;0;400;10;1;-1;75;2001;0;0;1;0;0;0;0;0;10\n"
    "121;-1;0;400;10;1;-1;75;2001;0;1;1;0;0;0;0;0;10\n"
    "130;-1;0;200;10;1;-1;75;2001;0;0;0;1;0;0;0;0;10\n"
    "140;-1;0;200;10;1;-1;75;2002;0;0;0;0;1;0;0;0;10\n"
    "150;-1;0;200;-1;1;50;75;0;0;0;0;0;0;1;0;0;10\n"
    "160;-1;0;200;-1;1;0;75;0;0;0;0;0;0;0;1;0;10\n"
    "170;-1;0;200;-1;2;0;75;0;0;0;0;0;0;0;0;5;10\n"
    "180;-1;0;200;7;1;100;75;2002;1;0;0;0;0;0;0;0;10\n"
    "181;180;1;200;70;1;100;75;2002;1;0;0;0;0;0;0;0;10\n";

const std::string kAmmo = "id;parent;r;onHit\n2001;-1;0;\n2002;-1;50;blast_fx\n";

constexpr const char* kReach = "<param name=\"radius_mult\" value=\"1\"/>";

// Counts its applies.
class Counting : public BrimModifier {
 public:
  Counting(float lasting, float every) : BrimModifier("", 0.0f, lasting, nullptr) { period = every; }
  void apply(BrimMap& /*map*/, BrimUnit* /*unit*/, float /*dt*/) override { applied.push_back(elapsed); }
  std::vector<float> applied;
};

class Modifiers : public WorldTest {
 protected:
  void SetUp() override {
    SetUpWorld(kNetwork, kUnits, kTowers, kAmmo);
    map->selection().setMode(kModeNormal);  // health as the records say
    // An entry far ahead keeps the level from being won while the world runs.
    auto* pending = new BrimWaveUnitEntry();
    pending->id = 1;
    pending->x = 1.0e9f;
    pending->wave = wave;
    wave->entries.push_back(pending);
  }

  // A unit of the record as the waves make it: abilities and its route from the spawn.
  BrimUnit* Spawn(int id) {
    auto* entry = new BrimWaveUnitEntry();
    entry->id = id;
    entry->upgrade = 1;
    entry->y = -65.0f;
    entry->wave = wave;
    entry->markSpawned();
    wave->entries.push_back(entry);
    return map->spawnUnit(entry, map->findSpawn());
  }

  // Offers the modifier as a hit does; true when the unit took it.
  static bool Offer(BrimUnit* unit, BrimModifier* modifier) { return unit->offerModifier(modifier); }

  template <class T>
  static size_t Held(const BrimUnit* unit) {
    return static_cast<size_t>(
        std::count_if(unit->modifiers().begin(), unit->modifiers().end(),
                      [](const BrimModifier* m) { return dynamic_cast<const T*>(m) != nullptr; }));
  }

  template <class T>
  size_t OnMap() const {
    return static_cast<size_t>(
        std::count_if(map->content().modifiers().begin(), map->content().modifiers().end(),
                      [](const BrimModifier* m) { return dynamic_cast<const T*>(m) != nullptr; }));
  }

  // A frame of the world as the map runs it.
  void Frame(float dt, int frames = 1) {
    for (int i = 0; i < frames; ++i) map->update(dt);
  }

  // The frame's modifier steps alone, units standing where they are: the map's and the
  // towers', the units', the removal of what ran out and the slows set back.
  void Pass(float dt, int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      map->updateTowers(dt);
      map->content().waves()->updateUnitModifiers(*map, dt);
      for (BrimUnit* unit : map->content().waves()->units) removeInactiveModifiers(ActorAccess::modifiers(*unit));
      removeInactiveModifiers(map->content().modifiers());
      for (BrimUnit* unit : map->content().waves()->units) ActorAccess::slow(*unit) = 0.0f;
    }
  }
};

TEST_F(Modifiers, ClockAppliesOncePerPeriodAndEnds) {
  struct Case {
    const char* what;
    float duration;
    float period;
    float step;
    int steps;
    std::vector<float> applied;
    bool active;
  } cases[] = {
      {"every update for 2 s", 2.0f, -1.0f, 0.5f, 6, {0.5f, 1.0f, 1.5f, 2.0f, 2.5f}, false},
      {"a period: the first time beyond it, the remainder dropped", -1.0f, 0.9f, 0.5f, 6, {1.0f, 2.0f, 3.0f}, true},
      {"exactly the period is not beyond it", -1.0f, 1.0f, 0.5f, 4, {1.5f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Counting m(c.duration, c.period);
    for (int i = 0; i < c.steps; ++i) m.update(*map, nullptr, c.step);
    EXPECT_EQ(m.applied, c.applied);
    EXPECT_EQ(m.active != 0, c.active);
  }
  Counting done(0.0f, -1.0f);
  done.active = 0;
  done.update(*map, nullptr, 1.0f);
  EXPECT_TRUE(done.applied.empty());
  EXPECT_EQ(done.elapsed, 0.0f);
}

TEST_F(Modifiers, AcceptanceOnePerOwner) {
  BrimTower* a = Build(100);
  BrimTower* b = Build(100, 300, 0);
  BrimUnit* unit = Unit(1, 50, 0);
  unit->giveModifier(new HasteAreaModifier(1.0f));  // abilities never block
  struct Case {
    const char* what;
    BrimTower* owner;
    bool taken;
  } cases[] = {
      {"first of tower a", a, true},          {"second of tower a", a, false},          {"tower b", b, true},
      {"first without owner", nullptr, true}, {"second without owner", nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Offer(unit, new StunModifier("speed", 0.5f, 3.0f, c.owner)), c.taken) << c.what;
  }
  // A sold tower's modifier blocks neither a later tower nor the ownerless.
  BrimUnit* other = Unit(1, 60, 0);
  ASSERT_TRUE(Offer(other, new DotModifier("health", 0.5f, 2.0f, a, 0.9f)));
  map->sellTower(a);
  EXPECT_EQ(other->modifiers().front()->owner, nullptr);
  EXPECT_TRUE(other->modifiers().front()->ownerGone);
  EXPECT_TRUE(Offer(other, new DotModifier("", 1.0f, 2.0f, nullptr, 1.0f)));
  BrimTower* c = Build(100);
  EXPECT_TRUE(Offer(other, new DotModifier("health", 0.5f, 2.0f, c, 0.9f)));
}

TEST_F(Modifiers, HitsPlaceTheirModifiers) {
  struct Case {
    const char* what;
    int tower;
    int unit;
    size_t dots;
    size_t teleports;
    size_t fireSplashes;
    size_t splashMarks;
    UnitState stateAfter;
  } cases[] = {
      {"dot", 110, 1, 1, 0, 0, 0, UnitState::kWalking},
      {"ice is immune to the dot", 110, 10, 0, 0, 0, 0, UnitState::kWalking},
      {"teleport holds", 120, 1, 0, 1, 0, 0, UnitState::kHeld},
      {"an immune unit is not held for ever", 121, 10, 0, 0, 0, 0, UnitState::kWalking},
      {"fire splash on the map", 130, 1, 0, 0, 1, 0, UnitState::kWalking},
      {"splash mark on the map", 140, 1, 0, 0, 0, 1, UnitState::kWalking},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BrimTower* tower = Build(c.tower);
    BrimUnit* unit = Unit(c.unit, 0, 50);
    ActorAccess::target(*tower) = unit;
    tower->fire();
    map->actors().bullets()->update(0.0f);
    EXPECT_EQ(Held<DotModifier>(unit), c.dots);
    EXPECT_EQ(Held<HoldAndTeleport>(unit), c.teleports);
    EXPECT_EQ(OnMap<FireSplashModifier>(), c.fireSplashes);
    EXPECT_EQ(OnMap<AreaDamageModifier>(), c.splashMarks);
    EXPECT_EQ(unit->state(), c.stateAfter);
    for (BrimModifier* m : map->content().modifiers()) {
      EXPECT_EQ(m->areaX, 0.0f);
      EXPECT_EQ(m->areaY, 50.0f);
      EXPECT_EQ(m->areaDiameter, dynamic_cast<AreaDamageModifier*>(m) != nullptr ? 100.0f : 64.0f);
    }
    map->sellTower(tower);
    map->content().waves()->clearUnits();
    clearModifiers(map->content().modifiers());
  }
}

TEST_F(Modifiers, DotOfOneTowerAtATime) {
  BrimTower* first = Build(110);
  BrimTower* second = Build(110, 0, 100);
  BrimUnit* unit = Spawn(1);
  const auto hit = [&](BrimTower* tower) {
    BrimBullet shot(tower, unit);
    unit->onHit(&shot, true);
  };
  hit(first);
  unit->modifiers().front()->elapsed = 1.0f;
  hit(first);
  ASSERT_EQ(Held<DotModifier>(unit), 1u);
  EXPECT_EQ(unit->modifiers().front()->elapsed, 1.0f);  // the first one kept
  hit(second);
  EXPECT_EQ(Held<DotModifier>(unit), 2u);
  EXPECT_FLOAT_EQ(unit->health(), 70.0f);  // every hit still does its damage
  // 0.5 every 0.9 s for 2 s: at 1.0 and 2.0 s of 0.5 s steps, then gone.
  clearModifiers(ActorAccess::modifiers(*unit));
  Offer(unit, new DotModifier("health", 0.5f, 2.0f, first, 0.9f));
  for (int i = 0; i < 5; ++i) {
    map->content().waves()->updateUnitModifiers(*map, 0.5f);
    map->updateUnits(0.0f);
  }
  EXPECT_FLOAT_EQ(unit->health(), 69.0f);
  EXPECT_TRUE(unit->modifiers().empty());
  EXPECT_EQ(map->actors().animations().size(), 2u);  // the dot mark at each tick
}

TEST_F(Modifiers, TeleportTimeline) {
  BrimTower* tower = Build(120, 300, 50);
  BrimUnit* unit = Spawn(1);
  map->updateUnits(1.0f);              // some way along its route
  ActorAccess::routeIndex(*unit) = 1;  // as if on the second link
  ActorAccess::progress(*unit) = 0.5f;
  ActorAccess::target(*tower) = unit;
  tower->fire();
  ASSERT_EQ(unit->state(), UnitState::kHeld);
  ASSERT_EQ(Held<HoldAndTeleport>(unit), 1u);
  auto* teleport = static_cast<HoldAndTeleport*>(unit->modifiers().back());
  // Held for its 3 s: standing, the unit's portal from 2 s left, the start's from 1 s left.
  const struct {
    float time;
    bool unitPortal;
    bool startPortal;
  } marks[] = {{0.5f, false, false}, {1.5f, true, false}, {2.5f, true, true}, {3.0f, true, true}};
  float time = 0.0f;
  for (const auto& m : marks) {
    while (time < m.time) {
      ActorAccess::slow(*unit) = 0.0f;
      map->content().waves()->updateUnitModifiers(*map, 0.25f);
      time += 0.25f;
    }
    EXPECT_EQ(unit->slow(), 100.0f) << m.time;
    EXPECT_EQ(teleport->unitPortal != nullptr, m.unitPortal) << m.time;
    EXPECT_EQ(teleport->startPortal != nullptr, m.startPortal) << m.time;
  }
  EXPECT_EQ(teleport->kind, 0);
  map->content().waves()->updateUnitModifiers(*map, 0.25f);  // beyond the 3 s: the teleport comes next
  EXPECT_EQ(teleport->kind, 1);
  EXPECT_TRUE(teleport->active);
  map->content().waves()->updateUnitModifiers(*map, 0.25f);
  EXPECT_EQ(teleport->kind, 2);
  EXPECT_EQ(unit->routeIndex(), 0);
  EXPECT_EQ(unit->progress(), 0.0f);
  EXPECT_EQ(unit->state(), UnitState::kWalking);
  EXPECT_EQ(unit->spawnPoint(), map->findPoint(1));
  EXPECT_FLOAT_EQ(unit->linkLength(), map->linkLength(map->findLink(map->findPoint(1), map->findPoint(2))));
  EXPECT_EQ(tower->state(), TowerState::kIdle);
  EXPECT_EQ(tower->target(), nullptr);
  EXPECT_EQ(tower->beam(), nullptr);
  EXPECT_EQ(teleport->unitPortal, nullptr);
  // 0.5 s more, then the unit lets it go.
  for (int i = 0; i < 3; ++i) {
    map->content().waves()->updateUnitModifiers(*map, 0.25f);
    map->updateUnits(0.0f);
  }
  EXPECT_EQ(Held<HoldAndTeleport>(unit), 0u);
}

TEST_F(Modifiers, TeleportWithoutItsTowerOrOfTheDead) {
  struct Case {
    const char* what;
    int record;
    bool sold;
    UnitState state;  // of the unit when the hold ends
    int routeIndexAfter;
    UnitState stateAfter;
  } cases[] = {
      {"its tower sold: teleported all the same", 1, true, UnitState::kHeld, 0, UnitState::kWalking},
      {"a straight flyer walks again too", 8, false, UnitState::kHeld, 0, UnitState::kWalking},
      {"a dying unit stays dead", 1, false, UnitState::kDying, 1, UnitState::kDying},
      {"a fading unit stays dead", 1, false, UnitState::kFading, 1, UnitState::kFading},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BrimTower* tower = Build(120, 300, 50);
    BrimUnit* unit = Spawn(c.record);
    ActorAccess::routeIndex(*unit) = 1;
    unit->giveModifier(new HoldAndTeleport(3.0f, tower));
    if (c.sold) map->actors().bullets()->removeTowerBullets(tower);
    if (c.sold) map->sellTower(tower);
    ActorAccess::state(*unit) = c.state;
    for (int i = 0; i < 14; ++i) map->content().waves()->updateUnitModifiers(*map, 0.25f);
    EXPECT_EQ(unit->routeIndex(), c.routeIndexAfter);
    EXPECT_EQ(unit->state(), c.stateAfter);
    if (!c.sold) map->sellTower(tower);
    map->content().waves()->clearUnits();
  }
}

TEST_F(Modifiers, TeleportRefusedLeavesTheUnitWalking) {
  BrimTower* tower = Build(120, 300, 50);
  BrimUnit* unit = Unit(1, 0, 50);
  Offer(unit, new DotModifier("health", 0.5f, 2.0f, tower, 0.9f));  // the tower's one place is taken
  ActorAccess::target(*tower) = unit;
  tower->fire();
  EXPECT_EQ(Held<HoldAndTeleport>(unit), 0u);
  EXPECT_EQ(unit->state(), UnitState::kWalking);
}

TEST_F(Modifiers, HealingIsCappedAndNeedsFreedom) {
  struct Case {
    const char* what;
    int healer;
    float patientHealth;
    bool slowed;  // held by a hold spell area
    bool held;    // held by a tower's hold
    float expected;
    UnitState healerState;
  } cases[] = {
      {"healer: a tenth", 2, 50.0f, false, false, 60.0f, UnitState::kCasting},
      {"healer: capped", 2, 95.0f, false, false, 100.0f, UnitState::kCasting},
      {"healer: nobody hurt, no cast", 2, 100.0f, false, false, 100.0f, UnitState::kWalking},
      {"healer in a hold area", 2, 50.0f, true, false, 50.0f, UnitState::kWalking},
      {"healer held by a tower", 2, 50.0f, false, true, 50.0f, UnitState::kWalking},
      {"regen: a tenth", 3, 50.0f, false, false, 60.0f, UnitState::kWalking},
      {"regen: capped", 3, 95.0f, false, false, 100.0f, UnitState::kWalking},
      {"regen in a hold area", 3, 50.0f, true, false, 50.0f, UnitState::kWalking},
      {"regen held by a tower", 3, 50.0f, false, true, 50.0f, UnitState::kWalking},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BrimTower* tower = Build(100, 0, 400);
    BrimUnit* healer = Unit(c.healer, 0, 0);
    healer->giveModifier(c.healer == 2 ? static_cast<BrimModifier*>(new HealerModifier(1.0f))
                                       : new RegenModifier(1.0f));
    BrimUnit* patient = c.healer == 2 ? Unit(1, 50, 0) : healer;
    ActorAccess::health(*patient) = c.patientHealth;
    if (c.slowed) map->content().modifiers().push_back(new MapImpassableArea(10.0f, 0.0f, 0.0f, 20.0f));
    if (c.held) Offer(healer, new HoldModifier("speed", 0.5f, 3.0f, tower));
    Pass(0.6f, 2);  // the cooldown of 1 s passed once
    EXPECT_FLOAT_EQ(patient->health(), c.expected);
    EXPECT_EQ(healer->state(), c.healerState);
    map->sellTower(tower);
    map->content().waves()->clearUnits();
    clearModifiers(map->content().modifiers());
    while (!map->actors().animations().empty())
      removeAnimation(map->actors().animations(), map->actors().animations().front());
  }
}

TEST_F(Modifiers, DeadUnitsCastNothing) {
  // Casting would bring a dead unit back to life, to die and pay its reward once more.
  struct Case {
    const char* what;
    int record;
    UnitState state;
  } cases[] = {{"dying healer", 2, UnitState::kDying},
               {"fading healer", 2, UnitState::kFading},
               {"dying summoner", 5, UnitState::kDying},
               {"fading summoner", 5, UnitState::kFading}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BrimUnit* caster = Spawn(c.record);
    BrimUnit* hurt = Unit(1, 10, 0, 50.0f);
    ActorAccess::state(*caster) = c.state;
    caster->modifiers().front()->tick = 10.0f;
    map->content().waves()->updateUnitModifiers(*map, 0.1f);
    EXPECT_EQ(caster->state(), c.state);
    EXPECT_EQ(hurt->health(), 50.0f);
    EXPECT_TRUE(map->content().modifiers().empty());
    map->content().waves()->clearUnits();
  }
}

TEST_F(Modifiers, AbilitiesAtSpawn) {
  BrimUnit* invisible = Spawn(4);
  ASSERT_EQ(invisible->modifiers().size(), 1u);
  EXPECT_TRUE(invisible->modifiers().front()->ability);
  EXPECT_EQ(invisible->modifiers().front()->period, 5.0f);
  map->content().waves()->updateUnitModifiers(*map, 1.0f / 60.0f);  // invisible at once
  EXPECT_EQ(invisible->invisibleTime(), 2.0f);
  EXPECT_EQ(invisible->alpha(), 0.4f);

  BrimUnit* haste = Spawn(6);
  BrimUnit* area = Spawn(7);
  BrimUnit* near = Unit(1, 0, 50);
  BrimUnit* far = Unit(1, 0, 100);  // exactly r away: not near
  map->content().waves()->updateUnitModifiers(*map, 1.1f);
  EXPECT_EQ(near->targetHaste(), 2.0f);
  EXPECT_EQ(near->hasteTime(), 5.0f);
  EXPECT_EQ(near->invisibleTime(), 2.0f);
  EXPECT_EQ(far->targetHaste(), 1.0f);
  EXPECT_EQ(far->invisibleTime(), 0.0f);
  EXPECT_EQ(haste->targetHaste(), 1.0f);  // never by its own area
  EXPECT_EQ(area->invisibleTime(), 0.0f);

  BrimUnit* shaman = Spawn(5);
  ASSERT_EQ(shaman->modifiers().size(), 1u);
  EXPECT_GE(shaman->modifiers().front()->period, 2.0f);  // the cooldown and up to as much again
  EXPECT_LT(shaman->modifiers().front()->period, 4.0f);
}

TEST_F(Modifiers, SummonerOpensAPortalOfItsAmmoRecord) {
  BrimUnit* shaman = Spawn(5);
  map->updateUnits(2.0f);  // 200 px along
  shaman->modifiers().front()->tick = 10.0f;
  map->content().waves()->updateUnitModifiers(*map, 0.1f);
  EXPECT_EQ(shaman->state(), UnitState::kCasting);
  ASSERT_EQ(OnMap<ShamanPortal>(), 1u);
  auto* portal = static_cast<ShamanPortal*>(map->content().modifiers().front());
  EXPECT_EQ(portal->duration, 3.0f);  // record 9's cooldown
  EXPECT_EQ(portal->period, 1.0f);    // and speed
  EXPECT_EQ(portal->place.x, shaman->x());
  ASSERT_EQ(map->actors().spriteEffects().size(), 1u);  // its "onFire" effect
  const size_t before = map->content().waves()->units.size();
  // One unit each second beyond the period, for 3 s.
  for (int i = 0; i < 8; ++i) updateModifiers(*map, map->content().modifiers(), 0.5f);
  EXPECT_FALSE(portal->active);
  ASSERT_EQ(map->content().waves()->units.size(), before + 2);
  BrimUnit* summoned = map->content().waves()->units.back();
  EXPECT_EQ(summoned->entry()->id, 0);
  EXPECT_EQ(summoned->entry()->state(), 1);
  EXPECT_EQ(summoned->entry()->upgrade, 1);
  EXPECT_EQ(summoned->entry()->x, -1.0f);
  EXPECT_EQ(summoned->entry()->wave, wave);
  EXPECT_EQ(summoned->x(), portal->place.x);
  EXPECT_EQ(summoned->route(), shaman->route());
  EXPECT_EQ(summoned->progress(), portal->place.progress);
  removeInactiveModifiers(map->content().modifiers());
  EXPECT_TRUE(map->content().modifiers().empty());

  // A unit summoned in the map's modifier pass walks in the same frame.
  auto* next = new ShamanPortal(*map, *shaman, 9);
  next->tick = 10.0f;
  map->content().modifiers().push_back(next);
  const size_t count = map->content().waves()->units.size();
  Frame(0.1f);
  ASSERT_EQ(map->content().waves()->units.size(), count + 1);
  EXPECT_GT(map->content().waves()->units.back()->linkTime(), next->place.linkTime);

  // Without record 0 a portal summons nothing, and no entry is left waiting.
  map->services().setProtoDatabase(nullptr);
  map->services().setProtoDatabase(worldtest::recordsOf(
      "id;parent;health;speed;cooldown;ammoid;summon\n5;-1;100;100;2;9;1\n9;-1;1;1;3;0;0\n", "", ""));
  const size_t entries = wave->entries.size();
  ShamanPortal empty(*map, *shaman, 9);
  for (int i = 0; i < 8; ++i) empty.update(*map, nullptr, 0.5f);
  EXPECT_EQ(wave->entries.size(), entries);
}

TEST_F(Modifiers, FireSplashEdgeAndAreas) {
  struct Case {
    const char* what;
    float distance;
    float health;
  } cases[] = {{"inside", 10.0f, 98.0f}, {"on the edge", 32.0f, 98.0f}, {"beyond", 32.01f, 100.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BrimUnit* unit = Unit(1, 100.0f + c.distance, 100.0f);
    ActorAccess::state(*unit) = UnitState::kDying;  // any state: a dying unit is in the circle too (its health stays)
    ActorAccess::state(*unit) = UnitState::kWalking;
    map->content().modifiers().push_back(new FireSplashModifier(1.0f, 10.0f, nullptr, 100.0f, 100.0f, 64.0f));
    for (int i = 0; i < 8; ++i) updateModifiers(*map, map->content().modifiers(), 0.5f);  // beyond 1 s: at 1.5 and 3 s
    EXPECT_FLOAT_EQ(unit->health(), c.health);
    clearModifiers(map->content().modifiers());
    map->content().waves()->clearUnits();
  }
  // A hold area holds every unit inside, each frame anew.
  BrimUnit* inside = Spawn(1);
  map->content().modifiers().push_back(new MapImpassableArea(0.5f, 0.0f, 0.0f, 40.0f));
  Frame(0.25f);
  EXPECT_FLOAT_EQ(inside->x(), 0.0f);
  Frame(0.25f, 3);  // over after 0.5 s, and gone
  EXPECT_TRUE(map->content().modifiers().empty());
  EXPECT_GT(inside->x(), 0.0f);
}

TEST_F(Modifiers, AreaDotsDoNotStack) {
  BrimUnit* unit = Unit(1, 0, 0);
  map->content().modifiers().push_back(new DotModifierArea(2.0f, 10.0f, 0.0f, 0.0f, 100.0f));
  Pass(0.25f);
  ASSERT_EQ(Held<DotModifier>(unit), 1u);
  EXPECT_EQ(unit->modifiers().front()->period, 1.0f);
  Pass(0.25f, 10);  // 2.75 s: one dot ran its 2 s, the next one came
  EXPECT_EQ(Held<DotModifier>(unit), 1u);
  EXPECT_FLOAT_EQ(unit->health(), 96.0f);  // its two ticks
  // Leaving the area keeps the dot.
  ActorAccess::x(*unit) = ActorAccess::drawX(*unit) = 500.0f;
  Pass(0.25f);
  EXPECT_EQ(Held<DotModifier>(unit), 1u);
}

TEST_F(Modifiers, BoostSpellMarksEachTowerOnce) {
  BrimTower* a = Build(100);
  BrimTower* b = Build(100, 300, 0);
  map->content().modifiers().push_back(new TowersBoost(*map, 0.5f, 1.0f));
  Frame(0.25f);
  for (BrimTower* t : {a, b}) {
    EXPECT_FLOAT_EQ(t->boost()->strength, 5.0f);
    EXPECT_FLOAT_EQ(t->getRange(), 150.0f);
    EXPECT_EQ(t->boostedBySpell(), 1);
  }
  EXPECT_EQ(map->actors().levelEffects().size(), 2u);
  BrimTower* late = Build(100, 600, 0);  // built meanwhile: boosted and marked too
  Frame(0.25f, 2);
  EXPECT_EQ(late->boostedBySpell(), 1);
  EXPECT_FLOAT_EQ(a->boost()->strength, 5.0f);  // rebuilt every frame, never summed
  ASSERT_EQ(OnMap<TowersBoost>(), 1u);
  EXPECT_EQ(static_cast<TowersBoost*>(map->content().modifiers().front())->marked.size(), 3u);
  map->sellTower(late);  // its hammer goes with it
  EXPECT_EQ(static_cast<TowersBoost*>(map->content().modifiers().front())->marked.size(), 2u);
  // A second boost still running keeps the towers protected when the first ends.
  map->content().modifiers().push_back(new TowersBoost(*map, 0.5f, 2.0f));
  Frame(0.25f, 2);
  EXPECT_EQ(OnMap<TowersBoost>(), 1u);
  EXPECT_EQ(a->boostedBySpell(), 1);
  Frame(0.25f, 7);
  EXPECT_TRUE(map->content().modifiers().empty());
  EXPECT_EQ(a->boostedBySpell(), 0);
  EXPECT_FLOAT_EQ(a->boost()->strength, 5.0f);  // still this frame's
  Frame(0.25f);
  EXPECT_EQ(a->boost()->strength, 0.0f);  // gone the next frame
  EXPECT_FLOAT_EQ(a->getRange(), 100.0f);
}

TEST_F(Modifiers, HammerTimeScale) {
  struct Case {
    const char* what;
    std::string spell;
    float scale;
  } cases[] = {
      {"plain over upgraded", "3004;-1;10", 1.0f},
      {"no record 3004", "", 1.0f},
      {"a duration of 0", "3004;-1;0", 1.0f},
  };
  for (const Case& c : cases) {
    map->services().setProtoDatabase(nullptr);
    map->services().setProtoDatabase(worldtest::recordsOf("id;parent;speed\n" + c.spell + "\n", "", ""));
    EXPECT_EQ(upgradedTimeScale(*map, 3004), c.scale) << c.what;
  }
}

TEST_F(Modifiers, BoostTowersAndTheirReach) {
  BrimTower* left = Build(150, 0, 0, kReach);
  BrimTower* right = Build(150, 60, 0, kReach);
  BrimTower* normal = Build(100, 30, 50, kReach);
  BrimTower* far = Build(100, 30, 200, kReach);
  BrimTower* unreached = Build(150, 1000, 0);  // no "radius_mult": no reach
  BrimTower* beside = Build(100, 1000, 10);
  EXPECT_EQ(map->actors().towers().front(), left);  // boosters update first
  Frame(0.1f);
  EXPECT_EQ(left->boosted(), 0);
  EXPECT_EQ(right->boosted(), 0);
  EXPECT_EQ(left->boost()->strength, 0.0f);
  EXPECT_EQ(normal->boosted(), 1);
  EXPECT_FLOAT_EQ(normal->boost()->strength, 10.0f);  // 50 % from each
  EXPECT_FLOAT_EQ(normal->boost()->r, 200.0f);
  EXPECT_EQ(far->boosted(), 0);
  EXPECT_EQ(beside->boosted(), 0);
  EXPECT_FLOAT_EQ(normal->getRange(), 200.0f);  // its own range with factor 1
  (void)unreached;
}

TEST_F(Modifiers, RevealAndIncome) {
  Build(160, 0, 0, kReach);
  Build(160, 500, 0);  // no "radius_mult": reveals nothing
  BrimUnit* seen = Unit(4, 99, 0);
  BrimUnit* edge = Unit(4, 0, 100);  // exactly at the reach: not revealed
  BrimUnit* unseen = Unit(4, 500, 10);
  for (BrimUnit* u : {seen, edge, unseen}) {
    ActorAccess::invisibleTime(*u) = 2.0f;
    ActorAccess::alpha(*u) = 0.4f;
  }
  Pass(0.1f);
  EXPECT_EQ(seen->invisibleTime(), 0.0f);
  EXPECT_EQ(seen->alpha(), 1.0f);
  EXPECT_GT(edge->invisibleTime(), 0.0f);
  EXPECT_GT(unseen->invisibleTime(), 0.0f);

  BrimTower* income = Build(170, 300, 300, "<param name=\"income_mult\" value=\"1\"/>");
  ASSERT_EQ(income->modifiers().size(), 1u);
  EXPECT_EQ(income->modifiers().front()->period, 2.0f);
  const int32_t gold = map->economy().score()->gold;
  Pass(0.5f, 5);  // beyond 2 s once
  EXPECT_EQ(map->economy().score()->gold, gold + 5);
  income->upgrade(0, 0.0f);  // no such tier: abilities stay
  EXPECT_EQ(income->modifiers().size(), 1u);
}

TEST_F(Modifiers, BlastOfALostShot) {
  BrimTower* tower = Build(180);
  BrimUnit* target = Unit(1, 0, 100);
  BrimUnit* near = Unit(1, 0, 130);
  const size_t effects = map->actors().spriteEffects().size();
  ActorAccess::target(*tower) = target;
  tower->fire();
  ActorAccess::chosenTier(*tower) = 1;  // upgraded while the shot flies: it blasts with the tier it left with
  ASSERT_EQ(map->actors().bullets()->bullets.size(), 1u);
  BrimBullet* shot = map->actors().bullets()->bullets.front();
  shot->x = 0.0f;
  shot->y = 120.0f;
  ActorAccess::x(*target) = ActorAccess::drawX(*target) = 1000.0f;  // out of range: the shot is lost
  map->actors().bullets()->update(0.01f);
  ASSERT_EQ(OnMap<BlastModifier>(), 1u);
  EXPECT_FLOAT_EQ(near->health(), 93.0f);  // the tier strength, within 25 px
  EXPECT_FLOAT_EQ(target->health(), 100.0f);
  EXPECT_EQ(map->actors().spriteEffects().size(), effects + 1);  // the ammunition's "onHit"
  removeInactiveModifiers(map->content().modifiers());
  EXPECT_EQ(OnMap<BlastModifier>(), 1u);  // lasts one update
  updateModifiers(*map, map->content().modifiers(), 0.01f);
  removeInactiveModifiers(map->content().modifiers());
  EXPECT_TRUE(map->content().modifiers().empty());
}

TEST_F(Modifiers, RemovedThingsAreForgotten) {
  // Portals and a beam that play, effects without prototypes that the map deletes, sold
  // towers with their marks on units, a removed unit with a heal mark following it: whole
  // frames under the sanitizers.
  drawtest::TestRender render;
  ASSERT_EQ(render.Init(), CX_OK);
  render::ParticleSystem* system = render::ParticleSystem::Instance();
  system->ClearPrototypes();
  static const char kEffects[] = R"(<particles><folder name="fx">
    <emitter name="t_line" duration_ms="1000" loop="1" update_ms="10"><type rate="20" life_ms="200"/></emitter>
    <emitter name="portal_1" duration_ms="1000" loop="1" update_ms="10"><type rate="20" life_ms="200"/></emitter>
  </folder></particles>)";
  ASSERT_NO_FATAL_FAILURE(drawtest::LoadEffects(kEffects));
  BrimTower* beamer = Build(120, 300, 50);
  BrimTower* doter = Build(110, 0, 100);
  BrimUnit* held = Spawn(1);
  BrimUnit* healer = Spawn(2);
  BrimUnit* patient = Spawn(1);
  ActorAccess::health(*patient) = 50.0f;
  ActorAccess::target(*beamer) = held;
  beamer->fire();
  BrimBullet shot(doter, patient);
  patient->onHit(&shot, true);
  map->content().modifiers().push_back(new FireSplashModifier(1.0f, 10.0f, doter, 0.0f, 0.0f, 64.0f));
  healer->modifiers().front()->tick = 10.0f;
  Frame(0.1f, 25);  // portals started, effects without prototypes deleted by the map
  map->sellTower(doter);
  EXPECT_EQ(map->content().modifiers().front()->owner, nullptr);
  ActorAccess::alive(*patient) = 0;
  Frame(0.1f);
  for (BrimAnimatedSprite* s : map->actors().animations()) EXPECT_NE(s->followed, patient);
  ASSERT_NE(beamer->beam(), nullptr);
  // The unit the beam holds as it is sold lets go of the tower and walks; another one
  // still held from before keeps its teleport, now without a tower.
  BrimUnit* holding = beamer->beam()->target;
  ASSERT_NE(holding, nullptr);
  map->sellTower(beamer);
  EXPECT_EQ(Held<HoldAndTeleport>(holding), 0u);
  EXPECT_EQ(holding->state(), UnitState::kWalking);
  for (BrimModifier* m : held->modifiers()) EXPECT_EQ(m->owner, nullptr);
  Frame(0.1f, 15);  // through the teleport without its tower
  EXPECT_EQ(Held<HoldAndTeleport>(held), 0u);
  map->content().waves()->clearUnits();
  clearModifiers(map->content().modifiers());
  map.reset();
  system->ClearPrototypes();
}

}  // namespace
