/*
 * Keeps a tree of widgets that mirrors a tree of layers, and turns mouse input on a layer into
 * hover, focus, capture and press calls on the widget that listens to it. A widget hands updates,
 * hidden state, and frame and manager changes to its listener first and then to its children,
 * stopping at the first result that is not CX_OK. Frame is the root that its descendants point to
 * through mFrame; it holds the hover and key widgets and leads to the FrameManager. Raw pointers
 * link these objects in both directions, so removal and destruction cut the links in a fixed
 * order.
 */
#include "corvex/scene/Widget.h"

#include <algorithm>

#include "corvex/scene/FrameManager.h"

namespace widget {

// ---------------------------------------------------------------------------------------
// TypeId

TypeId TypeId::Derive(TypeId& base) {
  TypeId id;
  id.depth = base.depth + 1;
  // The count lives in the base, so a type's number depends on the order in which its siblings are
  // first derived.
  ++base.childCount;
  const uint32_t n = base.childCount;
  // Each of the first four levels gets its own byte, with the base's code kept in the lower bytes.
  // The second type derived from a depth 1 type with code 3 gets (2 << 8) | 3 = 0x203. Deeper
  // types have no byte left and share code 0.
  if (id.depth == 1) id.code = n;
  else if (id.depth <= 4) id.code = (n << (8 * (id.depth - 1))) | base.code;
  else id.code = 0;
  return id;
}

// ---------------------------------------------------------------------------------------
// WidgetContainer

CXResultEnum WidgetContainer::AddChild(Widget* child) {
  mChildren.push_back(child);
  return CX_OK;
}

// Takes out the first match without deleting it; a widget that is not in the list gives CX_FAIL.
// The flag has no effect at this level.
CXResultEnum WidgetContainer::RemoveChild(Widget* child, bool /*clearReferences*/) {
  auto it = std::find(mChildren.begin(), mChildren.end(), child);
  if (it == mChildren.end()) return CX_FAIL;
  mChildren.erase(it);
  return CX_OK;
}

// Forgets the children without deleting them, whatever the flags say.
CXResultEnum WidgetContainer::Clear(bool /*deleteChildren*/, bool /*recursive*/) {
  mChildren.clear();
  return CX_OK;
}

// ---------------------------------------------------------------------------------------
// Widget

Widget::~Widget() {
  if (mFrame != nullptr) {
    // A frame clears its own mFrame before this runs, so mFrame is another object here.
    if (mFrame->mHoverWidget == this) mFrame->mHoverWidget = nullptr;
    if (mFrame->mKeyWidget == this) mFrame->mKeyWidget = nullptr;
    if (mFrame->mManager != nullptr) mFrame->mManager->ForgetWidget(this);
  }
  // The parent's list is edited directly, not through RemoveChild, so no listener is called during
  // destruction.
  if (mParent != nullptr) {
    auto& siblings = mParent->mChildren;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it != siblings.end()) siblings.erase(it);
  }
  // Children are not deleted with their parent. The check leaves alone a child that has since been
  // given another parent.
  for (Widget* child : mChildren)
    if (child->mParent == this) child->mParent = nullptr;
  if (mOwnsLayer) delete mLayer;
  mLayer = nullptr;
}

::widget::TypeId& Widget::StaticTypeId() {
  static ::widget::TypeId id;
  return id;
}

FrameManager* Widget::GetManager() const { return mFrame != nullptr ? mFrame->mManager : nullptr; }

