/*
 * Exercises the layer tree without a graphics device: drawing order, parent and child links,
 * setters, bounds and placement. Drawing tests share one string log between layers and hooks, so a
 * single comparison checks both the order and where a failure stops it. Bounds are worked out on
 * request, by an update that goes through the children and merges their boxes into the parent.
 * Placement matrices are brought up to date by drawing, so tests that read one draw the tree
 * first, with a null context.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "corvex/scene/Layer.h"

namespace {

// Records its draw into a shared log; may fail on purpose.
class LogLayer : public layer::Layer {
 public:
  LogLayer(std::vector<std::string>* log, std::string name) : mLog(log), mName(std::move(name)) {}
  CXResultEnum DrawSelf(render::Graphics*) override {
    mLog->push_back(mName);
    // Read during the draw, when the alpha of the parents has already been passed down.
    mSeenAlpha = GetEffectiveAlpha();
    return mFail ? CX_FAIL : CX_OK;
  }
  std::vector<std::string>* mLog;
  std::string mName;
  bool mFail = false;
  // A value no real alpha takes, so a layer that was never drawn stands out.
  float mSeenAlpha = -1.0f;
};

// Logs the calls made before and after a layer's draw, and can make the first of them fail.
class HookRecorder {
 public:
  HookRecorder(std::vector<std::string>* log, std::string name) : mLog(log), mName(std::move(name)) {}
  CXResultEnum Before(render::Graphics*, layer::Layer*) {
    mLog->push_back(mName + ".before");
    return mFailBefore ? CX_FAIL : CX_OK;
  }
  CXResultEnum After(render::Graphics*, layer::Layer*) {
    mLog->push_back(mName + ".after");
    return CX_OK;
  }
  // Each delegate keeps a pointer to this recorder, so the recorder has to be alive whenever the
  // layer is drawn.
  void Install(layer::Layer& l) {
    using D = base::MemberDelegate2<HookRecorder, render::Graphics*, layer::Layer*, CXResultEnum>;
    l.SetBeforeDraw(layer::DrawDelegateHandle(new D(this, &HookRecorder::Before)));
    l.SetAfterDraw(layer::DrawDelegateHandle(new D(this, &HookRecorder::After)));
  }
  std::vector<std::string>* mLog;
  std::string mName;
  bool mFailBefore = false;
};

// Compares x and y alone. The tolerance absorbs the rounding of rotated corners.
void ExpectBox(const math::AABox& box, float x0, float y0, float x1, float y1) {
  EXPECT_NEAR(box.min.x, x0, 1e-3f);
  EXPECT_NEAR(box.min.y, y0, 1e-3f);
  EXPECT_NEAR(box.max.x, x1, 1e-3f);
  EXPECT_NEAR(box.max.y, y1, 1e-3f);
}

// A rectangle hit layer with a placed rectangle, bounds brought up to date.
void SetRect(layer::RectHitLayer& l, float x, float y, float w, float h) { l.SetRect(x, y, w, h); }

}  // namespace

TEST(LayerDraw, ParentsBeforeChildrenWithHooksAround) {
  std::vector<std::string> log;
  LogLayer root(&log, "root"), a(&log, "a"), b(&log, "b"), a1(&log, "a1");
  HookRecorder hooks(&log, "root");
  hooks.Install(root);
  root.AddChild(&a);
  root.AddChild(&b);
  a.AddChild(&a1);
  ASSERT_EQ(root.Draw(nullptr), CX_OK);
  // The order is depth first: a1 comes before b because a's whole subtree is finished before the
  // next sibling starts.
  EXPECT_EQ(log, (std::vector<std::string>{"root.before", "root", "a", "a1", "b", "root.after"}));
}

TEST(LayerDraw, HiddenLayerDrawsNothingAndCallsNoHook) {
  std::vector<std::string> log;
  LogLayer root(&log, "root"), child(&log, "child");
  HookRecorder hooks(&log, "root");
  hooks.Install(root);
  root.AddChild(&child);
  // Hiding the root is enough: the child stays visible itself but is not reached.
  root.SetVisible(false);
  EXPECT_EQ(root.Draw(nullptr), CX_OK);
  EXPECT_TRUE(log.empty());
}

TEST(LayerDraw, FailureStopsLaterSiblingsAndTheAfterHook) {
  std::vector<std::string> log;
  LogLayer root(&log, "root"), a(&log, "a"), b(&log, "b");
  HookRecorder hooks(&log, "root");
  hooks.Install(root);
  root.AddChild(&a);
  root.AddChild(&b);
  a.mFail = true;
  EXPECT_EQ(root.Draw(nullptr), CX_FAIL);
  // The failing layer is still logged, since it writes its name before it returns. Its sibling b
  // and the after hook are left out.
  EXPECT_EQ(log, (std::vector<std::string>{"root.before", "root", "a"}));

  log.clear();
  a.mFail = false;
  hooks.mFailBefore = true;
  EXPECT_EQ(root.Draw(nullptr), CX_FAIL);
  // When the hook before the draw fails, even the layer's own draw is skipped.
  EXPECT_EQ(log, (std::vector<std::string>{"root.before"}));
}

TEST(LayerDraw, EffectiveAlphaMultipliesDownTheTree) {
  std::vector<std::string> log;
  LogLayer root(&log, "root"), child(&log, "child");
  root.AddChild(&child);
  root.SetAlpha(0.5f);
  child.SetAlpha(0.5f);
  root.Draw(nullptr);
  EXPECT_FLOAT_EQ(root.mSeenAlpha, 0.5f);
  // The child sees 0.5 * 0.5, its own alpha times that of its parent.
  EXPECT_FLOAT_EQ(child.mSeenAlpha, 0.25f);
}

TEST(LayerTree, AddChildMovesFromOldParentAndInsertGoesBefore) {
  layer::Layer p1, p2, a, b, c;
  p1.AddChild(&a);
  p2.AddChild(&b);
  // No removal is needed first: adding takes the layer out of its old parent's list, so it never
  // has two parents.
  p2.AddChild(&a);
  EXPECT_TRUE(p1.GetChildren().empty());
  EXPECT_EQ(a.GetParent(), &p2);
  // Inserting before the first child puts the new layer at the front, where it is drawn before the
  // others.
  p2.InsertChild(&c, p2.ChildrenBegin());
  EXPECT_EQ(p2.GetChildren(), (layer::Layer::ChildList{&c, &b, &a}));
  p2.RemoveChild(&b);
  EXPECT_EQ(b.GetParent(), nullptr);
  p2.RemoveChild(&b);  // not a child: ignored
  EXPECT_EQ(p2.GetChildren().size(), 2u);
}

TEST(LayerTree, DestroyedLayerLeavesParentAndForgetsChildren) {
  layer::Layer parent, grandchild;
  {
    // The block destroys the layer in the middle of the chain, which has to cut the links in both
    // directions. The grandchild itself lives on.
    layer::Layer middle;
    parent.AddChild(&middle);
    middle.AddChild(&grandchild);
  }
  EXPECT_TRUE(parent.GetChildren().empty());
  EXPECT_EQ(grandchild.GetParent(), nullptr);
}

TEST(LayerSetters, TolerancesOfPointAndComponents) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, because the lambdas in the table capture nothing.
    void (*apply)(layer::Layer&);
    bool changes;
  };
  // Setting the whole point ignores small differences: 10.0001 is 1e-4 away and changes nothing,
  // 10.001 is 1e-3 away and does. Setting one component has no such margin, so 20.0001 counts as a
  // change.
  const Case cases[] = {
      {"same point", [](layer::Layer& l) { l.SetPosition(10.0f, 20.0f, 0.0f); }, false},
      {"point within 2e-4", [](layer::Layer& l) { l.SetPosition(10.0001f, 20.0001f, 0.0001f); }, false},
      {"point beyond 2e-4", [](layer::Layer& l) { l.SetPosition(10.001f, 20.0f, 0.0f); }, true},
      {"same y", [](layer::Layer& l) { l.SetPositionY(20.0f); }, false},
      {"y by a hair", [](layer::Layer& l) { l.SetPositionY(20.0001f); }, true},
      {"same scale", [](layer::Layer& l) { l.SetScaleX(1.0f); }, false},
      {"rotation", [](layer::Layer& l) { l.SetRotationZ(0.5f); }, true},
  };
  for (const Case& c : cases) {
    layer::Layer l;
    l.SetPosition(10.0f, 20.0f, 0.0f);
    // Bring the flags to a known state: bounds valid, dirty stays as it is (never cleared).
    l.UpdateBounds();
    ASSERT_TRUE(l.IsBoundsValid()) << c.name;
    const math::Point3 before = l.GetPosition();
    c.apply(l);
    // The validity of the bounds serves as the sign of a change, as the dirty flag is already set
    // by the first positioning.
    EXPECT_EQ(!l.IsBoundsValid(), c.changes) << c.name;
    if (!c.changes) {
      EXPECT_EQ(l.GetPosition().x, before.x) << c.name;
      EXPECT_EQ(l.GetPosition().y, before.y) << c.name;
    }
  }
  layer::Layer fresh;
  // Zero is the starting value, so this is no change. Alpha and visibility do not take part in the
  // placement and leave the flag alone too.
  fresh.SetPositionY(0.0f);
  fresh.SetAlpha(0.3f);
  fresh.SetVisible(false);
  EXPECT_FALSE(fresh.IsTransformDirty());
  fresh.SetPositionY(1.0f);
  EXPECT_TRUE(fresh.IsTransformDirty());
}

TEST(LayerBounds, TranslatedLayerMovesItsContentBox) {
  layer::RectHitLayer l;
  SetRect(l, 0, 0, 100, 50);
  l.SetPosition(10.0f, 20.0f, 0.0f);
  EXPECT_TRUE(l.UpdateBounds());
  ExpectBox(l.GetContentBox(), 0, 0, 100, 50);
  // The content box stays in the layer's own coordinates; the bounds are the same box in those of
  // the parent.
  ExpectBox(l.GetBounds(), 10, 20, 110, 70);
  EXPECT_FALSE(l.UpdateBounds());  // a static tree reports no change
}

TEST(LayerBounds, QuarterTurnAboutZ) {
  layer::RectHitLayer l;
  SetRect(l, 0, 0, 100, 50);
  l.SetRotationZ(1.5708f);
  l.UpdateBounds();
  // A quarter turn takes x, y to -y, x, so the 100 by 50 box becomes 50 wide and 100 high, to the
  // left of the origin.
  ExpectBox(l.GetBounds(), -50, 0, 0, 100);
}

TEST(LayerBounds, TurnAboutXUsesTheFullMatrix) {
  layer::RectHitLayer l;
  SetRect(l, 0, 0, 100, 50);
  l.SetRotationX(3.14159265f);  // half a turn about X flips y
  l.UpdateBounds();
  EXPECT_NEAR(l.GetBounds().min.x, 0.0f, 1e-3f);
  EXPECT_NEAR(l.GetBounds().max.x, 100.0f, 1e-3f);
  // The flipped box has one edge at zero and the other 50 away, so the two distances add up to the
  // height.
  EXPECT_NEAR(std::fabs(l.GetBounds().min.y) + std::fabs(l.GetBounds().max.y), 50.0f, 1e-2f);
}

TEST(LayerBounds, NegativeScaleIsReordered) {
  layer::RectHitLayer l;
  SetRect(l, 0, 0, 100, 50);
  l.SetScaleX(-1.0f);
  l.UpdateBounds();
  // Scaling by -1 sends the edges 0 and 100 to 0 and -100. They have to be swapped, or the minimum
  // would lie above the maximum.
  ExpectBox(l.GetBounds(), -100, 0, 0, 50);
}

TEST(LayerBounds, EmptyContentStaysEmptyWhateverTheTransform) {
  layer::Layer l;
  l.SetPosition(30.0f, 40.0f, 0.0f);
  l.SetScale(2.0f, 2.0f);
  l.SetRotationZ(0.7f);
  l.UpdateBounds();
  // An empty box has its minimum above its maximum. It must pass through untransformed, since
  // scaling and turning such values would give a box that no longer reads as empty.
  EXPECT_EQ(l.GetBounds().min.x, FLT_MAX);
  EXPECT_EQ(l.GetBounds().max.x, -FLT_MAX);
}

TEST(LayerBounds, ChildrenBoundsMergeIntoParent) {
  layer::Layer parent;
  layer::RectHitLayer a, b;
  SetRect(a, 0, 0, 10, 10);
  SetRect(b, 0, 0, 10, 10);
  b.SetPosition(50.0f, 5.0f, 0.0f);
  parent.AddChild(&a);
  parent.AddChild(&b);
  parent.SetPosition(100.0f, 0.0f, 0.0f);
  parent.UpdateBounds();
  // The second child is moved to 50, 5 and ends at 60, 15. The parent's own position shows up in
  // its bounds, not in its content box.
  ExpectBox(parent.GetContentBox(), 0, 0, 60, 15);
  ExpectBox(parent.GetBounds(), 100, 0, 160, 15);
  // Removing a child does not shrink the box until something below changes.
  parent.RemoveChild(&b);
  EXPECT_FALSE(parent.UpdateBounds());
  ExpectBox(parent.GetContentBox(), 0, 0, 60, 15);
}

TEST(LayerTransform, ChildAddedUnderMovedParentIsPlacedAtTheNextDraw) {
  layer::Layer parent, child;
  parent.SetPosition(10.0f, 0.0f, 0.0f);
  // The first draw settles the parent, so at the second one the child depends on its own flag to
  // be placed.
  parent.Draw(nullptr);
  parent.AddChild(&child);
  EXPECT_TRUE(child.IsParentChanged());
  parent.Draw(nullptr);
  math::Point3 p;
  child.GetTransform().GetMatrix().TransformPoint(math::Point3(1.0f, 2.0f, 0.0f), p);
  EXPECT_FLOAT_EQ(p.x, 11.0f);
  EXPECT_FLOAT_EQ(p.y, 2.0f);
}

TEST(LayerTransform, ParentToLocalUndoesPlacement) {
  layer::Layer l;
  l.SetPosition(100.0f, 50.0f, 0.0f);
  l.SetScale(2.0f, 4.0f);
  math::Point3 out;
  // Works straight from position and scale, without a draw: (120 - 100) / 2 and (90 - 50) / 4 both
  // give 10.
  l.ParentToLocal(math::Point3(120.0f, 90.0f, 0.0f), out);
  EXPECT_FLOAT_EQ(out.x, 10.0f);
  EXPECT_FLOAT_EQ(out.y, 10.0f);
}

TEST(LayerTransform, HitConversionUndoesTheDrawnPlacement) {
  struct Case {
    float x, y, sx, sy, rz;
  };
  // Covers a plain turn, an uneven scale combined with a turn, a mirrored layer, and an even scale
  // with a quarter turn. With an uneven scale, undoing the steps in the wrong order would show.
  const Case cases[] = {{100, 50, 1, 1, 0.5f}, {-20, 7, 2, 0.5f, -1.2f}, {0, 0, -1, 1, 0}, {30, 40, 3, 3, 1.5708f}};
  for (const Case& c : cases) {
    layer::Layer l;
    l.SetPosition(c.x, c.y, 0.0f);
    l.SetScale(c.sx, c.sy);
    l.SetRotationZ(c.rz);
    l.Draw(nullptr);
    const math::Point3 local(12.0f, -7.0f, 0.0f);
    math::Point3 drawn, back;
    l.GetTransform().GetMatrix().TransformPoint(local, drawn);
    // The layer has no parent, so its drawn matrix leads straight into the coordinates this call
    // expects.
    l.ParentToLocal(drawn, back);
    EXPECT_NEAR(back.x, local.x, 1e-3f) << c.rz;
    EXPECT_NEAR(back.y, local.y, 1e-3f) << c.rz;
  }
}
