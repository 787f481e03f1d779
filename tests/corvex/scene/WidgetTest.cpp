/*
 * Exercises the widget tree: inherited hiding, joining a frame, hover tracking, deletion, type
 * codes, and the callbacks of sliders and buttons. Notifications arrive as strings in a log that
 * several receivers share, and the tests compare the whole vector, so the order and the absence of
 * extra calls are checked together. Clearing the log between steps makes the next expectation
 * cover just what follows. Widgets on the stack are added by raw pointer and are taken out of
 * their parent again before they go out of scope.
 */
#include <gtest/gtest.h>

#include "WidgetTestUtil.h"

using namespace scenetest;

namespace {

// The grandchild joins the child at once, but the child is left outside the parent, so a test can
// hide the parent before or after joining them. The log is declared first and therefore outlives
// the widgets and listeners that write to it.
struct Tree {
  std::vector<std::string> log;
  widget::Widget parent, child, grandchild;
  LogListener parentL{&log, "parent"}, childL{&log, "child"}, grandchildL{&log, "grandchild"};
  Tree() {
    parent.SetListener(&parentL, false);
    child.SetListener(&childL, false);
    grandchild.SetListener(&grandchildL, false);
    child.AddChild(&grandchild, nullptr);
  }
  // This body runs before any member is destroyed, so notifications sent while detaching still
  // find their listeners. A test may already have removed the child; the result of the second
  // removal is ignored.
  ~Tree() {
    child.RemoveChild(&grandchild, false);
    parent.RemoveChild(&child, false);
  }
};

}  // namespace

TEST(WidgetHidden, AddingUnderAHiddenParentAndRemovingAgain) {
  Tree t;
  t.parent.SetHidden(true);
  t.parent.AddChild(&t.child, nullptr);
  // The log was not cleared after the parent was hidden, so this also shows that SetHidden does
  // not notify the widget it is called on. The inherited flag travels downwards, nearest widget
  // first.
  EXPECT_EQ(t.log, (std::vector<std::string>{"child.hidden(1)", "grandchild.hidden(1)"}));
  EXPECT_TRUE(t.grandchild.IsHidden());
  t.log.clear();
  t.parent.RemoveChild(&t.child, false);
  EXPECT_EQ(t.log, (std::vector<std::string>{"child.hidden(0)", "grandchild.hidden(0)"}));
  EXPECT_FALSE(t.grandchild.IsHidden());
}

TEST(WidgetHidden, HidingTwiceNotifiesOnce) {
  Tree t;
  t.parent.AddChild(&t.child, nullptr);
  t.parent.SetHidden(true);
  t.parent.SetHidden(true);
  EXPECT_EQ(t.log, (std::vector<std::string>{"child.hidden(1)", "grandchild.hidden(1)"}));
  t.log.clear();
  t.child.SetHidden(true);  // already inherited: the grandchild's flag matches
  EXPECT_TRUE(t.log.empty());
  t.parent.SetHidden(false);  // the child stays hidden by itself
  // The event reports the inherited flag, not whether the widget ends up visible: the child hears
  // 0 although it is still hidden by its own flag. That own flag keeps the grandchild's inherited
  // state at 1, so the grandchild hears nothing.
  EXPECT_EQ(t.log, (std::vector<std::string>{"child.hidden(0)"}));
  EXPECT_TRUE(t.grandchild.IsInheritedHidden());
}

TEST(WidgetTree, AddChildJoinsFrameAndPutsLayerUnderTheParentLayer) {
  widget::Frame frame;
  RectWidget w(10, 10, 20, 20);
  frame.AddChild(&w, nullptr);
  EXPECT_EQ(w.GetFrame(), &frame);
  EXPECT_EQ(w.GetLayer()->GetParent(), frame.GetLayer());
  EXPECT_EQ(frame.RemoveChild(&w, true), CX_OK);
  EXPECT_EQ(w.GetFrame(), nullptr);
  EXPECT_EQ(w.GetLayer()->GetParent(), nullptr);
  // The widget is no longer a child, so a second removal reports failure.
  EXPECT_EQ(frame.RemoveChild(&w, true), CX_FAIL);
}

