// The map's side of the player's progress: the episodes its setup sheet and rule open, the
// score that keeps the gem balance, and the upgrades of its catalogue applied to its records
// and its economy, or given back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/model/BrimProgress.h"
#include "game/model/GameMode.h"
#include "game/model/UpgradeCatalogue.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimUnlockTable.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapModelHost.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "support/RecordingListener.h"
#include "support/ServicesFixture.h"
#include "support/UpgradeCatalogueText.h"

namespace {

const std::string kDefault = "<Profile name=\"Player01234567890123456789\"/>";

std::string Doc(const std::string& current, const std::string& profiles) {
  return "<Profiles currentProfile=\"" + current + "\">" + kDefault + profiles + "</Profiles>";
}

class Progress : public worldtest::ServicesTest {
 protected:
  // Five normal levels in episode 0, none in hardcore.
  void FiveLevels() {
    data.Write("brim/setup_sheet.csv", "0;5;0;0;0\n1;3;2;40;0\n");
    map.loadSheets();
  }
};

TEST_F(Progress, StarsAndTheFrontierLevel) {
  FiveLevels();
  WriteProfiles(Doc("Ann", "<Profile name=\"Ann\"/>"));
  BrimProgress* p = StartProgress();
  LevelRecord r;
  r.stars = 2;
  p->saveLevelResult(0, 0, 1, r);
  p->saveLevelResult(0, 1, 1, r);
  EXPECT_EQ(p->highestPlayableLevel(0, 1), 2);
  for (int i = 2; i < 5; ++i) p->saveLevelResult(0, i, 1, r);
  EXPECT_EQ(p->highestPlayableLevel(0, 1), 4);
  EXPECT_EQ(p->highestPlayableLevel(0, 3), -1);  // no hardcore levels
  p->saveLevelResult(1, 0, 3, r);
  EXPECT_EQ(p->totalStars(-1), 12);  // hardcore counts as well
  EXPECT_EQ(p->totalStars(1), 2);
  EXPECT_TRUE(p->isLevelUnlocked(1, 2, 1));
  // Episode 1 needs 40 stars: the last played position stays in episode 0.
  map.selection().setMode(kModeNormal);
  int32_t e = -1, l = -1;
  p->findLastPlayed(e, l);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(l, 4);
  EXPECT_FALSE(map.isEpisodeUnlocked(1));
  EXPECT_TRUE(map.isEpisodeUnlocked(0));
  EXPECT_FALSE(map.isEpisodeUnlocked(7));
}

TEST_F(Progress, EpisodeUnlockRule) {
  data.Write("brim/setup_sheet.csv", "0;5;0;0;0\n1;3;0;4;0\n2;3;0;99;1\n3;0;5;0;1\n");
  map.loadSheets();
  WriteProfiles(Doc("Ann",
                    "<Profile name=\"Ann\"><levels><level n=\"0\" episode=\"0\" mode=\"1\" stars=\"3\"/>"
                    "</levels></Profile>"));
  BrimProgress* p = StartProgress();
  const struct {
    int episode;
    bool open;
  } cases[] = {{0, true}, {1, false}, {2, true}, {3, false}, {9, false}};
  for (const auto& c : cases) EXPECT_EQ(map.isEpisodeUnlocked(c.episode), c.open) << c.episode;
  LevelRecord r;
  r.stars = 1;
  p->saveLevelResult(0, 1, 3, r);  // the fourth star, in hardcore
  EXPECT_TRUE(map.isEpisodeUnlocked(1));
}

TEST_F(Progress, PlantedStarCountsCountAsThePlatesShowThem) {
  // Episode 1 needs 3 stars, episode 2 needs 7.
  data.Write("brim/setup_sheet.csv", "0;5;0;0;0\n1;3;0;3;0\n2;3;0;7;0\n");
  map.loadSheets();
  const struct {
    const char* planted;
    int32_t total;
  } cases[] = {{"999999", 6}, {"-999999", 3}, {"2", 5}, {"x", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.planted);
    WriteProfiles(Doc("Ann", std::string("<Profile name=\"Ann\"><levels>"
                                         "<level n=\"0\" episode=\"0\" mode=\"1\" stars=\"3\"/>"
                                         "<level n=\"1\" episode=\"0\" mode=\"1\" stars=\"") +
                                 c.planted + "\"/></levels></Profile>"));
    BrimProgress* p = StartProgress();
    EXPECT_EQ(p->totalStars(-1), c.total);
    EXPECT_EQ(p->totalStars(0), c.total);
    EXPECT_TRUE(map.isEpisodeUnlocked(1));   // the real 3-star level opens it
    EXPECT_FALSE(map.isEpisodeUnlocked(2));  // no count opens it alone
  }
}

TEST_F(Progress, StoredGemsKeepTheirTextUntilTheBalanceChanges) {
  const struct {
    const char* text;
    int32_t reads;
  } cases[] = {{"+40", 40}, {"-2147483648", 0}, {"007", 7}, {"12", 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    WriteProfiles(Doc("Ann", std::string("<Profile name=\"Ann\"><gems amount=\"") + c.text + "\"/></Profile>"));
    BrimProgress* p = StartProgress();
    map.economy().score()->takeStoredCrystals(p->getGems());  // as the start does
    EXPECT_EQ(map.economy().score()->crystals, c.reads);
    map.economy().score()->spendCrystals(1000);  // nothing taken, the same balance stored
    p->setGems(c.reads);
    EXPECT_NE(ProfilesFile().find(std::string("amount=\"") + c.text + "\""), std::string::npos);
    map.economy().score()->addCrystals(2);
    EXPECT_NE(ProfilesFile().find("amount=\"" + std::to_string(c.reads + 2) + "\""), std::string::npos);
  }
}

// The store tells the map of another profile: its gems go to the score, its mode to the
// selection, and the screens hear that the tutorial reads its steps again.
TEST_F(Progress, AnotherProfileGivesTheMapItsGemsAndMode) {
  WriteProfiles(
      Doc("Ann", "<Profile name=\"Ann\"><gems amount=\"8\"/><mode v=\"2\"/></Profile><Profile name=\"Bob\"/>"));
  BrimProgress* p = StartProgress();
  worldtest::RecordingListener& screens = worldtest::RecordingListener::Installed();
  p->selectProfile(u"Bob");
  EXPECT_EQ(map.economy().score()->crystals, 0);
  EXPECT_EQ(map.selection().mode(), kModeEasy);
  p->selectProfile(u"Ann");
  EXPECT_EQ(map.economy().score()->crystals, 8);
  EXPECT_EQ(map.selection().mode(), kModeHard);
  EXPECT_EQ(screens.heard, (std::vector<std::string>{"reloadTutorial", "reloadTutorial"}));
  p->resetProfile();
  EXPECT_EQ(screens.heard.size(), 3u);
}

class Catalogue : public worldtest::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    WriteProfiles("<Profiles currentProfile=\"Ann\"><Profile name=\"P\"/><Profile name=\"Ann\"/></Profiles>");
    StartProgress();
    map.selection().setMode(kModeNormal);
    map.services().setUnlockTable(std::make_unique<BrimUnlockTable>("0;0;100\n"));
    map.services().setUpgradeCatalogue(std::make_unique<UpgradeCatalogue>());
    cat = map.services().upgradeCatalogue();
    cat->loadFromText(testutil::kFiveUpgrades);
  }
  UpgradeCatalogue* cat = nullptr;
};

