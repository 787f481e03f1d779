// The start-up logos: the list file, the logo timing and veil, skipping, and the one main
// menu that follows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ScreensFixture.h"
#include "game/screens/BrimSplashScreens.h"
#include "game/screens/HUD.h"
#include "game/world/BoardInput.h"
#include "support/FlowStates.h"

namespace {

using screenstest::ScreensTest;

TEST(SplashList, ParseTable) {
  struct Case {
    const char* text;
    std::vector<std::u16string> paths;
  } cases[] = {
      {"x;a,b\n\ny;c", {u"logo/a", u"logo/b", u"logo/c"}},
      {"x; a , b", {u"logo/a", u"logo/b"}},
      {"a,b", {u"logo/"}},  // no ";": one logo without a picture
      {"x;a,b\r\ny;c\r\n", {u"logo/a", u"logo/b", u"logo/c"}},
      {"x;a\n\r\ny;c\r\n \r\n", {u"logo/a", u"logo/c"}},  // an empty CR LF line is empty
      {"x;a,,b", {u"logo/a", u"logo/", u"logo/b"}},
      {"x;a;ignored,z", {u"logo/a"}},
      {" \t \n\n", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseSplashList(c.text), c.paths) << c.text;
}

TEST(SplashLogoTiming, VeilFadesInAndOut) {
  SplashLogo logo(nullptr);
  EXPECT_FLOAT_EQ(logo.veilAlpha(), 1.0f);  // black before the first frame
  struct Step {
    float dt;
    int32_t phase;
    float alpha;
  } steps[] = {
      {0.25f, 0, 0.5f},                    // 0.25 s in
      {0.26f, 1, 0.0f},                    // stands; the excess is dropped
      {1.0f, 1, 0.0f},  {0.51f, 2, 0.0f},  // fading out starts from no veil
      {0.25f, 2, 0.5f},                    // 2.25 s in
      {0.26f, 3, 0.0f},                    // done
  };
  for (const Step& s : steps) {
    logo.update(s.dt);
    EXPECT_EQ(logo.phase, s.phase) << s.dt;
    EXPECT_FLOAT_EQ(logo.veilAlpha(), s.alpha) << s.dt;
  }
}

TEST(SplashLogoTiming, ComparisonsAreStrict) {
  SplashLogo logo(nullptr);
  logo.update(0.5f);
  EXPECT_EQ(logo.phase, 0);
  logo.update(0.0001f);
  EXPECT_EQ(logo.phase, 1);
  logo.update(3.0f);  // a long frame moves one phase only
  EXPECT_EQ(logo.phase, 2);
  EXPECT_FLOAT_EQ(logo.timer, 0.0f);
}

// The real splash window, a counted stand-in for the main menu: a window that shows
// nothing and answers no clicks.
class MainMenuStandIn : public HUDWindow {};

class CountedMainMenu : public HUDScreenFactory {
 public:
  explicit CountedMainMenu(int* count) : count_(count) {}
  HUDWindow* mainMenu() override {
    ++*count_;
    return new MainMenuStandIn();
  }

 private:
  int* count_;
};

class SplashTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    map.services().setScreenData(std::make_unique<HUD>());
    hudOf(map)->setFactory(new CountedMainMenu(&mainMenus));
    worldtest::EnterState(map, UiState::kSplash);
  }
  // Updates the window like the HUD does: one that cleared its alive flag is closed once.
  int32_t PlayOut(BrimSplashScreens& splash, float dt, int32_t limit) {
    int32_t frames = 0;
    while (splash.alive != 0 && frames < limit) {
      splash.update(dt);
      ++frames;
    }
    if (splash.alive == 0) splash.onClose();
    return frames;
  }
  // The splash shown and joined to the HUD's stack.
  BrimSplashScreens* Shown() {
    hudOf(map)->showSplash();
    hudOf(map)->update(0.0f);
    return dynamic_cast<BrimSplashScreens*>(hudOf(map)->top());
  }
  bool SplashUp() const { return dynamic_cast<BrimSplashScreens*>(hudOf(map)->top()) != nullptr; }
  int mainMenus = 0;
};

TEST_F(SplashTest, ReadsTheListAsLooseText) {
  root.Write("logo/logo.ini", "\xEF\xBB\xBFstudio;one,two\r\nengine;three\r\n");
  BrimSplashScreens splash;
  ASSERT_EQ(splash.logos.size(), 3u);
  for (SplashLogo* logo : splash.logos) {
    EXPECT_EQ(logo->image, nullptr);  // no renderer here
    EXPECT_EQ(logo->phase, 0);
  }
  EXPECT_EQ(splash.current, 0);
  EXPECT_EQ(splash.drawPass, 0);
}

