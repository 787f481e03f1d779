// The release handler as tables: (state, what lies under the point) to (new state, what
// happened to the stack and the game).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ScreensFixture.h"
#include "corvex/render/Texture.h"
#include "game/model/GameMode.h"
#include "game/screens/BrimTutorial.h"
#include "game/screens/HUD.h"
#include "game/screens/HUDSpellButton.h"
#include "game/screens/ScreenTouch.h"
#include "game/world/BoardInput.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimUnlockTable.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapFlow.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "game/world/SpellSheet.h"
#include "support/FlowStates.h"
#include "support/Wiring.h"

namespace {

using Journal = std::vector<std::string>;

// A stacked window answering a scripted name and counting the asks.
class ScriptedWindow : public HUDWindow {
 public:
  // The journal is borrowed and written to up to the destructor, so it must outlive the window.
  // The answer is fixed here: each click gives the same name whatever the point.
  ScriptedWindow(Journal* journal, std::string name, std::u16string answer)
      : journal_(journal), name_(std::move(name)), answer_(std::move(answer)) {}
  // Puts the moment of deletion into the journal, so a test can check that a window was really
  // closed and that this came before the next screen was shown.
  ~ScriptedWindow() override { journal_->push_back(name_ + " deleted"); }
  std::u16string click(int32_t, int32_t) override {
    ++asks;
    return answer_;
  }
  void refresh() override { journal_->push_back(name_ + " refresh"); }
  // Read by ScreensOnTop, where the lower window must still be at 0 after the release has closed
  // the one above it.
  int asks = 0;

 private:
  Journal* journal_;
  std::string name_;
  std::u16string answer_;
};

class Screens : public HUDScreenFactory {
 public:
  explicit Screens(Journal* journal) : journal_(journal) {}
  HUDWindow* mainMenu() override { return Note("main menu"); }
  HUDWindow* levelSelect() override { return Note("levels"); }
  HUDWindow* shop(int32_t mode) override { return Note("shop " + std::to_string(mode)); }
  HUDWindow* pauseMenu() override { return Note("pause menu"); }
  HUDWindow* dialog(const std::u16string&, const std::u16string&) override { return Note("dialog"); }

 private:
  // The entry is written before the window exists, and the window takes the same name, so its
  // later end reads "<what> deleted" beside "show <what>".
  HUDWindow* Note(const std::string& what) {
    journal_->push_back("show " + what);
    return new ScriptedWindow(journal_, what, u"");
  }
  Journal* journal_;
};

// A map in hardcore play with a HUD of four buttons and three spells. The tests send a release
// through the board input, or call the message box action, then compare the UI state, speed, aimed
// spell, sounds or journal with what a table row expects.
class Dispatch : public screenstest::ScreensTest {
 public:
  void SetUp() override {
    ScreensTest::SetUp();
    // Each box is x, y, width, height, and the points in the tests follow from them: 85, 25 is in
    // "play_btn" (60 to 110), 435, 35 in "s1" (400 to 470), and 700, 400 is in none.
    WriteLayout("brim/ui", Layer("button/pause_btn", 0, 0, 50, 50) + Layer("button/play_btn", 60, 0, 50, 50) +
                               Layer("button/speed_btn", 120, 0, 50, 50) + Layer("button/options_btn", 180, 0, 50, 50) +
                               Layer("spell/s0", 300, 0, 70, 70) + Layer("spell/s1", 400, 0, 70, 70) +
                               Layer("spell/s2", 500, 0, 70, 70));
    // The HUD has to be in place before hudOf can hand it the factory.
    map.services().setScreenData(std::make_unique<HUD>());
    hudOf(map)->setFactory(new Screens(&journal));
    map.economy().createScore();
    map.services().setSpellSheet(std::make_unique<SpellSheet>());
    // As id 1 is left out, position and id differ from button 1 on, so code that mixed them up
    // would select or cast the wrong spell. The cast in Play expects the sound "spell2" from
    // button 1.
    for (int id : {0, 2, 3}) {  // spells 0, 2 and 3: button 1 holds spell 2
      auto* row = new SpellSheetRow();
      row->spellId = id;
      row->recordId = 600 + id;
      row->image1 = std::make_unique<render::Image>();
      row->image1->SetTextureRegion(nullptr, 70, 70, render::AtlasRect());
      map.services().spellSheet()->rows.emplace_back(row);
    }
    map.services().setUnlockTable(std::make_unique<BrimUnlockTable>(std::string()));
    map.selection().setMode(kModeHardcore);
    for (int id : {0, 2, 3}) hudOf(map)->addSpellButton(id);
    worldtest::EnterState(map, UiState::kPlaying);
    // None of the speed buttons gives 0.5: the table expects 0 from pause, 1 from play and 2 from
    // speed. A speed still at 0.5 after a release therefore means it was left alone.
    map.chooseSpeed(0.5f);
  }
  void TearDown() override {
    // Windows deleted from here on may still write to the journal, which is a member and lives
    // until the fixture itself is destroyed.
    map.services().setScreenData(nullptr);
    map.services().setSpellSheet(nullptr);
    BrimTutorial::Destroy();
    ScreensTest::TearDown();
  }
  // A pushed window joins the stack at the next update, hence the update of no length. The pointer
  // returned is for looking only: it dangles once the flow closes the window.
  ScriptedWindow* Stack(const std::string& name, const std::u16string& answer) {
    auto* w = new ScriptedWindow(&journal, name, answer);
    hudOf(map)->pushWindow(w);
    hudOf(map)->update(0.0f);
    return w;
  }
  HUDSpellButton* Spell(int i) { return hudOf(map)->spellButtons[static_cast<size_t>(i)].get(); }