// The child joins the list first, then gets the frame, the manager notice, the layer link and the
// hidden state. A failing listener ends this early with the child still in the list. Nothing here
// takes the child out of an earlier parent, so that must be done beforehand.
CXResultEnum Widget::AddChild(Widget* child, layer::Layer* parentLayer) {
  if (child == nullptr) return CX_FAIL;
  mChildren.push_back(child);
  child->mParent = this;
  if (mFrame != nullptr) {
    // The frame comes before the manager notice because GetManager finds the manager through
    // mFrame.
    if (CXResultEnum r = child->SetFrame(mFrame); r != CX_OK) return r;
    if (mFrame->mManager != nullptr) {
      if (CXResultEnum r = child->NotifyManager(mFrame->mManager); r != CX_OK) return r;
    }
  }
  layer::Layer* target = parentLayer != nullptr ? parentLayer : mLayer;
  if (target != nullptr && child->mLayer != nullptr) target->AddChild(child->mLayer);
  // A child already marked is skipped, so its listener is not told the same state twice.
  if (IsHidden() && !child->mInheritedHidden) return SetInheritedHidden(child, true);
  return CX_OK;
}

namespace {

// The hover and key references of frame that name w or a widget below it.
CXResultEnum ClearFrameReferences(Frame* frame, Widget* w) {
  // Hover is cleared through SetHoverWidget so that the widget and its ancestors hear that the
  // pointer left; the key reference is simply set to null.
  if (frame->GetHoverWidget() == w) {
    if (CXResultEnum r = frame->SetHoverWidget(nullptr); r != CX_OK) return r;
  }
  if (frame->GetKeyWidget() == w) frame->SetKeyWidget(nullptr);
  const auto& children = w->GetChildren();
  for (size_t i = 0; i < children.size(); ++i) {
    if (CXResultEnum r = ClearFrameReferences(frame, children[i]); r != CX_OK) return r;
  }
  return CX_OK;
}

}  // namespace

// Undoes AddChild while the child is still linked: listeners are told first, and the list, parent
// and layer links are cut last. The child is not deleted and belongs to the caller's care
// afterwards.
CXResultEnum Widget::RemoveChild(Widget* child, bool clearReferences) {
  if (child == nullptr) return CX_FAIL;
  if (IsHidden() && child->mInheritedHidden) {
    if (CXResultEnum r = SetInheritedHidden(child, false); r != CX_OK) return r;
  }
  if (mFrame != nullptr) {
    Frame* frame = mFrame;
    // This must run while mParent is still set, since SetHoverWidget walks the parents to reset
    // their child-over state.
    if (clearReferences) {
      if (CXResultEnum r = ClearFrameReferences(frame, child); r != CX_OK) return r;
    }
    // The manager notice goes out while mFrame is still set, so a listener can still reach the
    // manager from OnManagerDetached.
    if (frame->mManager != nullptr) {
      if (child->mListener != nullptr) {
        if (CXResultEnum r = child->mListener->OnManagerDetached(); r != CX_OK) return r;
      }
      for (size_t i = 0; i < child->mChildren.size(); ++i) {
        if (CXResultEnum r = child->mChildren[i]->NotifyManager(nullptr); r != CX_OK) return r;
      }
    }
    // Unlike the steps above, a failure here is not returned: it ends the frame walk, and the
    // removal carries on.
    const CXResultEnum detached = child->mListener != nullptr ? child->mListener->OnFrameDetached() : CX_OK;
    if (detached == CX_OK) {
      child->mFrame = nullptr;
      for (size_t i = 0; i < child->mChildren.size(); ++i) {
        if (child->mChildren[i]->SetFrame(nullptr) != CX_OK) break;
      }
    }
  }
  auto it = std::find(mChildren.begin(), mChildren.end(), child);
  if (it == mChildren.end()) return CX_FAIL;
  mChildren.erase(it);
  child->mParent = nullptr;
  // The layer is asked for its own parent because AddChild may have put it under a layer other
  // than mLayer.
  if (child->mLayer != nullptr && child->mLayer->GetParent() != nullptr)
    child->mLayer->GetParent()->RemoveChild(child->mLayer);
  return CX_OK;
}