TEST_F(Catalogue, TowerRecordsTakeTheirBonusesInPlace) {
  map.services().progress()->setUpgradeLevel(1, 1);
  map.services().progress()->setUpgradeLevel(4, 0);
  UnitProto tower;
  tower.id = 100;
  tower.cost = 80;
  applyUpgradesToRecord(*cat, tower);
  EXPECT_EQ(tower.cost, 64.0f);
  UnitProto other;
  other.id = 300;
  other.cost = 80;
  applyUpgradesToRecord(*cat, other);
  EXPECT_EQ(other.cost, 80.0f);  // named, but not allowed at this level
}

TEST_F(Catalogue, MapBonusesAreAssignedAndTheLaterUpgradeWins) {
  map.economy().setMaxLivesBonus(0);
  applyUpgradesToMap(*cat, map.economy());
  EXPECT_EQ(map.economy().maxLivesBonus(), 0);  // nothing bought
  map.services().progress()->setUpgradeLevel(2, 0);
  map.services().progress()->setUpgradeLevel(3, 0);
  map.services().progress()->setUpgradeLevel(5, 0);  // no targets: skipped
  applyUpgradesToMap(*cat, map.economy());
  EXPECT_EQ(map.economy().maxLivesBonus(), 5);
  EXPECT_EQ(map.economy().enemyCostBonus(), 0.0f);
  EXPECT_FLOAT_EQ(map.economy().startBudgetBonus(), 0.3f);
}

TEST_F(Catalogue, RefundGivesBackEveryBoughtStepInEveryMode) {
  // The shop shows the levels as bought in every mode, so its reset gives them back in
  // hardcore too, although no upgrade applies there.
  for (const int32_t mode : {1, 3}) {
    SCOPED_TRACE(mode);
    map.selection().setMode(kModeNormal);
    map.services().progress()->setUpgradeLevel(1, 2);  // 10 + 20 + 40
    map.services().progress()->setUpgradeLevel(3, 5);  // past the last step: only the one step
    map.economy().score()->crystals = 4;
    map.economy().score()->crystalsEarned = 0;
    map.selection().setMode(mode);
    map.refundUpgrades();
    EXPECT_EQ(map.economy().score()->crystals, 4 + 77);
    EXPECT_EQ(map.economy().score()->crystalsEarned, 77);
    EXPECT_EQ(map.services().progress()->getGems(), 81);
    EXPECT_EQ(map.services().progress()->getStoredUpgradeLevel(1), -1);
    EXPECT_EQ(map.services().progress()->getStoredUpgradeLevel(3), -1);
    map.refundUpgrades();  // nothing is left to give back
    EXPECT_EQ(map.economy().score()->crystals, 81);
    file::ProfileStore saved(&folder);
    saved.Load();
    EXPECT_NE(Print(saved.GetCurrentProfile()).find("<upgrade id=\"1\" level=\"-1\"/>"), std::string::npos);
  }
}

}  // namespace
