// What the map tells the screens and the tutorial through its listener: a level starting or
// refused, its end and its pause, and the player's choices on the field.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "RecordSheet.h"
#include "game/world/BrimContextMenu.h"
#include "game/world/BrimEffects.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimRoutes.h"
#include "game/world/BrimUnlockTable.h"
#include "game/world/BrimWaves.h"
#include "game/world/MapActors.h"
#include "game/world/MapContent.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapFlow.h"
#include "game/world/MapServices.h"
#include "support/RecordingListener.h"
#include "support/ServicesFixture.h"

namespace {

using Heard = std::vector<std::string>;
using Events = std::vector<std::u16string>;

// One spawn, one goal, one spot and one wave: the least a level file needs to be played.
const char kLevel[] =
    "<map><li>/brim/data/levels/t/art</li><budget>100</budget><points>"
    "<p id=\"1\" x=\"0\" y=\"100\"><param name=\"spawn\" value=\"1\"/></p>"
    "<p id=\"2\" x=\"500\" y=\"100\"><param name=\"goal\" value=\"1\"/></p></points>"
    "<links><l sid=\"1\" eid=\"2\" anchor_x=\"250\" anchor_y=\"100\"/></links>"
    "<spots><spot x=\"100\" y=\"200\"><param name=\"type\" value=\"2\"/></spot></spots>"
    "<waves timeout=\"5\"><wave timeout=\"0\" spawn=\"1\"><u id=\"1\" x=\"0\" y=\"0\"/></wave></waves></map>";

// Two towers to build, 70 and 500 gold.
const char kTowers[] =
    "id;parent;type;levelid;require;cost;r;stars;addons\n"
    "20000;-1;1;0;0;500;280;0;\n"
    "10000;-1;1;0;0;70;300;0;\n";

class MapEvents : public worldtest::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    WriteProfiles("<Profiles currentProfile=\"Ann\"><Profile name=\"Ann\"/></Profiles>");
    StartProgress();
    map.content().setWaves(std::make_unique<BrimWaveManager>());
    map.content().setRoutes(std::make_unique<BrimRoutes>());
    data.Write("brim/units_sheet.csv", "id\n1\n");
  }
  void TearDown() override {
    map.actors().setContextMenu(nullptr);
    ServicesTest::TearDown();
  }

  worldtest::RecordingListener& screens = worldtest::RecordingListener::Installed();
};

