// The skinned widgets through a real frame manager at fixed frame times: the look of the
// button and the switch, the switch's selection, the slider's glide, drag and commits,
// and the Init refusals.
#include <gtest/gtest.h>

#include "SkinTestUtil.h"
#include "WidgetTestUtil.h"
#include "corvex/render/ParticleEmitter.h"
#include "corvex/scene/SableWidgets.h"

using namespace scenetest;

namespace {

using Log = std::vector<std::string>;

class ClickCounter : public widget::ButtonListener {
 public:
  CXResultEnum OnClick(widget::Button*) override {
    ++clicks;
    return CX_OK;
  }
  int clicks = 0;
};

// A screen with the widgets under test as children; it deletes them.
struct Screen {
  FakeServices services;
  Log log;
  widget::FrameManager manager;
  Board board{&log, "board"};
  ClickCounter counter;
  Screen() {
    manager.AddFrame(&board, false, true, false);
    log.clear();
  }
  ~Screen() { manager.RemoveAllFrames(false, false); }
  void Frames(int n, float dt) {
    for (int i = 0; i < n; ++i) ASSERT_EQ(manager.Update(dt), CX_OK);
  }
  void Press(float x, float y) { ASSERT_EQ(manager.OnMouseDown(P(x, y), 1), CX_OK); }
  void Release(float x, float y) { ASSERT_EQ(manager.OnMouseUp(P(x, y), 1), CX_OK); }
  void Move(float x, float y) { ASSERT_EQ(manager.OnMouseMove(P(x, y)), CX_OK); }
  void Drag(float x, float y) { ASSERT_EQ(manager.OnMouseDrag(P(x, y)), CX_OK); }
};

// Normal and over at (100, 100) sized 80 x 40; the shadow a little below.
const std::vector<Entry> kButton = {
    {u"n", 100, 100, 80, 40}, {u"o", 100, 100, 80, 40}, {u"s", 102, 104, 80, 40}, {u"sel", 100, 100, 80, 40}};

SableButton* AddButton(Screen& s) {
  s.services.Add(kButton);
  auto* b = new SableButton();
  EXPECT_EQ(b->Init(nullptr, u"n", u"o", u"s"), CX_OK);
  b->SetClickListener(&s.counter);
  s.board.AddChild(b, nullptr);
  return b;
}

SableSwitchButton* AddSwitch(Screen& s) {
  s.services.Add(kButton);
  auto* b = new SableSwitchButton();
  EXPECT_EQ(b->Init(nullptr, u"n", u"o", u"sel", u"s"), CX_OK);
  b->SetClickListener(&s.counter);
  s.board.AddChild(b, nullptr);
  return b;
}

}  // namespace

TEST(SableButton, LookTimings) {
  Screen s;
  SableButton* b = AddButton(s);
  EXPECT_EQ(b->GetPosition(), math::Point3(140, 120, 0));
  // Hover from rest at 3 per second: ten frames of 1/30 s.
  s.Move(140, 120);
  ASSERT_EQ(b->GetVisualState(), 1);
  struct Step {
    int frames;
    float over, normalAlpha;
  };
  const Step hover[] = {{3, 0.3f, 1.0f}, {6, 0.9f, 1.0f}, {1, 1.0f, 0.0f}};
  for (const Step& step : hover) {
    s.Frames(step.frames, 1.0f / 30.0f);
    EXPECT_NEAR(b->GetOverValue(), step.over, 1e-5f);
    EXPECT_NEAR(b->GetOverImage()->GetAlpha(), step.over, 1e-5f);
    EXPECT_NEAR(b->GetNormalImage()->GetAlpha(), step.normalAlpha, 1e-4f);
  }
  EXPECT_NEAR(b->GetScale().x, 1.0f, 1e-6f);
  // The normal image fades only above 0.9.
  EXPECT_NEAR(b->GetOverValue(), 1.0f, 1e-6f);

  // Pressed at 5 per second: 0.1 s gives 0.5 (scale 0.975), 0.2 s gives 1 (scale 0.95).
  s.Press(140, 120);
  ASSERT_EQ(b->GetVisualState(), 2);
  s.Frames(2, 0.05f);
  EXPECT_NEAR(b->GetPressValue(), 0.5f, 1e-5f);
  EXPECT_NEAR(b->GetScale().x, 0.975f, 1e-5f);
  s.Frames(2, 0.05f);
  EXPECT_NEAR(b->GetPressValue(), 1.0f, 1e-6f);
  EXPECT_NEAR(b->GetScale().x, 0.95f, 1e-6f);
  EXPECT_EQ(b->GetScale().y, b->GetScale().x);
  EXPECT_EQ(b->GetScale().z, 0.0f);  // flat: hits must still get through
  s.Release(140, 120);
  EXPECT_EQ(s.counter.clicks, 1);
  // A second click through the squashed control still reaches the button.
  s.Press(110, 105);
  s.Frames(1, 0.05f);
  s.Release(110, 105);
  EXPECT_EQ(s.counter.clicks, 2);
  EXPECT_TRUE(s.log.empty());  // the board behind never saw a press
}

