// The window base: layout by naming rules, hit and click, texts and fonts, placement.
#include <gtest/gtest.h>

#include <memory>

#include "ScreensFixture.h"
#include "game/screens/HUDWindow.h"
#include "game/world/BrimFrameEntry.h"

namespace {

using screenstest::ScreensTest;

math::Point3 Apply(math::Transform2D t) {
  math::Point3 out;
  t.GetMatrix().TransformPoint(0.0f, 0.0f, out.x, out.y);
  return out;
}

class WindowTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    WriteLayout("ui/w", Layer("f5", 0, 0, 10, 10, 5) + Layer("f1", 0, 0, 10, 10, 1) + Layer("tie_a", 0, 0, 1, 1, 3) +
                            Layer("f3", 0, 0, 10, 10, 3) + Layer("tie_b", 0, 0, 1, 1, 3) +
                            Layer("button/play", 100, 100, 50, 20) + Layer("button/x/y/ok.png", 300, 300, 10, 10) +
                            Layer("button/under", 110, 100, 50, 20) + Layer("button/hidden", 500, 500, 10, 10) +
                            Layer("button/shown", 500, 500, 10, 10) + Layer("text/caption", 0, 0, 200, 40) +
                            Layer("text/sub/a", 0, 0, 10, 10));
  }
};

TEST_F(WindowTest, LayoutByNamingRules) {
  HUDWindow window(u"ui/w");
  EXPECT_EQ(window.container, nullptr);  // read and closed
  std::vector<std::u16string> frames;
  for (BrimFrameEntry* f : window.frames) frames.push_back(f->name);
  // By layer index, equal indexes in layout order.
  EXPECT_EQ(frames, (std::vector<std::u16string>{u"f1", u"tie_a", u"f3", u"tie_b", u"f5"}));
  std::vector<std::u16string> buttons;
  for (BrimButtonFrame* b : window.buttons) buttons.push_back(b->name);
  EXPECT_EQ(buttons, (std::vector<std::u16string>{u"play", u"ok", u"under", u"hidden", u"shown"}));
  ASSERT_EQ(window.textRects.size(), 1u);  // "text" is listed without its subgroups
  EXPECT_EQ(window.textRects.begin()->first, u"caption");
  EXPECT_EQ(window.findButton(u"ok"), window.buttons[1]);
  EXPECT_EQ(window.findButton(u"Ok"), nullptr);

  HUDWindow missing(u"ui/none");
  EXPECT_TRUE(missing.frames.empty() && missing.buttons.empty() && missing.textRects.empty());
  EXPECT_EQ(missing.click(0, 0), u"");
}

TEST_F(WindowTest, HitAndClick) {
  HUDWindow window(u"ui/w");
  window.findButton(u"hidden")->visible = false;
  struct Case {
    int x, y;
    int hit;
    const char16_t* name;
  } cases[] = {
      {150, 120, 0, u"play"},                            // right and bottom edges are inside
      {151, 120, 2, u"under"},                           // one pixel out of the first, inside the one below
      {161, 120, -1, u""},                               // out of both
      {100, 100, 0, u"play"},                            // top-left corner
      {99, 100, -1, u""},      {120, 110, 0, u"play"},   // overlap: the first listed wins
      {305, 305, 1, u"ok"},    {505, 505, 3, u"shown"},  // hidden: its index, but the click takes the shown one below
  };
  for (const Case& c : cases) {
    played.clear();
    EXPECT_EQ(window.hitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
    EXPECT_EQ(window.click(c.x, c.y), c.name) << c.x << "," << c.y;
    EXPECT_EQ(played, c.name[0] ? std::vector<std::u16string>{u"simple"} : std::vector<std::u16string>{})
        << c.x << "," << c.y;
  }
  // A hidden button alone: hit, but no click and no sound.
  window.findButton(u"shown")->visible = false;
  played.clear();
  EXPECT_EQ(window.hitTest(505, 505), 3);
  EXPECT_EQ(window.click(505, 505), u"");
  EXPECT_TRUE(played.empty());
}

TEST_F(WindowTest, TextsKeepTheirPlace) {
  HUDWindow window(u"ui/w");
  window.setText(u"caption", u"one");
  window.setText(u"other", u"two");
  window.setText(u"caption", u"three");
  ASSERT_EQ(window.texts.size(), 2u);
  EXPECT_EQ(window.texts[0].first, u"caption");
  EXPECT_EQ(window.texts[0].second, u"three");
  EXPECT_EQ(*window.findText(u"other"), u"two");
  EXPECT_EQ(window.findText(u"none"), nullptr);
}

TEST_F(WindowTest, FontsAndPlacement) {
  HUDWindow window;
  EXPECT_EQ(window.font.Get(), board.fonts[GameWindow::kMain42_3].Get());
  window.setFont(board.fonts[GameWindow::kMain32_1]);
  EXPECT_EQ(window.fontFor(u"caption").Get(), board.fonts[GameWindow::kMain80].Get());
  EXPECT_EQ(window.fontFor(u"levelResult").Get(), board.fonts[GameWindow::kMain80].Get());
  EXPECT_EQ(window.fontFor(u"message").Get(), board.fonts[GameWindow::kMain32_1].Get());

  // The screen centre is (512, 384) in a 1366-wide view; a corner p lands at c + s (p - c).
  math::Point3 at = Apply(window.placement(100.0f, 50.0f));
  EXPECT_FLOAT_EQ(at.x, 100.0f);
  EXPECT_FLOAT_EQ(at.y, 50.0f);
  window.scale = 2.0f;
  window.offsetX = 10.0f;
  at = Apply(window.placement(100.0f, 50.0f));
  EXPECT_FLOAT_EQ(at.x, 512.0f + 2.0f * (110.0f - 512.0f));
  EXPECT_FLOAT_EQ(at.y, 384.0f + 2.0f * (50.0f - 384.0f));
}

TEST_F(WindowTest, HoverAndUpdateReachTheButtons) {
  HUDWindow window(u"ui/w");
  window.onTouchMove(120, 110);
  EXPECT_EQ(window.pointerX, 120);
  EXPECT_EQ(window.buttons[0]->state, 1);
  window.update(0.2f);
  EXPECT_FLOAT_EQ(window.time, 0.2f);
  EXPECT_FLOAT_EQ(window.buttons[0]->scale, 1.1f);
  EXPECT_FLOAT_EQ(window.buttons[1]->scale, 1.0f);
}

}  // namespace