TEST(WidgetHover, MovingBetweenSiblingsLeavesThePanelAlone) {
  std::vector<std::string> log;
  widget::Frame frame;
  widget::Widget panel, a, b;
  LogListener panelL(&log, "panel"), aL(&log, "a"), bL(&log, "b");
  panel.SetListener(&panelL, false);
  a.SetListener(&aL, false);
  b.SetListener(&bL, false);
  frame.AddChild(&panel, nullptr);
  panel.AddChild(&a, nullptr);
  panel.AddChild(&b, nullptr);

  frame.SetHoverWidget(&a);
  EXPECT_EQ(log, (std::vector<std::string>{"a.over(1)", "panel.childOver(1)"}));
  log.clear();
  frame.SetHoverWidget(&b);
  // The panel is an ancestor of both the old and the new hover widget, so its child-over state is
  // neither dropped nor set again.
  EXPECT_EQ(log, (std::vector<std::string>{"a.over(0)", "b.over(1)"}));
  EXPECT_TRUE(panel.IsChildOver());
  log.clear();
  frame.SetHoverWidget(&panel);  // from a child up to its parent
  // The old side is left completely before the new side is entered: the panel stops being a parent
  // under hover before it becomes the hover widget itself.
  EXPECT_EQ(log, (std::vector<std::string>{"b.over(0)", "panel.childOver(0)", "panel.over(1)"}));
  frame.SetHoverWidget(nullptr);
  panel.RemoveChild(&a, true);
  panel.RemoveChild(&b, true);
  frame.RemoveChild(&panel, true);
}

TEST(WidgetHover, DeepChainsAreNotLimited) {
  widget::Frame frame;
  std::vector<std::unique_ptr<widget::Widget>> chain;
  widget::Widget* parent = &frame;
  // Each widget hangs under the one before it, so the child-over flag has to climb 299 links from
  // the last to the first.
  for (int i = 0; i < 300; ++i) {
    chain.emplace_back(new widget::Widget());
    parent->AddChild(chain.back().get(), nullptr);
    parent = chain.back().get();
  }
  EXPECT_EQ(frame.SetHoverWidget(chain.back().get()), CX_OK);
  EXPECT_TRUE(chain.front()->IsChildOver());
  EXPECT_EQ(frame.SetHoverWidget(nullptr), CX_OK);
  EXPECT_FALSE(chain.front()->IsChildOver());
  // The unique_ptrs still own the widgets, so the frame must let go of them without deleting;
  // otherwise they would be freed twice.
  frame.Clear(false, false);
}

TEST(WidgetLifetime, DeletedWidgetClearsHoverAndKeyWidget) {
  widget::Frame frame;
  auto* w = new widget::Widget();
  widget::Widget keep;
  frame.AddChild(w, nullptr);
  frame.AddChild(&keep, nullptr);
  frame.SetHoverWidget(w);
  frame.SetKeyWidget(w);
  // The widget is hover widget, key widget and child all at once, so its destructor has to unlink
  // it from three places and leave its sibling in the list.
  delete w;
  EXPECT_EQ(frame.GetHoverWidget(), nullptr);
  EXPECT_EQ(frame.GetKeyWidget(), nullptr);
  EXPECT_EQ(frame.GetChildren(), (std::vector<widget::Widget*>{&keep}));
  frame.RemoveChild(&keep, true);
}

TEST(WidgetLifetime, ClearDeletesChildrenRecursively) {
  widget::Frame frame;
  auto* a = new widget::Widget();
  auto* a1 = new widget::Widget();
  frame.AddChild(a, nullptr);
  a->AddChild(a1, nullptr);
  EXPECT_EQ(frame.Clear(true, true), CX_OK);
  EXPECT_TRUE(frame.GetChildren().empty());
}

TEST(WidgetTypeId, CodesNumberSiblingsPerByte) {
  widget::TypeId root;
  // Siblings are numbered from 1 in the order of the Derive calls, so reordering these lines
  // changes the codes expected below.
  widget::TypeId first = widget::TypeId::Derive(root);
  widget::TypeId second = widget::TypeId::Derive(root);
  widget::TypeId d2 = widget::TypeId::Derive(second);
  widget::TypeId d3 = widget::TypeId::Derive(d2);
  widget::TypeId d3b = widget::TypeId::Derive(d2);
  widget::TypeId d4 = widget::TypeId::Derive(d3b);
  widget::TypeId d5 = widget::TypeId::Derive(d4);
  EXPECT_EQ(first.code, 1u);
  EXPECT_EQ(second.code, 2u);
  // A level puts its sibling number in the next higher byte above the parent's code: the first
  // child of 2 is 1 * 256 + 2 = 0x0102, and the second child of that is 0x020102.
  EXPECT_EQ(d2.code, 0x0102u);
  EXPECT_EQ(d3.code, 0x010102u);
  EXPECT_EQ(d3b.code, 0x020102u);
  EXPECT_EQ(d4.code, 0x01020102u);
  // Depth 4 fills the last byte of the code. One level deeper the depth still counts on, but the
  // code falls back to 0 and no longer identifies the class.
  EXPECT_EQ(d5.depth, 5);
  EXPECT_EQ(d5.code, 0u);
  // A class derives from another exactly when its lower bytes equal the other's code.
  EXPECT_EQ(d4.code & 0xFFFFu, d2.code);

  widget::Frame frame;
  widget::Button button;
  widget::Slider slider;
  EXPECT_EQ(widget::Widget().TypeId().code, 0u);
  EXPECT_EQ(frame.TypeId().depth, 1);
  EXPECT_EQ(button.TypeId().depth, 1);
  EXPECT_EQ(slider.TypeId().depth, 1);
  // Only inequality is checked, because the actual numbers depend on which class was derived
  // first.
  EXPECT_NE(frame.TypeId().code, button.TypeId().code);
  EXPECT_NE(button.TypeId().code, slider.TypeId().code);
  // The addresses are compared: an instance hands out the one static object of its class, not a
  // copy.
  EXPECT_EQ(&frame.TypeId(), &widget::Frame::StaticTypeId());
}