// For A > B > C, Clear(false, true) on A empties the lists of B and A and deletes nothing.
// Clear(true, false) deletes B, whose destructor cuts C loose, so C survives. Clear(true, true)
// deletes C and then B.
CXResultEnum Widget::Clear(bool deleteChildren, bool recursive) {
  if (!deleteChildren && !recursive) {
    mChildren.clear();
    return CX_OK;
  }
  // A deleted child is taken out first, so a failure part way leaves no dangling entry.
  size_t i = 0;
  while (i < mChildren.size()) {
    Widget* child = mChildren[i];
    if (recursive) {
      if (CXResultEnum r = child->Clear(deleteChildren, recursive); r != CX_OK) return r;
    }
    if (deleteChildren) {
      // The index stays put because the next child moves into this slot. With mParent null, the
      // child's destructor does not touch this list.
      mChildren.erase(mChildren.begin() + static_cast<long>(i));
      child->mParent = nullptr;
      delete child;
    } else {
      ++i;
    }
  }
  mChildren.clear();
  return CX_OK;
}

// The draw hooks hold the listener's plain address, so a listener must be taken off before it
// dies. Without a layer only the pointer is kept; SetLayer calls this again to install the hooks.
void Widget::SetListener(WidgetListener* listener, bool installDrawHooks) {
  mListener = listener;
  if (mLayer == nullptr) return;
  if (installDrawHooks && listener != nullptr) {
    using Hook = base::MemberDelegate2<WidgetListener, render::Graphics*, layer::Layer*, CXResultEnum>;
    mLayer->SetBeforeDraw(layer::DrawDelegateHandle(new Hook(listener, &WidgetListener::OnBeforeDraw)));
    mLayer->SetAfterDraw(layer::DrawDelegateHandle(new Hook(listener, &WidgetListener::OnAfterDraw)));
  } else {
    mLayer->SetBeforeDraw(layer::DrawDelegateHandle());
    mLayer->SetAfterDraw(layer::DrawDelegateHandle());
  }
}

void Widget::SetLayer(layer::Layer* layer, bool owned, bool installDrawHooks) {
  // Passing the current layer again only changes its ownership and hooks; it is not deleted.
  if (mOwnsLayer && mLayer != layer) delete mLayer;
  mLayer = layer;
  mOwnsLayer = owned;
  SetListener(mListener, installDrawHooks);
}

// The widget's own listener is not told; OnHiddenChanged goes to the descendants whose inherited
// state changes.
CXResultEnum Widget::SetHidden(bool hidden) {
  mHidden = hidden;
  return PropagateHidden();
}

CXResultEnum Widget::PropagateHidden() {
  const bool hidden = IsHidden();
  for (size_t i = 0; i < mChildren.size(); ++i) {
    Widget* child = mChildren[i];
    // The state is passed on whenever it changes, so a child that already agrees needs no walk
    // below it.
    if (child->mInheritedHidden == hidden) continue;
    if (CXResultEnum r = SetInheritedHidden(child, hidden); r != CX_OK) return r;
  }
  return CX_OK;
}

CXResultEnum Widget::SetInheritedHidden(Widget* child, bool hidden) {
  child->mInheritedHidden = hidden;
  if (child->mListener != nullptr) {
    if (CXResultEnum r = child->mListener->OnHiddenChanged(hidden); r != CX_OK) return r;
  }
  return child->PropagateHidden();
}

CXResultEnum Widget::UpdateTree(float dt) {
  if (mListener != nullptr) {
    if (CXResultEnum r = mListener->OnUpdate(dt); r != CX_OK) return r;
  }
  // The size is read again on each turn, so a child appended by a listener is updated in the same
  // pass. Hidden widgets are updated too.
  for (size_t i = 0; i < mChildren.size(); ++i) {
    if (CXResultEnum r = mChildren[i]->UpdateTree(dt); r != CX_OK) return r;
  }
  return CX_OK;
}

