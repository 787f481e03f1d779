// The pause menu: its layout, the emblem drawn over the buttons, the large font, the clicks,
// and the trip through the level map's pause and resume.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ScreensFixture.h"
#include "corvex/render/Graphics.h"
#include "game/screens/BrimTutorial.h"
#include "game/screens/HUD.h"
#include "game/screens/HUDButton.h"
#include "game/screens/HUDIngameMenu.h"
#include "game/world/BoardInput.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/MapFlow.h"
#include "game/world/MapServices.h"
#include "support/FlowStates.h"
#include "support/TestRender.h"
#include "support/Wiring.h"

namespace {

class Pause : public screenstest::ScreensTest {
 public:
  void SetUp() override {
    ScreensTest::SetUp();
    // The emblem has the lowest layer index of all.
    WriteLayout(
        "brim/data/ingame",
        Layer("main_menu_ico", 10, 10, 40, 40, 0) + Layer("back", 0, 0, 600, 500, 1) +
            Layer("text/caption", 0, 0, 600, 60) + Layer("button/b2_resume/pos", 100, 100, 200, 50) +
            Layer("button/b2_resume/label", 100, 100, 200, 50) + Layer("button/b1_restart/pos", 100, 200, 200, 50) +
            Layer("button/b1_restart/label", 100, 200, 200, 50) + Layer("button/b1_mmenu/pos", 100, 300, 200, 50) +
            Layer("button/b1_normal", 0, 0, 200, 50) + Layer("button/b1_over", 0, 0, 200, 50) +
            Layer("button/b2_normal", 0, 0, 200, 50) + Layer("button/b2_over", 0, 0, 200, 50));
  }
  void TearDown() override {
    BrimTutorial::Destroy();
    ScreensTest::TearDown();
  }
};

TEST_F(Pause, LayoutCaptionAndTheLargeFont) {
  HUDIngameMenu menu;
  EXPECT_NE(menu.container, nullptr);  // kept open
  EXPECT_TRUE(menu.buttons.empty());
  std::vector<std::u16string> names;
  for (HUDButtonOver* b : menu.captioned) {
    names.push_back(b->name);
    EXPECT_EQ(b->font.Get(), FontOf(GameWindow::kMain80)) << b->name.size();
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"resume", u"restart", u"mmenu"}));  // layout order
  ASSERT_EQ(menu.frames.size(), 2u);
  EXPECT_EQ(menu.frames[0]->name, u"main_menu_ico");
  EXPECT_FALSE(menu.frames[0]->visible);
  EXPECT_TRUE(menu.frames[1]->visible);
  EXPECT_EQ(menu.font.Get(), FontOf(GameWindow::kMain80));
  ASSERT_NE(menu.findText(u"caption"), nullptr);
  EXPECT_EQ(*menu.findText(u"caption"), u"ingame_caption");  // the key stands in for a missing text
}

TEST_F(Pause, EmblemIsDrawnOverTheButtons) {
  drawtest::TestRender render;
  ASSERT_EQ(render.Init(), CX_OK);
  std::map<render::Texture*, std::string> names;
  auto give = [&](BrimFrameEntry* entry, const std::string& name) {
    delete entry->image;
    entry->image = render.MakeImage(10, 10);
    entry->ownsImage = false;
    names[entry->image->GetTexture()] = name;
  };
  HUDIngameMenu menu;
  give(menu.frames[0], "emblem");
  give(menu.frames[1], "back");
  for (HUDButtonOver* b : menu.captioned) give(b->normalFrame.get(), "button");
  auto frame = [&] {
    render.draws.clear();
    render.Frame([&] {
      render::Graphics g(&render);
      menu.draw(&g);
    });
    std::vector<std::string> out;
    for (const drawtest::DrawCall& d : render.draws)
      if (names.count(d.texture)) out.push_back(names[d.texture]);
    return out;
  };
  const std::vector<std::string> expected{"back", "button", "button", "button", "emblem"};
  EXPECT_EQ(frame(), expected);
  menu.setFrameVisible(u"main_menu_ico", false);  // the flag does not hide it
  EXPECT_EQ(frame(), expected);
  // At the frame's place, moved by the window offset.
  menu.offsetX = 30.0f;
  frame();
  float left = 1e9f;
  for (const drawtest::DrawCall& d : render.draws) {
    if (names[d.texture] != "emblem") continue;
    for (const drawtest::Vertex& v : d.vertices) left = std::min(left, v.x);
  }
  EXPECT_NEAR(left, 40.0f, 1.0f);
}

