// The end of a level: the result window's stars, gems, episode bonus, stored record and
// count-ups, and the two ends of the map that open it.
#include <gtest/gtest.h>

#include <string>

#include "corvex/files/ImageContainer.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/render/BMFont.h"
#include "corvex/resource/ResourceManager.h"
#include "game/model/GameMode.h"
#include "game/screens/BrimTutorial.h"
#include "game/screens/HUD.h"
#include "game/screens/HUDLevelResultWindow.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/GameWindow.h"
#include "game/world/LocalStrings.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapFlow.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "support/FlowStates.h"
#include "support/ServicesFixture.h"
#include "support/Wiring.h"

namespace {

// Ends levels in victory or defeat on a real map and checks the window that opens, the level
// record that is stored and the gems that are paid. The fixture writes a small layout and text
// sheet, then gives the map a HUD, progress, lives and a mode. Each test sets lives, score and
// selection first, because the end reads them when it is triggered. The end is then raised on the
// map, and a HUD update puts the new window on top of the stack. Balance and records carry over
// between ends within a test, so the order of ends matters.
std::string Layer(const std::string& name, int x, int y, int w, int h) {
  return "<Layer name=\"" + name + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
         std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" opacity=\"255\" ind=\"0\"/>";
}

// Each row is a key, a semicolon and its text. The one-letter texts keep expectations short: the
// "=" belongs to the sheet, so 37 kills read "K=37", while the gems text is a bare "G" and the
// window itself adds the colon and space of "G: 4".
constexpr char kStrings[] =
    "game_win;Won\ngame_lose;Lost\ndiff_easy;Easy\ndiff_normal;Normal\ndiff_hard;Hard\n"
    "game_kill_score;K=\ngame_life_bonus;L=\ngame_total_score;T=\ngems;G\ngame_best_score;B=\n"
    "episode0;Shore\nepisodeHardcore0;Hard shore\n";

class ResultWindow : public worldtest::ServicesTest {
 protected:
  // The text sheet is written before load() reads it, and the progress, HUD and lives are in place
  // before a test raises an end. Tests start from 25 of 25 lives in normal mode, episode 0, and
  // override what they need.
  void SetUp() override {
    ServicesTest::SetUp();
    map.setBoard(&board);  // the board shows the map, as the one the game makes
    file::InstallImageContainerOpeners();
    std::string layers;
    for (const char* frame : {"star0", "star1", "star2", "back_win", "back_lose", "diffictly", "diffictly_lose",
                              "defeat_label", "victory_label"})
      layers += Layer(frame, 0, 0, 10, 10);
    for (const char* button : {"restart", "menu", "done", "close"})
      layers += Layer(std::string("button/") + button, 0, 0, 10, 10);
    data.Write("brim/ui_levelresult/layers.xml", "<Layers>" + layers + "</Layers>");
    data.Write("brim/strings_en.csv", kStrings);
    LocalStrings::Instance()->load();
    // Each font slot asks for its own resource name, "r0", "r1" and so on, so that a test can tell
    // which slot a window took its font from.
    for (int i = 0; i < GameWindow::kFontCount; ++i)
      board.fonts[i] = resource::ResourceManager::Instance()->Get<render::BMFont>(u"r" + std::u16string(1, u'0' + i));
    StartProgress();
    map.services().setScreenData(std::make_unique<HUD>());
    // The number of normal levels decides when an episode is complete: two for episode 0, one for
    // episode 6. An existing row is copied first so that its other fields survive the change.
    for (const auto& [episode, levels] : {std::pair{0, 2}, std::pair{6, 1}}) {
      const auto& rows = map.services().setupSheet();
      SetupRow row = rows.contains(episode) ? rows.at(episode) : SetupRow{};
      row.levelCount = levels;
      map.services().setSetupRow(episode, row);
    }
    map.economy().setStartLives(25.0f);
    map.economy().setLives(25.0f);
    map.selection().setMode(kModeNormal);
    worldtest::EnterState(map, UiState::kVictory);
  }
  void TearDown() override {
    BrimTutorial::Destroy();
    // The string table is a singleton that outlives the test, so these texts are dropped before
    // another test reads it.
    LocalStrings::Instance()->table.clear();
    ServicesTest::TearDown();
  }
  // A window made as the given end makes it, joined to the stack.
  HUDWindow* End(bool won) {
    worldtest::EnterState(map, UiState::kPlaying);  // a level ends in play
    if (won) {
      map.showVictory();
    } else {
      map.showDefeat();
    }
    // A pushed window waits until the HUD's next update before it joins the stack, and top() would
    // miss it without this call. Zero time keeps its animation at the start. The HUD owns the
    // returned window, so the pointer is good until Close().
    hudOf(map)->update(0.0f);
    return hudOf(map)->top();
  }
  // The first frame of that name decides. A name missing from the layout also gives false, so a
  // check for a hidden frame does not prove that the frame exists.
  static bool Shown(const HUDWindow& w, const std::u16string& frame) {
    for (const BrimFrameEntry* f : w.frames)
      if (f->name == frame) return f->visible;
    return false;
  }
  static std::u16string Text(const HUDWindow& w, const std::u16string& key) {
    const std::u16string* t = w.findText(key);
    // The marker tells a text that was never set from one set to be empty, which is what the
    // goldBonus checks depend on.
    return t != nullptr ? *t : u"<unset>";
  }
  void Close() { hudOf(map)->popWindow(); }

