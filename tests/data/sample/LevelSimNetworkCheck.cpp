// The level simulation on the sample data with a level file of its own in place of the
// first level: a goal that no spawn of the waves can reach, and a network cut in two parts.
// The sample art, records and screens stay; only the level's network and waves are ours.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Simulation.h"
#include "game/screens/HUD.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimWaves.h"
#include "game/world/Game.h"
#include "game/world/MapContent.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapFlow.h"

namespace {

const std::string kSpawn = "<param name=\"spawn\" value=\"1\"/>";
const std::string kGoal = "<param name=\"goal\" value=\"1\"/>";

// Spawn 1 and the goal 2; spawn 3 stands apart unless linked.
std::string Level(const std::string& links, const std::string& waves, const std::string& spots = "<spots/>") {
  return "<map><li>/brim/data/levels/level_01_01/art</li><budget>100</budget><points>"
         "<point id=\"1\" x=\"-40\" y=\"380\">" +
         kSpawn +
         "</point>"
         "<point id=\"2\" x=\"1064\" y=\"400\">" +
         kGoal +
         "</point>"
         "<point id=\"3\" x=\"500\" y=\"-40\">" +
         kSpawn +
         "</point>"
         "</points><links>" +
         links + "</links>" + spots + "<waves>" + waves + "</waves></map>";
}

std::string Wave(int spawn, int award, int units) {
  std::string w =
      "<wave timeout=\"1\" spawn=\"" + std::to_string(spawn) + "\" wipeAward=\"" + std::to_string(award) + "\">";
  for (int i = 0; i < units; ++i) w += "<unit id=\"1\" upgrade=\"1\" x=\"" + std::to_string(45 * i) + "\" y=\"-65\"/>";
  return w + "</wave>";
}

// The sample data set as loose files (no pack) with the level file replaced, played by the
// level simulation; the summary.
class LevelSimNetwork : public ::testing::Test {
 protected:
  void TearDown() override {
    std::error_code error;
    std::filesystem::remove_all(root_, error);
  }

