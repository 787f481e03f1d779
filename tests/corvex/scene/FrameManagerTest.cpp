/*
 * Drives a real frame manager with mouse events, additions, removals and updates, then checks the
 * stack, focus, hover, capture and pending queues that result. Most tests put frames on screen at
 * once, send points in screen coordinates and compare a log or a button's recorded states with an
 * exact sequence, so the order of callbacks counts as much as their presence. The update tests
 * queue their requests instead, and nothing reaches the stack until Update runs. Frames that
 * outlive a test's use of them are taken out with RemoveAllFrames before they are destroyed.
 */
#include <gtest/gtest.h>

#include "WidgetTestUtil.h"

using namespace scenetest;

namespace {

// Levels from the bottom of the stack to the top; a correct stack gives a sequence that never
// falls.
std::vector<int32_t> Levels(const widget::FrameManager& m) {
  std::vector<int32_t> levels;
  for (const auto& e : m.GetStack()) levels.push_back(e.level);
  return levels;
}

std::vector<widget::Frame*> Frames(const widget::FrameManager& m) {
  std::vector<widget::Frame*> frames;
  for (const auto& e : m.GetStack()) frames.push_back(e.frame);
  return frames;
}

// A board with one test button, on screen in a manager.
struct ButtonScreen {
  // Declared before the board, so it is destroyed after it and is still alive while the board
  // goes.
  widget::FrameManager manager;
  Board board;
  // Covers x 100 to 180 and y 100 to 130, so a press at (110, 110) hits it and one at (300, 300)
  // misses.
  TestButton* button = new TestButton(100, 100, 80, 30);
  ButtonScreen() {
    board.AddChild(button, nullptr);
    // Normal level, focus taken, applied at once: the tests can send mouse events without an
    // Update first.
    manager.AddFrame(&board, false, true, false);
  }
  // The body of a destructor runs before members are destroyed, so the stack lets go of the board
  // while it still exists.
  ~ButtonScreen() { manager.RemoveAllFrames(false, false); }
};

}  // namespace

// A new frame goes on top of its own level but below higher ones. In "ndn" the second normal frame
// slips under the dialog, which gives order 0, 2, 1 and levels 0, 0, 1.
TEST(FrameManagerStack, LevelsStayOrderedForAddSequences) {
  struct Case {
    const char* ops;  // n normal, d dialog, m modal
    std::vector<int32_t> levels;
    std::vector<int> order;  // indices into ops, bottom to top
  };
  // A modal frame also settles above what is there: after "m" a further "m" lands on top at level
  // 2. Dialogs added later stay under it, so "mdd" ends as 1, 2, 0 with the modal frame still
  // last.
  const Case cases[] = {
      {"nn", {0, 0}, {0, 1}},        {"ndn", {0, 0, 1}, {0, 2, 1}},
      {"nmd", {0, 1, 2}, {0, 2, 1}}, {"nmdn", {0, 0, 1, 2}, {0, 3, 2, 1}},
      {"mdd", {1, 1, 2}, {1, 2, 0}}, {"mm", {2, 2}, {0, 1}},
  };
  for (const Case& c : cases) {
    widget::FrameManager m;
    std::vector<std::unique_ptr<widget::Frame>> frames;
    for (const char* op = c.ops; *op != 0; ++op) {
      frames.emplace_back(new widget::Frame());
      widget::Frame* f = frames.back().get();
      if (*op == 'm') ASSERT_EQ(m.AddModalFrame(f, false), CX_OK);
      else ASSERT_EQ(m.AddFrame(f, *op == 'd', false, false), CX_OK);
    }
    EXPECT_EQ(Levels(m), c.levels) << c.ops;
    std::vector<widget::Frame*> expected;
    // Turns indices into ops into the frame pointers made by the loop above, so the expected order
    // can be compared directly with the stack.
    for (int i : c.order) expected.push_back(frames[static_cast<size_t>(i)].get());
    EXPECT_EQ(Frames(m), expected) << c.ops;
    m.RemoveAllFrames(false, false);
  }
}

