// Dialogs through a real frame manager: the paths without an effect, the fallback for an
// effect that cannot be built, and the trap listener.
#include <gtest/gtest.h>

#include "DialogTestUtil.h"
#include "WidgetTestUtil.h"

using namespace scenetest;

namespace {

using Log = std::vector<std::string>;

class DialogPlain : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(LoadEffects("<DialogEffects/>"), CX_OK); }
  void TearDown() override {
    manager.RemoveAllFrames(false, false);
    widget::DialogEffectsManager::Instance()->Clear();
  }
  widget::FrameManager manager;
  Log log;
};

}  // namespace

TEST_F(DialogPlain, UnnamedAndUnlistedDialogsAreShownAtAttachAndCloseAtOnce) {
  for (const char* name : {"", "NotListed"}) {
    log.clear();
    auto* d = new TestDialog(&log, name);
    const std::string tag = d->Tag();
    ASSERT_EQ(manager.AddModalFrame(d, true), CX_OK);
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(manager.Update(0.016f), CX_OK);
    EXPECT_EQ(log, (Log{d->Tag() + ".shown"})) << name;
    EXPECT_EQ(d->GetEffects(), nullptr);
    EXPECT_EQ(manager.GetFocusedFrame(), d);

    // Removal and deletion wait for the next manager update; a second hide queues nothing.
    EXPECT_EQ(d->Hide(true), CX_OK);
    EXPECT_EQ(d->Hide(true), CX_OK);
    EXPECT_EQ(d->Close(), CX_OK);
    EXPECT_EQ(manager.GetPendingRemoveCount(), 1u);
    EXPECT_TRUE(manager.IsInStack(d));
    ASSERT_EQ(manager.Update(0.016f), CX_OK);
    EXPECT_EQ(log, (Log{tag + ".shown", tag + ".deleted"}));
    EXPECT_TRUE(manager.GetStack().empty());
  }
}

TEST_F(DialogPlain, ADialogClosedWithoutDeletionCanBeShownAgain) {
  TestDialog d(&log);
  manager.AddModalFrame(&d, true);
  manager.Update(0.0f);
  d.Hide(false);
  manager.Update(0.0f);
  EXPECT_FALSE(manager.IsInStack(&d));
  manager.AddModalFrame(&d, true);
  manager.Update(0.0f);
  EXPECT_EQ(log, (Log{"unnamed.shown", "unnamed.shown"}));
  d.Hide(false);
  EXPECT_EQ(manager.GetPendingRemoveCount(), 1u);
  manager.Update(0.0f);
  EXPECT_FALSE(manager.IsInStack(&d));
}

TEST_F(DialogPlain, AnEffectThatCannotBeBuiltFallsBackToShowingAtOnce) {
  // Listed with a data name that does not exist: loading accepts it, showing falls back.
  ASSERT_EQ(LoadEffects(R"(<DialogEffects><Dialogs><Options effects="missing"/></Dialogs></DialogEffects>)"), CX_OK);
  TestDialog d(&log, "Options");
  manager.AddModalFrame(&d, true);
  EXPECT_EQ(manager.Update(0.016f), CX_OK);
  EXPECT_EQ(log, (Log{"Options.shown"}));
  EXPECT_EQ(d.GetEffects(), nullptr);
  // The dialog is usable: it takes presses and closes.
  EXPECT_EQ(manager.OnMouseDown(P(10, 10), 1), CX_OK);
  d.Hide(false);
  manager.Update(0.016f);
  EXPECT_FALSE(manager.IsInStack(&d));
}

TEST(DialogTrap, PressFocusesTheOwnersFrameAndMoveClearsItsHover) {
  Log log;
  widget::FrameManager manager;
  Board screen(&log, "screen");
  TestDialog dialog(&log);
  // A decoration image of the dialog that carries the trap listener, over a button of the
  // screen below.
  auto* decoration = new RectWidget(0, 0, 100, 50);
  widget::TrapHitTestListener trap(&dialog);
  decoration->GetLayer()->SetHitTestListener(&trap);
  dialog.AddChild(decoration, nullptr);
  auto* button = new TestButton(0, 0, 50, 50);
  screen.AddChild(button, nullptr);
  manager.AddFrame(&screen, false, true, false);
  manager.AddFrame(&dialog, true, false, false);
  ASSERT_EQ(manager.GetFocusedFrame(), &screen);
  log.clear();

  EXPECT_EQ(manager.OnMouseDown(P(10, 10), 1), CX_OK);
  EXPECT_EQ(manager.GetFocusedFrame(), &dialog);
  // Neither the dialog's own press nor the screen and its button hear of it.
  EXPECT_EQ(log, (Log{"screen.focus(0)"}));
  EXPECT_EQ(button->mTest->mStates, std::vector<int32_t>{});
  EXPECT_EQ(manager.OnMouseUp(P(10, 10), 1), CX_OK);
  EXPECT_EQ(button->mClicks, 0);

  EXPECT_EQ(manager.OnMouseDown(P(150, 90), 1), CX_OK);  // outside the decoration
  EXPECT_EQ(log, (Log{"screen.focus(0)", "unnamed.press"}));

  dialog.SetHoverWidget(&dialog);
  EXPECT_EQ(manager.OnMouseMove(P(20, 20)), CX_OK);
  EXPECT_EQ(dialog.GetHoverWidget(), nullptr);
  decoration->GetLayer()->SetHitTestListener(nullptr);
  manager.RemoveAllFrames(false, false);
  delete decoration;  // children are not owned
}