  GameWindow board{worldtest::Listener(), worldtest::Input()};
};

// Three stars need exactly the starting lives, two at least half of them, one any life left. Of
// 25, 24.9 and 12.5 both give two and 1 gives one. More than the start, as with 26, gives none.
TEST_F(ResultWindow, StarsByLivesLeft) {
  struct Case {
    float lives;
    int stars;
  } cases[] = {{25.0f, 3}, {12.5f, 2}, {24.9f, 2}, {1.0f, 1}, {0.0f, 0}, {26.0f, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(HUDLevelResultWindow::starsFor(c.lives, 25.0f), c.stars) << c.lives;
    // The case's index in the table serves as its level number, 0 to 5, so no earlier stars are
    // carried into the stored record.
    map.selection().setLevel(static_cast<int32_t>(&c - cases));  // a fresh record each time
    map.economy().setLives(c.lives);
    HUDWindow* w = End(true);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Shown(*w, u"star0"), c.stars >= 1) << c.lives;
    EXPECT_EQ(Shown(*w, u"star1"), c.stars >= 2) << c.lives;
    EXPECT_EQ(Shown(*w, u"star2"), c.stars >= 3) << c.lives;
    EXPECT_EQ(map.services().progress()->getLevelResult(0, map.selection().level(), 1).stars, c.stars) << c.lives;
    Close();
  }
}

// Stars are worth 3, 5 and 5 gems, and an end pays for those above the stored count. One star pays
// 3, then three stars pay the missing 5 + 5 = 10, and the later ends pay nothing. Level 0 stays
// without stars throughout, so no episode bonus disturbs the balance of 3, 13, 13, 13.
TEST_F(ResultWindow, GemsForNewStarsOnly) {
  struct Case {
    float lives;
    int gems;  // paid by this end
    int storedStars;
  } cases[] = {{1.0f, 3, 1}, {25.0f, 10, 3}, {1.0f, 0, 3}, {25.0f, 0, 3}};
  map.selection().setLevel(1);
  int balance = 0;
  for (const Case& c : cases) {
    map.economy().setLives(c.lives);
    HUDWindow* w = End(true);
    balance += c.gems;
    EXPECT_EQ(map.economy().score()->crystals, balance) << c.lives;
    // The gems are kept both in the running score and in the progress store, and the two have to
    // agree after each end.
    EXPECT_EQ(map.services().progress()->getGems(), balance) << c.lives;
    EXPECT_EQ(Text(*w, u"gems"), u"G: " + base::ToWideString(std::to_string(c.gems)));
    EXPECT_EQ(map.services().progress()->getLevelResult(0, 1, 1).stars, c.storedStars);
    Close();
  }
  EXPECT_EQ(HUDLevelResultWindow::starReward(0, 3), 13);
  EXPECT_EQ(HUDLevelResultWindow::starReward(0, 2), 8);
  EXPECT_EQ(HUDLevelResultWindow::starReward(2, 3), 5);
  EXPECT_EQ(HUDLevelResultWindow::starReward(3, 1), 0);
}

// The score is the kill gold plus 100 for each life left. The first end makes 40 + 2000 = 2040 and
// leaves the stored 5000 standing; the second makes 4000 + 2500 = 6500 and replaces it.
TEST_F(ResultWindow, VictoryTextsAndBestScore) {
  map.economy().score()->killGold = 40;
  map.economy().setLives(20.0f);
  LevelRecord old;
  old.kills = 5000;  // the stored best
  old.stars = 3;
  map.services().progress()->saveLevelResult(0, 2, 1, old);
  map.selection().setLevel(2);
  HUDWindow* w = End(true);
  EXPECT_EQ(Text(*w, u"levelResult"), u"Won");
  // Episode and level are counted from 0 inside and from 1 in the title, so episode 0, level 2
  // reads "1 - 3".
  EXPECT_EQ(Text(*w, u"levelName"), u"Shore 1 - 3");
  EXPECT_EQ(Text(*w, u"gameName"), u"Normal");
  // No time has passed yet, so the kill count still stands at its start, while the best score is
  // already final.
  EXPECT_EQ(Text(*w, u"killScore"), u"K=0");
  EXPECT_EQ(Text(*w, u"goldBonus"), u"");
  EXPECT_EQ(Text(*w, u"bestScore"), u"B=5000");
  EXPECT_TRUE(Shown(*w, u"back_win"));
  for (const char16_t* hidden : {u"back_lose", u"diffictly_lose", u"defeat_label", u"victory_label"})
    EXPECT_FALSE(Shown(*w, hidden));
  EXPECT_EQ(w->font.Get<render::Font>(), board.fonts[GameWindow::kMain42_3].Get<render::Font>());
  EXPECT_EQ(w->scale, 0.0f);
  EXPECT_EQ(map.uiState(), UiState::kVictory);
  EXPECT_EQ(map.flow().afterShopAction(), AfterShopAction::kNextLevel);
  Close();
  // A better score replaces the best.
  map.economy().score()->killGold = 4000;
  map.economy().setLives(25.0f);
  w = End(true);
  EXPECT_EQ(Text(*w, u"bestScore"), u"B=6500");
  EXPECT_EQ(map.services().progress()->getLevelResult(0, 2, 1).high, 6500);
}

// A defeat overwrites the kills and combo of the last run but keeps the better stars and high
// score: 30 kills are stored beside the old 2 stars and 900.
TEST_F(ResultWindow, DefeatRatesNothingAndKeepsTheRecord) {
  LevelRecord old;
  old.stars = 2;
  old.kills = 900;  // the stored best
  map.services().progress()->saveLevelResult(0, 0, 1, old);
  map.economy().score()->killGold = 30;
  map.economy().score()->comboGold = 6;
  map.economy().score()->crystalsEarned = 4;
  map.economy().setLives(0.0f);
  worldtest::EnterState(map, UiState::kPlaying);
  HUDWindow* w = End(false);
  EXPECT_EQ(map.uiState(), UiState::kDefeat);
  EXPECT_EQ(map.flow().afterShopAction(), AfterShopAction::kRestartLevel);
  const LevelRecord stored = map.services().progress()->getLevelResult(0, 0, 1);
  EXPECT_EQ(stored.stars, 2);
  EXPECT_EQ(stored.high, 900);
  EXPECT_EQ(stored.kills, 30);
  EXPECT_EQ(stored.combo, 6);
  EXPECT_EQ(stored.healthBonus, 0);
  for (const char16_t* hidden :
       {u"star0", u"star1", u"star2", u"back_win", u"diffictly", u"victory_label", u"defeat_label"})
    EXPECT_FALSE(Shown(*w, hidden));
  EXPECT_TRUE(Shown(*w, u"diffictly_lose"));
  EXPECT_EQ(Text(*w, u"levelResult"), u"Lost");
  EXPECT_EQ(Text(*w, u"levelName"), u"Shore 1 - 1");
  // A defeat shows the gems earned during play, here 4, where a victory shows the reward for new
  // stars.
  EXPECT_EQ(Text(*w, u"gems"), u"G: 4");
  EXPECT_EQ(w->font.Get<render::Font>(), board.fonts[GameWindow::kMain42_2].Get<render::Font>());
  // Stars won with lives to spare in a lost level count for nothing.
  Close();
  map.economy().setLives(25.0f);
  worldtest::EnterState(map, UiState::kPlaying);
  End(false);
  EXPECT_EQ(map.services().progress()->getLevelResult(0, 0, 1).stars, 2);
}

// The bonus of 100 is paid when every normal level of the episode has stars in the records as they
// stood before this end. The end that earns the last star therefore pays just its own 13, giving
// 26, and the next one adds 100 to make 126. Event flag episode + 1 then marks it as paid, so a
// further end adds nothing.
TEST_F(ResultWindow, EpisodeBonusPaidOnceAtTheNextEnd) {
  map.economy().setLives(25.0f);
  map.selection().setLevel(0);
  End(true);  // 13 gems; level 1 still without stars
  Close();
  EXPECT_EQ(map.economy().score()->crystals, 13);
  map.selection().setLevel(1);
  End(true);  // the last unstarred level: its old record has no stars yet
  Close();
  EXPECT_EQ(map.economy().score()->crystals, 26);
  EXPECT_FALSE(map.services().progress()->getEventFlag(1));
  map.selection().setMode(kModeHard);  // any mode, won or lost
  map.economy().setLives(0.0f);
  worldtest::EnterState(map, UiState::kPlaying);
  End(false);
  Close();
  EXPECT_EQ(map.economy().score()->crystals, 126);
  EXPECT_TRUE(map.services().progress()->getEventFlag(1));
  End(false);
  Close();
  EXPECT_EQ(map.economy().score()->crystals, 126);
  // Episode index 6 keeps its bonus under flag 7.
  map.selection().setEpisode(6);
  map.selection().setMode(kModeNormal);
  map.selection().setLevel(0);
  // The episode's single level already has a star before the end, so the bonus falls due at once.
  // Going from one star to three pays 10 more, which gives 126 + 10 + 100.
  map.services().progress()->saveLevelResult(6, 0, 1, [] {
    LevelRecord r;
    r.stars = 1;
    return r;
  }());
  map.economy().setLives(25.0f);
  worldtest::EnterState(map, UiState::kVictory);
  End(true);
  Close();
  EXPECT_TRUE(map.services().progress()->getEventFlag(7));
  EXPECT_FALSE(map.services().progress()->getEventFlag(6));
  EXPECT_EQ(map.economy().score()->crystals, 126 + 10 + 100);
  // An episode without normal levels has nothing to complete.
  map.selection().setEpisode(3);
  End(true);
  Close();
  EXPECT_FALSE(map.services().progress()->getEventFlag(4));
}

// Lets the count-ups run to stage 5 and checks the final texts. The total is kill score plus life
// bonus: 37 + 12.5 * 100 = 1287. Combo gold is not part of it; it just decides whether stage 2
// pauses when there are no kills.
TEST_F(ResultWindow, CountUpsEndOnFullValues) {
  struct Case {
    int killGold, comboGold;
    float lives;
    std::u16string kills, life, total;
    bool killCountUp;  // stage 1 runs its second, else it is left at once
    bool comboPause;   // stage 2 is only reached without a kill score
  } cases[] = {
      {37, 5, 12.5f, u"K=37", u"L=1250", u"T=1287", true, false},
      {0, 5, 25.0f, u"K=0", u"L=2500", u"T=2500", false, true},
      {9, 0, 1.0f, u"K=9", u"L=100", u"T=109", true, false},
      {0, 0, 2.0f, u"K=0", u"L=200", u"T=200", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.killGold);
    map.economy().score()->killGold = c.killGold;
    map.economy().score()->comboGold = c.comboGold;
    map.economy().setLives(c.lives);
    map.selection().setLevel(static_cast<int32_t>(&c - cases));
    HUDWindow* w = End(true);
    int frames[6] = {};
    // Steps of a thirtieth of a second, capped at 400, so a window that never reaches stage 5
    // fails the test instead of hanging it. The stage is counted after each step, and six counters
    // cover stages 0 to 5.
    for (int frame = 0; frame < 400 && w->state != 5; ++frame) {
      hudOf(map)->update(1.0f / 30.0f);
      w->draw(nullptr);
      ++frames[w->state];
    }
    EXPECT_EQ(w->state, 5);
    EXPECT_EQ(w->scale, 1.0f);
    // A stage that lasts a second takes about 30 steps and one left at once takes very few, so 20
    // separates them without depending on exact rounding.
    EXPECT_EQ(frames[1] > 20, c.killCountUp) << frames[1];
    EXPECT_EQ(frames[2] > 20, c.comboPause) << frames[2];
    EXPECT_EQ(Text(*w, u"killScore"), c.kills);
    EXPECT_EQ(Text(*w, u"lifeBonus"), c.life);
    EXPECT_EQ(Text(*w, u"totalScore"), c.total);
    EXPECT_EQ(Text(*w, u"goldBonus"), u"");
    Close();
  }
}

TEST_F(ResultWindow, ALevelLostIsNotAlsoWonInTheSameFrame) {
  worldtest::EnterState(map, UiState::kPlaying);
  map.economy().setLives(0.0f);
  map.showDefeat();
  // The defeat has already taken the map out of play, so this call must change neither the state
  // nor the follow-up action, nor stack a second window.
  map.showVictory();
  hudOf(map)->update(0.0f);
  EXPECT_EQ(map.uiState(), UiState::kDefeat);
  EXPECT_EQ(map.flow().afterShopAction(), AfterShopAction::kRestartLevel);
  EXPECT_EQ(hudOf(map)->screenFlow().stack().size(), 1u);
}

// Lives of -2 count as 0 wherever they are shown or scored: the HUD reads "0/1", the life bonus is
// 0 and the total stays 55 rather than falling to -145.
TEST_F(ResultWindow, HardcoreDefeatBelowNoLivesShowsNoneLeftAndNamesTheLevel) {
  // One life, and the last unit to leak takes three.
  map.selection().setMode(kModeHardcore);
  map.economy().setStartLives(1.0f);
  map.economy().setLives(-2.0f);
  map.selection().setLevel(1);
  worldtest::EnterState(map, UiState::kPlaying);
  map.economy().score()->killGold = 55;
  hudOf(map)->updateMana();
  EXPECT_EQ(Text(*hudOf(map), u"text/mana"), u"0/1");
  HUDWindow* w = End(false);
  EXPECT_EQ(Text(*w, u"levelName"), u"Hard shore 1 - 2");
  EXPECT_EQ(Text(*w, u"gameName"), u"");
  for (int frame = 0; frame < 400 && w->state != 5; ++frame) {
    hudOf(map)->update(1.0f / 30.0f);
    w->draw(nullptr);
  }
  EXPECT_EQ(Text(*w, u"lifeBonus"), u"L=0");
  EXPECT_EQ(Text(*w, u"totalScore"), u"T=55");
  EXPECT_EQ(map.services().progress()->getLevelResult(0, 1, 3).healthBonus, 0);
  EXPECT_EQ(map.economy().lives(), -2.0f);  // the count itself stays
}

TEST_F(ResultWindow, HardcoreNamesNoDifficulty) {
  map.selection().setMode(kModeHardcore);
  map.selection().setEpisode(0);
  map.selection().setLevel(0);
  End(true);
  HUDWindow* w = hudOf(map)->top();
  EXPECT_EQ(Text(*w, u"gameName"), u"");
  EXPECT_EQ(Text(*w, u"levelName"), u"Hard shore 1 - 1");
  // The sheet must read back exactly as SetUp wrote it, which is how a lookup of a missing key
  // would show.
  EXPECT_EQ(data.Read("brim/strings_en.csv"), kStrings);  // no key was looked up in vain
}

// Where the sheet gives the empty key a text, hardcore's mode line is that text in both forms,
// as the other modes show their names there.
TEST_F(ResultWindow, HardcoreModeLineIsTheTextOfTheEmptyKey) {
  const std::string sheet = std::string(kStrings) + ";One life\n";
  data.Write("brim/strings_en.csv", sheet);
  // SetUp has already loaded the shorter sheet, so the new one has to be loaded again before a
  // window asks for its texts.
  LocalStrings::Instance()->load();
  map.selection().setMode(kModeHardcore);
  for (const bool won : {true, false}) {
    SCOPED_TRACE(won ? "victory" : "defeat");
    worldtest::EnterState(map, UiState::kPlaying);
    HUDWindow* w = End(won);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Text(*w, u"gameName"), u"One life");
    Close();
  }
  EXPECT_EQ(data.Read("brim/strings_en.csv"), sheet);
}

}  // namespace