TEST(FrameManagerStack, AddingAFrameTwiceIsRefused) {
  widget::FrameManager m;
  widget::Frame f;
  EXPECT_EQ(m.AddFrame(&f, false, false, false), CX_OK);
  // Asking for another level does not make it a new frame: the call fails and the existing entry
  // stays the only one.
  EXPECT_EQ(m.AddFrame(&f, true, false, false), CX_FAIL);
  EXPECT_EQ(m.GetStack().size(), 1u);
  m.RemoveAllFrames(false, false);
}

// The point (500, 500) lies on the screen but outside the modal frame's 100 by 100 area. The press
// is swallowed with CX_OK: no focus change, no press on the screen below.
TEST(FrameManagerFocus, ModalFrameKeepsFocusAgainstPressesOutside) {
  std::vector<std::string> log;
  widget::FrameManager m;
  Board screen(&log, "screen");
  Board modal(&log, "modal", 100, 100);
  m.AddFrame(&screen, false, true, false);
  m.AddModalFrame(&modal, false);
  EXPECT_EQ(m.GetFocusedFrame(), &modal);
  log.clear();
  EXPECT_EQ(m.OnMouseDown(P(500, 500), 1), CX_OK);  // on the screen, under the modal frame
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(m.GetFocusedFrame(), &modal);
  EXPECT_TRUE(modal.IsFocused());
  // The same button inside the modal frame logs a press alone, since the frame already has the
  // focus and is not told again.
  m.OnMouseDown(P(50, 50), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"modal.press"}));
  m.RemoveAllFrames(false, false);
}

// Without a modal frame, a press on empty space takes the focus away and leaves none, in contrast
// to the modal case above.
TEST(FrameManagerFocus, PressThatNoFrameTakesDropsTheFocus) {
  std::vector<std::string> log;
  widget::FrameManager m;
  Board dialog(&log, "dialog", 100, 100);
  m.AddFrame(&dialog, true, true, false);
  EXPECT_EQ(log, (std::vector<std::string>{"dialog.focus(1)"}));
  m.OnMouseDown(P(500, 500), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"dialog.focus(1)", "dialog.focus(0)"}));
  EXPECT_EQ(m.GetFocusedFrame(), nullptr);
  m.OnMouseDown(P(10, 10), 1);  // a press on the frame brings it back
  EXPECT_EQ(m.GetFocusedFrame(), &dialog);
  m.RemoveFrame(&dialog, false, false);
  EXPECT_EQ(m.GetFocusedFrame(), nullptr);
}

TEST(FrameManagerHover, AcrossFramesTheOldHoverGoesFirst) {
  std::vector<std::string> log;
  widget::FrameManager m;
  Board left(&log, "left", 100, 100);
  Board right(&log, "right", 100, 100);
  // Moves the right frame to x 200, so the point (210, 10) is (10, 10) inside it and falls on its
  // widget, while the left frame ends at 100.
  right.GetHitLayer()->SetPosition(200.0f, 0.0f, 0.0f);
  auto* a = new RectWidget(0, 0, 50, 50);
  auto* b = new RectWidget(0, 0, 50, 50);
  LogListener aL(&log, "a"), bL(&log, "b");
  a->SetListener(&aL, false);
  b->SetListener(&bL, false);
  left.AddChild(a, nullptr);
  right.AddChild(b, nullptr);
  m.AddFrame(&left, false, false, false);
  m.AddFrame(&right, false, false, false);
  log.clear();
  m.OnMouseMove(P(10, 10));
  EXPECT_EQ(m.GetHoverFrame(), &left);
  m.OnMouseMove(P(210, 10));
  // The old widget must hear its leave before the new one hears its enter, even though they belong
  // to different frames.
  EXPECT_EQ(log, (std::vector<std::string>{"a.over(1)", "a.over(0)", "b.over(1)"}));
  EXPECT_EQ(left.GetHoverWidget(), nullptr);
  EXPECT_EQ(m.GetHoverFrame(), &right);
  log.clear();
  m.OnMouseMove(P(600, 600));  // empty space
  EXPECT_EQ(log, (std::vector<std::string>{"b.over(0)"}));
  EXPECT_EQ(m.GetHoverFrame(), nullptr);
  m.RemoveAllFrames(false, false);
}

