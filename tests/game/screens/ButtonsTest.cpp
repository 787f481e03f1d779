// Styled buttons, layer buttons, the tokenizer, the tab strip and the scroll bar.
#include <gtest/gtest.h>

#include <memory>

#include "ScreensFixture.h"
#include "corvex/files/FileManager.h"
#include "corvex/files/ImageContainer.h"
#include "corvex/scene/ImageLayer.h"
#include "game/screens/HUDButton.h"
#include "game/screens/TabStrip.h"
#include "game/world/BrimFrameEntry.h"

namespace {

using screenstest::ScreensTest;

// Spaces and tabs are trimmed from each token, so "a\t" gives "a". With skipEmpty, doubled or
// trailing separators yield nothing; without it, "__a" gives two empty tokens before "a".
TEST(WideTokenizer, TrimsAndSkips) {
  struct Case {
    const char16_t* text;
    bool skipEmpty;
    std::vector<std::u16string> tokens;
  } cases[] = {
      {u"b2_play", true, {u"b2", u"play"}},
      {u" b1 _ ok_x ", true, {u"b1", u"ok", u"x"}},
      {u"__a\t_", true, {u"a"}},
      {u"__a", false, {u"", u"", u"a"}},
      {u"ok", true, {u"ok"}},
      {u"", true, {}},
  };
  for (const Case& c : cases) {
    WideTokenizer tokens(c.text, u'_', c.skipEmpty);
    std::vector<std::u16string> got;
    std::u16string token = u"untouched";
    while (tokens.next(token)) got.push_back(token);
    EXPECT_EQ(got, c.tokens);
    EXPECT_EQ(token, got.empty() ? u"untouched" : got.back());  // a failed ask leaves it
  }
}

class ButtonsTest : public ScreensTest {
 protected:
  // Wraps the raw pointer so that the container is freed when the test ends.
  std::unique_ptr<file::ImageContainer> Open(const char16_t* path) {
    return std::unique_ptr<file::ImageContainer>(file::FileManager::Instance()->OpenImageContainer(path));
  }
};

TEST_F(ButtonsTest, GroupNamesGiveButtonNames) {
  WriteLayout("ui/b", Layer("button/b2_play/pos", 100, 200, 80, 40) + Layer("button/b2_play/label", 110, 210, 60, 20) +
                          Layer("button/ok/pos", 0, 0, 10, 10) + Layer("button/b1_ok_x/pos", 5, 6, 7, 8) +
                          Layer("button/b2_normal", 0, 0, 80, 40) + Layer("button/b2_over", 0, 0, 80, 40));
  auto layout = Open(u"ui/b");
  ASSERT_TRUE(layout);
  struct Case {
    const char16_t* group;
    const char16_t* name;
    uint8_t hasLabel;
    float x;
  } cases[] = {
      {u"b2_play", u"play", 1, 100.0f},
      {u"ok", u"", 0, 0.0f},           // no '_': a nameless button
      {u" b1_ok_x ", u"ok", 0, 0.0f},  // trimmed; later tokens ignored (its pos is looked up untrimmed)
      {u"b1_ok_x", u"ok", 0, 5.0f},
  };
  for (const Case& c : cases) {
    HUDButtonOver button(layout.get(), c.group);
    EXPECT_EQ(button.name, c.name);
    EXPECT_EQ(button.hasLabel, c.hasLabel);
    // The position comes from the group's pos layer. The shared picture b2_normal lies at 0, yet
    // the button stands at 100.
    EXPECT_EQ(button.normalFrame->x, c.x);
    EXPECT_EQ(button.visible, 1);
  }
  // The part before the underscore picks the pictures: b2 leads to b2_normal and b2_over, which
  // several buttons can share.
  HUDButtonOver play(layout.get(), u"b2_play");
  EXPECT_EQ(play.normalFrame->name, u"b2_normal");
  EXPECT_EQ(play.pressedFrame->name, u"b2_over");
  EXPECT_EQ(play.labelRect[0], 110.0f);
  EXPECT_EQ(play.font.Get(), board.fonts[GameWindow::kMain32_1].Get());
}

TEST_F(ButtonsTest, HitEdgesPressAndOffset) {
  WriteLayout("ui/b", Layer("button/b1_ok/pos", 100, 200, 80, 40));
  auto layout = Open(u"ui/b");
  HUDButtonOver button(layout.get(), u"b1_ok");
  struct Case {
    float offset;
    int x, y;
    bool hit;
  } cases[] = {
      {0, 100, 200, true},  {0, 180, 240, true},   {0, 181, 240, false},   {0, 99, 220, false},
      {0, 150, 241, false}, {120, 220, 200, true}, {120, 150, 220, false}, {120, 300, 240, true},
  };
  // Both edges belong to the button: 80 wide from 100, it takes 180 but not 181. An xOffset of 120
  // moves the area to 220..300, so 150 no longer hits.
  for (const Case& c : cases) {
    button.xOffset = c.offset;
    EXPECT_EQ(button.hitTest(c.x, c.y), c.hit) << c.offset << " " << c.x << "," << c.y;
  }
  button.xOffset = 0;
  button.press(150, 220);
  EXPECT_EQ(button.state, 1);
  EXPECT_EQ(button.frame(), button.pressedFrame.get());
  // Releasing outside still lets the button up, whereas a press outside does not put it down.
  button.release(0, 0);
  EXPECT_EQ(button.state, 0);
  button.press(0, 0);
  EXPECT_EQ(button.state, 0);
  button.visible = 0;
  EXPECT_FALSE(button.hitTest(150, 220));
}

TEST_F(ButtonsTest, HoverTimingOfBothKinds) {
  WriteLayout("ui/b", Layer("button/b1_ok/pos", 0, 0, 100, 100) + Layer("n", 0, 0, 100, 100));
  auto layout = Open(u"ui/b");
  HUDButtonOver over(layout.get(), u"b1_ok");
  BrimFrameEntry normal;
  normal.width = normal.height = 100.0f;
  // The second picture has no size, so the clickable area must come from the first.
  BrimFrameEntry second;
  HUDLayerButton layered(normal, second, u"caption");
  layered.SetPosition(50.0f, 50.0f);  // origin at the picture's centre: it covers 0..100

  // Edges: inside for the styled button, outside for the layer button.
  EXPECT_TRUE(over.hitTest(0, 0));
  EXPECT_FALSE(layered.hitTestButton(0, 0));
  EXPECT_TRUE(layered.hitTestButton(1, 1));
  EXPECT_FALSE(layered.hitTestButton(100, 50));

  struct Step {
    bool inside;
    float dt;
    float overScale, layerScale;
  } steps[] = {
      {true, 0.1f, 1.05f, 1.1f},   // the layer button grows in 0.1 s
      {true, 0.1f, 1.1f, 1.1f},    // the styled one in 0.2 s
      {true, 1.0f, 1.1f, 1.1f},    // capped
      {false, 0.1f, 1.0f, 1.05f},  // the styled one shrinks in 0.1 s
      {false, 0.1f, 1.0f, 1.0f},   // the layer button in 0.2 s
  };
  // The pointer call must precede update(), which moves the scale towards what the pointer asks
  // for; 50 is inside both buttons and 500 outside both. After 0.1 s away from full size, the
  // styled button has dropped from 1.1 to 1.0, the layer button only to 1.05.
  for (const Step& s : steps) {
    const int p = s.inside ? 50 : 500;
    over.move(p, p);
    layered.hover(p, p);
    over.update(s.dt);
    layered.update(s.dt);
    EXPECT_FLOAT_EQ(over.scale, s.overScale);
    EXPECT_FLOAT_EQ(layered.scale, s.layerScale);
    // The scale must also reach the layer itself, or the growth would not be drawn.
    EXPECT_FLOAT_EQ(layered.GetScale().x, s.layerScale);
  }
  layered.SetVisible(false);
  EXPECT_FALSE(layered.hitTestButton(50, 50));
}

class TabsTest : public ButtonsTest {
 protected:
  void SetUp() override {
    ButtonsTest::SetUp();
    // The tab picture spans 40 to 100 vertically, which gives the y of 100 expected below. The
    // slider is 60 high, so its middle is 30 below its top, an offset the drag test depends on.
    WriteLayout("ui/t", Layer("tabs/up_button_ac", 0, 40, 180, 60) + Layer("tabs/up_button_in", 0, 40, 180, 60) +
                            Layer("scroll/bar", 900, 200, 20, 300) + Layer("scroll/slider_in", 895, 0, 30, 60));
    layout = Open(u"ui/t");
    ASSERT_TRUE(layout);
  }
  std::unique_ptr<file::ImageContainer> layout;
};

TEST_F(TabsTest, DisabledTabTakesNoRoom) {
  // Bit i of the mask enables tab i, so 0b101 turns off the middle one. It gets the position of
  // the next tab but does not advance it, hence 500 twice.
  TabStrip strip(layout.get(), {u"a", u"b", u"c"}, 0b101);
  ASSERT_EQ(strip.items.size(), 3u);
  const float xs[] = {300.0f, 500.0f, 500.0f};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(strip.items[i]->root->GetPosition().x, xs[i]) << i;
    EXPECT_EQ(strip.items[i]->root->GetPosition().y, 100.0f) << i;  // the bottom of the layout tab
  }
  EXPECT_EQ(strip.selectedIndex(), 0);
  EXPECT_EQ(strip.root->GetChildren().back(), strip.items[0]->root.get());  // the selected one on top
  EXPECT_EQ(strip.click(500, 70), 2);  // the disabled second tab fails, the third takes it
  EXPECT_EQ(strip.selectedIndex(), 2);
  // A selected tab is at full size at once, with no update() needed.
  EXPECT_FLOAT_EQ(strip.items[2]->scale, 1.1f);
  // Each tab is 180 wide around its x: the first covers 210..390 and the third starts at 410
  // before scaling, so 400 meets neither.
  EXPECT_EQ(strip.click(400, 70), -1);   // between the tabs
  EXPECT_EQ(strip.click(500, 100), -1);  // the bottom edge is out
  EXPECT_EQ(strip.selectedIndex(), 2);
  // An index out of range leaves the selection as it was.
  for (int bad : {-1, 3}) {
    strip.select(bad);
    EXPECT_EQ(strip.selectedIndex(), 2) << bad;
  }
  EXPECT_EQ(strip.click(300, 70), 0);
  EXPECT_TRUE(strip.items[0]->active->IsVisible());
  EXPECT_FALSE(strip.items[2]->active->IsVisible());
}

