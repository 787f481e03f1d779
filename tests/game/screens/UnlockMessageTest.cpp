// The unlock message: its queue of ids with icons, the steps of "ok" and the release that
// closes it and resumes the level.
#include <gtest/gtest.h>

#include <string>

#include "ScreensFixture.h"
#include "corvex/foundation/StringUtils.h"
#include "game/screens/BrimTutorial.h"
#include "game/screens/HUD.h"
#include "game/screens/HUDUnlockMessage.h"
#include "game/world/BoardInput.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/LocalStrings.h"
#include "game/world/MapFlow.h"
#include "game/world/MapServices.h"
#include "support/FlowStates.h"
#include "support/Wiring.h"

namespace {

// The layout has icons for ids 12 and 15 alone, so any other id stands for an unlock without a
// picture. The ok button covers x 175 to 325 and y 320 to 370, which makes (250, 345) a press on
// it.
class UnlockMessage : public screenstest::ScreensTest {
 public:
  void SetUp() override {
    ScreensTest::SetUp();
    WriteLayout("brim/data/message",
                Layer("back", 0, 0, 500, 400, 0) + Layer("icons/id12", 200, 80, 100, 100, 3) +
                    Layer("icons/id15", 200, 80, 100, 100, 2) + Layer("text/caption", 0, 0, 500, 60) +
                    Layer("text/message", 0, 200, 500, 100) + Layer("text/button", 175, 320, 150, 50) +
                    Layer("button/ok", 175, 320, 150, 50));
    LocalStrings::Instance()->loadText("unlock_caption;New\nunlock_button;Fine\nunlock_12;Twelve\nunlock_15;Fifteen\n");
  }
  void TearDown() override {
    // The string table belongs to a shared instance, so its texts would otherwise reach later
    // tests.
    LocalStrings::Instance()->table.clear();
    BrimTutorial::Destroy();
    ScreensTest::TearDown();
  }
  // Joins the names of all visible icons, so that two icons showing at once would fail a
  // comparison with a single name.
  static std::u16string Shown(const HUDUnlockMessage& w) {
    std::u16string names;
    for (const BrimFrameEntry* f : w.icons)
      if (f->visible) names += f->name;
    return names;
  }
  static std::u16string Message(const HUDUnlockMessage& w) { return *w.findText(u"message"); }
};

// The queue keeps the order of the ids given and drops those without an icon. For {12, 99, 15} it
// is {12, 15}: the first ok moves on to 15 and answers "", and the second answers "ok".
TEST_F(UnlockMessage, OkStepsThroughTheIdsWithIcons) {
  struct Case {
    std::vector<int32_t> ids;
    std::vector<int32_t> queue;
  } cases[] = {{{12, 15}, {12, 15}}, {{12, 99, 15}, {12, 15}}, {{15, 12}, {15, 12}}};
  for (const Case& c : cases) {
    HUDUnlockMessage w(c.ids);
    EXPECT_EQ(w.queue, c.queue);
    EXPECT_EQ(*w.findText(u"caption"), u"New");
    EXPECT_EQ(*w.findText(u"button"), u"Fine");
    EXPECT_EQ(w.hitTest(250, 345), -1);
    const std::u16string first = u"icons/id" + base::ToWideString(std::to_string(c.queue[0]));
    EXPECT_EQ(Shown(w), first);
    EXPECT_EQ(w.click(10, 10), u"");  // beside the button: nothing changes
    EXPECT_EQ(Shown(w), first);
    EXPECT_EQ(w.click(250, 345), u"");
    EXPECT_EQ(Shown(w), u"icons/id" + base::ToWideString(std::to_string(c.queue[1])));
    EXPECT_EQ(Message(w), c.queue[1] == 15 ? u"Fifteen" : u"Twelve");
    EXPECT_EQ(w.click(250, 345), u"ok");
  }
  // The icons sit at their depth in the layout: id15 (index 2) before id12 (index 3).
  HUDUnlockMessage w({12, 15});
  // The three frames are the back and the two icons; texts and the button are not among them.
  ASSERT_EQ(w.frames.size(), 3u);
  EXPECT_EQ(w.frames[1]->name, u"icons/id15");
  EXPECT_EQ(Message(w), u"Twelve");
}

// With an empty queue there is no icon and no message to show, but the window still opens and one
// press is enough to close it.
TEST_F(UnlockMessage, WithoutAnyIconTheFirstOkCloses) {
  HUDUnlockMessage w({98, 99});
  EXPECT_TRUE(w.queue.empty());
  EXPECT_EQ(Shown(w), u"");
  EXPECT_EQ(Message(w), u"");
  EXPECT_EQ(w.click(250, 345), u"ok");
}

TEST_F(UnlockMessage, OnlyTheLastOkResumesTheLevel) {
  map.services().setScreenData(std::make_unique<HUD>());
  worldtest::EnterState(map, UiState::kPlaying);
  map.chooseSpeed(1.0f);
  hudOf(map)->showUnlockMessage({12, 15});
  // The HUD needs this update before the message is on top and the level stands still.
  hudOf(map)->update(0.0f);
  EXPECT_EQ(map.uiState(), UiState::kUnlockMessage);
  EXPECT_EQ(map.flow().speed(), 0.0f);
  // This press moves from 12 to 15, so the window stays and the game remains stopped. The next one
  // finds the queue at its end, closes the window and restores the chosen speed of 1.
  worldtest::Input().onTouchUp(map, 250, 345);
  EXPECT_EQ(map.uiState(), UiState::kUnlockMessage);
  ASSERT_NE(hudOf(map)->top(), nullptr);
  worldtest::Input().onTouchUp(map, 250, 345);
  EXPECT_EQ(map.uiState(), UiState::kPlaying);
  EXPECT_EQ(hudOf(map)->top(), nullptr);
  EXPECT_EQ(map.flow().speed(), 1.0f);
  EXPECT_NE(board.getBanner(), nullptr);
  map.services().setScreenData(nullptr);
}

}  // namespace