TEST(SableButton, TheVisualStateDecidesWhichImageTakesInput) {
  Screen s;
  SableButton* b = AddButton(s);
  EXPECT_TRUE(b->GetNormalImage()->IsInputEnabled());
  EXPECT_FALSE(b->GetOverImage()->IsInputEnabled());
  s.Move(140, 120);
  EXPECT_FALSE(b->GetNormalImage()->IsInputEnabled());
  EXPECT_TRUE(b->GetOverImage()->IsInputEnabled());
  // The shadow is under both images and never takes input.
  layer::Layer* shadow = b->GetHelper().GetAddedLayers().at(0);
  EXPECT_EQ(static_cast<layer::Layer*>(b)->GetChildren().front(), shadow);
  EXPECT_FALSE(shadow->IsInputEnabled());
  EXPECT_EQ(shadow->GetPosition(), math::Point3(-38, -16, 0));
}

TEST(SableSwitchButton, LookTimings) {
  Screen s;
  SableSwitchButton* w = AddSwitch(s);
  // Init ran one update: the selected image is invisible from the start.
  EXPECT_EQ(w->GetSelectedImage()->GetAlpha(), 0.0f);
  s.Move(140, 120);
  s.Frames(10, 1.0f / 30.0f);
  EXPECT_NEAR(w->GetScale().x, 1.1f, 1e-5f);
  EXPECT_EQ(w->GetScale().z, 0.0f);

  w->SetSelected(true);
  s.Move(500, 500);
  s.Frames(1, 0.02f);  // selected value 0.1: already opaque
  EXPECT_NEAR(w->GetSelectedValue(), 0.1f, 1e-6f);
  EXPECT_NEAR(w->GetSelectedImage()->GetAlpha(), 1.0f, 1e-5f);
  EXPECT_GT(w->GetNormalImage()->GetAlpha(), 0.0f);
  s.Frames(1, 0.18f);  // selected value 1: only the selected image shows
  EXPECT_EQ(w->GetSelectedValue(), 1.0f);
  EXPECT_EQ(w->GetNormalImage()->GetAlpha(), 0.0f);
  EXPECT_EQ(w->GetOverImage()->GetAlpha(), 0.0f);
  EXPECT_EQ(w->GetSelectedImage()->GetAlpha(), 1.0f);
}

TEST(SableSwitchButton, SelectedLetsClicksPassToTheLayersBehind) {
  Screen s;
  SableSwitchButton* w = AddSwitch(s);
  w->SetSelected(true);
  s.Press(140, 120);
  s.Release(140, 120);
  EXPECT_EQ(s.counter.clicks, 0);
  EXPECT_EQ(s.log, (Log{"board.press"}));
  EXPECT_NE(w->GetVisualState(), 2);

  s.log.clear();
  w->SetSelected(false);
  s.Press(140, 120);
  EXPECT_EQ(w->GetVisualState(), 2);
  s.Release(140, 120);
  EXPECT_EQ(s.counter.clicks, 1);
  EXPECT_TRUE(s.log.empty());
}

