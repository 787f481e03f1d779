// The map's side of the player's progress: the episodes its setup sheet and rule open, the
// score that keeps the gem balance, and what another profile changes on the map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/model/BrimProgress.h"
#include "game/model/GameMode.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "support/RecordingListener.h"
#include "support/ServicesFixture.h"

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

}  // namespace