namespace {

// Both callbacks answer with the same settable result, so a test can make the slider's owner
// refuse. Values are logged as whole hundredths, 0.25 as 25.
struct SliderLog {
  std::vector<std::string> calls;
  CXResultEnum result = CX_OK;
  CXResultEnum Changed(widget::Slider*, float v) {
    calls.push_back("changed " + std::to_string(static_cast<int>(v * 100)));
    return result;
  }
  CXResultEnum Changing(widget::Slider*, float v) {
    calls.push_back("changing " + std::to_string(static_cast<int>(v * 100)));
    return result;
  }
};

class RefreshSlider : public widget::Slider {
 public:
  CXResultEnum Refresh() override {
    ++mRefreshes;
    return CX_OK;
  }
  int mRefreshes = 0;
};

}  // namespace

TEST(WidgetSlider, CommitAndDragGoThroughTheDelegates) {
  RefreshSlider slider;
  SliderLog log;
  using D = base::MemberDelegate2<SliderLog, widget::Slider*, float, CXResultEnum>;
  slider.SetChangedDelegate(base::SharedHandle<widget::SliderDelegate>(new D(&log, &SliderLog::Changed)));
  slider.SetChangingDelegate(base::SharedHandle<widget::SliderDelegate>(new D(&log, &SliderLog::Changing)));
  EXPECT_EQ(slider.GetCaptureOnPress(), 1);

  EXPECT_EQ(slider.DragValue(0.25f, true), CX_OK);
  EXPECT_EQ(slider.CommitValue(0.5f, false), CX_OK);
  // Dragging reports through one delegate and committing through the other; the two calls together
  // cause a single refresh.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"changing 25", "changed 50"}));
  EXPECT_FLOAT_EQ(slider.GetValue(), 0.5f);
  EXPECT_EQ(slider.mRefreshes, 1);

  log.result = CX_FAIL;  // a refused change keeps the old value
  // The delegate is asked before the value is stored, so its failure comes back to the caller with
  // neither a new value nor a refresh.
  EXPECT_EQ(slider.CommitValue(0.75f, true), CX_FAIL);
  EXPECT_FLOAT_EQ(slider.GetValue(), 0.5f);
  EXPECT_EQ(slider.mRefreshes, 1);

  slider.SetRange(2.0f, 4.0f);
  // The delegates would still refuse here, yet SetValue stores the 3. Its place in the range is (3
  // - 2) / (4 - 2) = 0.5.
  slider.SetValue(3.0f, false);
  EXPECT_FLOAT_EQ(slider.GetNormalizedValue(), 0.5f);
  // A range of zero width would divide by zero; the normalized value is defined as 0 instead.
  slider.SetRange(2.0f, 2.0f);
  EXPECT_FLOAT_EQ(slider.GetNormalizedValue(), 0.0f);
}

TEST(WidgetButton, ClickCallsDelegateThenListener) {
  struct Sink : widget::ButtonListener {
    std::vector<std::string>* log;
    CXResultEnum OnClick(widget::Button*) override {
      log->push_back("listener");
      return CX_OK;
    }
  };
  struct Fn {
    std::vector<std::string>* log;
    CXResultEnum Call(widget::Button*) {
      log->push_back("delegate");
      return CX_OK;
    }
  };
  std::vector<std::string> log;
  Sink sink;
  sink.log = &log;
  Fn fn{&log};
  widget::Button button;
  button.SetClickListener(&sink);
  button.SetClickDelegate(base::SharedHandle<widget::ClickDelegate>(
      new base::MemberDelegate1<Fn, widget::Button*, CXResultEnum>(&fn, &Fn::Call)));
  // One click reaches both receivers: a delegate that succeeds does not use the click up.
  EXPECT_EQ(button.Click(), CX_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"delegate", "listener"}));
}
