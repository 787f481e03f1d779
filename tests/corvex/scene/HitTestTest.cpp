/*
 * Sends mouse events into small layer trees and checks which listeners are called, in what order
 * and with which coordinates. Each recorder appends its calls to a shared log and then leaves a
 * state that tells the routing to stop, to go on to the next candidate or to hand the event back.
 * Siblings are tried from the last added to the first, and the parent's own area comes after them.
 * The closing tests leave the routing aside and check the conversion of screen points into layer
 * coordinates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "corvex/scene/Layer.h"

namespace {

struct Call {
  std::string listener;
  // The layer whose area was hit; it differs from the next field when an ancestor listens on
  // behalf of a silent child.
  layer::Layer* hitLayer;
  // The layer whose listener was called, and whose coordinates the point is given in.
  layer::Layer* layer;
  math::Point3 point;
};

// Logs each call and answers with a preset state and result. The layer fields it copies are
// inherited from the listener base and describe the hit being delivered.
class Recorder : public layer::HitTestListener {
 public:
  Recorder(std::vector<Call>* log, std::string name, int32_t leave = layer::HIT_HANDLED)
      : mLog(log), mName(std::move(name)), mLeave(leave) {}
  CXResultEnum OnMouseDown(const math::Point3& p, int32_t) override { return Take(p); }
  CXResultEnum OnMouseMove(const math::Point3& p) override { return Take(p); }
  CXResultEnum OnMouseWheel(const math::Point3& p, int16_t delta) override {
    mDelta = delta;
    return Take(p);
  }
  CXResultEnum OnMouseDownFromChild(const math::Point3& p, int32_t) override {
    // The suffix makes visible in the log whether the event had already been taken further down.
    mLog->push_back({mName + ".fromChild" + (handledBelow ? "(below)" : ""), hitLayer, layer, p});
    return CX_OK;
  }
  CXResultEnum Take(const math::Point3& p) {
    mLog->push_back({mName, hitLayer, layer, p});
    // The state is the answer to the routing, so it is set on each call, even when a failure is
    // returned.
    state = mLeave;
    return mFail ? CX_FAIL : CX_OK;
  }
  std::vector<Call>* mLog;
  std::string mName;
  int32_t mLeave;
  bool mFail = false;
  int16_t mDelta = 0;
};

// Makes a layer whose area is offset by x and y while its position stays at zero. The caller owns
// the result, as a parent does not delete its children.
layer::RectHitLayer* Rect(float x, float y, float w, float h) {
  auto* l = new layer::RectHitLayer();
  l->SetRect(x, y, w, h);
  return l;
}

// Returns whether the press was taken. The result code is kept apart, because an event nobody
// takes is not an error.
bool Down(layer::Layer& root, float x, float y, CXResultEnum* result = nullptr) {
  bool handled = false;
  const CXResultEnum r = root.RouteMouseDown(math::Point3(x, y, 0.0f), layer::OnMouseDown{1}, handled);
  if (result != nullptr) *result = r;
  return handled;
}

// root (0,0 200x200) with two overlapping children a (0,0 100x100) and b (50,50 100x100).
struct Scene {
  // The three recorders share this vector, so it shows the order of calls across layers.
  std::vector<Call> log;
  layer::RectHitLayer root;
  // The children are declared after the root and so are destroyed first, each leaving the root's
  // child list as it goes.
  std::unique_ptr<layer::RectHitLayer> a{Rect(0, 0, 100, 100)};
  std::unique_ptr<layer::RectHitLayer> b{Rect(50, 50, 100, 100)};
  Recorder rootL{&log, "root"};
  Recorder aL{&log, "a"};
  Recorder bL{&log, "b"};
  Scene() {
    root.SetRect(0, 0, 200, 200);
    root.AddChild(a.get());
    // Added last, b lies above a where they overlap, from 50 to 100 both ways.
    root.AddChild(b.get());
    root.SetHitTestListener(&rootL);
    a->SetHitTestListener(&aL);
    b->SetHitTestListener(&bL);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> n;
    for (const Call& c : log) n.push_back(c.listener);
    return n;
  }
};

}  // namespace

TEST(HitTest, TopSiblingWins) {
  Scene s;
  // The point 75, 75 lies in a, in b and in the root, so the log shows which of them is preferred.
  EXPECT_TRUE(Down(s.root, 75, 75));
  EXPECT_EQ(s.Names(), (std::vector<std::string>{"b"}));
  EXPECT_EQ(s.log[0].hitLayer, s.b.get());
  EXPECT_FLOAT_EQ(s.log[0].point.x, 75.0f);  // b is not moved: its rectangle lies at 50, 50
}

TEST(HitTest, StateOneFallsThroughToEarlierSiblingThenParent) {
  Scene s;
  s.bL.mLeave = layer::HIT_GO_ON;
  EXPECT_TRUE(Down(s.root, 75, 75));
  EXPECT_EQ(s.Names(), (std::vector<std::string>{"b", "a"}));
  s.log.clear();
  s.aL.mLeave = layer::HIT_GO_ON;
  // b still goes on from the step before. With both children declining, the root's own area is
  // tried last.
  EXPECT_TRUE(Down(s.root, 75, 75));
  EXPECT_EQ(s.Names(), (std::vector<std::string>{"b", "a", "root"}));
}

TEST(HitTest, StateTwoHandsOverToTheDispatchingLayer) {
  // A hand-over by the hit layer itself: nothing in this tree takes the event.
  Scene s;
  s.bL.mLeave = layer::HIT_HAND_OVER;
  // Unlike going on, handing over ends the search here: neither a nor the root's own area is
  // tried, although both contain the point.
  EXPECT_FALSE(Down(s.root, 75, 75));
  EXPECT_EQ(s.Names(), (std::vector<std::string>{"b"}));

  // A child without a listener dispatches to its parent; a hand-over there makes the
  // parent try its own hit area and skip its earlier children.
  std::vector<Call> log;
  layer::RectHitLayer root;
  root.SetRect(0, 0, 200, 200);
  layer::RectHitLayer panel;
  panel.SetRect(0, 0, 100, 100);
  std::unique_ptr<layer::RectHitLayer> under(Rect(0, 0, 50, 50));
  std::unique_ptr<layer::RectHitLayer> over(Rect(0, 0, 50, 50));
  root.AddChild(&panel);
  panel.AddChild(under.get());
  // Added last and without a listener, this child is hit first and its press goes to the panel's
  // listener.
  panel.AddChild(over.get());
  int calls = 0;
  class Panel : public layer::HitTestListener {
   public:
    explicit Panel(int* calls) : mCalls(calls) {}
    CXResultEnum OnMouseDown(const math::Point3&, int32_t) override {
      // On the first call the hit layer is the child, so the event is handed over. On the second
      // it is the panel itself, so the event is taken.
      ++*mCalls;
      // First the child's hit (hand it back), then the panel's own area (take it).
      state = hitLayer == layer ? layer::HIT_HANDLED : layer::HIT_HAND_OVER;
      mLastHit = hitLayer;
      return CX_OK;
    }
    int* mCalls;
    layer::Layer* mLastHit = nullptr;
  } panelL(&calls);
  Recorder underL(&log, "under");
  panel.SetHitTestListener(&panelL);
  under->SetHitTestListener(&underL);
  EXPECT_TRUE(Down(root, 10, 10));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(panelL.mLastHit, &panel);
  EXPECT_TRUE(log.empty());  // the earlier child is not tried
}

TEST(HitTest, HalfOpenEdges) {
  struct Case {
    float x, y;
    bool hit;
  };
  // The left and top edges belong to the rectangle, the right and bottom edges do not: 0 hits and
  // 100 misses.
  const Case cases[] = {{0, 0, true}, {99.99f, 99.99f, true}, {100, 50, false}, {50, 100, false}, {-0.01f, 5, false}};
  for (const Case& c : cases) {
    std::vector<Call> log;
    layer::RectHitLayer l;
    l.SetRect(0, 0, 100, 100);
    Recorder r(&log, "l");
    l.SetHitTestListener(&r);
    EXPECT_EQ(Down(l, c.x, c.y), c.hit) << c.x << "," << c.y;
  }
}

TEST(HitTest, HiddenOrInputDisabledSubtreeIsSkipped) {
  for (int mode = 0; mode < 2; ++mode) {
    Scene s;
    layer::RectHitLayer* inner = Rect(50, 50, 20, 20);
    std::unique_ptr<layer::RectHitLayer> holder(inner);
    Recorder innerL(&s.log, "inner");
    inner->SetHitTestListener(&innerL);
    s.b->AddChild(inner);
    if (mode == 0) s.b->SetVisible(false);
    else s.b->SetInputEnabled(false);
    // The point lies in b, which spans 50 to 150, but outside a, which ends at 100. With b
    // skipped, the root is what remains.
    EXPECT_TRUE(Down(s.root, 105, 105));
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"root"})) << mode;
  }
}

TEST(HitTest, NearestListeningAncestorTakesTheHitOfASilentChild) {
  std::vector<Call> log;
  layer::RectHitLayer root;
  root.SetRect(0, 0, 500, 500);
  layer::Layer panel;
  panel.SetPosition(100.0f, 100.0f, 0.0f);
  std::unique_ptr<layer::RectHitLayer> leaf(Rect(0, 0, 50, 50));
  leaf->SetPosition(10.0f, 10.0f, 0.0f);
  root.AddChild(&panel);
  panel.AddChild(leaf.get());
  Recorder panelL(&log, "panel");
  panel.SetHitTestListener(&panelL);
  // The panel sees 120 - 100 and 130 - 100, that is 20, 30. The leaf lies another 10 further in
  // and is hit at 10, 20.
  EXPECT_TRUE(Down(root, 120, 130));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].hitLayer, leaf.get());
  EXPECT_EQ(log[0].layer, &panel);
  EXPECT_FLOAT_EQ(log[0].point.x, 20.0f);  // in the panel's coordinates
  EXPECT_FLOAT_EQ(log[0].point.y, 30.0f);
}

TEST(HitTest, HitWithoutAnyListenerIsIgnored) {
  std::vector<Call> log;
  layer::RectHitLayer root;
  root.SetRect(0, 0, 100, 100);
  std::unique_ptr<layer::RectHitLayer> under(Rect(0, 0, 100, 100));
  std::unique_ptr<layer::RectHitLayer> silent(Rect(0, 0, 100, 100));
  layer::Layer group;
  root.AddChild(under.get());
  root.AddChild(&group);
  group.AddChild(silent.get());
  Recorder underL(&log, "under");
  under->SetHitTestListener(&underL);
  // The topmost hit finds no listener on the leaf, the group or the root, so the search goes on to
  // the earlier sibling instead of ending.
  EXPECT_TRUE(Down(root, 10, 10));
  EXPECT_EQ(log.size(), 1u);
}

TEST(HitTest, ZeroZScaleStillHits) {
  // The flattened skinned widgets: z becomes not-a-number and must pass the tests.
  std::vector<Call> log;
  layer::RectHitLayer root;
  root.SetRect(0, 0, 400, 400);
  layer::Layer flat;
  flat.SetPosition(100.0f, 100.0f, 0.0f);
  flat.SetScale(2.0f, 2.0f, 0.0f);
  std::unique_ptr<layer::RectHitLayer> face(Rect(0, 0, 50, 50));
  root.AddChild(&flat);
  flat.AddChild(face.get());
  Recorder faceL(&log, "face");
  face->SetHitTestListener(&faceL);
  // Undoing the placement gives (150 - 100) / 2 = 25 in x and y, while z becomes zero divided by
  // zero.
  EXPECT_TRUE(Down(root, 150, 150));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(std::isnan(log[0].point.z));
  EXPECT_FLOAT_EQ(log[0].point.x, 25.0f);
  // Here x is (210 - 100) / 2 = 55, past the width of 50. The root contains the point but has no
  // listener.
  EXPECT_FALSE(Down(root, 210, 150));  // outside in x still misses
}

TEST(HitTest, ListenerFailureTravelsBack) {
  Scene s;
  s.bL.mFail = true;
  CXResultEnum r = CX_OK;
  // The recorder leaves the handled state before it fails, yet the event does not count as taken;
  // the failure wins.
  EXPECT_FALSE(Down(s.root, 75, 75, &r));
  EXPECT_EQ(r, CX_FAIL);
}

TEST(HitTest, FromChildCallsFollowTheMask) {
  Scene s;
  s.rootL.childEventMask = layer::CHILD_EVENT_DOWN;
  EXPECT_TRUE(Down(s.root, 10, 10));
  // The point lies in a alone. Its listener is called first, and the root hears of the press
  // afterwards because its mask asks for it.
  EXPECT_EQ(s.Names(), (std::vector<std::string>{"a", "root.fromChild(below)"}));
  s.log.clear();
  bool handled = false;
  s.root.RouteMouseMove(math::Point3(10, 10, 0), layer::OnMouseMove(), handled);
  EXPECT_EQ(s.Names(), (std::vector<std::string>{"a"}));  // no move bit
}

TEST(HitTest, WheelCarriesTheSignedDelta) {
  Scene s;
  bool handled = false;
  EXPECT_EQ(s.root.RouteMouseWheel(math::Point3(10, 10, 0), layer::OnMouseWheel{-120}, handled), CX_OK);
  EXPECT_TRUE(handled);
  // A negative value has to arrive with its sign, as it gives the direction of the turn.
  EXPECT_EQ(s.aL.mDelta, -120);
}

TEST(HitTarget, ToLocalParentRelativeAndOwnLayer) {
  layer::Layer root, panel, button;
  root.SetPosition(10.0f, 0.0f, 0.0f);
  panel.SetPosition(100.0f, 50.0f, 0.0f);
  button.SetPosition(5.0f, 5.0f, 0.0f);
  root.AddChild(&panel);
  panel.AddChild(&button);
  layer::HitTarget t;
  t.layer = &button;
  // By default the point is converted for the button's parent: 200 - 10 - 100 = 90 and 100 - 50 =
  // 50. The button's own offset of 5 is taken off once the flag is cleared.
  math::Point3 p = t.ToLocal(200.0f, 100.0f);
  EXPECT_FLOAT_EQ(p.x, 90.0f);
  EXPECT_FLOAT_EQ(p.y, 50.0f);
  t.parentRelative = false;
  p = t.ToLocal(200.0f, 100.0f);
  EXPECT_FLOAT_EQ(p.x, 85.0f);
  layer::HitTarget orphan;
  orphan.layer = &root;
  p = orphan.ToLocal(7.0f, 8.0f);  // no parent under parent relative: unchanged
  EXPECT_FLOAT_EQ(p.x, 7.0f);
}

TEST(HitTarget, ScreenToLocalIsTheExactInverseUnderAScaledAncestor) {
  layer::Layer root, child;
  root.SetPosition(100.0f, 0.0f, 0.0f);
  root.SetScale(2.0f, 2.0f);
  child.SetPosition(10.0f, 0.0f, 0.0f);
  root.AddChild(&child);
  // Drawing works out the placement matrices that the next step reads, and it needs no graphics
  // context for plain layers.
  root.Draw(nullptr);
  math::Point3 screen;
  // The point 3, 4 becomes 13, 4 in the root and then 100 + 2 * 13 = 126, 8 on the screen.
  child.GetTransform().GetMatrix().TransformPoint(math::Point3(3.0f, 4.0f, 0.0f), screen);
  const math::Point3 back = layer::Layer::ScreenToLocal(&child, screen);
  EXPECT_NEAR(back.x, 3.0f, 1e-4f);
  EXPECT_NEAR(back.y, 4.0f, 1e-4f);
}