  std::string Play(const std::string& level, const std::string& actions = "") {
    root_ = std::filesystem::temp_directory_path() / ("levelsim-network-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    std::filesystem::copy(SAMPLE_DATA_STAGING, root_ / "data-root", std::filesystem::copy_options::recursive);
    std::ofstream(root_ / "data-root/brim/levels_normal/level_01_01.xml", std::ios::binary | std::ios::trunc) << level;
    game_ = levelsim::startGame((root_ / "data-root").string(), (root_ / "user").string());
    if (game_ == nullptr) return "the game did not start";
    levelsim::Script script;
    std::string why;
    EXPECT_TRUE(levelsim::parseScript("level 0 0\nmode 1\nseed 7\nlimit 120\n" + actions, script, why)) << why;
    return levelsim::play(*game_, script, false);
  }

  std::filesystem::path root_;
  Game* game_ = nullptr;
};

bool Has(const std::string& summary, const std::string& line) { return summary.find(line + "\n") != std::string::npos; }

TEST_F(LevelSimNetwork, AGoalNoSpawnCanReachIsRefusedAtLoad) {
  // Two waves from spawn 1 and none from spawn 3; only spawn 3 is linked to the goal.
  const std::string summary =
      Play(Level("<link sid=\"3\" eid=\"2\" anchor_x=\"800\" anchor_y=\"100\"/>", Wave(1, 20, 3) + Wave(1, 20, 2)));
  EXPECT_EQ(summary, "result: the level did not start\n");
  BrimMap* map = Game::getMap();
  ASSERT_NE(map, nullptr);
  // The level select under the message that returns to it; nothing of the level stays.
  EXPECT_EQ(map->uiState(), UiState::kModal);
  EXPECT_EQ(hudOf(*map)->screenFlow().modalReturnState(), UiState::kLevelSelect);
  EXPECT_TRUE(map->content().points().empty());
  EXPECT_TRUE(map->content().waves()->waves.empty());
}

TEST_F(LevelSimNetwork, AUnitWithoutARouteIsNeitherKilledNorLeaked) {
  // The first wave's three units have no way from spawn 3; the second wave's one walks
  // from spawn 1 to the goal. No tower stands anywhere.
  const std::string summary =
      Play(Level("<link sid=\"1\" eid=\"2\" anchor_x=\"500\" anchor_y=\"400\"/>", Wave(3, 50, 3) + Wave(1, 0, 1)));
  SCOPED_TRACE(summary);
  // Both waves end and the level is won with one unit through.
  EXPECT_TRUE(Has(summary, "result: victory"));
  EXPECT_TRUE(Has(summary, "waves: 2/2"));
  EXPECT_TRUE(Has(summary, "kills: 0"));
  EXPECT_TRUE(Has(summary, "leaks: 1"));
  // No kill gold and no award for a wave nobody fought.
  EXPECT_TRUE(Has(summary, "kill gold: 0"));
  EXPECT_TRUE(Has(summary, "gold: 100"));
  BrimMap* map = Game::getMap();
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->content().waves()->waves.size(), 2u);
  for (const BrimWaveUnitEntry* entry : map->content().waves()->waves[0]->entries)
    EXPECT_EQ(entry->state(), BrimWaveUnitEntry::kNoRoute);
  EXPECT_EQ(map->content().waves()->waves[1]->entries[0]->state(), 3);
  EXPECT_LT(map->economy().lives(), 25.0f);
}

// A waiting build goes through once the first wave's award pays for it; waiting actions
// that cannot go through are dropped with their reason (the third rank is not allowed on the
// first level, so its menu item is not there to press), and a cast never tried is listed.
TEST_F(LevelSimNetwork, AWaitingBuildWaitsForTheGoldAndTheRestIsReported) {
  const std::string spot =
      "<param name=\"type\" value=\"0\"/><param name=\"cost_gold\" value=\"0\"/>"
      "<param name=\"cost_real\" value=\"0\"/><param name=\"tower_id\" value=\"0\"/>"
      "<param name=\"radius_mult\" value=\"1\"/><param name=\"damage_mult\" value=\"1\"/>"
      "<param name=\"income_mult\" value=\"1\"/></spot>";
  const std::string spots =
      "<spots><spot x=\"400\" y=\"330\">" + spot + "<spot x=\"600\" y=\"330\">" + spot + "</spots>";
  const std::string summary = Play(
      Level("<link sid=\"1\" eid=\"2\" anchor_x=\"500\" anchor_y=\"400\"/>", Wave(1, 300, 2) + Wave(1, 0, 2), spots),
      "at 0 build 0 10000\nfrom 0 build 1 10000\nfrom 0 upgrade 0 2\nfrom 0 sell 7\nfrom 500 cast 0\nevery 0 cast 0\n");
  SCOPED_TRACE(summary);
  EXPECT_TRUE(Has(summary, "action: 0.017 build 0 10000: built"));
  // 30 gold are left after the first tower: the second waits for the award.
  const size_t built = summary.find(" build 1 10000: built\n");
  ASSERT_NE(built, std::string::npos);
  const size_t start = summary.rfind("action: ", built) + 8;
  EXPECT_GT(std::stof(summary.substr(start, built - start)), 1.0f);
  EXPECT_TRUE(Has(summary.substr(built), summary.substr(start, built - start) + " upgrade 0 2: not offered"));
  EXPECT_NE(summary.find(" sell 7: no such spot\n"), std::string::npos);
  EXPECT_TRUE(Has(summary, "action: never cast 0: not tried"));
  // The spell that comes again is cast on the first wave and again, 20 s on, on the second.
  size_t casts = 0;
  for (size_t at = summary.find(" cast 0: cast\n"); at != std::string::npos;
       at = summary.find(" cast 0: cast\n", at + 1))
    ++casts;
  EXPECT_EQ(casts, 2u);
  EXPECT_TRUE(Has(summary, "result: victory"));
  EXPECT_TRUE(Has(summary, "lives: 25.00 of 25.00"));
  EXPECT_TRUE(Has(summary, "stars: 3"));
}

}  // namespace