namespace {

// Records what a slider reports.
class SliderLog : public widget::SliderListener {
 public:
  CXResultEnum OnValueChanged(widget::Slider*, float v) override {
    changed.push_back(v);
    return CX_OK;
  }
  CXResultEnum OnValueChanging(widget::Slider*, float v) override {
    changing.push_back(v);
    return CX_OK;
  }
  std::vector<float> changed;
  std::vector<float> changing;
};

// Bar (100, 300) 300 x 20 and a thumb 20 x 10 over its left end: the control centres at
// (250, 310), the thumb's x runs from -140 to 138 in the control, screen x 110 to 388.
struct SliderScreen : Screen {
  SableSlider* slider = new SableSlider();
  SliderLog values;
  SliderScreen() {
    LoadGlint();
    services.Add({{u"bar", 100, 300, 300, 20}, {u"thumb", 100, 305, 20, 10}});
    EXPECT_EQ(slider->Init(nullptr, u"bar", u"thumb", u"frame"), CX_OK);
    board.AddChild(slider, nullptr);
    slider->SetValue(0.0f, true);
    slider->SetSliderListener(&values);
  }
  float ScreenThumbX() const { return 250.0f + slider->GetThumbHolder()->GetPosition().x; }
};

}  // namespace

TEST(SableSlider, InitPlacesTheThumbAndStartsAtTheMaximum) {
  SliderScreen s;
  EXPECT_EQ(s.slider->GetPosition(), math::Point3(250, 310, 0));
  EXPECT_EQ(s.slider->GetThumbMinX(), -140.0f);
  EXPECT_EQ(s.slider->GetThumbMaxX(), 138.0f);
  EXPECT_EQ(s.slider->GetThumbImage()->GetPosition(), math::Point3(-8, -5, 0));
  EXPECT_EQ(s.slider->GetBar()->GetPart().width, 0.0f + 10.0f);  // cropped at the thumb
  s.slider->SetValue(1.0f, true);
  EXPECT_EQ(s.ScreenThumbX(), 388.0f);
  EXPECT_EQ(s.slider->GetBar()->GetPart().width, 288.0f);
  // Refresh with an empty range puts the thumb at the minimum.
  s.slider->SetRange(0.5f, 0.5f);
  s.slider->SetValue(0.5f, true);
  EXPECT_EQ(s.ScreenThumbX(), 110.0f);
}

TEST(SableSlider, ABarClickGlidesAndCommitsOnceOnArrival) {
  const float target = 100.0f / 278.0f;
  struct Case {
    const char* name;
    int framesBeforeRelease;  // of 0.1 s; the glide takes 0.5 s
  };
  for (const Case& c : {Case{"released at once", 0}, Case{"released early", 3}, Case{"held past arrival", 7}}) {
    SliderScreen s;
    s.Press(210, 302);  // on the bar, 100 px right of the thumb
    EXPECT_EQ(s.slider->GetGlideDuration(), 0.5f) << c.name;
    for (int i = 0; i < 7; ++i) {
      if (i == c.framesBeforeRelease) s.Release(210, 302);
      s.Frames(1, 0.1f);
      if (i == 4) {
        EXPECT_EQ(s.ScreenThumbX(), 210.0f) << c.name;  // arrived after 0.5 s
      }
    }
    if (c.framesBeforeRelease == 7) s.Release(210, 302);
    ASSERT_EQ(s.values.changed.size(), 1u) << c.name;
    EXPECT_NEAR(s.values.changed[0], target, 1e-6f) << c.name;
    EXPECT_EQ(s.slider->GetValue(), s.values.changed[0]);
    EXPECT_GE(s.values.changing.size(), 4u) << c.name;  // on the way
    EXPECT_GT(s.values.changing[0], 0.0f);
    EXPECT_LT(s.values.changing[0], target);
  }
}

TEST(SableSlider, AClickOnTheThumbsXCommitsAtRelease) {
  SliderScreen s;
  s.Press(110, 302);
  EXPECT_FALSE(s.slider->IsGliding());
  s.Frames(3, 0.1f);
  EXPECT_TRUE(s.values.changed.empty());
  s.Release(110, 302);
  EXPECT_EQ(s.values.changed, (std::vector<float>{0.0f}));
}

TEST(SableSlider, ADragDuringAGlideRedirectsIt) {
  SliderScreen s;
  s.Press(210, 302);
  s.Frames(1, 0.1f);
  s.Drag(300, 302);
  s.Frames(4, 0.1f);
  EXPECT_EQ(s.ScreenThumbX(), 300.0f);
  EXPECT_TRUE(s.values.changed.empty());  // still held
  s.Release(300, 302);
  ASSERT_EQ(s.values.changed.size(), 1u);
  EXPECT_NEAR(s.values.changed[0], 190.0f / 278.0f, 1e-6f);
}