TEST_F(Pause, ClicksAnswerTheButtonWithASound) {
  HUDIngameMenu menu;
  struct Case {
    int x, y;
    const char16_t* name;
  } cases[] = {{150, 120, u"resume"}, {100, 200, u"restart"}, {300, 350, u"mmenu"}, {301, 350, u""}, {150, 170, u""}};
  for (const Case& c : cases) {
    played.clear();
    EXPECT_EQ(menu.click(c.x, c.y), c.name) << c.x << "," << c.y;
    EXPECT_EQ(played, c.name[0] ? std::vector<std::u16string>{u"simple"} : std::vector<std::u16string>{});
  }
  // Hover grows a button; a press and release reach every button.
  menu.onTouchMove(150, 120);
  menu.update(0.2f);
  EXPECT_FLOAT_EQ(menu.captioned[0]->scale, 1.1f);  // resume, first in the layout
  EXPECT_FLOAT_EQ(menu.captioned[1]->scale, 1.0f);
  menu.onTouchDown(150, 220);
  EXPECT_EQ(menu.captioned[1]->state, 1);
  menu.onTouchUp(150, 220);
  EXPECT_EQ(menu.captioned[1]->state, 0);
}

TEST_F(Pause, PauseAndResumeThroughTheLevelMap) {
  map.services().setScreenData(std::make_unique<HUD>());
  worldtest::EnterState(map, UiState::kPlaying);
  map.chooseSpeed(2.0f);
  BrimTutorial* tutorial = BrimTutorial::Instance();
  tutorial->visible = 1;  // a step is up
  map.pauseGame();
  EXPECT_EQ(map.flow().speed(), 0.0f);
  EXPECT_EQ(map.uiState(), UiState::kPauseMenu);
  EXPECT_EQ(tutorial->visible, 0);
  EXPECT_FALSE(tutorial->skipButton->IsVisible());
  hudOf(map)->update(0.0f);
  ASSERT_NE(dynamic_cast<HUDIngameMenu*>(hudOf(map)->top()), nullptr);
  played.clear();
  worldtest::Input().onTouchUp(map, 150, 120);  // "resume"
  EXPECT_TRUE(hudOf(map)->screenFlow().stack().empty());
  EXPECT_EQ(map.uiState(), UiState::kPlaying);
  EXPECT_EQ(map.flow().speed(), 0.0f);  // the player starts the game again with play
  EXPECT_EQ(played, std::vector<std::u16string>{u"simple"});
  EXPECT_EQ(tutorial->visible, 1);  // the step's overlay is back
  EXPECT_TRUE(tutorial->skipButton->IsVisible());
  map.services().setScreenData(nullptr);
}

// The menu stays up under a confirmation box or the options dialog: the button the player
// pressed is released with the click, so that it is not left lit when the box closes.
TEST_F(Pause, AButtonThatOpensABoxOverTheMenuIsReleased) {
  map.services().setScreenData(std::make_unique<HUD>());
  worldtest::EnterState(map, UiState::kPlaying);
  map.pauseGame();
  hudOf(map)->update(0.0f);
  auto* menu = dynamic_cast<HUDIngameMenu*>(hudOf(map)->top());
  ASSERT_NE(menu, nullptr);
  struct Case {
    int x, y;
    size_t button;
  } cases[] = {{150, 220, 1}, {150, 320, 2}};  // "restart", "mmenu"
  for (const Case& c : cases) {
    worldtest::Input().onTouchDown(map, c.x, c.y);
    EXPECT_EQ(menu->captioned[c.button]->state, 1) << c.y;
    worldtest::Input().onTouchUp(map, c.x, c.y);
    EXPECT_EQ(hudOf(map)->top(), menu) << c.y;
    EXPECT_EQ(map.uiState(), UiState::kPauseMenu) << c.y;
    EXPECT_EQ(menu->captioned[c.button]->state, 0) << c.y;
  }
  map.services().setScreenData(nullptr);
}

}  // namespace