TEST_F(TabsTest, HoveredTabGrowsAndShowsActive) {
  TabStrip strip(layout.get(), {u"a", u"b"}, 0b11);
  // Tab 0 is the selected one, so tab 1 shows its active picture through hovering alone and loses
  // it when the pointer leaves.
  strip.hover(500, 70);
  strip.update(0.1f);
  TabStripItem* tab = strip.items[1].get();
  EXPECT_FLOAT_EQ(tab->scale, 1.05f);
  EXPECT_TRUE(tab->active->IsVisible());
  EXPECT_FLOAT_EQ(tab->root->GetScale().x, 1.05f);
  strip.hover(0, 0);
  strip.update(0.1f);
  EXPECT_FLOAT_EQ(tab->scale, 1.0f);
  EXPECT_FALSE(tab->active->IsVisible());
}

TEST_F(TabsTest, SliderIsClampedToTheBar) {
  ShopScrollBar bar(layout.get());
  EXPECT_EQ(bar.sliderY(), 221.0f);
  bar.drag(400);  // not grabbed
  EXPECT_EQ(bar.sliderY(), 221.0f);
  // The slider spans 221 to 281 here, so this point grabs it. A dragState of 0 means held, not
  // idle.
  bar.press(910, 250);
  ASSERT_EQ(bar.dragState, 0);
  struct Case {
    int y;
    float sliderY, position;
  } cases[] = {{0, 221.0f, 0.0f}, {1000, 464.0f, 1.0f}, {372, 342.0f, (372.0f - 251.0f) / 243.0f}};
  // While dragged, the slider keeps its middle at the pointer, so 372 puts its top at 342. The top
  // runs from 221 to 464, 243 in all, and the position is (342 - 221) / 243, about 0.498.
  for (const Case& c : cases) {
    bar.drag(c.y);
    EXPECT_EQ(bar.sliderY(), c.sliderY) << c.y;
    EXPECT_FLOAT_EQ(bar.position, c.position) << c.y;
  }
  bar.release();
  // Were the slider still held, this would send it to 221.
  bar.drag(0);
  EXPECT_EQ(bar.sliderY(), 342.0f);
  // Setting the position does not move the slider by itself; showPosition() does, to 221 + 1.0 *
  // 243 = 464.
  bar.position = 1.0f;
  bar.showPosition();
  EXPECT_EQ(bar.sliderY(), 464.0f);
  bar.reset();
  EXPECT_EQ(bar.sliderY(), 221.0f);
  EXPECT_EQ(bar.position, 0.0f);
}

}  // namespace