  Journal journal;
};

// The rows also pin down what uiBlock holds back: at 1 "play" still works but "speed" and the
// spells do not, and at 2 "play" is held back too. The click sound is heard even when the button
// does nothing.
TEST_F(Dispatch, Play) {
  struct Case {
    const char* what;
    std::function<void(Dispatch&)> setup;
    int x, y;
    float speed;
    int selected;  // index of the selected spell button, -1 none
    std::vector<std::u16string> sounds;
  } cases[] = {
      {"pause", nullptr, 25, 25, 0.0f, -1, {u"simple", u"simple"}},
      {"pause keeps the spell",
       [](Dispatch& t) { t.map.aimSpell(t.Spell(0)->index); },
       25,
       25,
       0.0f,
       0,
       {u"simple", u"simple"}},
      {"play", nullptr, 85, 25, 1.0f, -1, {u"simple", u"simple"}},
      {"play at block 1", [](Dispatch& t) { hudOf(t.map)->uiBlock = 1; }, 85, 25, 1.0f, -1, {u"simple", u"simple"}},
      {"play at block 2", [](Dispatch& t) { hudOf(t.map)->uiBlock = 2; }, 85, 25, 0.5f, -1, {u"simple", u"simple"}},
      {"speed", nullptr, 145, 25, 2.0f, -1, {u"simple", u"simple"}},
      {"speed at block 1", [](Dispatch& t) { hudOf(t.map)->uiBlock = 1; }, 145, 25, 0.5f, -1, {u"simple", u"simple"}},
      {"select by index", nullptr, 435, 35, 0.5f, 1, {u"simple", u"simple"}},  // as a name, then as a spell
      {"the selected one again deselects",
       [](Dispatch& t) { t.map.aimSpell(t.Spell(1)->index); },
       435,
       35,
       0.5f,
       -1,
       {u"simple"}},
      {"another one selects it",
       [](Dispatch& t) { t.map.aimSpell(t.Spell(1)->index); },
       535,
       35,
       0.5f,
       2,
       {u"simple", u"simple"}},
      {"spells locked by the block", [](Dispatch& t) { hudOf(t.map)->uiBlock = 1; }, 435, 35, 0.5f, -1, {u"simple"}},
      {"cast on the map", [](Dispatch& t) { t.map.aimSpell(t.Spell(1)->index); }, 700, 400, 0.5f, -1, {u"spell2"}},
  };
  // The cases share one map, so speed, buttons, block and spells are put back before each. The
  // row's own setup comes after that, or the reset would undo it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    map.chooseSpeed(0.5f);
    map.updateSpeedButtons();  // every speed button shown again
    hudOf(map)->uiBlock = 0;
    map.dropSpell();
    hudOf(map)->resetSpellButtons();
    if (c.setup) c.setup(*this);
    // Cleared after the setup, so a sound made by aiming a spell there is not counted as the
    // release's.
    played.clear();
    worldtest::Input().onTouchUp(map, c.x, c.y);
    EXPECT_EQ(map.uiState(), UiState::kPlaying);
    EXPECT_EQ(map.flow().speed(), c.speed);
    EXPECT_EQ(hudOf(map)->aimedSpellButton(), c.selected < 0 ? nullptr : Spell(c.selected));
    EXPECT_EQ(played, c.sounds);
  }
  // This relies on the cast being the last row: a row added after it would run the resets above
  // first.
  EXPECT_EQ(Spell(1)->state, 1);  // the cast started the recharge
}