// Capture lasts from press to release wherever the pointer goes, while the visual state follows
// whether the pointer is over the button. Only a release over it counts as a click.
TEST(FrameManagerButton, PressDragOffDragBackReleaseOverAndOff) {
  ButtonScreen s;
  TestButton* b = s.button;
  s.manager.OnMouseMove(P(110, 110));
  EXPECT_EQ(b->GetVisualState(), 1);
  s.manager.OnMouseDown(P(110, 110), 1);
  EXPECT_EQ(b->GetVisualState(), 2);
  EXPECT_TRUE(b->IsCaptured());
  EXPECT_EQ(s.manager.GetCapture().widget, b);
  s.manager.OnMouseDrag(P(300, 300));
  EXPECT_EQ(b->GetVisualState(), 0);
  EXPECT_TRUE(b->IsCaptured());
  s.manager.OnMouseDrag(P(120, 115));
  EXPECT_EQ(b->GetVisualState(), 2);
  s.manager.OnMouseUp(P(120, 115), 1);
  EXPECT_EQ(b->GetVisualState(), 1);
  EXPECT_EQ(b->mClicks, 1);
  EXPECT_FALSE(b->IsCaptured());
  EXPECT_EQ(s.manager.GetCapture().widget, nullptr);

  s.manager.OnMouseDown(P(110, 110), 1);
  s.manager.OnMouseDrag(P(300, 300));
  s.manager.OnMouseUp(P(300, 300), 1);
  EXPECT_EQ(b->GetVisualState(), 0);
  EXPECT_EQ(b->mClicks, 1);
  // The first round gives 1, 2, 0, 2, 1 and the second adds 2, 0. The last release happens off the
  // button, where the state is already 0, so it adds no entry.
  EXPECT_EQ(b->mTest->mStates, (std::vector<int32_t>{1, 2, 0, 2, 1, 2, 0}));
}

TEST(FrameManagerButton, PressOnAHiddenButtonOnlyMovesTheFocus) {
  ButtonScreen s;
  widget::Frame other;
  // Takes the focus from the board, so the press below has a focus change to show.
  s.manager.AddFrame(&other, true, true, false);
  s.button->SetHidden(true);
  s.manager.OnMouseDown(P(110, 110), 1);
  EXPECT_EQ(s.manager.GetFocusedFrame(), &s.board);
  EXPECT_EQ(s.manager.GetCapture().widget, nullptr);
  EXPECT_EQ(s.button->GetVisualState(), 0);
}

// The panel starts at (200, 100), so the captured move to (750, 50) arrives as (550, -50). The
// button's own offset of (10, 10) is not subtracted, and the values may lie outside the parent or
// be negative.
TEST(FrameManagerCapture, CapturedMovesArriveInTheParentLayersCoordinates) {
  widget::FrameManager m;
  Board board;
  auto* panel = new RectWidget(200, 100, 300, 300);
  auto* button = new TestButton(10, 10, 80, 30);
  board.AddChild(panel, nullptr);
  panel->AddChild(button, nullptr);
  Board other(nullptr, "other", 100, 100);
  other.GetHitLayer()->SetPosition(700.0f, 0.0f, 0.0f);
  m.AddFrame(&board, false, true, false);
  m.AddFrame(&other, true, false, false);

  m.OnMouseDown(P(215, 115), 1);
  ASSERT_EQ(m.GetCapture().widget, button);
  m.OnMouseMove(P(750, 50));  // over the other frame: no hover change there
  EXPECT_EQ(other.GetHoverWidget(), nullptr);
  ASSERT_EQ(button->mTest->mCapturedPoints.size(), 1u);
  EXPECT_FLOAT_EQ(button->mTest->mCapturedPoints[0].x, 550.0f);
  EXPECT_FLOAT_EQ(button->mTest->mCapturedPoints[0].y, -50.0f);
  m.OnMouseUp(P(750, 50), 1);
  // The release is far from the button, so the press ends without a click even though the button
  // had the capture.
  EXPECT_EQ(button->mClicks, 0);
  m.RemoveAllFrames(false, false);
}

