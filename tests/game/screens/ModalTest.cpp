// The message boxes: the notice, the two-answer dialog, the states they restore, the three
// confirmations and the captioned buttons.
#include <gtest/gtest.h>

#include <memory>

#include "ScreensFixture.h"
#include "corvex/files/ImageContainer.h"
#include "game/model/BrimProgress.h"
#include "game/screens/BrimTutorial.h"
#include "game/screens/HUD.h"
#include "game/screens/HUDButton.h"
#include "game/screens/HUDModalMessage.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/GameWindow.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapFlow.h"
#include "game/world/MapServices.h"
#include "game/world/SoundTags.h"
#include "support/FlowStates.h"
#include "support/ServicesFixture.h"
#include "support/Wiring.h"

namespace {

using screenstest::ScreenPieces;

// A screen that counts the refreshes it is asked for.
class CountingScreen : public HUDWindow {
 public:
  // Only counts and does not call the base, so the screen works without a layout.
  void refresh() override { ++refreshes; }
  int refreshes = 0;
};

// Unlike the menu fixture, it neither starts the progress nor installs a HUD. Tests that need them
// do it themselves and must drop the HUD again.
class ModalTest : public worldtest::ServicesTest, public ScreenPieces {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    map.setBoard(&board);  // the board shows the map, as the one the game makes
    file::InstallImageContainerOpeners();
    data.Write("brim/data/mm/layers.xml",
               "<Layers>" + Layer("back", 0, 0, 600, 400) + Layer("input", 10, 10, 100, 20) +
                   Layer("text/caption", 0, 0, 600, 60) + Layer("text/message", 0, 60, 600, 200) +
                   Layer("button/b1_cancel/pos", 100, 300, 100, 40) +
                   Layer("button/b1_cancel/label", 100, 300, 100, 40) + Layer("button/b1_ok/pos", 300, 300, 100, 40) +
                   Layer("button/b1_ok/label", 300, 300, 100, 40) + Layer("button/b1_normal", 0, 0, 100, 40) +
                   Layer("button/b1_over", 0, 0, 100, 40) + "</Layers>");
    StandInFonts(board);
    // The singleton keeps a pointer into this fixture, so TearDown resets it before the list dies.
    w9::SoundTags::Instance()->requested = &played;
    worldtest::EnterState(map, UiState::kPlaying);
  }
  void TearDown() override {
    w9::SoundTags::Instance()->requested = nullptr;
    BrimTutorial::Destroy();
    ServicesTest::TearDown();
  }

  GameWindow board{worldtest::Listener(), worldtest::Input()};
  std::vector<std::u16string> played;
};

TEST_F(ModalTest, NoticeShowsOnlyTheAcceptingButtonMovedRight) {
  HUDModalMessage notice(u"Title", u"Text", UiState::kNone);
  EXPECT_EQ(notice.drawPass, 1);
  EXPECT_TRUE(notice.buttons.empty());
  ASSERT_EQ(notice.captioned.size(), 2u);
  EXPECT_EQ(notice.captioned[0]->name, u"cancel");
  EXPECT_EQ(notice.captioned[1]->name, u"ok");
  EXPECT_EQ(notice.captioned[1]->label, u"b1_ok");  // the key stands in for a missing text
  for (BrimFrameEntry* f : notice.frames) EXPECT_EQ(f->visible, f->name != u"input") << f->name.size();
  EXPECT_EQ(*notice.findText(u"caption"), u"Title");
  // The accepting button moves from x 300 to 420, so 350, its old place, hits nothing. Its far
  // edges are inclusive: 520, 340 is still inside and 521 is not. The hidden "cancel" at 150 does
  // not react either.
  struct Case {
    int x, y;
    const char16_t* name;
  } cases[] = {{150, 320, u""}, {350, 320, u""}, {470, 320, u"ok"}, {520, 340, u"ok"}, {521, 340, u""}};
  for (const Case& c : cases) {
    played.clear();
    EXPECT_EQ(notice.click(c.x, c.y), c.name) << c.x;
    EXPECT_EQ(played.size(), c.name[0] ? 1u : 0u) << c.x;
  }
}