// The level of the selection (episode 1, level 1) starts in play, and the screens hear each
// of its parts in turn; a level file that cannot be played is told instead.
TEST_F(MapEvents, ALevelStartIsToldInTurnOrItsFailure) {
  // The level's own state is told as it goes: loading, then in play at the end of the start
  // and of the level file's reading.
  const Heard start = {"levelStateChanged 3", "spellsReady",         "levelStarting", "spellsLoaded",
                       "levelStateChanged 0", "levelStateChanged 0", "speedChanged"};
  const Heard counters = {"wavesChanged", "gemsChanged", "goldChanged", "livesChanged"};
  const auto with = [&](const Heard& middle) {
    Heard all = start;
    all.insert(all.end(), middle.begin(), middle.end());
    all.insert(all.end(), counters.begin(), counters.end());
    return all;
  };
  const struct {
    const char* what;
    const char* unlocks;  // null: no unlock table
    const char* level;
    Heard heard;
    bool played;
  } cases[] = {
      {"without an unlock table, no title", nullptr, kLevel, with({}), true},
      {"towers new at this level", "0;0;10000,20000\n", kLevel, with({"towersUnlocked"}), true},
      {"no tower new here: the title", "0;1;10000\n", kLevel, with({"levelShown"}), true},
      {"a file that is no level",
       nullptr,
       "<map>",
       {"levelStateChanged 3", "spellsReady", "levelStarting", "spellsLoaded", "levelLoadFailed"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    map.services().setUnlockTable(c.unlocks != nullptr ? std::make_unique<BrimUnlockTable>(c.unlocks) : nullptr);
    data.Write("brim/levels_normal/level_01_01.xml", c.level);
    screens.clear();
    map.loadLevel();
    EXPECT_EQ(map.uiState() == UiState::kPlaying, c.played);
    EXPECT_EQ(screens.heard, c.heard);
    // Only a level in play rewinds the tutorial's begun step and names its start.
    EXPECT_EQ(screens.rewinds, c.played ? 1 : 0);
    EXPECT_EQ(screens.events, c.played ? Events{u"level_1_1_start"} : Events{});
  }
}

TEST_F(MapEvents, TheEndOfALevelAndItsPause) {
  const struct {
    const char* what;
    UiState from;
    void (BrimMap::*act)();
    Heard heard;
    UiState to;
  } cases[] = {
      {"won",
       UiState::kPlaying,
       &BrimMap::showVictory,
       {"hideTutorial", "levelStateChanged 1", "speedChanged", "levelEnded victory"},
       UiState::kVictory},
      {"lost",
       UiState::kPlaying,
       &BrimMap::showDefeat,
       {"hideTutorial", "levelStateChanged 2", "speedChanged", "gemsChanged", "levelEnded defeat"},
       UiState::kDefeat},
      {"a level lost is not won as well", UiState::kDefeat, &BrimMap::showVictory, {}, UiState::kDefeat},
      // The world stops; the pause menu is the screens' to show when they hear it.
      {"paused", UiState::kPlaying, &BrimMap::requestPause, {"speedChanged", "gamePaused"}, UiState::kPlaying},
      {"no pause off the level", UiState::kVictory, &BrimMap::requestPause, {}, UiState::kVictory},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The level's own state, reached as the game reaches it.
    worldtest::ShowState(map, UiState::kPlaying);
    if (c.from == UiState::kVictory) map.showVictory();
    if (c.from == UiState::kDefeat) map.showDefeat();
    screens.heard.clear();
    (map.*c.act)();
    EXPECT_EQ(screens.heard, c.heard);
    EXPECT_EQ(map.uiState(), c.to);
  }
}

// Presses on the open menu of a spot, and on the next waves' hint: what is bought is told to
// the tutorial, and the gold and gems it costs to the screens; a refused choice tells nothing.
TEST_F(MapEvents, ThePlayersChoicesOnTheField) {
  map.services().setProtoDatabase(worldtest::databaseOf(kTowers, "towers"));
  map.content().setWaveHints(std::make_unique<BrimWaveHints>());
  worldtest::ShowState(map, UiState::kPlaying);
  enum Kind { kBuild, kBuySpot, kCallWaves };
  const struct {
    const char* what;
    Kind kind;
    int32_t choice;  // the tower's record; for a spot, its price in gold
    Events events;
    Heard heard;
  } cases[] = {
      {"a tower the gold pays for", kBuild, 10000, {u"tower_select", u"tower_built"}, {"goldChanged"}},
      {"a tower too dear", kBuild, 20000, {u"tower_select"}, {}},
      {"a locked spot the gold pays for",
       kBuySpot,
       80,
       {u"tower_select", u"buildspot_bought"},
       {"goldChanged", "gemsChanged"}},
      {"a locked spot too dear", kBuySpot, 300, {u"tower_select"}, {}},
      {"the next waves called early", kCallWaves, 0, {u"wave_forced"}, {"goldChanged"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    map.economy().score()->gold = 200;
    tinyxml2::XMLDocument doc;
    doc.Parse("<spot x=\"0\" y=\"0\"><param name=\"radius_mult\" value=\"1\"/></spot>");
    SpotDef def(doc.RootElement());
    def.cost_gold = c.choice;
    BrimFrameEntry spot;
    spot.x = 502.0f;
    spot.y = 374.0f;
    spot.width = spot.height = 20.0f;
    spot.record = &def;
    int32_t x = 0;
    int32_t y = 0;
    screens.clear();
    if (c.kind == kCallWaves) {
      auto* icon = new BrimFrameEntry();
      icon->x = 100.0f;
      icon->y = 100.0f;
      icon->width = icon->height = 40.0f;
      map.content().waveHints()->icons.push_back(icon);
      map.content().waveHints()->deadline = 5.0f;
      x = y = 120;
    } else {
      map.actors().setContextMenu(std::make_unique<BrimContextMenu>(map));
      BrimContextMenu& menu = *map.actors().contextMenu();
      if (c.kind == kBuild) {
        menu.openForSpot(&spot);
      } else {
        menu.openForLockedSpot(&spot);
      }
      menu.phase = BrimContextMenu::kOpen;
      menu.arrange();
      for (BrimContextMenuItem* item : menu.items) {
        if (c.kind == kBuySpot || item->value == c.choice) {
          const math::Point3 at = menu.pointAt(item->angle, menu.radius * menu.edgeFactor());
          x = static_cast<int32_t>(at.x);
          y = static_cast<int32_t>(at.y);
        }
      }
    }
    map.pressField(x, y, false);
    EXPECT_EQ(screens.events, c.events);
    EXPECT_EQ(screens.heard, c.heard);
    map.actors().setContextMenu(nullptr);
    map.clearTowers();
  }
}

}  // namespace