// Both sides must forget the capture, the manager's record and the button's flag. Otherwise the
// following release would be sent to a widget whose frame has gone.
TEST(FrameManagerCapture, RemovingTheCapturingFrameReleasesTheCapture) {
  ButtonScreen s;
  s.manager.OnMouseDown(P(110, 110), 1);
  ASSERT_TRUE(s.button->IsCaptured());
  EXPECT_EQ(s.manager.RemoveFrame(&s.board, false, false), CX_OK);
  EXPECT_EQ(s.manager.GetCapture().widget, nullptr);
  EXPECT_FALSE(s.button->IsCaptured());
  EXPECT_EQ(s.manager.OnMouseUp(P(110, 110), 1), CX_OK);  // no captured call on a gone frame
  EXPECT_EQ(s.button->mClicks, 0);
}

// Here the widget itself dies while captured, so the manager and the board must both drop their
// pointers to it before the next mouse event.
TEST(FrameManagerCapture, DeletedCapturedWidgetLeavesNoCapture) {
  ButtonScreen s;
  s.manager.OnMouseDown(P(110, 110), 1);
  delete s.button;
  EXPECT_EQ(s.manager.GetCapture().widget, nullptr);
  EXPECT_EQ(s.board.GetHoverWidget(), nullptr);
  EXPECT_EQ(s.manager.OnMouseUp(P(110, 110), 1), CX_OK);
}

TEST(FrameManagerCapture, RemoveAllFramesResetsCaptureFocusAndHover) {
  ButtonScreen s;
  s.manager.OnMouseMove(P(110, 110));
  s.manager.OnMouseDown(P(110, 110), 1);
  EXPECT_EQ(s.manager.RemoveAllFrames(false, false), CX_OK);
  EXPECT_EQ(s.manager.GetCapture().widget, nullptr);
  EXPECT_FALSE(s.button->IsCaptured());
  EXPECT_EQ(s.manager.GetFocusedFrame(), nullptr);
  EXPECT_EQ(s.manager.GetHoverFrame(), nullptr);
  EXPECT_TRUE(s.manager.GetStack().empty());
}

// Deleting the frame directly, without RemoveFrame, must still take it off the stack and end the
// focus and the capture held by its child.
TEST(FrameManagerCapture, FrameDeletedOnScreenReleasesItsWidgetsCapture) {
  // A plain frame does not delete its children: the button outlives it.
  widget::FrameManager m;
  auto* frame = new widget::Frame();
  frame->SetHitRect(0, 0, 1024, 768);
  TestButton button(100, 100, 80, 30);
  frame->AddChild(&button, nullptr);
  m.AddFrame(frame, false, true, false);
  m.OnMouseDown(P(110, 110), 1);
  ASSERT_TRUE(button.IsCaptured());
  delete frame;
  EXPECT_TRUE(m.GetStack().empty());
  EXPECT_EQ(m.GetCapture().widget, nullptr);
  EXPECT_FALSE(button.IsCaptured());
  EXPECT_EQ(m.GetFocusedFrame(), nullptr);
}

// The board is on screen and also waits in both queues when it is deleted at once. Both requests
// have to go with it, or the next Update would work on a freed frame. The loop runs this through
// RemoveFrame first and RemoveAllFrames second.
TEST(FrameManagerUpdate, FrameDeletedByTheManagerLeavesNoQueuedRequest) {
  for (int removeAll = 0; removeAll < 2; ++removeAll) {
    widget::FrameManager m;
    auto* board = new Board();
    m.AddFrame(board, false, false, false);
    m.AddFrame(board, true, false, true);  // queued again meanwhile
    m.RemoveFrame(board, false, true);
    if (removeAll != 0) EXPECT_EQ(m.RemoveAllFrames(true, false), CX_OK);
    else EXPECT_EQ(m.RemoveFrame(board, true, false), CX_OK);
    EXPECT_EQ(m.GetPendingAddCount(), 0u) << removeAll;
    EXPECT_EQ(m.GetPendingRemoveCount(), 0u) << removeAll;
    EXPECT_EQ(m.Update(0.0f), CX_OK) << removeAll;
    EXPECT_TRUE(m.GetStack().empty()) << removeAll;
  }
}

