// The running of the waves over a small network: groups, releases, removal, awards, hints,
// the tutorial's events and the end of the level.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PathFixture.h"
#include "RecordSheet.h"
#include "game/model/GameMode.h"
#include "game/world/BrimEffects.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimUnit.h"
#include "game/world/BrimWaves.h"
#include "game/world/Game.h"
#include "game/world/MapActors.h"
#include "game/world/MapContent.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapFlow.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "game/world/SpriteAnimator.h"
#include "support/ActorAccess.h"
#include "support/RecordingListener.h"
#include "support/Wiring.h"

namespace {

using worldtest::databaseOf;

// Spawn 1 and spawn 3 lead through 2 to the goal 4.
const std::string kNetwork =
    network(point(1, 100, 300, kSpawn) + point(2, 500, 300) + point(3, 1010, 40, kSpawn) + point(4, 900, 300, kGoal),
            link(1, 2, 300, 300) + link(3, 2, 700, 100) + link(2, 4, 700, 300));

// Every test gets its own map, set as the current one in Game. The tests call the wave manager's
// update directly and fake deaths and arrivals by writing the units' state, so a result does not
// hang on walking or combat. The recording listener is global and outlives the map.
class WaveRun : public ::testing::Test {
 protected:
  void SetUp() override {
    map = std::make_unique<BrimMap>(worldtest::Listener());
    Game::setMap(map.get());
    map->content().setWaves(std::make_unique<BrimWaveManager>());
    map->content().setWaveHints(std::make_unique<BrimWaveHints>());
    map->economy().createScore();
    // Record 2 is a child of record 1 with levelid 1, so an entry of id 1 and upgrade 2 gets
    // health 150 instead of 100. Record 5 is straight and skips the points between spawn and goal.
    map->services().setProtoDatabase(
        databaseOf("id;parent;health;straight;levelid\n1;-1;100;0;0\n2;1;150;0;1\n5;-1;40;1;0\n"));
    worldtest::ShowState(*map, UiState::kPlaying);
    loadNetwork(*map, kNetwork);
  }
  // The listener is emptied last, after the map is gone, so nothing recorded during destruction
  // reaches the next run. ScriptedTable also calls this by hand.
  void TearDown() override {
    map.reset();
    Game::setMap(nullptr);
    worldtest::RecordingListener::Installed().clear();
  }

  void LoadWaves(const std::string& xml) {
    tinyxml2::XMLDocument doc;
    doc.Parse(xml.c_str());
    map->content().waves()->loadWaves(doc.RootElement());
  }

  // Goes by list order and gives null when no unit lives. A unit marked dead is skipped even while
  // still listed, so in "k g" the first unit dies and the second one leaks.
  BrimUnit* FirstLive() const {
    for (BrimUnit* u : map->content().waves()->units) {
      if (u->alive()) return u;
    }
    return nullptr;
  }

  // "u" one update, "u12" twelve, "k" the first live unit killed, "K" every unit killed,
  // "g" the first live unit at the goal, "r" the first live unit walks without a route,
  // "p" a unit summoned into the first wave.
  void Run(const std::string& script, float dt) {
    std::istringstream in(script);
    std::string step;
    while (in >> step) {
      switch (step[0]) {
        case 'u':
          for (int n = step.size() > 1 ? std::stoi(step.substr(1)) : 1; n > 0; --n)
            map->content().waves()->update(*map, dt);
          break;
        case 'k':
          if (BrimUnit* u = FirstLive()) ActorAccess::alive(*u) = 0;
          break;
        case 'K':
          // Only the flag changes here. The units leave the list in a later update, so a script
          // needs a "u" after "K".
          for (BrimUnit* u : map->content().waves()->units) ActorAccess::alive(*u) = 0;
          break;
        case 'g':
          if (BrimUnit* u = FirstLive()) {
            // An arrival ends the unit's life as a kill does; the second flag makes it a leak,
            // which costs the wave its award.
            ActorAccess::alive(*u) = 0;
            ActorAccess::reachedGoal(*u) = true;
          }
          break;
        case 'r':
          if (BrimUnit* u = FirstLive()) {
            // The unit's own update runs here so that it meets the empty route at once. The cases
            // expect this to end it without counting as a kill.
            ActorAccess::route(*u).clear();
            u->update(dt);
          }
          break;
        case 'p': {
          BrimWaveProto* wave = map->content().waves()->waves[0];
          auto* entry = new BrimWaveUnitEntry();
          entry->id = 1;
          entry->upgrade = 1;
          entry->x = -1.0f;
          // The unit is made below by spawnUnit, so the entry is marked released by hand and the
          // manager has no cause to release it again.
          entry->markReleased();
          entry->wave = wave;
          wave->entries.push_back(entry);
          map->spawnUnit(entry, map->findSpawn());
          break;
        }
      }
    }
  }