TEST_F(Dispatch, OptionsButtonPauses) {
  worldtest::Input().onTouchUp(map, 205, 25);
  EXPECT_EQ(map.uiState(), UiState::kPauseMenu);
  EXPECT_EQ(map.flow().speed(), 0.0f);
  EXPECT_EQ(journal, Journal{"show pause menu"});
}

// A name the state does not know leaves both the state and the window as they were. In the upgrade
// reset "ok" and "cancel" both close the window, but "ok" alone refreshes the one below, and does
// so after the deletion.
TEST_F(Dispatch, ScreensOnTop) {
  struct Case {
    UiState state;
    std::u16string name;
    UiState stateAfter;
    Journal journal;
  } cases[] = {
      {UiState::kVictory, u"done", UiState::kShop, {"top deleted", "show shop 1"}},
      {UiState::kDefeat, u"close", UiState::kShop, {"top deleted", "show shop 1"}},
      {UiState::kDefeat, u"menu", UiState::kLevelSelect, {"top deleted", "show levels"}},
      {UiState::kDefeat, u"other", UiState::kDefeat, {}},
      {UiState::kPauseMenu, u"resume", UiState::kPlaying, {"top deleted"}},
      {UiState::kPauseMenu, u"close", UiState::kPlaying, {"top deleted"}},
      {UiState::kUnlockMessage, u"ok", UiState::kPlaying, {"top deleted"}},
      {UiState::kModal, u"ok", UiState::kProfiles, {"top deleted"}},
      {UiState::kModal, u"cancel", UiState::kModal, {}},
      {UiState::kSpellGemsDialog, u"ok", UiState::kPlaying, {"top deleted"}},
      {UiState::kSpellGemsDialog, u"cancel", UiState::kPlaying, {"top deleted"}},
      {UiState::kShopGemsDialog, u"ok", UiState::kShop, {"top deleted"}},
      {UiState::kUpgradeReset, u"ok", UiState::kShop, {"top deleted", "below refresh"}},
      {UiState::kUpgradeReset, u"cancel", UiState::kShop, {"top deleted"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(stateCode(c.state));
    hudOf(map)->clearWindows();
    ScriptedWindow* below = Stack("below", u"delete");
    Stack("top", c.name);
    // Clearing the old stack has journalled deletions of the previous row's windows, so the
    // journal is emptied once the new stack stands.
    journal.clear();
    // Both return targets are set to known values: an empty shop return shows whether this row
    // wrote it, and kProfiles is where "ok" in the modal state must lead.
    ScreenFlowProbe::setShopReturn(hudOf(map)->screenFlow(), u"");
    ScreenFlowProbe::setModalReturn(hudOf(map)->screenFlow(), UiState::kProfiles);
    worldtest::EnterState(map, c.state);
    worldtest::Input().onTouchUp(map, 10, 10);
    EXPECT_EQ(map.uiState(), c.stateAfter);
    EXPECT_EQ(journal, c.journal);
    EXPECT_EQ(below->asks, 0);  // the window a pop exposes is never asked
    // The gems dialog and the upgrade reset also end in kShop, but they go back to it without
    // showing a new shop, so the return target is checked for victory and defeat alone.
    if (c.stateAfter == UiState::kShop && (c.state == UiState::kVictory || c.state == UiState::kDefeat)) {
      EXPECT_EQ(hudOf(map)->screenFlow().shopReturn(), u"game");
    }
  }
  // The unlock message row is followed by others, so this also requires that none of them adds a
  // tutorial event.
  EXPECT_EQ(BrimTutorial::Instance()->events.back(), u"unlock_window_close");
  ASSERT_NE(board.getBanner(), nullptr);
}

// The action arrives by name, without a release, so the window's empty answer plays no part. A
// known action closes the pause menu before the next screen is shown, and an unknown one changes
// nothing.
TEST_F(Dispatch, MessageBoxActions) {
  struct Case {
    const char16_t* action;
    UiState stateAfter;
    Journal journal;
  } cases[] = {
      {u"mmenu", UiState::kMainMenu, {"top deleted", "show main menu"}},
      {u"levels", UiState::kLevelSelect, {"top deleted", "show levels"}},
      {u"other", UiState::kPauseMenu, {}},
  };
  for (const Case& c : cases) {
    hudOf(map)->clearWindows();
    Stack("top", u"");
    journal.clear();
    worldtest::EnterState(map, UiState::kPauseMenu);
    onMessageBoxAction(map, c.action);
    EXPECT_EQ(map.uiState(), c.stateAfter);
    EXPECT_EQ(journal, c.journal);
  }
}

}  // namespace