// Update has to apply additions before removals: a removal tried first would find no such frame
// and fail. The second Update shows that the deletion is not repeated.
TEST(FrameManagerUpdate, AddedAndRemovedInOneUpdateIsNeverDrawnAndDeletedOnce) {
  widget::FrameManager m;
  auto* board = new Board();
  // The counters are shared by all boards and carry over from earlier tests, so only differences
  // from these starting values mean anything.
  const int deletedBefore = *Board::DeleteCount();
  const int drawsBefore = *Board::DrawCount();
  EXPECT_EQ(m.AddFrame(board, false, true, true), CX_OK);
  EXPECT_EQ(m.RemoveFrame(board, true, true), CX_OK);
  EXPECT_TRUE(m.GetStack().empty());
  EXPECT_EQ(m.Update(0.016f), CX_OK);
  EXPECT_EQ(*Board::DeleteCount(), deletedBefore + 1);
  EXPECT_TRUE(m.GetStack().empty());
  EXPECT_EQ(m.GetFocusedFrame(), nullptr);
  EXPECT_EQ(m.Draw(nullptr), CX_OK);
  EXPECT_EQ(*Board::DrawCount(), drawsBefore);
  EXPECT_EQ(m.Update(0.016f), CX_OK);
  EXPECT_EQ(*Board::DeleteCount(), deletedBefore + 1);
}

TEST(FrameManagerUpdate, AdditionQueuedDuringAdditionsIsAppliedInTheSameUpdate) {
  widget::FrameManager m;
  Board first, second;
  // Runs while Update is working through the additions, so the queue grows under the loop that
  // empties it.
  first.mOnAttached = [&] { m.AddFrame(&second, true, false, true); };
  m.AddFrame(&first, false, true, true);
  EXPECT_EQ(m.Update(0.0f), CX_OK);
  EXPECT_EQ(Frames(m), (std::vector<widget::Frame*>{&first, &second}));
  EXPECT_EQ(m.GetPendingAddCount(), 0u);
  first.mDraws = 0;
  m.Draw(nullptr);
  EXPECT_EQ(first.mDraws, 1);
  EXPECT_EQ(second.mDraws, 1);
  m.RemoveAllFrames(false, false);
}

// An immediate removal reports the failure itself. A queued one is accepted with CX_OK and fails
// only in Update, which drops the request first so that it cannot fail again on the next call.
TEST(FrameManagerUpdate, RemovingAFrameThatIsNotOnScreenFailsAndDeletesNothing) {
  widget::FrameManager m;
  Board stranger;  // on the stack: a delete would be caught by the address checker
  EXPECT_EQ(m.RemoveFrame(&stranger, true, false), CX_FAIL);
  EXPECT_EQ(m.RemoveFrame(&stranger, true, true), CX_OK);
  EXPECT_EQ(m.Update(0.0f), CX_FAIL);
  EXPECT_EQ(m.GetPendingRemoveCount(), 0u);  // taken out before it was applied
  EXPECT_EQ(m.Update(0.0f), CX_OK);          // not replayed
}

// The first failure ends that Update: the refused request is gone, but b is still waiting. It
// reaches the stack on the next Update, so one bad request delays later ones without losing them.
TEST(FrameManagerUpdate, FailedAdditionIsNotReplayedAndTheRestFollows) {
  widget::FrameManager m;
  Board a, b;
  m.AddFrame(&a, false, false, false);
  m.AddFrame(&a, false, false, true);  // already on screen: refused when applied
  m.AddFrame(&b, false, false, true);
  EXPECT_EQ(m.Update(0.0f), CX_FAIL);
  EXPECT_EQ(Frames(m), (std::vector<widget::Frame*>{&a}));
  EXPECT_EQ(m.Update(0.0f), CX_OK);
  EXPECT_EQ(Frames(m), (std::vector<widget::Frame*>{&a, &b}));
  m.RemoveAllFrames(false, false);
}