  // Joins the events in the order heard. Narrowing each UTF-16 unit to a char is right for ASCII
  // names, which the expected events are.
  std::string Events() const {
    std::string out;
    for (const std::u16string& e : worldtest::RecordingListener::Installed().events) {
      if (!out.empty()) out += ",";
      out += std::string(e.begin(), e.end());
    }
    return out;
  }

  std::unique_ptr<BrimMap> map;
};

TEST_F(WaveRun, ScriptedTable) {
  struct Case {
    const char* what;
    std::string waves;
    // The steps used, 0.25 and 0.5, are exact in binary, so a summed clock lands right on a
    // deadline such as 2.0. A step of 0.1 could miss it by one update.
    float dt;
    const char* script;
    size_t units;
    // Counts single waves, while groups counts linked sets: with A and B done, counter is 2 and
    // groups is 1.
    int counter;
    int groups;
    int gold;
    bool won;
    size_t hints;
    std::string events;  // "*": not compared
  };
  // A opens a group, B joins it through linked despite its other spawn point, and C, being
  // unlinked, has to wait until both are done. C has no timeout, so its unit comes in the update
  // after the one that starts it.
  const std::string A = "<wave spawn=\"1\" timeout=\"2\"><u id=\"1\"/></wave>";
  const std::string B = "<wave linked=\"0\" spawn=\"3\" timeout=\"2\"><u id=\"1\"/></wave>";
  const std::string C = "<wave spawn=\"1\"><u id=\"1\"/></wave>";
  const std::string ten = [] {
    std::string w = "<wave spawn=\"1\">";
    // x runs from 0 to 405 in steps of 45, one second each at scale 1. The last unit is due at 9
    // s, and the script's 41 updates reach 10 s.
    for (int i = 0; i < 10; ++i) w += "<u id=\"1\" x=\"" + std::to_string(i * 45) + "\"/>";
    return w + "</wave>";
  }();
  // A running wave tells the tutorial on every update of its first second: three at 0.25 s.
  const std::string first3 = "wave_1_spawned_0,wave_1_spawned_0,wave_1_spawned_0";
  // A and B tell three times each, hence the two runs of three. Of the three updates after the
  // kill, only the last finds C running with time on its clock, so C adds a single event.
  const std::string ab = first3 + "," + first3 + ",wave_vanish_1,wave_1_spawned_0";
  const std::string abc = ab + ",wave_1_spawned_0,wave_vanish_3";
  // The update that starts a wave leaves its clock at 0, so n updates reach (n - 1) * dt: 12 at
  // 0.5 give 5.5 s, 13 give 6 s. For x 90 at scale 0.5 the offset is 90 / 45 * 0.5 = 1 s, which
  // with timeout 5 makes the release due at 6 s. The delay of 2.7 counts as 2 whole seconds,
  // reached by the fifth update.
  const Case cases[] = {
      {"no waves: the first update wins", "<waves/>", 0.25f, "u", 0, 0, 0, 0, true, 0, ""},
      {"A and B start together, a hint at each spawn", "<waves>" + A + B + C + "</waves>", 0.25f, "u7", 0, 0, 0, 0,
       false, 2, first3 + "," + first3},
      {"linked waves out of one spawn point share its one countdown",
       "<waves>" + A + "<wave linked=\"0\" spawn=\"1\" timeout=\"2\"><u id=\"1\"/></wave>" +
           "<wave linked=\"0\" spawn=\"-1\" timeout=\"2\"><u id=\"1\"/></wave>" + B + "</waves>",
       0.25f, "u", 0, 0, 0, 0, false, 2, "*"},
      {"at their timeout the hints go and both release", "<waves>" + A + B + C + "</waves>", 0.25f, "u9", 2, 0, 0, 0,
       false, 0, "*"},
      {"A and B done, then B skipped and C started", "<waves>" + A + B + C + "</waves>", 0.25f, "u9 K u u u", 1, 2, 1,
       0, false, 0, ab},
      {"C done, then the level is won", "<waves>" + A + B + C + "</waves>", 0.25f, "u9 K u u u K u u", 0, 3, 2, 0, true,
       0, abc},
      {"x 90 at scale 0.5 after timeout 5: not yet at 5.5 s",
       "<waves><wave spawn=\"1\" timeout=\"5\" scale=\"0.5\"><u id=\"1\" x=\"90\"/></wave></waves>", 0.5f, "u12", 0, 0,
       0, 0, false, 0, "*"},
      {"... released at 6 s",
       "<waves><wave spawn=\"1\" timeout=\"5\" scale=\"0.5\"><u id=\"1\" x=\"90\"/></wave></waves>", 0.5f, "u13", 1, 0,
       0, 0, false, 0, "*"},
      {"a delay of 2.7: not yet at 1.5 s", "<waves timeout=\"2.7\"><wave spawn=\"1\"><u id=\"1\"/></wave></waves>",
       0.5f, "u4", 0, 0, 0, 0, false, 0, "*"},
      {"... released at 2 s", "<waves timeout=\"2.7\"><wave spawn=\"1\"><u id=\"1\"/></wave></waves>", 0.5f, "u5", 1, 0,
       0, 0, false, 0, "*"},
      {"all killed: the award once, with the last",
       "<waves><wave spawn=\"1\" wipeAward=\"20\"><u id=\"1\"/><u id=\"1\"/></wave>" + C + "</waves>", 0.25f,
       "u2 k u k u u", 0, 1, 1, 20, false, 1, "*"},
      {"one leak cancels the award",
       "<waves><wave spawn=\"1\" wipeAward=\"20\"><u id=\"1\"/><u id=\"1\"/></wave>" + C + "</waves>", 0.25f,
       "u2 k g u u", 0, 1, 1, 0, false, 1, "*"},
      {"a unit without a route is not killed: no award, and its wave still ends",
       "<waves><wave spawn=\"1\" wipeAward=\"20\"><u id=\"1\"/><u id=\"1\"/></wave>" + C + "</waves>", 0.25f,
       "u2 k r u u", 0, 1, 1, 0, false, 1, "*"},
      {"... and the last wave's ends in a victory", "<waves>" + C + "</waves>", 0.25f, "u u r u u", 0, 1, 1, 0, true, 0,
       "*"},
      {"the spawned events: each first-second update, the second and ninth release once", "<waves>" + ten + "</waves>",
       0.25f, "u41", 10, 0, 0, 0, false, 0, first3 + ",wave_1_spawned_2,wave_1_spawned_10"},
      {"linked as a word starts with the wave at 0",
       "<waves>" + C + "<wave spawn=\"3\" linked=\"soon\"><u id=\"1\"/></wave></waves>", 0.25f, "u", 0, 0, 0, 0, false,
       2, "*"},
      {"a unit summoned into a passed wave holds the victory back", "<waves>" + C + "</waves>", 0.25f, "u u K u p u u",
       1, 1, 1, 0, false, 0, "*"},
      {"... won once it is gone", "<waves>" + C + "</waves>", 0.25f, "u u K u p u u K u", 0, 1, 1, 0, true, 0, "*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework has already run SetUp once, so each row first takes down the fixture it finds.
    // The last row's map is left to the framework's own TearDown.
    TearDown();
    SetUp();
    LoadWaves(c.waves);
    Run(c.script, c.dt);
    const BrimWaveManager& w = *map->content().waves();
    EXPECT_EQ(w.units.size(), c.units);
    EXPECT_EQ(w.counter, c.counter);
    EXPECT_EQ(w.finishedGroups, c.groups);
    EXPECT_EQ(map->economy().score()->gold, c.gold);
    EXPECT_EQ(map->uiState(), c.won ? UiState::kVictory : UiState::kPlaying);
    EXPECT_EQ(map->content().waveHints()->icons.size(), c.hints);
    if (c.events != "*") {
      EXPECT_EQ(Events(), c.events);
    }
    // The screens show each wave the counter passes, and a won level once.
    const std::vector<std::string>& heard = worldtest::RecordingListener::Installed().heard;
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "wavesChanged"), c.counter);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "levelEnded victory"), c.won ? 1 : 0);
  }
}