// Attaching sets mFrame before the listener is called and detaching clears it afterwards, so the
// listener can use the frame in both callbacks. If OnFrameDetached fails, mFrame stays set.
CXResultEnum Widget::SetFrame(Frame* frame) {
  if (frame != nullptr) {
    mFrame = frame;
    if (mListener != nullptr) {
      if (CXResultEnum r = mListener->OnFrameAttached(); r != CX_OK) return r;
    }
  } else {
    if (mListener != nullptr) {
      if (CXResultEnum r = mListener->OnFrameDetached(); r != CX_OK) return r;
    }
    mFrame = nullptr;
  }
  for (size_t i = 0; i < mChildren.size(); ++i) {
    if (CXResultEnum r = mChildren[i]->SetFrame(frame); r != CX_OK) return r;
  }
  return CX_OK;
}

// The manager is not stored: the pointer only selects between the attached and detached callbacks.
CXResultEnum Widget::NotifyManager(FrameManager* manager) {
  if (mListener != nullptr) {
    const CXResultEnum r = manager != nullptr ? mListener->OnManagerAttached() : mListener->OnManagerDetached();
    if (r != CX_OK) return r;
  }
  for (size_t i = 0; i < mChildren.size(); ++i) {
    if (CXResultEnum r = mChildren[i]->NotifyManager(manager); r != CX_OK) return r;
  }
  return CX_OK;
}

// ---------------------------------------------------------------------------------------
// WidgetListener defaults

void WidgetListener::ReleaseCapture(layer::HitTarget& target) {
  // The target may be the manager's own capture record, so the widget and manager are read out
  // before either is reset.
  Widget* w = target.widget;
  FrameManager* manager = w != nullptr ? w->GetManager() : nullptr;
  if (w != nullptr) w->mCaptured = false;
  if (manager != nullptr) manager->GetCapture().Reset();
  target.Reset();
}

CXResultEnum WidgetListener::OnCapturedMouseUp(layer::HitTarget& target, const math::Point3& /*point*/,
                                               int32_t /*button*/) {
  // Fetched first because ReleaseCapture resets the target, and the manager is still needed to
  // refresh the hover.
  FrameManager* manager = target.widget != nullptr ? target.widget->GetManager() : nullptr;
  ReleaseCapture(target);
  return manager != nullptr ? manager->RefreshHover() : CX_OK;
}

CXResultEnum WidgetListener::OnCapturedMouseMove(layer::HitTarget& target, const math::Point3& point) {
  Widget* w = target.widget;
  if (w == nullptr || w->mLayer == nullptr) return CX_OK;
  bool handled = false;
  return w->mLayer->RouteMouseMove(math::Point3(point.x, point.y, 0.0f), layer::OnMouseMove(), handled);
}

CXResultEnum WidgetListener::OnCapturedMouseDrag(layer::HitTarget& target, const math::Point3& point) {
  Widget* w = target.widget;
  if (w == nullptr || w->mLayer == nullptr) return CX_OK;
  Frame* frame = w->mFrame;
  if (frame != nullptr && frame->mLayer != nullptr) frame->mLayer->UpdateBounds();
  bool handled = false;
  if (CXResultEnum r = w->mLayer->RouteMouseDrag(math::Point3(point.x, point.y, 0.0f), layer::OnMouseDrag(), handled);
      r != CX_OK)
    return r;
  // A captured widget dragged off its layer loses its hover but keeps the capture. When the
  // pointer returns, OnMouseDrag below sets the hover again.
  if (!handled && frame != nullptr) return frame->SetHoverWidget(nullptr);
  return CX_OK;
}

// ---------------------------------------------------------------------------------------
// WidgetHitTestListener

CXResultEnum WidgetHitTestListener::FocusFrame() {
  Frame* frame = mWidget != nullptr ? mWidget->mFrame : nullptr;
  FrameManager* manager = frame != nullptr ? frame->GetFrameManager() : nullptr;
  if (manager == nullptr) return CX_OK;
  return manager->SetFocusedFrame(frame);
}