TEST(FrameManagerUpdate, UpdateReachesEveryWidgetOfEveryFrame) {
  struct Counter : widget::WidgetListener {
    int updates = 0;
    CXResultEnum OnUpdate(float) override {
      ++updates;
      return CX_OK;
    }
  };
  widget::FrameManager m;
  widget::Frame frame;
  widget::Widget child, grandchild;
  Counter frameC, childC, grandC;
  frame.SetListener(&frameC, false);
  child.SetListener(&childC, false);
  grandchild.SetListener(&grandC, false);
  frame.AddChild(&child, nullptr);
  child.AddChild(&grandchild, nullptr);
  m.AddFrame(&frame, false, false, false);
  m.Update(0.1f);
  // One call each for the frame, its child and its grandchild, so the update goes down the whole
  // tree and not just one level.
  EXPECT_EQ(frameC.updates + childC.updates + grandC.updates, 3);
  m.RemoveAllFrames(false, false);
  // All three widgets are locals, so the tree is taken apart from the bottom while every one of
  // them still exists.
  child.RemoveChild(&grandchild, false);
  frame.RemoveChild(&child, false);
}

TEST(FrameManagerDraw, FramesDrawBottomToTop) {
  std::vector<std::string> log;
  struct Order : widget::WidgetListener {
    Order(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    std::vector<std::string>* log;
    std::string name;
    CXResultEnum OnBeforeDraw(render::Graphics*, layer::Layer*) override {
      log->push_back(name);
      return CX_OK;
    }
  };
  widget::FrameManager m;
  widget::Frame a, b, c;
  Order aO(&log, "a"), bO(&log, "b"), cO(&log, "c");
  a.SetListener(&aO, true);
  b.SetListener(&bO, true);
  c.SetListener(&cO, true);
  // Added in the reverse of the expected drawing order, so the result can come only from the
  // levels: normal, dialog, modal.
  m.AddModalFrame(&c, false);
  m.AddFrame(&b, true, false, false);
  m.AddFrame(&a, false, false, false);
  m.Draw(nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
  m.RemoveAllFrames(false, false);
}

TEST(FrameManagerUpdate, DeferredObjectsGoLastAndRemoveAllDeletesEachFrameOnce) {
  widget::FrameManager m;
  auto* a = new Board();
  auto* b = new Board();
  a->AddChild(new widget::Widget(), nullptr);
  m.AddFrame(a, false, true, false);
  m.AddFrame(b, true, false, false);
  auto* queued = new widget::Widget();
  m.QueueDeferredDelete(queued);
  EXPECT_TRUE(m.HasDeferred());
  EXPECT_EQ(m.Update(0.0f), CX_OK);
  EXPECT_FALSE(m.HasDeferred());
  // Taken after the Update, so the difference of 2 covers just the two boards deleted by
  // RemoveAllFrames, each once.
  const int deletedBefore = *Board::DeleteCount();
  EXPECT_EQ(m.RemoveAllFrames(true, false), CX_OK);
  EXPECT_EQ(*Board::DeleteCount(), deletedBefore + 2);
  EXPECT_TRUE(m.GetStack().empty());
  EXPECT_EQ(m.GetFocusedFrame(), nullptr);
}

// The frame was added without focus, so a double click does what a single press would: it gives
// the focus first and then delivers the press.
TEST(FrameManagerButton, DoubleClickTravelsThePressRoad) {
  std::vector<std::string> log;
  widget::FrameManager m;
  Board board(&log, "board");
  m.AddFrame(&board, false, false, false);
  log.clear();
  EXPECT_EQ(m.OnMouseDoubleClick(P(10, 10), 1), CX_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"board.focus(1)", "board.press"}));
  m.RemoveAllFrames(false, false);
}