TEST(SableSlider, DragsPastTheEndsGiveExactlyTheLimits) {
  SliderScreen s;
  s.Press(112, 310);  // on the thumb, 2 px right of its centre: the grab offset
  EXPECT_TRUE(s.slider->IsDragging());
  EXPECT_FALSE(s.slider->IsGliding());
  s.Frames(1, 0.1f);
  EXPECT_NEAR(s.slider->GetThumbHolder()->GetScale().x, 0.95f, 1e-6f);  // pressed look
  s.Drag(1000, 310);
  EXPECT_EQ(s.values.changing.back(), 1.0f);
  s.Drag(-500, 310);
  EXPECT_EQ(s.values.changing.back(), 0.0f);
  s.Drag(900, 310);
  s.Release(900, 310);
  EXPECT_EQ(s.values.changed, (std::vector<float>{1.0f}));
  EXPECT_EQ(s.slider->GetValue(), 1.0f);
  EXPECT_FALSE(s.slider->IsDragging());
}

TEST(SableSlider, TheGlintPlaysWhileHoveredHeldOrGliding) {
  SliderScreen s;
  render::ParticleEmitter* glint = s.slider->GetGlint();
  ASSERT_NE(glint, nullptr);
  s.Frames(1, 0.1f);
  EXPECT_FALSE(s.slider->IsGlintPlaying());
  s.Move(300, 302);  // hovered
  s.Frames(1, 0.1f);
  EXPECT_EQ(glint->GetState(), render::PARTICLES_PLAYING);
  s.Move(600, 600);
  s.Frames(1, 0.1f);
  EXPECT_EQ(glint->GetState(), render::PARTICLES_FINISHING);

  s.Press(210, 302);
  s.Release(210, 302);
  s.Move(600, 600);  // neither hovered nor held: the glide alone keeps it going
  s.Frames(1, 0.1f);
  EXPECT_TRUE(s.slider->IsGliding());
  EXPECT_TRUE(s.slider->IsGlintPlaying());
  s.Frames(5, 0.1f);
  EXPECT_FALSE(s.slider->IsGliding());
  EXPECT_FALSE(s.slider->IsGlintPlaying());
  EXPECT_NE(glint->GetState(), render::PARTICLES_PLAYING);
}

TEST(SkinnedWidgets, InitRefusals) {
  FakeServices services;
  services.Add(kButton);
  services.Add({{u"bar", 0, 0, 100, 10}, {u"thumb", 0, 0, 20, 10}, {u"short", 0, 0, 22, 10}});
  struct Case {
    const char* name;
    std::function<CXResultEnum()> init;
    bool glint = true;
  };
  const Case cases[] = {
      {"button without normal", [] { return std::make_unique<SableButton>()->Init(nullptr, u"", u"o", u"s"); }},
      {"button without over", [] { return std::make_unique<SableButton>()->Init(nullptr, u"n", u"", u"s"); }},
      {"button with a missing image", [] { return std::make_unique<SableButton>()->Init(nullptr, u"n", u"x", u"s"); }},
      {"button with a missing shadow", [] { return std::make_unique<SableButton>()->Init(nullptr, u"n", u"o", u"x"); }},
      {"switch without selected",
       [] { return std::make_unique<SableSwitchButton>()->Init(nullptr, u"n", u"o", u"", u"s"); }},
      {"switch without normal",
       [] { return std::make_unique<SableSwitchButton>()->Init(nullptr, u"", u"o", u"sel", u"s"); }},
      {"slider without bar", [] { return std::make_unique<SableSlider>()->Init(nullptr, u"", u"thumb", u""); }},
      {"slider without thumb", [] { return std::make_unique<SableSlider>()->Init(nullptr, u"bar", u"", u""); }},
      {"slider without sparkle", [] { return std::make_unique<SableSlider>()->Init(nullptr, u"bar", u"thumb", u""); },
       false},
      {"slider without room", [] { return std::make_unique<SableSlider>()->Init(nullptr, u"short", u"thumb", u""); }},
  };
  for (const Case& c : cases) {
    LoadGlint(c.glint);
    EXPECT_EQ(c.init(), CX_FAIL) << c.name;
  }
  LoadGlint();
  EXPECT_EQ(std::make_unique<SableSlider>()->Init(nullptr, u"bar", u"thumb", u""), CX_OK);
}