TEST_F(SplashTest, NoListOpensTheMainMenuAtTheFirstUpdate) {
  BrimSplashScreens splash;
  EXPECT_TRUE(splash.logos.empty());
  EXPECT_EQ(PlayOut(splash, 0.016f, 10), 1);
  EXPECT_EQ(map.flow().uiState(), UiState::kMainMenu);
  EXPECT_EQ(mainMenus, 1);
}

TEST_F(SplashTest, PlayedOutLogosFollowOneAnother) {
  root.Write("logo/logo.ini", "a;x,y\nb;z\n");
  BrimSplashScreens splash;
  // At 0.25 s frames a logo takes 3 + 7 + 3 frames (strict comparisons); the next one
  // starts in the frame after.
  splash.update(0.25f);
  EXPECT_EQ(splash.current, 0);
  for (int i = 0; i < 12; ++i) splash.update(0.25f);
  EXPECT_EQ(splash.current, 1);
  EXPECT_EQ(splash.logos[1]->phase, 0);
  EXPECT_FLOAT_EQ(splash.logos[1]->timer, 0.0f);
  EXPECT_EQ(map.flow().uiState(), UiState::kSplash);
  EXPECT_EQ(PlayOut(splash, 0.25f, 100), 26);
  EXPECT_EQ(map.flow().uiState(), UiState::kMainMenu);
  splash.update(0.25f);  // closed: nothing moves any more
  EXPECT_EQ(splash.current, 3);
}

TEST_F(SplashTest, PressesSkip) {
  root.Write("logo/logo.ini", "a;x,y,z\n");
  BrimSplashScreens splash;
  splash.update(0.3f);
  EXPECT_EQ(splash.click(10, 10), u"");
  EXPECT_EQ(splash.current, 1);  // the second logo from the start, the first left as it was
  EXPECT_EQ(splash.logos[1]->phase, 0);
  EXPECT_FLOAT_EQ(splash.logos[1]->veilAlpha(), 1.0f);
  EXPECT_FLOAT_EQ(splash.logos[0]->timer, 0.3f);
  EXPECT_EQ(splash.click(10, 10), u"");
  EXPECT_EQ(splash.click(10, 10), u"done");
  // The caller pops and opens the main menu; the window itself never asks to be closed,
  // so no second main menu follows.
  EXPECT_EQ(splash.alive, 1);
  EXPECT_EQ(map.flow().uiState(), UiState::kSplash);
  EXPECT_TRUE(played.empty());  // skipping is silent
}

TEST_F(SplashTest, OneMainMenuThroughTheHud) {
  struct Case {
    const char* name;
    const char* list;  // null: no logo.ini
    int presses;
    int framesToClose;  // 0.25 s frames until the main menu is asked for
  } cases[] = {
      {"no list", nullptr, 0, 1},
      {"played out", "a;x,y\n", 0, 26},
      {"three presses over three logos", "a;x,y,z\n", 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(root.path() / "logo");
    if (c.list != nullptr) root.Write("logo/logo.ini", c.list);
    mainMenus = 0;
    hudOf(map)->clearWindows();
    worldtest::EnterState(map, UiState::kSplash);
    BrimSplashScreens* splash = Shown();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(map.flow().uiState(), UiState::kSplash);
    for (int i = 0; i < c.presses; ++i) BoardInput::Current().onTouchDown(map, 500, 400);
    int frames = 0;
    while (SplashUp() && frames < 100) {
      hudOf(map)->update(0.25f);
      ++frames;
    }
    EXPECT_EQ(frames, c.framesToClose);
    for (int i = 0; i < 20; ++i) hudOf(map)->update(0.25f);
    EXPECT_EQ(mainMenus, 1);
    EXPECT_EQ(map.flow().uiState(), UiState::kMainMenu);
    EXPECT_FALSE(SplashUp());
  }
}

TEST_F(SplashTest, EachPressSkipsOneLogo) {
  root.Write("logo/logo.ini", "a;x,y,z\n");
  BrimSplashScreens* splash = Shown();
  ASSERT_NE(splash, nullptr);
  BoardInput::Current().onTouchDown(map, 10, 10);
  EXPECT_EQ(splash->current, 1);
  EXPECT_TRUE(SplashUp());
  EXPECT_EQ(mainMenus, 0);
  EXPECT_TRUE(played.empty());  // skipping is silent
}

}  // namespace
