// The start-up logos: the list file, the logo timing and veil, skipping, and the one main
// menu that follows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreensFixture.h"
#include "corvex/foundation/Log.h"
#include "corvex/foundation/StringUtils.h"
#include "game/screens/BrimSplashScreens.h"
#include "game/screens/HUD.h"
#include "game/world/BoardInput.h"
#include "game/world/MapFlow.h"
#include "game/world/MapServices.h"
#include "support/FlowStates.h"
#include "support/Wiring.h"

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

struct Capture : base::LogOutput {
  void Write(const std::u16string& text) override { captured += text; }
  static inline std::u16string captured;
  // From now on the log is captured, afresh.
  static void Start() {
    static const bool installed = (base::MainLog::Instance()->AddTextOutput(new Capture), true);
    (void)installed;
    captured.clear();
  }
};

size_t CountOf(const std::u16string& text, const std::u16string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::u16string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class SplashTest : public ScreensTest {
 protected:
  // Logos as loaded pictures give them: no renderer here, so none of a list loads.
  static void Fill(BrimSplashScreens& splash, int count) {
    for (int i = 0; i < count; ++i) splash.logos.push_back(new SplashLogo(nullptr));
  }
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
    worldtest::EnterState(map, UiState::kNone);  // the run's first screen
    hudOf(map)->showSplash();
    hudOf(map)->update(0.0f);
    return dynamic_cast<BrimSplashScreens*>(hudOf(map)->top());
  }
  bool SplashUp() const { return dynamic_cast<BrimSplashScreens*>(hudOf(map)->top()) != nullptr; }
  int mainMenus = 0;
};

// A name whose picture does not load is skipped with a line naming it: the list is read as
// loose text, each of its names tried in order.
TEST_F(SplashTest, ReadsTheListAsLooseTextAndSkipsWhatDoesNotLoad) {
  Capture::Start();
  root.Write("logo/logo.ini", "\xEF\xBB\xBFstudio;one,two\r\nengine;three\r\n");
  BrimSplashScreens splash;
  EXPECT_TRUE(splash.logos.empty());
  const std::u16string& log = Capture::captured;
  const size_t one = log.find(u"splash logo 'logo/one' cannot be loaded; it is skipped");
  const size_t two = log.find(u"splash logo 'logo/two' cannot be loaded; it is skipped");
  const size_t three = log.find(u"splash logo 'logo/three' cannot be loaded; it is skipped");
  ASSERT_NE(three, std::u16string::npos) << base::ToNarrowString(log);
  EXPECT_LT(one, two);
  EXPECT_LT(two, three);
  EXPECT_EQ(splash.current, 0);
  EXPECT_EQ(splash.drawPass, 0);
  EXPECT_EQ(PlayOut(splash, 0.016f, 10), 1);
  EXPECT_EQ(map.uiState(), UiState::kMainMenu);
}

// A list of a thousand names, one of them 100 KB long: its first names are tried, the
// rest left out with one line, and the main menu follows at once.
TEST_F(SplashTest, ALongListIsReadOnlyAsFarAsItsFirstNames) {
  Capture::Start();
  std::string list = "long;" + std::string(100 * 1024, 'x') + "\n";
  for (int i = 0; i < 1000; ++i) list += "e" + std::to_string(i) + ";missing" + std::to_string(i) + "\n";
  root.Write("logo/logo.ini", list);
  BrimSplashScreens splash;
  EXPECT_TRUE(splash.logos.empty());
  const std::u16string& log = Capture::captured;
  EXPECT_EQ(CountOf(log, u"cannot be loaded; it is skipped"), BrimSplashScreens::kMostLogos);
  EXPECT_NE(log.find(u"logo/logo.ini names 1001 splash logos; those after the first 8 are left out"),
            std::u16string::npos);
  EXPECT_LT(log.size(), 4096u);  // the long name is cut in its line
  EXPECT_EQ(PlayOut(splash, 0.016f, 10), 1);
  EXPECT_EQ(map.uiState(), UiState::kMainMenu);
}

TEST_F(SplashTest, NoListOpensTheMainMenuAtTheFirstUpdate) {
  BrimSplashScreens splash;
  EXPECT_TRUE(splash.logos.empty());
  EXPECT_EQ(PlayOut(splash, 0.016f, 10), 1);
  EXPECT_EQ(map.uiState(), UiState::kMainMenu);
  EXPECT_EQ(mainMenus, 1);
}

TEST_F(SplashTest, PlayedOutLogosFollowOneAnother) {
  BrimSplashScreens splash;
  Fill(splash, 3);
  // At 0.25 s frames a logo takes 3 + 7 + 3 frames (strict comparisons); the next one
  // starts in the frame after.
  splash.update(0.25f);
  EXPECT_EQ(splash.current, 0);
  for (int i = 0; i < 12; ++i) splash.update(0.25f);
  EXPECT_EQ(splash.current, 1);
  EXPECT_EQ(splash.logos[1]->phase, 0);
  EXPECT_FLOAT_EQ(splash.logos[1]->timer, 0.0f);
  EXPECT_EQ(map.uiState(), UiState::kSplash);
  EXPECT_EQ(PlayOut(splash, 0.25f, 100), 26);
  EXPECT_EQ(map.uiState(), UiState::kMainMenu);
  splash.update(0.25f);  // closed: nothing moves any more
  EXPECT_EQ(splash.current, 3);
}

TEST_F(SplashTest, PressesSkip) {
  BrimSplashScreens splash;
  Fill(splash, 3);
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
  EXPECT_EQ(map.uiState(), UiState::kSplash);
  EXPECT_TRUE(played.empty());  // skipping is silent
}

TEST_F(SplashTest, OneMainMenuThroughTheHud) {
  struct Case {
    const char* name;
    int logos;
    int presses;
    int framesToClose;  // 0.25 s frames until the main menu is asked for
  } cases[] = {
      {"no logos", 0, 0, 1},
      {"played out", 2, 0, 26},
      {"three presses over three logos", 3, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mainMenus = 0;
    hudOf(map)->clearWindows();
    worldtest::EnterState(map, UiState::kSplash);
    BrimSplashScreens* splash = Shown();
    ASSERT_NE(splash, nullptr);
    Fill(*splash, c.logos);
    EXPECT_EQ(map.uiState(), UiState::kSplash);
    for (int i = 0; i < c.presses; ++i) worldtest::Input().onTouchDown(map, 500, 400);
    int frames = 0;
    while (SplashUp() && frames < 100) {
      hudOf(map)->update(0.25f);
      ++frames;
    }
    EXPECT_EQ(frames, c.framesToClose);
    for (int i = 0; i < 20; ++i) hudOf(map)->update(0.25f);
    EXPECT_EQ(mainMenus, 1);
    EXPECT_EQ(map.uiState(), UiState::kMainMenu);
    EXPECT_FALSE(SplashUp());
  }
}

TEST_F(SplashTest, EachPressSkipsOneLogo) {
  BrimSplashScreens* splash = Shown();
  ASSERT_NE(splash, nullptr);
  Fill(*splash, 3);
  worldtest::Input().onTouchDown(map, 10, 10);
  EXPECT_EQ(splash->current, 1);
  EXPECT_TRUE(SplashUp());
  EXPECT_EQ(mainMenus, 0);
  EXPECT_TRUE(played.empty());  // skipping is silent
}

}  // namespace
