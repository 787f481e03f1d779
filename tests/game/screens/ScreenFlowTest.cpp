// The owner of what the player sees: a move its table does not hold is refused and changes
// nothing, neither the state nor the windows.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScreensFixture.h"
#include "game/screens/HUD.h"
#include "game/screens/HUDModalMessage.h"
#include "game/screens/ScreenFlow.h"
#include "game/world/MapFlow.h"
#include "support/FlowStates.h"

namespace {

// Counts the windows the show operations make.
class CountingScreens : public HUDScreenFactory {
 public:
  HUDWindow* mainMenu() override { return Made(); }
  HUDWindow* splash() override { return Made(); }
  HUDWindow* unlockMessage(const std::vector<int32_t>&) override { return Made(); }
  HUDWindow* input() override { return Made(); }
  HUDWindow* dialog(const std::u16string&, const std::u16string&) override { return Made(); }
  int made = 0;

 private:
  HUDWindow* Made() {
    ++made;
    return new HUDWindow();
  }
};

class ScreenFlowTest : public screenstest::ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    hud.setFactory(screens);
    before = ScreenFlow::setRefusalHandler([this](ScreenMove move, UiState from) {
      refusals.push_back(std::string(ScreenFlow::row(move).name) + " from " + std::to_string(stateCode(from)));
    });
  }
  void TearDown() override {
    ScreenFlow::setRefusalHandler(before);
    ScreensTest::TearDown();
  }

  CountingScreens* screens = new CountingScreens();  // the HUD's
  HUD hud;
  std::vector<std::string> refusals;
  ScreenFlow::RefusalHandler before;
};

TEST_F(ScreenFlowTest, AMoveTheTableDoesNotHoldIsRefusedAndChangesNothing) {
  ScreenFlow& flow = hud.screenFlow();
  struct Case {
    UiState state;
    std::function<void(HUD&)> move;
    std::string refused;
  } cases[] = {
      {UiState::kMainMenu, [](HUD& h) { h.showSplash(); }, "splash from 7"},      // the logos come once
      {UiState::kPlaying, [](HUD& h) { h.showMainMenu(); }, "main menu from 0"},  // only through the pause menu
      {UiState::kShop, [](HUD& h) { h.showUnlockMessage({1}); }, "unlock message from 8"},
      {UiState::kMainMenu, [](HUD& h) { h.showInput(UiState::kRenameProfile); }, "rename profile from 7"},
      {UiState::kPauseMenu, [](HUD& h) { h.showSpellGemsDialog(u"c", u"t"); }, "spell gems dialog from 4"},
      {UiState::kPlaying, [](HUD& h) { h.screenFlow().close(ScreenMove::kResume); }, "resume from 0"},
      {UiState::kShop, [](HUD& h) { h.screenFlow().close(ScreenMove::kCloseModal); }, "modal closed from 8"},
      {UiState::kMainMenu, [](HUD& h) { h.screenFlow().showLevel(LevelState::kWon); }, "level won from 7"},
      {UiState::kProfiles, [](HUD& h) { h.screenFlow().leaveNameEntry(true); }, "name entry left from 13"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    hud.clearWindows();
    hud.pushWindow(new HUDWindow());
    hud.update(0.0f);
    worldtest::EnterState(flow, c.state);
    refusals.clear();
    screens->made = 0;
    HUDWindow* top = hud.top();
    c.move(hud);
    EXPECT_EQ(refusals, std::vector<std::string>{c.refused});
    EXPECT_EQ(hud.uiState(), c.state);
    EXPECT_EQ(screens->made, 0);  // no window made
    EXPECT_EQ(hud.top(), top);    // none popped
    EXPECT_TRUE(flow.pending().empty());
  }
}

TEST_F(ScreenFlowTest, AMessageGivesBackItsStateOnlyFromTheModalState) {
  // Over the pause menu, not shown through the HUD: the state it was made with is not given
  // back, and the refusal says so.
  ScreenFlow& flow = hud.screenFlow();
  worldtest::EnterState(flow, UiState::kPauseMenu);
  hud.pushWindow(new HUDModalMessage(u"c", u"m", UiState::kProfiles));
  hud.update(0.0f);
  hud.popWindow();
  EXPECT_EQ(refusals, std::vector<std::string>{"message gone from 4"});
  EXPECT_EQ(hud.uiState(), UiState::kPauseMenu);
}

}  // namespace