TEST_F(WaveRun, StartedGroupAndItsClock) {
  LoadWaves(
      "<waves><wave spawn=\"1\" timeout=\"4\"><u id=\"1\" x=\"-90\"/><u id=\"1\" x=\"45\"/></wave>"
      "<wave spawn=\"1\" linked=\"0\" timeout=\"3\"><u id=\"1\" x=\"90\"/></wave></waves>");
  EXPECT_EQ(map->content().waves()->getWaveCount(), 1);
  map->content().waves()->update(*map, 0.25f);
  // The linked wave shares the first one's start. In the first wave x -90 pulls the timeout of 4
  // forward by two seconds, to 2; the second keeps its 3. The earlier of the two is the 2.0
  // expected below.
  ASSERT_EQ(map->content().waves()->started.size(), 2u);
  // The earliest entry sets the hints' deadline; a positive x never moves it.
  EXPECT_EQ(map->content().waves()->timeToNextWave(), 2.0f);
  EXPECT_EQ(map->content().waveHints()->deadline, 2.0f);
  // The early call: the group's first entries come due at once.
  map->content().waves()->setElapsed(2.0f);
  // A step of zero shows that the release follows from the clock just set. The entry at x -90 is
  // due at 2 s, while the one at x 45 is due at 4 + 1 = 5 s and keeps its loaded state of -1.
  map->content().waves()->update(*map, 0.0f);
  EXPECT_EQ(map->content().waves()->units.size(), 1u);
  EXPECT_EQ(map->content().waveHints()->icons.size(), 0u);
  EXPECT_EQ(map->content().waves()->waves[0]->entries[0]->state(), 7);
  EXPECT_EQ(map->content().waves()->waves[0]->entries[1]->state(), -1);
}

