/*
 * Checks how a level's score counts gold, combos and gems, and what the map's own score passes on
 * to the profile, the screens and the result record. Most tests drive a bare score by hand: kills
 * add gold and keep a combo open, and a tick or a late kill closes it and pays the bonus. The
 * tests of storage, events and results go through the fixture's map, because a score of no map
 * tells the screens nothing. Gold owned and gold displayed are separate values, and ticks move the
 * second towards the first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/model/GameMode.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapSelection.h"
#include "support/RecordingListener.h"
#include "support/ServicesFixture.h"

namespace {

class LevelScore : public worldtest::ServicesTest {};

// The expected bonuses match 1.3 gold per kill rounded to the nearest, so 4 kills give 5.2, paid
// as 5, and 5 give 6.5, paid as 7. A single kill is no combo and pays nothing. The reward of a
// kill plays no part in the bonus.
TEST_F(LevelScore, ComboPaysAfterTheWindowCloses) {
  const struct {
    int kills;
    int bonus;
  } cases[] = {{1, 0}, {2, 3}, {3, 4}, {4, 5}, {5, 7}, {10, 13}};
  for (const auto& c : cases) {
    BrimLevelScore s;
    for (int i = 0; i < c.kills; ++i) s.addKill(10, 0.0f, 0.0f);
    EXPECT_EQ(s.gold, 10 * c.kills) << c.kills;
    // No tick ran between the kills, so they share one window, and this step takes the clock just
    // past its one second.
    s.tick(1.01f);
    EXPECT_EQ(s.comboGold, c.bonus) << c.kills;
    EXPECT_EQ(s.gold, 10 * c.kills + c.bonus) << c.kills;
    EXPECT_EQ(s.killGold, 10 * c.kills) << c.kills;
    EXPECT_EQ(s.comboCount, 0) << c.kills;
  }
}

// Each kill restarts the window: 1.2 s lie between the first and the fifth kill, yet all five
// count as one combo.
TEST_F(LevelScore, FiveKillsApartPayAtTheFirstTickMoreThanASecondLater) {
  BrimLevelScore s;
  for (int i = 0; i < 5; ++i) {
    s.addKill(1, 0.0f, 0.0f);
    s.tick(0.3f);
  }
  s.tick(0.6f);  // 0.9 s after the fifth kill: still open
  EXPECT_EQ(s.comboGold, 0);
  // The clock reaches 1.1 s, so the combo of five is paid once.
  s.tick(0.2f);
  EXPECT_EQ(s.comboGold, 7);
  EXPECT_EQ(s.gold, 5 + 7);
}

// The late kill settles the two before it, worth 3, and is not counted itself: the count ends at
// 0, not 1.
TEST_F(LevelScore, AKillAfterTheWindowPaysTheRunningComboAndStartsNone) {
  BrimLevelScore s;
  s.addKill(1, 0, 0);
  s.addKill(1, 0, 0);
  s.sinceKill = 1.5f;  // the window passed without a tick
  s.addKill(1, 0, 0);
  EXPECT_EQ(s.comboGold, 3);
  EXPECT_EQ(s.comboCount, 0);
}

// Rising, a gap of 4 is closed in one step of 4, while a gap of 3 takes single steps. Falling from
// 100 to 90 goes 96, 92, then 91 and 90 once only 2 are left.
TEST_F(LevelScore, ShownGoldStepsByOneOrFour) {
  const struct {
    int shown, gold;
    std::vector<int> steps;
  } cases[] = {
      {100, 103, {101, 102, 103, 103}},
      {100, 120, {104, 108, 112, 116, 120, 120}},
      {100, 98, {99, 98, 98}},
      {100, 90, {96, 92, 91, 90}},
  };
  for (const auto& c : cases) {
    BrimLevelScore s;
    s.shownGold = c.shown;
    s.gold = c.gold;
    for (int expected : c.steps) {
      // A step is taken per tick, whatever time has passed, so a tick of zero seconds is enough.
      s.tick(0.0f);
      EXPECT_EQ(s.shownGold, expected) << c.gold;
    }
  }
}

TEST_F(LevelScore, CrystalsAreStoredAndNeverSpentBeyondTheBalance) {
  BrimProgress* p = StartProgress();
  BrimLevelScore& s = *map.economy().score();
  // Set directly, this balance bypasses the profile, which is why the refused spending below can
  // show that it stores.
  s.crystals = 5;
  s.spendCrystals(8);
  EXPECT_EQ(s.crystals, 5);
  EXPECT_EQ(p->getGems(), 5);  // stored anyway
  EXPECT_NE(ProfilesFile().find("<gems amount=\"5\"/>"), std::string::npos);
  s.spendCrystals(5);
  EXPECT_EQ(s.crystals, 0);
  s.addCrystals(12);
  EXPECT_EQ(s.crystalsEarned, 12);
  EXPECT_EQ(p->getGems(), 12);
}

// Only the map's own score is shown: each change of its gold or gems is told to the screens
// once, a refused spending too; the shown gold is told at each step it takes.
TEST_F(LevelScore, TheMapsScoreTellsTheScreensOfItsGoldAndGems) {
  StartProgress();
  const struct {
    const char* what;
    std::function<void(BrimLevelScore&)> change;
    std::vector<std::string> heard;
  } cases[] = {
      {"gold earned", [](BrimLevelScore& s) { s.addGold(5); }, {"goldChanged"}},
      {"gold spent", [](BrimLevelScore& s) { s.spendGold(5); }, {"goldChanged"}},
      {"a kill's reward", [](BrimLevelScore& s) { s.addKill(3, 0, 0); }, {"goldChanged"}},
      {"the shown gold a step behind",
       [](BrimLevelScore& s) {
         s.shownGold = s.gold - 2;
         s.tick(0.0f);
       },
       {"goldChanged"}},
      {"the shown gold caught up",
       [](BrimLevelScore& s) {
         s.shownGold = s.gold;
         s.tick(0.0f);
       },
       {}},
      {"gems earned", [](BrimLevelScore& s) { s.addCrystals(2); }, {"gemsChanged"}},
      {"the profile's gems taken", [](BrimLevelScore& s) { s.takeStoredCrystals(2); }, {"gemsChanged"}},
      {"gems spent", [](BrimLevelScore& s) { s.spendCrystals(1); }, {"gemsChanged"}},
      {"gems too dear to spend", [](BrimLevelScore& s) { s.spendCrystals(1000); }, {"gemsChanged"}},
  };
  worldtest::RecordingListener& screens = worldtest::RecordingListener::Installed();
  for (const auto& c : cases) {
    // The cases share the map's score, so its gold and gems carry over from one to the next; only
    // the record of events starts afresh.
    screens.clear();
    c.change(*map.economy().score());
    EXPECT_EQ(screens.heard, c.heard) << c.what;
    screens.clear();
    BrimLevelScore other;  // a score of no map
    c.change(other);
    EXPECT_TRUE(screens.heard.empty()) << c.what;
  }
}

TEST_F(LevelScore, ResetKeepsCrystalsAndTheComboClock) {
  BrimLevelScore s;
  s.addGold(50);
  s.spendGold(70);  // unchecked
  EXPECT_EQ(s.gold, -20);
  EXPECT_EQ(s.spentGold, 70);
  s.crystals = 9;
  s.sinceKill = 0.4f;
  s.addKill(3, 0, 0);
  // A kill restarts the clock, so the value is set again before the reset that must keep it.
  s.sinceKill = 0.4f;
  s.reset();
  for (int v : {s.gold, s.killGold, s.comboCount, s.crystalsEarned, s.comboGold, s.leaks, s.spentGold, s.shownGold,
                s.leakedStrength})
    EXPECT_EQ(v, 0);
  EXPECT_EQ(s.crystals, 9);
  EXPECT_EQ(s.sinceKill, 0.4f);
}

TEST_F(LevelScore, ResultRecordLeavesTheSixthField) {
  BrimLevelScore s;
  s.killGold = 40;
  s.comboGold = 7;
  map.economy().setLives(12.5f);
  map.selection().setMode(kModeHard);
  LevelRecord r;
  // Values other than zero show that the result really writes zeros here, while the high score
  // must survive untouched.
  r.stars = r.gems = 9;
  r.high = 1234;
  s.getResult(r);
  EXPECT_EQ(r.kills, 40);
  EXPECT_EQ(r.combo, 7);
  // Each remaining life is worth 100, fractions included: 12.5 lives give 1250.
  EXPECT_EQ(r.healthBonus, 1250);
  EXPECT_EQ(r.stars, 0);
  EXPECT_EQ(r.gems, 0);
  EXPECT_EQ(r.high, 1234);
  EXPECT_EQ(r.mode, 2);
}

}  // namespace