// Records each answer and then passes it to the base, so the dialog still reacts to it as usual.
class AnsweringDialog : public HUDModalDialog {
 public:
  AnsweringDialog() : HUDModalDialog(u"c", u"m") {}
  void onYes() override {
    answers += "yes";
    HUDModalDialog::onYes();
  }
  void onNo() override {
    answers += "no";
    HUDModalDialog::onNo();
  }
  std::string answers;
};

TEST_F(ModalTest, DialogAnswersOnRelease) {
  // Both buttons keep their layout places in a dialog, so "ok" is hit at 350 and not at 470 as in
  // a notice. A release beside the buttons leaves the dialog alive.
  struct Case {
    int x;
    std::string answer;
    uint8_t alive;
  } cases[] = {{150, "no", 0}, {350, "yes", 0}, {250, "", 1}, {470, "", 1}};
  for (const Case& c : cases) {
    AnsweringDialog dialog;
    // A click only names the button. The exact comparison of answers below shows that it gives
    // none: a second "yes" or "no" would make the string longer.
    EXPECT_EQ(dialog.click(c.x, 320), c.answer == "no" ? u"cancel" : c.answer == "yes" ? u"ok" : u"");
    dialog.onTouchUp(c.x, 320);
    EXPECT_EQ(dialog.answers, c.answer) << c.x;
    EXPECT_EQ(dialog.alive, c.alive) << c.x;
  }
}

TEST_F(ModalTest, AMessageGivesBackItsStateWhenItLeavesTheStack) {
  // Popping a message and closing it through alive both restore the state it was given, while
  // clearing the stack does not. A dialog with kNone has nothing to restore, so kModal remains
  // even though the shop was the state before.
  struct Case {
    const char* how;
    UiState returnState;  // kNone: a plain dialog, over the shop
    UiState stateAfter;
  } cases[] = {{"pop", UiState::kProfiles, UiState::kProfiles},
               {"close", UiState::kProfiles, UiState::kProfiles},
               {"cleared", UiState::kProfiles, UiState::kModal},  // a level start: nothing is given back
               {"pop", UiState::kNone, UiState::kModal},
               {"close", UiState::kNone, UiState::kModal}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.how << " " << c.returnState);
    auto hud = std::make_unique<HUD>();
    if (c.returnState == UiState::kNone) {
      worldtest::EnterState(hud->screenFlow(), UiState::kShop);
      hud->showDialog(u"c", u"m", UiState::kNone);
    } else {
      worldtest::EnterState(hud->screenFlow(), c.returnState);
      hud->showMessage(u"c", u"m", c.returnState);
    }
    hud->update(0.0f);
    ASSERT_NE(dynamic_cast<HUDModalMessage*>(hud->top()), nullptr);
    const std::string how = c.how;
    if (how == "pop") hud->popWindow();
    if (how == "close") {
      // Clearing alive only marks the window. The following update takes it off the stack, and the
      // state is given back then.
      hud->top()->alive = 0;
      hud->update(0.0f);
    }
    if (how == "cleared") hud->clearWindows();
    EXPECT_TRUE(hud->screenFlow().stack().empty());
    EXPECT_EQ(hud->uiState(), c.stateAfter);
  }
}