TEST_F(WaveRun, SpawnGivesRecordRouteAndPlace) {
  LoadWaves(
      "<waves><wave spawn=\"3\"><u id=\"1\" upgrade=\"2\"/><u id=\"1\" upgrade=\"1\"/><u id=\"5\"/></wave></waves>");
  // Set before the units spawn so that their health carries it: 150 * 1.1 = 165, 100 * 1.1 = 110
  // and 40 * 1.1 = 44.
  map->selection().setMode(kModeHard);  // hard: ten per cent more health
  // The first update starts the wave with its clock at 0; the second releases all three entries,
  // which have neither an offset nor a timeout to wait for.
  map->content().waves()->update(*map, 0.25f);
  map->content().waves()->update(*map, 0.25f);
  const base::OwnedList<BrimUnit>& units = map->content().waves()->units;
  ASSERT_EQ(units.size(), 3u);
  struct Expect {
    int32_t record;
    float health;
    std::vector<int32_t> route;
    float x;
  };
  const Expect expected[] = {
      {2, 165.0f, {3, 2, 4}, 0.0f},  // upgrade 2: the tier of levelid 1
      {1, 110.0f, {3, 2, 4}, 0.0f},  // upgrade 1: the base record
      {5, 44.0f, {3, 4}, 1010.0f},   // straight: from the spawn to the goal, placed at once
  };
  for (size_t i = 0; i < units.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(units[i]->getProto(), nullptr);
    EXPECT_EQ(units[i]->getProto()->id, expected[i].record);
    EXPECT_FLOAT_EQ(units[i]->health(), expected[i].health);
    EXPECT_EQ(units[i]->route(), expected[i].route);
    EXPECT_EQ(units[i]->x(), expected[i].x);
    EXPECT_EQ(units[i]->spawnPoint(), map->findPoint(3));
    EXPECT_TRUE(units[i]->entry()->released());
    EXPECT_EQ(units[i]->alive(), 1);
  }
  EXPECT_FLOAT_EQ(units[0]->linkLength(), map->linkLength(map->findLink(map->findPoint(3), map->findPoint(2))));
}

// Covers two ways of letting go: the map's update drops the mark on a dying unit, and the wave
// manager's update clears the mark, the beam and the sprite of a removed one. They hold plain
// pointers, which would dangle otherwise.
TEST_F(WaveRun, TheMarkedUnitIsLetGo) {
  LoadWaves("<waves><wave spawn=\"1\"><u id=\"1\"/><u id=\"1\"/></wave></waves>");
  map->content().waves()->update(*map, 0.25f);
  map->content().waves()->update(*map, 0.25f);
  ASSERT_EQ(map->content().waves()->units.size(), 2u);
  map->services().setRunning(1);
  // Dying: no longer the player's mark.
  BrimUnit* marked = map->content().waves()->units[1];  // taken now: the dying one may leave the list
  map->actors().markUnit(map->content().waves()->units[0]);
  ActorAccess::state(*map->content().waves()->units[0]) = UnitState::kDying;
  map->update(0.0f);
  EXPECT_EQ(map->actors().markedUnit(), nullptr);
  // Removed: forgotten, and a beam on it keeps its last end.
  ASSERT_EQ(map->content().waves()->units.back(), marked);
  // Differs from the beam's start of 0, so the check on endX can tell a copied end from an
  // untouched one.
  ActorAccess::drawX(*marked) = 40.0f;
  auto* beam = new BrimBeamParticle(0.0f, 0.0f, marked, "");
  map->actors().particles().push_back(beam);
  auto* sprite = new BrimAnimatedSprite(u"brim/none");
  sprite->follow(marked);
  map->actors().animations().push_back(sprite);
  map->actors().markUnit(marked);
  ActorAccess::alive(*marked) = 0;
  // The unit is removed in this update, so marked must not be dereferenced afterwards; the checks
  // look only at what pointed to it.
  map->content().waves()->update(*map, 0.25f);
  EXPECT_EQ(map->actors().markedUnit(), nullptr);
  EXPECT_EQ(beam->target, nullptr);
  EXPECT_EQ(beam->endX, 40.0f);
  EXPECT_EQ(sprite->followed, nullptr);
}

}  // namespace
