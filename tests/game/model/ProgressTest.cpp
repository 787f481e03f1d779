/*
 * Runs the progress store against a real profiles file in a temporary folder and checks both what
 * it answers and what it leaves on disk. Most tests write a document with Doc(), open it with
 * StartProgress() and then call getters and setters. The element in memory is read through
 * profileElement(), the saved state through the file's text or a second ProfileStore on the same
 * folder. Build spots and upgrade levels depend on the mode of the fake host, so tests set
 * host.mode_ before the call it should affect.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ModelFixture.h"
#include "corvex/files/ProgressVolumes.h"
#include "game/model/BrimProgress.h"
#include "game/model/GameMode.h"
#include "game/model/UpgradeCatalogue.h"

namespace {

// The hidden default profile. BrimProgress leaves it out of profileNames, though ProfileStore
// still lists it, as the end of SelectCreateAndDelete shows.
const std::string kDefault = "<Profile name=\"Player01234567890123456789\"/>";

// Puts the default profile first, an order the whole-document comparison in the reset test relies
// on. The strings go in unescaped, so profiles must be finished XML.
std::string Doc(const std::string& current, const std::string& profiles) {
  return "<Profiles currentProfile=\"" + current + "\">" + kDefault + profiles + "</Profiles>";
}

class Progress : public modeltest::ModelTest {};

TEST_F(Progress, AnEmptyProfileReadsItsDefaultsAndKeepsThemInMemory) {
  WriteProfiles(Doc("Ann", "<Profile name=\"Ann\"/>"));
  const std::string before = ProfilesFile();
  BrimProgress* p = StartProgress();
  EXPECT_EQ(p->getGems(), 0);
  EXPECT_EQ(p->getMode(), 0);
  EXPECT_EQ(p->getMusicVolume(), 1.0f);
  EXPECT_EQ(p->getSoundVolume(), 1.0f);
  EXPECT_TRUE(p->isTutorialEnabled());
  EXPECT_EQ(p->getLastEpisode(), 0);
  EXPECT_EQ(p->getProfileInt("nothing"), 0);
  // Gems, mode, music and sound stand in the order they were asked for. The version, levels and
  // towers are there without a getter, and the questions about the tutorial, the last episode and
  // an unknown attribute add nothing.
  EXPECT_EQ(Print(progress->profileElement()),
            "<Profile name=\"Ann\" version=\"4\"><levels/><towers/><gems amount=\"0\"/><mode v=\"0\"/>"
            "<music v=\"1.000000\"/><sound v=\"1.000000\"/></Profile>");
  EXPECT_EQ(ProfilesFile(), before);  // readers never save
  // The progress object has made itself the source of the volumes; the test never registers it.
  EXPECT_EQ(file::GetProgressVolumes(), p);
}

// Absent and empty differ. With no music element the volume is 1, with one lacking v it is 0;
// likewise the tutorial is on when its element is absent and off when avail is missing.
TEST_F(Progress, PresentElementsWithoutValuesReadAsOffAndSilence) {
  WriteProfiles(Doc("Ann",
                    "<Profile name=\"Ann\" lastEpisode=\"2\" custom=\"x7\"><music/><tutorial/>"
                    "<fs/></Profile>"));
  BrimProgress* p = StartProgress();
  EXPECT_EQ(p->getMusicVolume(), 0.0f);
  EXPECT_FALSE(p->isTutorialEnabled());
  EXPECT_FALSE(p->isFullscreen());
  EXPECT_EQ(p->getLastEpisode(), 2);
  EXPECT_EQ(p->getProfileInt("custom"), 0);  // not an integer
}

TEST_F(Progress, WritersSaveAtOnce) {
  WriteProfiles(Doc("Ann", "<Profile name=\"Ann\"/>"));
  BrimProgress* p = StartProgress();
  p->setGems(12);
  p->addGems(3);
  p->setMode(kModeHard);
  p->setFullscreen(true);
  p->setTutorialEnabled(false);
  EXPECT_EQ(p->getMode(), kModeHard);
  // A second store on the same folder sees only what reached the disk. The gems are 12 + 3 = 15,
  // and there is no music or sound because nothing asked for them.
  file::ProfileStore again(&folder);
  again.Load();
  EXPECT_EQ(Print(again.GetCurrentProfile()),
            "<Profile name=\"Ann\" version=\"4\"><levels/><towers/><gems amount=\"15\"/><mode v=\"2\"/>"
            "<fs v=\"1\"/><tutorial avail=\"0\"/></Profile>");
}

TEST_F(Progress, TutorialStepsAndParamsAreCreatedOnFirstRead) {
  WriteProfiles(Doc("Ann", "<Profile name=\"Ann\"/>"));
  BrimProgress* p = StartProgress();
  EXPECT_EQ(p->getTutorialStepState(4), 0);
  p->setTutorialStepState(4, 2);
  EXPECT_EQ(p->getTutorialStepState(4), 2);
  EXPECT_EQ(p->getTutorialParam(u"türme"), 0);
  p->setTutorialParam(u"türme", 3);
  EXPECT_EQ(p->getTutorialParam(u"türme"), 3);
  const tinyxml2::XMLElement* tutorial = progress->profileElement()->FirstChildElement("tutorial");
  ASSERT_NE(tutorial, nullptr);
  // The element is created with avail="1"; without that attribute its mere presence would read as
  // the tutorial being off. The name goes in as UTF-16 and is stored as UTF-8, where the u-umlaut
  // takes the bytes C3 BC.
  EXPECT_EQ(Print(tutorial),
            "<tutorial avail=\"1\"><step id=\"4\" state=\"2\"/><param name=\"t\xC3\xBCrme\" v=\"3\"/></tutorial>");
  EXPECT_NE(ProfilesFile().find("state=\"2\""), std::string::npos);
}

TEST_F(Progress, LevelResultsKeepTheBestAndPayGemsEachTime) {
  WriteProfiles(Doc("Ann", "<Profile name=\"Ann\"><gems amount=\"1\"/></Profile>"));
  BrimProgress* p = StartProgress();
  // The high score is left unset, since saveLevelResult works it out from the rest.
  LevelRecord best;
  best.kills = 100;
  best.healthBonus = 50;
  best.combo = 7;
  best.stars = 3;
  best.gems = 2;
  p->saveLevelResult(1, 4, 2, best);
  LevelRecord worse;
  worse.kills = 10;
  worse.healthBonus = 5;
  worse.combo = 1;
  worse.stars = 1;
  worse.gems = 2;
  p->saveLevelResult(1, 4, 2, worse);
  // The high score and the stars keep the better run, while combo, kills and healthBonus are
  // overwritten by the latest. High is 100 + 50 = 150, so the combo of 7 does not count towards
  // it.
  EXPECT_EQ(Print(p->findLevelNode(1, 4, 2)),
            "<level n=\"4\" episode=\"1\" mode=\"2\" combo=\"1\" kills=\"10\" healthBonus=\"5\" gems=\"2\" "
            "high=\"150\" stars=\"3\"/>");
  // 1 at the start, then 2 for each run, the worse one included.
  EXPECT_EQ(p->getGems(), 5);
  EXPECT_EQ(p->getLastEpisode(), 1);
  const LevelRecord r = p->getLevelResult(1, 4, 2);
  EXPECT_EQ(r.high, 150);
  // The total is that of the latest run, 10 + 5, and can be lower than high.
  EXPECT_EQ(r.total(), 15);
  EXPECT_EQ(p->getLevelResult(1, 4, 3).stars, 0);  // another mode, another record
  EXPECT_NE(ProfilesFile().find("high=\"150\""), std::string::npos);
}

TEST_F(Progress, BuildSpotsAreSharedOutsideHardcore) {
  WriteProfiles(Doc("Ann", "<Profile name=\"Ann\"/>"));
  BrimProgress* p = StartProgress();
  // addOwnedSpot has no mode argument and takes the mode from the host, so it must be set before
  // each call.
  host.mode_ = kModeHard;
  p->addOwnedSpot(u"spot_a", 0, 1);
  host.mode_ = kModeHardcore;
  p->addOwnedSpot(u"spot_b", 0, 1);
  // A spot bought in hard mode counts in modes 0 to 2 but not in 3, and one bought in hardcore
  // counts in 3 alone. The last two rows show that the level must match and that names are
  // case-sensitive.
  const struct {
    const char16_t* name;
    int mode, level;
    bool owned;
  } cases[] = {
      {u"spot_a", 0, 1, true}, {u"spot_a", 1, 1, true},  {u"spot_a", 2, 1, true},  {u"spot_a", 3, 1, false},
      {u"spot_b", 3, 1, true}, {u"spot_b", 1, 1, false}, {u"spot_a", 2, 2, false}, {u"Spot_a", 2, 1, false},
  };
  for (const auto& c : cases) {
    host.mode_ = c.mode;
    EXPECT_EQ(p->isSpotOwned(c.name, 0, c.level), c.owned) << c.mode << " " << c.level;
  }
  EXPECT_NE(ProfilesFile().find("<spot name=\"spot_b\" episode=\"0\" level=\"1\" mode=\"3\"/>"), std::string::npos);
}

TEST_F(Progress, UpgradeLevelsFromTheCatalogueList) {
  catalogue.loadFromText(
      "<upgrades><upgrade id=\"5\"><targets/></upgrade><upgrade id=\"7\"><targets/></upgrade></upgrades>");
  WriteProfiles(Doc("Ann", "<Profile name=\"Ann\"/>"));
  BrimProgress* p = StartProgress();
  host.mode_ = kModeNormal;
  // Unlike the getters tried on an empty profile above, this query saves, which the store opened
  // next confirms before any setter has run.
  EXPECT_EQ(p->getUpgradeLevel(7), -1);  // the first query writes the whole list at once
  {
    file::ProfileStore saved(&folder);
    saved.Load();
    EXPECT_EQ(Print(saved.GetCurrentProfile()->FirstChildElement("upgrades")),
              "<upgrades><upgrade id=\"5\" level=\"-1\"/><upgrade id=\"7\" level=\"-1\"/></upgrades>");
  }
  // -1 is an upgrade listed but not bought, -2 an id the list does not hold. An id unknown to the
  // catalogue can still be set, and then reads back normally.
  EXPECT_EQ(p->getUpgradeLevel(9), -2);  // not in the stored list
  p->setUpgradeLevel(9, 0);              // appended
  // Upgrade 5 has no steps in this catalogue, and its level is then not capped: 2 is read back as
  // 2. The next test shows the cap where steps exist.
  p->setUpgradeLevel(5, 2);
  EXPECT_EQ(p->getUpgradeLevel(9), 0);
  EXPECT_EQ(p->getUpgradeLevel(5), 2);
  host.mode_ = kModeHardcore;
  EXPECT_EQ(p->getUpgradeLevel(5), -1);  // never in hardcore
  // Leaving hardcore brings the level back, so the stored value was never touched.
  host.mode_ = kModeEasy;
  EXPECT_EQ(p->getUpgradeLevel(5), 2);
  file::ProfileStore again(&folder);
  again.Load();
  EXPECT_EQ(Print(again.GetCurrentProfile()->FirstChildElement("upgrades")),
            "<upgrades><upgrade id=\"5\" level=\"2\"/><upgrade id=\"7\" level=\"-1\"/>"
            "<upgrade id=\"9\" level=\"0\"/></upgrades>");
}

// Out-of-range values are corrected on the way out, not in the file. Upgrade 5 has three steps, so
// the largest integer reads as 2, the index of the last; levels below -1 read as -1, and negative
// gems as 0.
TEST_F(Progress, PlantedValuesAreReadWithinTheirRangesAndLeftAsTheyAre) {
  catalogue.loadFromText(
      "<upgrades><upgrade id=\"5\"><targets/><steps><step cost_r=\"1\"/><step cost_r=\"2\"/>"
      "<step cost_r=\"3\"/></steps></upgrade><upgrade id=\"7\"><targets/><steps><step cost_r=\"1\"/>"
      "</steps></upgrade><upgrade id=\"8\"><targets/><steps><step cost_r=\"1\"/></steps></upgrade></upgrades>");
  const std::string planted =
      "<Profile name=\"Ann\"><gems amount=\"-2147483648\"/><mode v=\"42\"/><upgrades>"
      "<upgrade id=\"5\" level=\"2147483647\"/><upgrade id=\"7\" level=\"-2147483648\"/>"
      "<upgrade id=\"8\" level=\"0\"/></upgrades></Profile>";
  WriteProfiles(Doc("Ann", planted));
  const std::string before = ProfilesFile();
  BrimProgress* p = StartProgress();
  host.mode_ = kModeNormal;
  EXPECT_EQ(p->getUpgradeLevel(5), 2);   // the last step
  EXPECT_EQ(p->getUpgradeLevel(7), -1);  // not bought
  EXPECT_EQ(p->getUpgradeLevel(8), 0);   // in range: as it is
  EXPECT_EQ(p->getGems(), 0);
  // -1 and 4 lie just outside the valid modes 0 to 3. The attribute is set on the live element,
  // past the store's setters, so nothing is saved and the file comparison below still holds.
  for (int mode : {-1, 4, 42}) {
    progress->profileElement()->FirstChildElement("mode")->SetAttribute("v", mode);
    EXPECT_EQ(p->getMode(), 0) << mode;
  }
  progress->profileElement()->FirstChildElement("mode")->SetAttribute("v", 3);
  EXPECT_EQ(p->getMode(), 3);
  EXPECT_EQ(ProfilesFile(), before);  // reading changed nothing on disk
  // The sum starts from the corrected 0, not from the planted minimum, so the result is 5.
  p->addGems(5);
  EXPECT_EQ(p->getGems(), 5);
}

TEST_F(Progress, EpisodeVisitedKeysAndEventFlags) {
  WriteProfiles(Doc("Ann", "<Profile name=\"Ann\"/>"));
  BrimProgress* p = StartProgress();
  EXPECT_EQ(p->getEpisodeVisited(0, 2), 0);
  EXPECT_EQ(progress->profileElement()->FirstChildElement("episodeVisited"), nullptr);  // reading creates nothing here
  // The key joins the episode number with n, or with h in hardcore: episode 0 in mode 2 becomes
  // episode0n, in mode 3 episode0h. Event flags share the same element under their own names.
  p->setEpisodeVisited(0, 2, 5);
  p->setEpisodeVisited(0, 3, 2);
  p->setEpisodeVisited(12, 0, 1);
  EXPECT_FALSE(p->getEventFlag(3));
  p->setEventFlag(3);
  EXPECT_TRUE(p->getEventFlag(3));
  EXPECT_EQ(p->getEpisodeVisited(0, 1), 5);  // every mode but hardcore shares the key
  EXPECT_EQ(Print(progress->profileElement()->FirstChildElement("episodeVisited")),
            "<episodeVisited episode0n=\"5\" episode0h=\"2\" episode12n=\"1\" event3=\"1\"/>");
}

TEST_F(Progress, SelectCreateAndDelete) {
  WriteProfiles(Doc("Ann", "<Profile name=\"Ann\"><gems amount=\"8\"/><mode v=\"2\"/></Profile>"));
  BrimProgress* p = StartProgress();
  EXPECT_EQ(p->profileNames, (std::vector<std::u16string>{u"Ann"}));
  EXPECT_EQ(p->currentProfileName, u"Ann");
  // Creating a profile also selects it, and the host is told at once: its gems go from the initial
  // -1 to Bob's 0.
  p->createProfile(u"Bob");
  EXPECT_EQ(p->profileNames, (std::vector<std::u16string>{u"Ann", u"Bob"}));
  EXPECT_EQ(p->currentProfileName, u"Bob");
  EXPECT_EQ(host.selectedGems, 0);
  // A planted entry. Cached levels belong to one profile, so if the switch did not clear them, Ann
  // would be answered with Bob's.
  p->upgradeLevelCache[1] = 3;
  p->selectProfile(u"Ann");
  EXPECT_TRUE(p->upgradeLevelCache.empty());
  EXPECT_EQ(host.selectedGems, 8);
  EXPECT_EQ(host.mode_, 2);
  // Deleting one of two selects the other.
  p->deleteProfile();
  EXPECT_EQ(p->profileNames, (std::vector<std::u16string>{u"Bob"}));
  EXPECT_EQ(p->currentProfileName, u"Bob");
  // Bob has no stored mode, so the host gets 0 in place of Ann's 2; deleting a profile informs the
  // host just as selecting one does.
  EXPECT_EQ(host.mode_, 0);
  // Deleting the only one leaves the hidden default current and no name.
  p->deleteProfile();
  EXPECT_TRUE(p->profileNames.empty());
  EXPECT_EQ(p->currentProfileName, u"");
  EXPECT_EQ(store.GetCurrentProfileName(), u"Player01234567890123456789");
  // The second store shows that the deletions were saved and that the default profile survives
  // them.
  file::ProfileStore again(&folder);
  again.Load();
  EXPECT_EQ(again.GetProfileNames(), (std::vector<std::u16string>{u"Player01234567890123456789"}));
}

TEST_F(Progress, RenameKeepsContentAndPlace) {
  WriteProfiles(Doc("Ann", "<Profile name=\"Ann\"><gems amount=\"8\"/></Profile><Profile name=\"Bob\"/>"));
  BrimProgress* p = StartProgress();
  // The name stands both in the profile and in the root's currentProfile. Both must change, or the
  // file would point to a profile that no longer exists.
  p->renameProfile(u"Cid");
  EXPECT_EQ(p->profileNames, (std::vector<std::u16string>{u"Cid", u"Bob"}));
  EXPECT_EQ(p->currentProfileName, u"Cid");
  EXPECT_EQ(p->getGems(), 8);
  EXPECT_NE(ProfilesFile().find("currentProfile=\"Cid\""), std::string::npos);
}

TEST_F(Progress, ResetWipesTheProfileInPlace) {
  const std::string bob = "<Profile name=\"Bob\"><gems amount=\"3\"/><levels/></Profile>";
  WriteProfiles(Doc("Ann",
                    "<Profile name=\"Ann\" version=\"4\" lastEpisode=\"2\"><gems amount=\"40\"/><music v=\"0.5\"/>"
                    "<levels><level n=\"0\" episode=\"0\" mode=\"1\" stars=\"3\"/></levels><sound v=\"0.25\"/>"
                    "<tutorial avail=\"0\"/><fs v=\"1\"/><upgrades><upgrade id=\"1\" level=\"2\"/></upgrades>"
                    "</Profile>" +
                        bob));
  BrimProgress* p = StartProgress();
  p->upgradeLevelCache[1] = 2;
  // A copy, as resetProfile may rebuild the list it is compared with.
  const std::vector<std::u16string> names = p->profileNames;
  p->resetProfile();
  EXPECT_EQ(p->profileNames, names);
  EXPECT_EQ(p->currentProfileName, u"Ann");
  EXPECT_TRUE(p->upgradeLevelCache.empty());
  // Ann had switched the tutorial off; with the element gone it reads as on again.
  EXPECT_TRUE(p->isTutorialEnabled());
  // Volumes and the full-screen choice survive the reset, in their old order, with empty levels
  // and towers added after them. Gems, upgrades, tutorial and lastEpisode go. Bob's text is
  // unchanged: not being current, he gains neither a version nor towers.
  const std::string expected =
      "<Profiles currentProfile=\"Ann\">" + kDefault +
      "<Profile name=\"Ann\" version=\"4\"><music v=\"0.5\"/><sound v=\"0.25\"/><fs v=\"1\"/><levels/><towers/>"
      "</Profile>" +
      bob + "</Profiles>";
  file::ProfileStore again(&folder);  // saved at once
  again.Load();
  EXPECT_EQ(Print(again.GetRoot()), expected);
  EXPECT_EQ(again.GetCurrentProfileName(), u"Ann");
}

TEST_F(Progress, AFailedSaveKeepsTheOldFile) {
  WriteProfiles(Doc("Ann", "<Profile name=\"Ann\"/>"));
  BrimProgress* p = StartProgress();
  // This save succeeds, so the file holds 5 and the failed save below has something to leave
  // intact.
  p->setGems(5);
  const std::string before = ProfilesFile();
  // A file its owner made read-only is not replaced.
  std::filesystem::permissions(user.path() / "profiles.xml", std::filesystem::perms::owner_read);
  p->setGems(6);
  EXPECT_EQ(ProfilesFile(), before);
  EXPECT_EQ(p->getGems(), 6);  // the change stays in memory
}

}  // namespace