TEST_F(ModalTest, Confirmations) {
  StartProgress();
  map.services().progress()->createProfile(u"Ann");
  map.services().progress()->createProfile(u"Bob");
  map.services().setScreenData(std::make_unique<HUD>());
  worldtest::EnterState(map, UiState::kMainMenu);  // the options dialog's reset is offered there
  // The test never deletes the screen: the stack takes it over with pushWindow. This pointer may
  // be used only until the reset below pops the window.
  auto* screen = new CountingScreen();
  hudOf(map)->pushWindow(screen);
  hudOf(map)->update(0.0f);

  // A replaced confirmation is freed (the leak checker watches).
  hudOf(map)->showProfileDeleteConfirm();
  hudOf(map)->showProfileDeleteConfirm();
  auto* deletion = static_cast<HUDModalDialog*>(board.getConfirmation());
  ASSERT_NE(deletion, nullptr);
  EXPECT_EQ(*deletion->findText(u"caption"), u"profile_delete_caption");
  // Two confirmations were raised but only the second is answered, so exactly one profile goes and
  // the screen is refreshed once.
  const size_t before = map.services().progress()->profileNames.size();
  deletion->onTouchUp(350, 320);
  EXPECT_EQ(deletion->alive, 0);
  EXPECT_EQ(map.services().progress()->profileNames.size(), before - 1);
  EXPECT_EQ(screen->refreshes, 1);
  EXPECT_EQ(map.uiState(), UiState::kMainMenu);  // the state stays

  // Reset: pops the top window, shows the main menu, zeroes the crystals.
  map.economy().score()->crystals = 40;
  hudOf(map)->showProfileResetConfirm();
  board.getConfirmation()->onTouchUp(350, 320);
  EXPECT_TRUE(hudOf(map)->screenFlow().stack().empty());
  EXPECT_EQ(hudOf(map)->screenFlow().pending().size(), 1u);
  EXPECT_EQ(map.uiState(), UiState::kMainMenu);
  EXPECT_EQ(map.economy().score()->crystals, 0);
  EXPECT_FALSE(board.getConfirmation()->isOpen());

  // Tutorial: no lets the skip button react again, yes switches it off.
  BrimTutorial* tutorial = BrimTutorial::Instance();
  // Puts the skip button into its pressed state. "No" must set visible back to 1 and leave enabled
  // alone.
  tutorial->visible = 0;
  hudOf(map)->showTutorialCancelConfirm();
  board.getConfirmation()->onTouchUp(150, 320);
  EXPECT_EQ(tutorial->visible, 1);
  EXPECT_EQ(tutorial->enabled, 1);
  // Asked anew, since the previous confirmation has been answered. "Yes" also reaches the
  // progress, where the tutorial is then stored as switched off.
  hudOf(map)->showTutorialCancelConfirm();
  board.getConfirmation()->onTouchUp(350, 320);
  EXPECT_EQ(tutorial->enabled, 0);
  EXPECT_EQ(tutorial->visible, 0);
  EXPECT_FALSE(map.services().progress()->isTutorialEnabled());
  // The confirmation goes before the HUD its answers act on. This fixture's TearDown drops neither
  // of them.
  board.setConfirmation(nullptr);
  map.services().setScreenData(nullptr);
}

TEST_F(ModalTest, PlayCaptionTakesTheLargeFont) {
  // Only the "pos" layers are given, without labels or button images; the buttons are built all
  // the same.
  data.Write("brim/menu/layers.xml", "<Layers>" + Layer("button/b2_play/pos", 0, 0, 10, 10) +
                                         Layer("button/b1_quit/pos", 0, 0, 10, 10) + "</Layers>");
  HUDWindow window;
  window.loadLayout(u"brim/menu");
  const base::OwnedList<HUDButtonOver> list = buildCaptionedButtons(window.container.get());
  ASSERT_EQ(list.size(), 2u);
  // In layout order.
  EXPECT_EQ(list[0]->name, u"play");
  // Compares font objects and not names: the button must share the very font held in the board's
  // slot.
  EXPECT_EQ(list[0]->font.Get(), board.fonts[GameWindow::kMain80].Get());
  EXPECT_EQ(list[1]->name, u"quit");
  EXPECT_EQ(list[1]->font.Get(), board.fonts[GameWindow::kMain42_3].Get());
}

}  // namespace
