// The difficulty curve of the sample levels. The level simulation's golden summaries play a
// careless, a sensible and a strong build on every level and mode (tools/levelsim/scripts);
// what they tell must stay a rising curve: a first level that forgives, careless play that
// costs lives from the second level on, a strong build that wins everywhere, a sensible one
// that wins in three to six minutes and keeps fewer lives level by level, and no wave that
// is a wall against the one before it.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/world/BrimRecords.h"
#include "game/world/BrimWaves.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One golden summary: what the table of the closing note shows.
struct Summary {
  bool found = false;
  std::string result;
  float lives = 0.0f;
  float startLives = 0.0f;
  float minutes = 0.0f;
  int stars = -1;
};

Summary ReadSummary(const std::string& name) {
  Summary run;
  std::istringstream lines(ReadFile(std::filesystem::path(LEVELSIM_GOLDEN) / (name + ".txt")));
  std::string line;
  while (std::getline(lines, line)) {
    run.found = true;
    if (line.rfind("result: ", 0) == 0) run.result = line.substr(8);
    if (line.rfind("game time: ", 0) == 0) run.minutes = std::stof(line.substr(11)) / 60.0f;
    if (line.rfind("stars: ", 0) == 0) run.stars = std::stoi(line.substr(7));
    if (line.rfind("lives: ", 0) == 0) {
      std::istringstream words(line.substr(7));
      std::string of;
      words >> run.lives >> of >> run.startLives;
    }
  }
  return run;
}

// A level as the campaign orders them; the key names its scripts (n12_sensible: normal,
// episode 1, level 2).
struct Level {
  int episode = 0;
  int level = 0;
  bool hardcore = false;
  std::string Key(const std::string& mode) const {
    return mode + std::to_string(episode + 1) + std::to_string(level + 1);
  }
  std::string Name() const { return std::to_string(episode + 1) + "-" + std::to_string(level + 1); }
};

// The setup sheet's episodes: their normal and hardcore levels, in campaign order.
std::vector<Level> Campaign(bool hardcore) {
  std::vector<Level> levels;
  std::istringstream lines(ReadFile(std::filesystem::path(SAMPLE_DATA_STAGING) / "brim/setup_sheet.csv"));
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<int> fields;
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, ';')) fields.push_back(std::atoi(cell.c_str()));
    if (fields.size() != 5 || fields[0] < 0) continue;
    for (int i = 0; i < (hardcore ? fields[2] : fields[1]); ++i) levels.push_back({fields[0], i, hardcore});
  }
  return levels;
}

const char* const kModes[] = {"e", "n", "h"};

TEST(LevelCurve, EveryLevelAndModeHasTheThreeBuilds) {
  size_t runs = 0;
  for (bool hardcore : {false, true}) {
    for (const Level& level : Campaign(hardcore)) {
      for (const char* mode : kModes) {
        const std::string key = level.Key(hardcore ? "hc" : mode);
        for (const char* build : {"_careless", "_sensible", "_strong"}) {
          const Summary run = ReadSummary(key + build);
          EXPECT_TRUE(run.found && !run.result.empty() && run.stars >= 0 && run.startLives > 0.0f) << key << build;
          ++runs;
        }
        if (hardcore) break;
      }
    }
  }
  EXPECT_GE(runs, 30u * 3u);
}

TEST(LevelCurve, TheStrongBuildWinsEveryLevelInEveryMode) {
  for (bool hardcore : {false, true}) {
    for (const Level& level : Campaign(hardcore)) {
      for (const char* mode : kModes) {
        const std::string key = level.Key(hardcore ? "hc" : mode) + "_strong";
        EXPECT_EQ(ReadSummary(key).result, "victory") << key;
        if (hardcore) break;
      }
    }
  }
}

// Three to six minutes of play: the sensible build's levels, and the hardcore levels that
// only the strong build wins.
TEST(LevelCurve, AWonLevelLastsThreeToSixMinutes) {
  for (bool hardcore : {false, true}) {
    for (const Level& level : Campaign(hardcore)) {
      for (const char* mode : kModes) {
        const std::string key = level.Key(hardcore ? "hc" : mode) + (hardcore ? "_strong" : "_sensible");
        const Summary run = ReadSummary(key);
        EXPECT_EQ(run.result, "victory") << key;
        EXPECT_GE(run.minutes, 3.0f) << key;
        EXPECT_LE(run.minutes, 6.0f) << key;
        if (hardcore) break;
      }
    }
  }
}

// The first level forgives; from the second level on two towers placed without thought, no
// rank and no spell cost lives, and in hardcore the level.
TEST(LevelCurve, ACarelessBuildLosesLivesFromTheSecondLevelOn) {
  const std::vector<Level> levels = Campaign(false);
  for (size_t i = 0; i < levels.size(); ++i) {
    for (const char* mode : kModes) {
      const std::string key = levels[i].Key(mode) + "_careless";
      const Summary run = ReadSummary(key);
      if (i == 0) {
        EXPECT_EQ(run.result, "victory") << key;
        EXPECT_GE(run.stars, 2) << key;
      } else {
        EXPECT_LT(run.lives, run.startLives) << key;
      }
    }
  }
  for (const Level& level : Campaign(true)) EXPECT_EQ(ReadSummary(level.Key("hc") + "_careless").result, "defeat");
}

