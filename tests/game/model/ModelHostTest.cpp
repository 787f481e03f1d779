/*
 * Exercises the progress store and the upgrade catalogue on both sides of their link to a host:
 * first with none set, when they fall back on their own answers, then joined to the fake map.
 * Start() comes before Host(), because it writes and loads the profiles file and builds the
 * progress object that Host() connects. From then on a change to the fake's fields shows in the
 * next query, with no call to announce it.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "ModelFixture.h"
#include "game/model/BrimProgress.h"
#include "game/model/GameMode.h"
#include "game/model/UpgradeCatalogue.h"

namespace {

class Model : public modeltest::ModelTest {};

// Ann is current and has no gems, mode or fs, while Bob has all three, so a switch to him shows in
// each. Ann's stars sit on different levels in modes 1 and 3, which tells the two modes apart.
const char* const kTwoProfiles =
    "<Profiles currentProfile=\"Ann\"><Profile name=\"P\"/>"
    "<Profile name=\"Ann\"><levels><level n=\"0\" episode=\"1\" mode=\"1\" stars=\"2\"/>"
    "<level n=\"1\" episode=\"1\" mode=\"3\" stars=\"1\"/></levels></Profile>"
    "<Profile name=\"Bob\"><gems amount=\"40\"/><mode v=\"2\"/><fs v=\"1\"/></Profile></Profiles>";

TEST_F(Model, WithoutAMapTheStoreKnowsNoEpisodesAndItsOwnMode) {
  BrimProgress& p = Start(kTwoProfiles);
  // Both start at 7 so that the zeros below prove the call wrote them.
  int32_t episode = 7;
  int32_t level = 7;
  p.findLastPlayed(episode, level);
  EXPECT_EQ(episode, 0);
  EXPECT_EQ(level, 0);
  // Without a host the answer is -1, not the -2 that an unknown episode gets once there is a map.
  EXPECT_EQ(p.highestPlayableLevel(1, kModeNormal), -1);
  p.setUpgradeLevel(1, 0);
  EXPECT_EQ(p.getUpgradeLevel(1), 0);
  p.setMode(kModeHardcore);
  EXPECT_EQ(p.getUpgradeLevel(1), -1);  // the store's own mode
  p.selectProfile(u"Bob");              // no one to tell
  EXPECT_EQ(p.getGems(), 40);
  EXPECT_TRUE(p.isFullscreen());
  EXPECT_EQ(host.selections + host.tutorialReloads, 0);
}

TEST_F(Model, TheStoreReadsEpisodesAndModeFromItsMap) {
  BrimProgress& p = Start(kTwoProfiles);
  Host();
  host.levels = {{0, {3, 0}}, {1, {4, 2}}, {2, {5, 1}}};
  host.unlocked = {0, 1};
  int32_t episode = 0;
  int32_t level = 0;
  p.findLastPlayed(episode, level);  // the last unlocked episode, its last starred level
  EXPECT_EQ(episode, 1);
  EXPECT_EQ(level, 0);
  host.mode_ = kModeHardcore;  // the normal levels are walked whatever the mode
  p.findLastPlayed(episode, level);
  EXPECT_EQ(level, 1);
  // Ann's star on level 0 opens level 1. In hardcore her only star is on level 1, and with level 0
  // unstarred the answer stays 0.
  EXPECT_EQ(p.highestPlayableLevel(1, kModeNormal), 1);
  EXPECT_EQ(p.highestPlayableLevel(1, kModeHardcore), 0);
  EXPECT_EQ(p.highestPlayableLevel(9, kModeNormal), -2);  // no such episode
  // The level is stored even in hardcore; just the reading is masked, so it comes back as 0 in
  // normal mode.
  p.setUpgradeLevel(1, 0);
  EXPECT_EQ(p.getUpgradeLevel(1), -1);  // the map's mode, hardcore
  host.mode_ = kModeNormal;
  EXPECT_EQ(p.getUpgradeLevel(1), 0);
}

TEST_F(Model, AnotherProfileIsTheMapsToTakeOnce) {
  BrimProgress& p = Start(kTwoProfiles);
  Host();
  p.selectProfile(u"Bob");
  // The map takes the gems and the mode (the tutorial and the window are its own business).
  EXPECT_EQ(host.selections, 1);
  EXPECT_EQ(host.selectedGems, 40);
  EXPECT_EQ(host.mode_, kModeHard);
  EXPECT_EQ(host.tutorialReloads, 0);
  p.resetProfile();
  EXPECT_EQ(host.tutorialReloads, 1);
  EXPECT_EQ(host.selections, 1);
  // A profile without a full-screen choice takes the window's as it runs.
  for (const bool fullscreen : {false, true}) {
    Start(kTwoProfiles);
    // A fresh fake clears the counters and also the pointers to the store and the catalogue, so
    // Host() has to follow.
    host = modeltest::FakeModelHost();
    Host();
    host.fullscreen = fullscreen;
    EXPECT_EQ(progress->isFullscreen(), fullscreen);  // Ann has none
    progress->selectProfile(u"Bob");
    EXPECT_TRUE(progress->isFullscreen());  // Bob's own
  }
}

TEST_F(Model, TheCatalogueAsksTheMapWhatIsAllowedAndBought) {
  Start(kTwoProfiles);
  catalogue.loadFromText(R"(<upgrades>
    <upgrade id="1"><targets><target id="100"/></targets>
      <steps><step cost_r="1"><attributes><p name="cost" value="-10"/></attributes></step></steps></upgrade>
    <upgrade id="2"><targets><target id="-1"/></targets>
      <steps><step cost_r="1"><attributes><p name="maxHP" value="3"/><p name="startBudget" value="20"/>
      </attributes></step></steps></upgrade>
  </upgrades>)");
  const UpgradeDef& one = *catalogue.findById(1);
  EXPECT_FALSE(one.isAvailable(false));  // no map: map-wide targets only
  EXPECT_TRUE(catalogue.findById(2)->isAvailable(false));
  EXPECT_FALSE(catalogue.mapBonuses().maxLives.has_value());
  Host();
  // Only the progress set is filled, which tells the two questions apart: isAvailable(true) looks
  // there, isAvailable(false) at what this level allows.
  host.unlockedByProgress = {100};
  EXPECT_TRUE(one.isAvailable(true));
  EXPECT_FALSE(one.isAvailable(false));
  progress->setUpgradeLevel(1, 0);
  progress->setUpgradeLevel(2, 0);
  EXPECT_TRUE(catalogue.stepsForRecord(100).empty());  // not allowed at this level
  host.allowedHere = {100};
  ASSERT_EQ(catalogue.stepsForRecord(100).size(), 1u);
  UpgradeTowerValues record;
  record.cost = 80;
  catalogue.applyToRecord(100, record);
  // 80 less 10 per cent is 72.
  EXPECT_EQ(record.cost, 72.0f);
  const UpgradeMapBonuses bonuses = catalogue.mapBonuses();
  EXPECT_EQ(bonuses.maxLives, 3);
  // The start budget turns from a percentage into a fraction, 20 into 0.2, while maxHP passes
  // through as the plain number 3.
  EXPECT_FLOAT_EQ(bonuses.startBudget.value_or(0.0f), 0.2f);
  EXPECT_FALSE(bonuses.enemyCost.has_value());
  host.mode_ = kModeHardcore;
  EXPECT_TRUE(catalogue.stepsForRecord(100).empty());
  EXPECT_FALSE(catalogue.mapBonuses().maxLives.has_value());
}

}  // namespace