// The default captures this listener's own widget and layer. An override may name another target
// or refuse with an error, which stops the press.
CXResultEnum WidgetHitTestListener::GetCaptureInfo(const math::Point3& p, layer::HitTarget& out) {
  out.widget = mWidget;
  out.layer = layer;
  out.point = p;
  out.parentRelative = true;
  return CX_OK;
}

CXResultEnum WidgetHitTestListener::OnMouseDown(const math::Point3& p, int32_t button) {
  if (mWidget == nullptr) return CX_OK;
  // Focus comes before the hidden test, so a press on a hidden widget still focuses its frame but
  // goes no further.
  if (CXResultEnum r = FocusFrame(); r != CX_OK) return r;
  if (mWidget->IsHidden()) return CX_OK;
  if (mWidget->mCaptureOnPress != 0) {
    if (FrameManager* manager = mWidget->GetManager(); manager != nullptr) {
      layer::HitTarget target;
      if (CXResultEnum r = GetCaptureInfo(p, target); r != CX_OK) return r;
      // The capture is in place before OnPress runs. The flag goes on target.widget, not mWidget,
      // because GetCaptureInfo may have chosen another widget; ReleaseCapture clears it there.
      manager->GetCapture() = target;
      if (target.widget != nullptr) target.widget->mCaptured = true;
    }
  }
  return OnPress(p, button);
}

CXResultEnum WidgetHitTestListener::OnMouseUp(const math::Point3& p, int32_t button) {
  if (mWidget == nullptr || mWidget->IsHidden()) return CX_OK;
  return OnRelease(p, button);
}

CXResultEnum WidgetHitTestListener::OnMouseDoubleClick(const math::Point3& p, int32_t button) {
  if (mWidget == nullptr) return CX_OK;
  if (CXResultEnum r = FocusFrame(); r != CX_OK) return r;
  if (mWidget->IsHidden()) return CX_OK;
  return OnDoubleClick(p, button);
}

CXResultEnum WidgetHitTestListener::OnMouseMove(const math::Point3& p) {
  if (mWidget == nullptr) return CX_OK;
  if (Frame* frame = mWidget->mFrame; frame != nullptr) {
    // Hover is updated even for a hidden widget; only OnMove is withheld from it.
    if (CXResultEnum r = frame->SetHoverWidget(mWidget); r != CX_OK) return r;
  }
  if (mWidget->IsHidden()) return CX_OK;
  return OnMove(p);
}

CXResultEnum WidgetHitTestListener::OnMouseDrag(const math::Point3& p) {
  if (mWidget == nullptr) return CX_OK;
  if (Frame* frame = mWidget->mFrame; frame != nullptr) {
    if (CXResultEnum r = frame->SetHoverWidget(mWidget); r != CX_OK) return r;
  }
  if (mWidget->IsHidden()) return CX_OK;
  return OnDrag(p);
}

CXResultEnum WidgetHitTestListener::OnMouseWheel(const math::Point3& p, int16_t delta) {
  if (mWidget == nullptr || mWidget->IsHidden()) return CX_OK;
  return OnWheel(p, delta);
}

// ---------------------------------------------------------------------------------------
// Frame

Frame::Frame() {
  mHitLayer = new layer::RectHitLayer();
  // The base owns the hit layer from here on and deletes it; mHitLayer is a second, typed pointer
  // to the same object.
  SetLayer(mHitLayer, true, true);
  // A frame is its own frame, so AddChild passes it on to children as it does for an ordinary
  // widget.
  mFrame = this;
  mKeyWidget = this;
}

namespace {

void ForgetFrameBelow(Widget* w, const Frame* frame, std::vector<Widget*>& out) {
  for (Widget* child : w->GetChildren()) {
    // A widget with another frame is left out, but the search still goes on below it.
    if (child->GetFrame() == frame) out.push_back(child);
    ForgetFrameBelow(child, frame, out);
  }
}

}  // namespace