// On normal every level costs the sensible build at least the lives of the one before, each
// episode ends below where it began, and no level takes many more at once. The other modes
// may wobble a little around their curve, but never form a wall, and an easier mode keeps
// about as many lives as the harder one or more.
TEST(LevelCurve, TheSensibleBuildKeepsFewerLivesLevelByLevel) {
  const std::vector<Level> levels = Campaign(false);
  ASSERT_GE(levels.size(), 2u);
  std::map<std::string, std::vector<float>> lives;
  for (const char* mode : kModes)
    for (const Level& level : levels) lives[mode].push_back(ReadSummary(level.Key(mode) + "_sensible").lives);
  for (size_t i = 1; i < levels.size(); ++i) {
    const std::string at = levels[i - 1].Name() + " to " + levels[i].Name();
    EXPECT_LE(lives["n"][i], lives["n"][i - 1]) << "normal, " << at;
    EXPECT_GE(lives["n"][i], lives["n"][i - 1] - 5.0f) << "normal, " << at;
    for (const char* mode : {"e", "h"}) {
      EXPECT_LE(lives[mode][i], lives[mode][i - 1] + 3.0f) << mode << ", " << at;
      EXPECT_GE(lives[mode][i], lives[mode][i - 1] - 6.0f) << mode << ", " << at;
    }
  }
  for (size_t i = 0; i < levels.size(); ++i) {
    EXPECT_GE(lives["e"][i], lives["n"][i] - 2.0f) << levels[i].Name();
    EXPECT_GE(lives["n"][i], lives["h"][i] - 2.0f) << levels[i].Name();
  }
  for (size_t first = 0; first < levels.size();) {
    size_t last = first;
    while (last + 1 < levels.size() && levels[last + 1].episode == levels[first].episode) ++last;
    if (last > first) {
      EXPECT_LT(lives["n"][last], lives["n"][first]) << "episode " << levels[first].episode + 1;
    }
    first = last + 1;
  }
}

// A wave group (a wave with the waves linked to it) brings at most twice the units and twice
// the health of the group before it; a carrier counts with the three units it leaves.
TEST(LevelCurve, NoWaveGroupIsManyTimesTheOneBefore) {
  tinyxml2::XMLDocument sheets;
  tinyxml2::XMLElement* data = sheets.NewElement("data");
  sheets.InsertEndChild(data);
  for (const char* section : {"units", "towers", "ammo"}) {
    tinyxml2::XMLElement* element = sheets.NewElement(section);
    data->InsertEndChild(element);
    loadSheetTextAsXml(
        ReadFile(std::filesystem::path(SAMPLE_DATA_STAGING) / "brim" / (std::string(section) + "_sheet.csv")), element,
        sheets);
  }
  ProtoDatabase records(data);
  const UnitProto* child = records.findProto(11);
  for (bool hardcore : {false, true}) {
    for (const Level& level : Campaign(hardcore)) {
      char file[64];
      std::snprintf(file, sizeof file, "brim/levels_%s/level_%02d_%02d.xml", hardcore ? "hardcore" : "normal",
                    level.episode + 1, level.level + 1);
      tinyxml2::XMLDocument doc;
      ASSERT_EQ(doc.Parse(ReadFile(std::filesystem::path(SAMPLE_DATA_STAGING) / file).c_str()), tinyxml2::XML_SUCCESS)
          << file;
      BrimWaveManager waves;
      waves.loadWaves(doc.RootElement() != nullptr ? doc.RootElement()->FirstChildElement("waves") : nullptr);
      std::vector<float> health;
      std::vector<int> units;
      std::map<int32_t, size_t> groupOf;  // a leading wave's index -> its group
      for (size_t w = 0; w < waves.waves.size(); ++w)
        if (waves.waves[w]->linked == -1) {
          groupOf[static_cast<int32_t>(w)] = health.size();
          health.push_back(0.0f);
          units.push_back(0);
        }
      for (size_t w = 0; w < waves.waves.size(); ++w) {
        const BrimWaveProto* wave = waves.waves[w];
        const auto group = groupOf.find(wave->linked == -1 ? static_cast<int32_t>(w) : wave->linked);
        ASSERT_NE(group, groupOf.end()) << file << ": wave " << w << " is linked to no wave that starts a group";
        for (const BrimWaveUnitEntry* entry : wave->entries) {
          const UnitProto* record = records.findProto(entry->id);
          ASSERT_NE(record, nullptr) << file << ": unit " << entry->id;
          health[group->second] += record->health + (record->carrier && child != nullptr ? 3.0f * child->health : 0.0f);
          units[group->second] += 1;
        }
      }
      ASSERT_GE(health.size(), 5u) << file;
      for (size_t g = 1; g < health.size(); ++g) {
        EXPECT_LE(health[g], 2.0f * health[g - 1]) << file << ": group " << g + 1;
        EXPECT_LE(units[g], 2 * units[g - 1]) << file << ": group " << g + 1;
      }
    }
  }
}

}  // namespace
