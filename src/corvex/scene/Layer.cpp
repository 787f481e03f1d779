/*
 * Places layers in their parent's space, draws them, and routes mouse events to listeners. Draw
 * walks the tree parent first, because each child reads its parent's transform and effective
 * alpha. UpdateBounds works the other way, merging child boxes upwards into the boxes that hit
 * tests reject against. A Route call refreshes those boxes, then HitTest descends front to back,
 * turning the point into each layer's coordinates, and Dispatch calls the listener found and its
 * listening ancestors. HitTestContext carries the event, the delegate and the outcome through the
 * whole walk, while HitTestLevel records form a chain on the call stack.
 */
#include "corvex/scene/Layer.h"

#include <algorithm>
#include <cfloat>

namespace layer {

namespace {

constexpr float kAngleEpsilon = math::kPointEpsilon;

// The reset state, with minimum above maximum, must be recognised before any scaling: a scale of
// -1 followed by the mirror swap would turn it into a box covering everything.
bool IsEmptyBox(const math::AABox& box) {
  return box.max == math::Point3(-FLT_MAX, -FLT_MAX, -FLT_MAX) && box.min == math::Point3(FLT_MAX, FLT_MAX, FLT_MAX);
}

// Half-open in x and y, only the minimum in z: every test is a rejection, so a coordinate
// that is not a number passes (points through a layer with a z scale of 0 must still hit).
bool Rejects(const math::AABox& box, const math::Point3& p) {
  return box.min.x > p.x || p.x >= box.max.x || box.min.y > p.y || p.y >= box.max.y || box.min.z > p.z;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Drawable

void Drawable::SetPosition(const math::Point3& p) {
  // An equal position returns early, which keeps the cached bounds valid and saves the next
  // UpdateBounds from rebuilding them.
  if (!(p != mPosition)) return;
  mPosition = p;
  mTransformDirty = true;
  mBoundsValid = false;
}

// Rotation about z is allowed. A layer tilted about x or y takes the full matrix path in
// ComputeBoundsBox, is skipped by ScreenToLocal, and its children get no hit test.
bool Drawable::IsPlanar() const {
  return math::Abs(mRotation.x) <= kAngleEpsilon && math::Abs(mRotation.y) <= kAngleEpsilon;
}

// The order is scale, rotate, translate, then the parent's transform. ComputeBoundsBox repeats the
// first three steps and ParentToLocal undoes them in reverse, so a change of order here must be
// made in all three. Steps that would change nothing are left out.
void Drawable::BuildTransform(const math::Transform3D& parent) {
  mTransform.Reset();
  if (mScale != math::Point3(1.0f, 1.0f, 1.0f)) mTransform.Scale(mScale.x, mScale.y, mScale.z);
  if (mRotation != math::Point3()) mTransform.Rotate(mRotation.x, mRotation.y, mRotation.z);
  if (mPosition != math::Point3()) mTransform.Translate(mPosition.x, mPosition.y, mPosition.z);
  mTransform.Combine(parent);
  mTransformDirty = true;
}

// Turns mContentBox, which is in this layer's own coordinates, into mBounds in the parent's
// coordinates. An empty content box is passed on untouched.
void Drawable::ComputeBoundsBox() {
  mBounds = mContentBox;
  if (IsEmptyBox(mContentBox)) return;

  // These pointers aim at the members of mBounds itself, so they stay good after the Reset calls
  // below and serve again for the translation.
  float* mins[3] = {&mBounds.min.x, &mBounds.min.y, &mBounds.min.z};
  float* maxs[3] = {&mBounds.max.x, &mBounds.max.y, &mBounds.max.z};
  const float scales[3] = {mScale.x, mScale.y, mScale.z};
  for (int axis = 0; axis < 3; ++axis) {
    if (scales[axis] == 1.0f) continue;
    *mins[axis] *= scales[axis];
    *maxs[axis] *= scales[axis];
    // A mirrored axis would leave the minimum above the maximum and nothing could hit.
    if (*mins[axis] > *maxs[axis]) std::swap(*mins[axis], *maxs[axis]);
  }

  if (IsPlanar()) {
    if (math::Abs(mRotation.z) > kAngleEpsilon) {
      const float s = math::Sin(mRotation.z);
      const float c = math::Cos(mRotation.z);
      const math::AABox box = mBounds;
      // Turning about z leaves z alone, so four corners are enough for x and y, and the single
      // corner with max.z brings in the depth. With a quarter turn (s = 1, c = 0) a box of 0..4 by
      // 0..2 becomes -2..0 by 0..4.
      const math::Point3 corners[4] = {
          math::Point3(box.min.x, box.min.y, box.min.z), math::Point3(box.max.x, box.min.y, box.min.z),
          math::Point3(box.max.x, box.max.y, box.max.z), math::Point3(box.min.x, box.max.y, box.min.z)};
      mBounds.Reset();
      for (const math::Point3& p : corners) mBounds.AddPoint(math::Point3(p.x * c - p.y * s, p.x * s + p.y * c, p.z));
    }
  } else {
    // A tilt mixes z into x and y, so all eight corners are turned and the axis-aligned box around
    // them is kept. It can be larger than the turned content.
    math::Matrix4 rotation(true);
    rotation.SetRotation(mRotation);
    const math::AABox box = mBounds;
    mBounds.Reset();
    for (int i = 0; i < 8; ++i) {
      math::Point3 corner;
      box.GetCorner(i, corner);
      math::Point3 turned;
      rotation.TransformPoint(corner, turned);
      mBounds.AddPoint(turned);
    }
  }

  // Translation comes last, since adding it before the rotation would swing the box around the
  // parent's origin.
  const float position[3] = {mPosition.x, mPosition.y, mPosition.z};
  for (int axis = 0; axis < 3; ++axis) {
    if (position[axis] == 0.0f) continue;
    *mins[axis] += position[axis];
    *maxs[axis] += position[axis];
  }
}

// Undoes translation, rotation and scale in that order, ignoring any tilt about x or y, so callers
// check IsPlanar first. With position (10, 0), a quarter turn and scale 2, the parent point (10,
// 6) becomes (0, 6), then (6, 0), then (3, 0).
void Drawable::ParentToLocal(const math::Point3& p, math::Point3& out) const {
  out = p - mPosition;
  if (math::Abs(mRotation.z) > kAngleEpsilon) {
    const float s = math::Sin(mRotation.z);
    const float c = math::Cos(mRotation.z);
    // Both results go to temporaries because each needs the old x and y.
    const float x = out.x * c + out.y * s;
    const float y = out.y * c - out.x * s;
    out.x = x;
    out.y = y;
  }
  // A zero scale divides too: z becomes not-a-number for the flattened skinned widgets,
  // which the rejection tests let through by design.
  if (mScale.x != 1.0f) out.x /= mScale.x;
  if (mScale.y != 1.0f) out.y /= mScale.y;
  if (mScale.z != 1.0f) out.z /= mScale.z;
}

// ---------------------------------------------------------------------------------------
// Layer

Layer::~Layer() {
  // Leaving the parent's list first keeps its draw and hit walks from reaching a destroyed layer.
  // Children are detached, not deleted, and one that names another parent is left alone.
  if (mParent != nullptr) mParent->RemoveChild(this);
  for (Layer* child : mChildren)
    if (child->mParent == this) child->mParent = nullptr;
}

// An invisible layer skips its whole subtree, hooks included. The first result other than CX_OK
// ends the walk and is returned, in which case the after-draw hook does not run.
CXResultEnum Layer::Draw(render::Graphics* graphics) {
  if (!mVisible) return CX_OK;
  if (mBeforeDraw) {
    if (CXResultEnum r = mBeforeDraw->Invoke(graphics, this); r != CX_OK) return r;
  }
  // Comes after the before-draw hook, so a position set by that hook already counts in this draw.
  UpdateTransform();
  // Uses the parent's value from its own draw, which ran just before: 0.5 inside a parent at 0.5
  // gives 0.25.
  mEffectiveAlpha = mAlpha * (mParent != nullptr ? mParent->mEffectiveAlpha : 1.0f);
  if (CXResultEnum r = DrawSelf(graphics); r != CX_OK) return r;
  // Index walk: a draw hook may change the list.
  for (size_t i = 0; i < mChildren.size(); ++i) {
    if (CXResultEnum r = mChildren[i]->Draw(graphics); r != CX_OK) return r;
  }
  if (mAfterDraw) return mAfterDraw->Invoke(graphics, this);
  return CX_OK;
}

void Layer::AddChild(Layer* child) { InsertChild(child, mChildren.size()); }

void Layer::InsertChild(Layer* child, iterator position) {
  InsertChild(child, static_cast<size_t>(position - mChildren.begin()));
}

// A null child, or the layer itself, is ignored. A child held elsewhere is moved, so it sits in
// one list at a time.
void Layer::InsertChild(Layer* child, size_t index) {
  if (child == nullptr || child == this) return;
  // Removing a child from this same list shifts later entries down by one. Moving A in A, B, C to
  // index 2, before C, lowers the index to 1 and gives B, A, C; without this it would land after
  // C.
  if (child->mParent == this) {
    auto it = std::find(mChildren.begin(), mChildren.end(), child);
    if (it != mChildren.end() && static_cast<size_t>(it - mChildren.begin()) < index) --index;
  }
  if (child->mParent != nullptr) child->mParent->RemoveChild(child);
  if (mTransformDirty) child->mParentChanged = true;
  // An index past the end appends, which also keeps the iterator sum below within the list.
  index = std::min(index, mChildren.size());
  mChildren.insert(mChildren.begin() + static_cast<long>(index), child);
  child->mParent = this;
}

// A layer that is not in this list keeps its parent pointer, so a mistaken call cannot detach it
// from its real parent.
void Layer::RemoveChild(Layer* child) {
  auto it = std::find(mChildren.begin(), mChildren.end(), child);
  if (it == mChildren.end()) return;
  mChildren.erase(it);
  child->mParent = nullptr;
}

// Reads the parent's mTransform as it stands, so the parent must be updated first, as Draw does.
// Children are only flagged here and rebuild when their own turn comes.
void Layer::UpdateTransform() {
  if (!mTransformDirty && !mParentChanged) return;
  math::Transform3D parent;
  if (mParent != nullptr) parent = mParent->mTransform;
  BuildTransform(parent);
  for (Layer* child : mChildren) child->mParentChanged = true;
  mParentChanged = false;
}

// Returns true when mBounds was rebuilt, which tells the parent to merge its content box again.
bool Layer::UpdateBounds() {
  bool changed = false;
  if (mHasHitRect && !mHitRectValid) {
    UpdateHitRect();
    mHitRectValid = true;
    changed = true;
  }
  // Each child is visited even after a change is found, because stopping early would leave later
  // siblings with stale boxes.
  for (Layer* child : mChildren)
    if (child->UpdateBounds()) changed = true;
  // When just this layer's placement changed, the content box still holds and is placed anew.
  // Otherwise it is merged again from the children's boxes, which are already in this layer's
  // coordinates, and from the hit rectangle.
  if (!changed) {
    if (mBoundsValid) return false;
  } else {
    mContentBox.Reset();
    for (Layer* child : mChildren) mContentBox.Merge(child->mBounds);
    if (mHasHitRect) mContentBox.Merge(mHitRect);
  }
  ComputeBoundsBox();
  mBoundsValid = true;
  return true;
}

// Collects the path from the layer up to the root, then walks it backwards so each step receives a
// point in its parent's coordinates. Tilted layers pass the point through unchanged, and a null
// layer returns it as given.
math::Point3 Layer::ScreenToLocal(const Layer* layer, const math::Point3& point) {
  std::vector<const Layer*> chain;
  for (const Layer* l = layer; l != nullptr; l = l->mParent) chain.push_back(l);
  math::Point3 p = point;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!(*it)->IsPlanar()) continue;
    math::Point3 local;
    (*it)->ParentToLocal(p, local);
    p = local;
  }
  return p;
}

// ---------------------------------------------------------------------------------------
// RectHitLayer

RectHitLayer::RectHitLayer() {
  // Without this flag UpdateBounds would not call UpdateHitRect and HitTest would refuse the
  // layer.
  mHasHitRect = true;
  mHitRectValid = false;
}

// Depth is zero at both ends, which works because Rejects does not test the maximum z. A rectangle
// at x 10 with width 100 is hit from 10 up to, but not including, 110.
void RectHitLayer::UpdateHitRect() {
  mHitRect.min = math::Point3(mRect.x, mRect.y, 0.0f);
  mHitRect.max = math::Point3(mRect.x + mRect.width, mRect.y + mRect.height, 0.0f);
}

void RectHitLayer::SetRect(float x, float y, float width, float height) {
  mRect = math::Rect(x, y, width, height);
  mHitRectValid = false;
}

// ---------------------------------------------------------------------------------------
// Hit traversal

namespace {

// What the traversal needs of one event kind.
template <class P, int32_t Mask, base::SharedHandle<base::Delegate2<HitTestParam&, const P&, CXResultEnum>>& (*Get)()>
struct EventKind {
  using Payload = P;
  using DelegateType = base::Delegate2<HitTestParam&, const P&, CXResultEnum>;
  // The bit compared with a listener's childEventMask, deciding whether it hears of events from
  // below.
  static constexpr int32_t kMask = Mask;
  static base::SharedHandle<DelegateType>& Delegate() { return Get(); }
};

using DownKind = EventKind<OnMouseDown, CHILD_EVENT_DOWN, &OnMouseDownDelegate>;
using UpKind = EventKind<OnMouseUp, CHILD_EVENT_UP, &OnMouseUpDelegate>;
using MoveKind = EventKind<OnMouseMove, CHILD_EVENT_MOVE, &OnMouseMoveDelegate>;
using DragKind = EventKind<OnMouseDrag, CHILD_EVENT_DRAG, &OnMouseDragDelegate>;
using WheelKind = EventKind<OnMouseWheel, CHILD_EVENT_WHEEL, &OnMouseWheelDelegate>;

}  // namespace

// The point arrives in the parent's coordinates, as mBounds is, so a miss drops the whole subtree
// before any conversion. CX_OK means no error, not a hit; the outcome is in context.state.
template <class Kind>
CXResultEnum Layer::HitTest(const HitTestLevel& parent, HitTestContext& context) {
  if (!mVisible || !mInputEnabled) return CX_OK;
  const math::Point3& p = *parent.point;
  if (Rejects(mBounds, p)) return CX_OK;

  math::Point3 local;
  HitTestLevel level;
  level.point = &local;
  level.layer = this;
  level.listener = mHitTestListener;
  // Links to the nearest level that has a listener, skipping silent layers. These levels live in
  // the callers' stack frames, so the chain must not be kept after the traversal.
  level.ancestor = parent.listener != nullptr ? &parent : parent.ancestor;

  if (IsPlanar()) {
    ParentToLocal(p, local);
    // Top-most first; the index walk survives listeners that change the list.
    for (size_t i = mChildren.size(); i-- > 0;) {
      if (i >= mChildren.size()) continue;
      if (CXResultEnum r = mChildren[i]->HitTest<Kind>(level, context); r != CX_OK) return r;
      if (context.state == HIT_HANDLED) return CX_OK;
      // The hand-over unwinds to the layer named as target. There the remaining children are
      // skipped and the layer's own hit rectangle is tried instead.
      if (context.state == HIT_HAND_OVER) {
        if (context.target != this) return CX_OK;
        context.state = HIT_GO_ON;
        context.target = nullptr;
        break;
      }
    }
  }

  // With no listener here or above there is nobody to call, so the point test is saved.
  if (mHitTestListener == nullptr && level.ancestor == nullptr) return CX_OK;
  // Input is checked again because a listener called during the child walk may have switched it
  // off.
  if (!mHasHitRect || Rejects(mHitRect, local) || !mInputEnabled || !HitTestPoint(local)) return CX_OK;

  // Handled is the starting value, so a listener that leaves the state alone takes the event.
  context.state = HIT_HANDLED;
  context.localPoint = &local;
  context.hitLayer = this;
  context.target = nullptr;
  if (mHitTestListener != nullptr) return Dispatch<Kind>(level, false, false, context);
  // The ancestor gets its own level, so param.point is in its coordinates while param.hitPoint
  // stays in those of the layer hit.
  return level.ancestor->layer->Dispatch<Kind>(*level.ancestor, false, false, context);
}

template <class Kind>
CXResultEnum Layer::Dispatch(const HitTestLevel& level, bool fromChild, bool handledBelow, HitTestContext& context) {
  HitTestParam param;
  param.hitLayer = context.hitLayer;
  if (context.localPoint != nullptr) param.hitPoint = *context.localPoint;
  param.layer = this;
  param.point = *level.point;
  param.listener = level.listener;
  param.state = context.state;
  param.fromChild = fromChild;
  param.handledBelow = handledBelow;

  // The context holds untyped pointers, so Kind must be the one Route filled it with.
  auto* delegate = static_cast<typename Kind::DelegateType*>(const_cast<void*>(context.delegate));
  const auto& event = *static_cast<const typename Kind::Payload*>(context.payload);
  if (CXResultEnum r = delegate->Invoke(param, event); r != CX_OK) return r;
  context.state = param.state;
  // A later ancestor call that ends in the same state replaces the target with that ancestor.
  if (context.state == HIT_HAND_OVER) context.target = this;

  // The ancestors' from-child calls belong to the first call only, so each is called once.
  if (!fromChild) {
    // Once set this stays set: ancestors further up still learn that the event was handled, even
    // if one between them changes the state.
    bool below = false;
    for (const HitTestLevel* a = level.ancestor; a != nullptr; a = a->ancestor) {
      if (a->listener == nullptr || (a->listener->childEventMask & Kind::kMask) == 0) continue;
      if (context.state == HIT_HANDLED) below = true;
      if (CXResultEnum r = a->layer->Dispatch<Kind>(*a, true, below, context); r != CX_OK) return r;
    }
  }
  return CX_OK;
}

template <class Kind>
CXResultEnum Layer::Route(const math::Point3& point, const typename Kind::Payload& event, bool& handled) {
  handled = false;
  auto& delegate = Kind::Delegate();
  if (!delegate) return CX_OK;
  // Must precede the traversal, which rejects against mBounds and mHitRect without checking that
  // they are current.
  UpdateBounds();
  const math::Point3 screen(point.x, point.y, 0.0f);
  HitTestLevel root;
  root.point = &screen;
  root.layer = this;
  HitTestContext context;
  context.payload = &event;
  context.delegate = delegate.Get();
  if (CXResultEnum r = HitTest<Kind>(root, context); r != CX_OK) return r;
  // A traversal that ends in any other state, a hand-over included, reports the event as not
  // handled.
  handled = context.state == HIT_HANDLED;
  return CX_OK;
}

// The templates are defined in this source file, so these plain methods are how other sources
// reach them, one for each event kind.
CXResultEnum Layer::HitTestMouseDown(const HitTestLevel& parent, HitTestContext& context) {
  return HitTest<DownKind>(parent, context);
}
CXResultEnum Layer::HitTestMouseUp(const HitTestLevel& parent, HitTestContext& context) {
  return HitTest<UpKind>(parent, context);
}
CXResultEnum Layer::HitTestMouseMove(const HitTestLevel& parent, HitTestContext& context) {
  return HitTest<MoveKind>(parent, context);
}
CXResultEnum Layer::HitTestMouseDrag(const HitTestLevel& parent, HitTestContext& context) {
  return HitTest<DragKind>(parent, context);
}
CXResultEnum Layer::HitTestMouseWheel(const HitTestLevel& parent, HitTestContext& context) {
  return HitTest<WheelKind>(parent, context);
}

CXResultEnum Layer::DispatchMouseDown(const HitTestLevel& level, bool fromChild, bool handledBelow,
                                      HitTestContext& context) {
  return Dispatch<DownKind>(level, fromChild, handledBelow, context);
}
CXResultEnum Layer::DispatchMouseUp(const HitTestLevel& level, bool fromChild, bool handledBelow,
                                    HitTestContext& context) {
  return Dispatch<UpKind>(level, fromChild, handledBelow, context);
}
CXResultEnum Layer::DispatchMouseMove(const HitTestLevel& level, bool fromChild, bool handledBelow,
                                      HitTestContext& context) {
  return Dispatch<MoveKind>(level, fromChild, handledBelow, context);
}
CXResultEnum Layer::DispatchMouseDrag(const HitTestLevel& level, bool fromChild, bool handledBelow,
                                      HitTestContext& context) {
  return Dispatch<DragKind>(level, fromChild, handledBelow, context);
}
CXResultEnum Layer::DispatchMouseWheel(const HitTestLevel& level, bool fromChild, bool handledBelow,
                                       HitTestContext& context) {
  return Dispatch<WheelKind>(level, fromChild, handledBelow, context);
}

// The payload type fixes the Kind here, which keeps the casts in Dispatch matched to the event.
CXResultEnum Layer::RouteMouseDown(const math::Point3& point, const OnMouseDown& event, bool& handled) {
  return Route<DownKind>(point, event, handled);
}
CXResultEnum Layer::RouteMouseUp(const math::Point3& point, const OnMouseUp& event, bool& handled) {
  return Route<UpKind>(point, event, handled);
}
CXResultEnum Layer::RouteMouseMove(const math::Point3& point, const OnMouseMove& event, bool& handled) {
  return Route<MoveKind>(point, event, handled);
}
CXResultEnum Layer::RouteMouseDrag(const math::Point3& point, const OnMouseDrag& event, bool& handled) {
  return Route<DragKind>(point, event, handled);
}
CXResultEnum Layer::RouteMouseWheel(const math::Point3& point, const OnMouseWheel& event, bool& handled) {
  return Route<WheelKind>(point, event, handled);
}

}  // namespace layer