Frame::~Frame() {
  if (mManager != nullptr) mManager->ForgetFrame(this);
  mManager = nullptr;
  // Widgets that outlive their frame must not reach it any more.
  std::vector<Widget*> below;
  ForgetFrameBelow(this, this, below);
  for (Widget* w : below) w->mFrame = nullptr;
  mHoverWidget = nullptr;
  mKeyWidget = nullptr;
  // Makes the Widget destructor skip its frame block, which would otherwise read Frame members
  // that are already gone.
  mFrame = nullptr;
}

::widget::TypeId& Frame::StaticTypeId() {
  static ::widget::TypeId id = ::widget::TypeId::Derive(Widget::StaticTypeId());
  return id;
}

void Frame::SetHitRect(float x, float y, float width, float height) { mHitLayer->SetRect(x, y, width, height); }

// Moves the hover in two halves, off for the old widget and on for the new one; null just clears
// it. While the off callbacks run, mHoverWidget still names the old widget, and it stays so if one
// of them fails.
CXResultEnum Frame::SetHoverWidget(Widget* widget) {
  Widget* old = mHoverWidget;
  if (widget == old) return CX_OK;

  // The ancestors below the one both widgets share change their child-over state.
  auto ancestors = [](Widget* start) {
    std::vector<Widget*> chain;
    for (Widget* w = start != nullptr ? start->mParent : nullptr; w != nullptr; w = w->mParent) chain.push_back(w);
    return chain;
  };
  auto setOver = [](Widget* target, const std::vector<Widget*>& chain, bool over) -> CXResultEnum {
    target->mOver = over;
    if (target->mListener != nullptr) {
      if (CXResultEnum r = target->mListener->OnOver(over); r != CX_OK) return r;
    }
    for (Widget* w : chain) {
      w->mChildOver = over;
      if (w->mListener != nullptr) {
        if (CXResultEnum r = w->mListener->OnChildOver(over); r != CX_OK) return r;
      }
    }
    return CX_OK;
  };

  std::vector<Widget*> newChain = ancestors(widget);
  std::vector<Widget*> oldChain = ancestors(old);
  // Chains run from parent to root, so shared ancestors sit at the back. Moving from x in R > A >
  // x to y in R > B > y drops R: A hears false, B hears true and R hears nothing.
  while (!newChain.empty() && !oldChain.empty() && newChain.back() == oldChain.back()) {
    newChain.pop_back();
    oldChain.pop_back();
  }

  if (old != nullptr) {
    if (CXResultEnum r = setOver(old, oldChain, false); r != CX_OK) return r;
  }

  mHoverWidget = widget;
  if (mManager != nullptr && widget != nullptr) {
    Frame* hoverFrame = mManager->GetHoverFrame();
    // Keeps the hover in one frame at a time. The nested call passes null, so it skips this block
    // and cannot recurse further.
    if (hoverFrame != nullptr && hoverFrame != this) {
      if (CXResultEnum r = hoverFrame->SetHoverWidget(nullptr); r != CX_OK) return r;
    }
    mManager->SetHoverFrame(this);
  }

  if (widget != nullptr) return setOver(widget, newChain, true);
  return CX_OK;
}

// ---------------------------------------------------------------------------------------
// BaseBoard

BaseBoard::BaseBoard() {
  // Frame's constructor has already made the layer, so the draw hooks can be installed here. The
  // board is thus its own listener, and through mWidget the hit-test part acts on the board
  // itself.
  SetListener(static_cast<WidgetListener*>(this), true);
  mWidget = this;
  mHitLayer->SetHitTestListener(static_cast<layer::HitTestListener*>(this));
}

BaseBoard::~BaseBoard() {
  // The hit layer outlives this part by a little; it must not call into it.
  mHitLayer->SetHitTestListener(nullptr);
  // Also removes the draw hooks, so the base destructors run with no listener pointing at the
  // destroyed part.
  SetListener(nullptr, false);
}

}  // namespace widget
