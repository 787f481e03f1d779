/*
 * Keeps the stack of frames on screen and passes drawing, updates and mouse events to them. The
 * stack stays sorted by level, normal below dialog below modal; drawing climbs it, while mouse
 * routing descends it and goes no lower than the first modal frame it meets. Adds and removes take
 * effect at once or wait in queues, which OnUpdate applies after the frames have been updated.
 * Focus, hover and capture are raw pointers shared by all these paths, so a frame has to be
 * dropped from them before it is deleted.
 */
#include "corvex/scene/FrameManager.h"

#include <algorithm>

#include "corvex/foundation/Log.h"
#include "corvex/scene/Layer.h"
#include "corvex/scene/Widget.h"

namespace widget {

namespace {

// Applies a double-buffered queue: requests made while it runs go to the other list and
// are applied in the same call.
template <class Entry, class ApplyFn>
CXResultEnum DrainQueue(std::vector<Entry> (&lists)[2], int32_t& current, ApplyFn apply) {
  // The lists swap roles on each pass, and the loop ends once a pass has queued nothing new.
  while (!lists[current].empty()) {
    const int32_t list = current;
    current = 1 - list;
    // The reference stays valid during apply, since new requests are pushed to the other list.
    auto& entries = lists[list];
    // Tested afresh for each entry because apply can shrink this list: a remove that deletes its
    // frame goes through ForgetFrame, which erases other requests naming that frame.
    while (!entries.empty()) {
      // Out of the list before it is applied: a failure never replays an entry.
      const Entry entry = entries.front();
      entries.erase(entries.begin());
      if (CXResultEnum r = apply(entry); r != CX_OK) {
        // What is left waits in front of the newer requests for the next update.
        auto& newer = lists[current];
        newer.insert(newer.begin(), entries.begin(), entries.end());
        entries.clear();
        return r;
      }
    }
  }
  return CX_OK;
}

}  // namespace

FrameManager::FrameManager() : base::Task(false, false, true, false) {}

FrameManager::~FrameManager() {
  DeleteDeferred();
  DeleteChildren();
  // Frames still on screen are not ours to delete, but they must not reach us later.
  for (StackEntry& e : mStack)
    if (e.frame->GetFrameManager() == this) e.frame->SetFrameManager(nullptr);
  mStack.clear();
}

bool FrameManager::IsInStack(const Frame* frame) const {
  return std::any_of(mStack.begin(), mStack.end(), [frame](const StackEntry& e) { return e.frame == frame; });
}

// ---------------------------------------------------------------------------------------
// Adding and removing

CXResultEnum FrameManager::AddFrame(Frame* frame, bool asDialog, bool takeFocus, bool deferred) {
  if (frame == nullptr) {
    CX_LOG(u"Frame manager: no frame to add\n");
    return CX_FAIL;
  }
  const int32_t level = asDialog ? LEVEL_DIALOG : LEVEL_NORMAL;
  if (deferred) {
    // Only null is refused at this point. A frame already on screen is detected when the queue is
    // applied, so CX_OK here does not promise that the frame will appear.
    mPendingAdds[mCurrentPendingAdd].push_back(PendingAdd{frame, level, takeFocus});
    return CX_OK;
  }
  return AddImmediate(frame, level, takeFocus);
}

// Follows the same road as AddFrame at the highest level. There is no focus choice, because
// AddImmediate gives focus to a modal frame whatever the flag says.
CXResultEnum FrameManager::AddModalFrame(Frame* frame, bool deferred) {
  if (frame == nullptr) {
    CX_LOG(u"Frame manager: no frame to add\n");
    return CX_FAIL;
  }
  if (deferred) {
    mPendingAdds[mCurrentPendingAdd].push_back(PendingAdd{frame, LEVEL_MODAL, true});
    return CX_OK;
  }
  return AddImmediate(frame, LEVEL_MODAL, true);
}

CXResultEnum FrameManager::AddImmediate(Frame* frame, int32_t level, bool takeFocus) {
  if (IsInStack(frame)) {
    CX_LOG(u"Frame manager: the frame is already on screen, not added again\n");
    return CX_FAIL;
  }
  // With the stack sorted, the top entry alone tells whether appending keeps the order. A new
  // dialog on a stack of normal, dialog, modal goes in just before the modal entry, above the
  // older dialog.
  const int32_t top = mStack.empty() ? LEVEL_NORMAL : mStack.back().level;
  auto position = mStack.end();
  if (level == LEVEL_NORMAL && top != LEVEL_NORMAL) {
    position = std::find_if(mStack.begin(), mStack.end(), [](const StackEntry& e) { return e.level > LEVEL_NORMAL; });
  } else if (level == LEVEL_DIALOG && top == LEVEL_MODAL) {
    position = std::find_if(mStack.begin(), mStack.end(), [](const StackEntry& e) { return e.level == LEVEL_MODAL; });
  }
  mStack.insert(position, StackEntry{frame, level});

  frame->SetFrameManager(this);
  // The frame is already in the stack and knows its manager when it is notified; a failure leaves
  // it there without giving it focus.
  if (CXResultEnum r = frame->NotifyManager(this); r != CX_OK) return r;
  if (takeFocus || level == LEVEL_MODAL) return SetFocusedFrame(frame);
  return CX_OK;
}

CXResultEnum FrameManager::RemoveFrame(Frame* frame, bool deleteFrame, bool deferred) {
  if (deferred) {
    // Nothing is checked while queueing: a null or absent frame makes RemoveImmediate fail later,
    // and that error comes out of OnUpdate.
    mPendingRemoves[mCurrentPendingRemove].push_back(PendingRemove{frame, deleteFrame});
    return CX_OK;
  }
  return RemoveImmediate(frame, deleteFrame);
}

void FrameManager::ReleaseCaptureOf(const Frame* frame) {
  Widget* captured = mCapture.widget;
  if (captured == nullptr) return;
  // The capture may be held by the frame itself or by a widget belonging to it.
  if (captured != frame && captured->GetFrame() != frame) return;
  // The widget carries its own flag beside the manager's record, so it is cleared while the
  // pointer is still at hand.
  captured->mCaptured = false;
  mCapture.Reset();
}

// Drops hover and focus, notifies the frame, releases its capture, detaches it, and deletes it
// last, when nothing here refers to it any more. If the notification fails, the frame stays in the
// stack but is no longer the hover or focused frame.
CXResultEnum FrameManager::RemoveImmediate(Frame* frame, bool deleteFrame) {
  if (frame == nullptr || !IsInStack(frame)) {
    CX_LOG(u"Frame manager: the frame to remove is not on screen\n");
    // Hover is worked out again even though the removal fails, and an error from that takes the
    // place of CX_FAIL.
    if (CXResultEnum r = RefreshHover(); r != CX_OK) return r;
    return CX_FAIL;
  }
  if (mHoverFrame == frame) mHoverFrame = nullptr;
  if (mFocusedFrame == frame) mFocusedFrame = nullptr;

  if (CXResultEnum r = frame->NotifyManager(nullptr); r != CX_OK) return r;

  ReleaseCaptureOf(frame);
  frame->SetFrameManager(nullptr);
  // Looked up only now because NotifyManager calls out to the frame, and a position found before
  // that call could be stale.
  auto it = std::find_if(mStack.begin(), mStack.end(), [frame](const StackEntry& e) { return e.frame == frame; });
  if (it != mStack.end()) mStack.erase(it);
  if (deleteFrame) {
    // Queued requests naming it would reach freed memory at the next update.
    ForgetFrame(frame);
    delete frame;
  }
  return CX_OK;
}

CXResultEnum FrameManager::RemoveAllFrames(bool deleteFrames, bool clearChildren) {
  // With neither flag the frames are merely detached; they get no NotifyManager(nullptr), unlike
  // in the loop below.
  if (!deleteFrames && !clearChildren) {
    for (StackEntry& e : mStack) {
      ReleaseCaptureOf(e.frame);
      e.frame->SetFrameManager(nullptr);
    }
    mStack.clear();
  } else {
    // Each entry leaves the stack before its frame is cleared or deleted, so a failure
    // part way never leaves a deleted frame behind in the stack.
    while (!mStack.empty()) {
      Frame* frame = mStack.front().frame;
      // Notified while still in the stack: on failure this frame and those above it remain, while
      // the ones already handled are gone.
      if (CXResultEnum r = frame->NotifyManager(nullptr); r != CX_OK) return r;
      ReleaseCaptureOf(frame);
      if (mHoverFrame == frame) mHoverFrame = nullptr;
      if (mFocusedFrame == frame) mFocusedFrame = nullptr;
      frame->SetFrameManager(nullptr);
      mStack.erase(mStack.begin());
      if (clearChildren) {
        // Clear needs a live frame, so it precedes the delete. If it fails, the frame is off the
        // stack but not deleted.
        if (CXResultEnum r = frame->Clear(deleteFrames, clearChildren); r != CX_OK) return r;
      }
      if (deleteFrames) {
        ForgetFrame(frame);
        delete frame;
      }
    }
  }
  mCapture.Reset();
  mFocusedFrame = nullptr;
  mHoverFrame = nullptr;
  return CX_OK;
}

// Erases a frame from the stack, both lists of each queue, focus, hover and capture. Call it
// before the delete, because ReleaseCaptureOf still reads and writes the captured widget, which
// may be the frame or part of it.
void FrameManager::ForgetFrame(const Frame* frame) {
  mStack.erase(std::remove_if(mStack.begin(), mStack.end(), [frame](const StackEntry& e) { return e.frame == frame; }),
               mStack.end());
  for (auto& list : mPendingAdds)
    list.erase(std::remove_if(list.begin(), list.end(), [frame](const PendingAdd& e) { return e.frame == frame; }),
               list.end());
  for (auto& list : mPendingRemoves)
    list.erase(std::remove_if(list.begin(), list.end(), [frame](const PendingRemove& e) { return e.frame == frame; }),
               list.end());
  if (mFocusedFrame == frame) mFocusedFrame = nullptr;
  if (mHoverFrame == frame) mHoverFrame = nullptr;
  ReleaseCaptureOf(frame);
}

void FrameManager::ForgetWidget(const Widget* widget) {
  // The widget is only compared by address and not written to, unlike in ReleaseCaptureOf.
  if (mCapture.widget == widget) mCapture.Reset();
}

// The old frame loses focus before the new one gains it, and null simply clears the focus. The
// frames' own flags decide who is told, so focusing a frame whose flag is already set sends no
// second OnFocusGained.
CXResultEnum FrameManager::SetFocusedFrame(Frame* frame) {
  if (mFocusedFrame != frame) {
    Frame* old = mFocusedFrame;
    if (old != nullptr && old->IsFocused()) {
      old->SetFocused(false);
      // On failure mFocusedFrame still names the old frame, though its flag is off, and the new
      // frame is not touched.
      if (CXResultEnum r = old->OnFocusLost(); r != CX_OK) return r;
    }
  }
  mFocusedFrame = frame;
  if (frame != nullptr && !frame->IsFocused()) {
    frame->SetFocused(true);
    return frame->OnFocusGained();
  }
  return CX_OK;
}

// ---------------------------------------------------------------------------------------
// Drawing and update

CXResultEnum FrameManager::Draw(render::Graphics* graphics) {
  // Bottom to top, so that higher levels are painted over lower ones.
  for (size_t i = 0; i < mStack.size(); ++i) {
    layer::Layer* root = mStack[i].frame->GetLayer();
    if (root == nullptr) continue;
    if (CXResultEnum r = root->Draw(graphics); r != CX_OK) return r;
  }
  return CX_OK;
}

CXResultEnum FrameManager::OnUpdate(float dt) {
  // An index rather than an iterator, since an immediate add or remove made inside UpdateTree
  // would invalidate iterators.
  for (size_t i = 0; i < mStack.size(); ++i) {
    if (CXResultEnum r = mStack[i].frame->UpdateTree(dt); r != CX_OK) return r;
  }
  // Adds come before removes, so a frame queued for both in one update appears and leaves again.
  // In the other order the remove would fail because the frame is not on screen yet.
  if (CXResultEnum r = ApplyPendingAdds(); r != CX_OK) return r;
  if (CXResultEnum r = ApplyPendingRemoves(); r != CX_OK) return r;
  // Reached only when both queues were applied without error; after an early return the deferred
  // deletes wait.
  DeleteDeferred();
  return CX_OK;
}

CXResultEnum FrameManager::ApplyPendingAdds() {
  return DrainQueue(mPendingAdds, mCurrentPendingAdd, [this](const PendingAdd& entry) {
    switch (entry.operation) {
      case LEVEL_NORMAL:
      case LEVEL_DIALOG:
        return AddImmediate(entry.frame, entry.operation, entry.takeFocus);
      case LEVEL_MODAL:
        return AddImmediate(entry.frame, LEVEL_MODAL, true);
      default:
        return CX_OK;
    }
  });
}

CXResultEnum FrameManager::ApplyPendingRemoves() {
  return DrainQueue(mPendingRemoves, mCurrentPendingRemove,
                    [this](const PendingRemove& entry) { return RemoveImmediate(entry.frame, entry.deleteFrame); });
}

// ---------------------------------------------------------------------------------------
// Mouse routing

template <class RouteFn>
CXResultEnum FrameManager::RouteToFrames(RouteFn route, bool& handled) {
  handled = false;
  // Index walk from the top; the stack changes only in the update, but stay in range.
  for (size_t i = mStack.size(); i-- > 0;) {
    if (i >= mStack.size()) continue;
    // Copied so that the level test after the route does not depend on the stack being unchanged.
    const StackEntry entry = mStack[i];
    layer::Layer* root = entry.frame->GetLayer();
    if (root != nullptr) {
      if (CXResultEnum r = route(root); r != CX_OK) return r;
      if (handled) return CX_OK;
    }
    // A modal frame ends the walk even if it did not handle the event or has no layer, so frames
    // below it get no mouse input.
    if (entry.level == LEVEL_MODAL) break;
  }
  return CX_OK;
}

CXResultEnum FrameManager::OnPressNotHandled() {
  Frame* focused = mFocusedFrame;
  if (focused == nullptr) return CX_OK;
  // The level is stored in the stack entry, not in the frame, hence the search. A focused modal
  // frame keeps its focus when a press hits nothing.
  const bool modal = std::any_of(mStack.begin(), mStack.end(), [focused](const StackEntry& e) {
    return e.frame == focused && e.level == LEVEL_MODAL;
  });
  if (modal) return CX_OK;
  if (focused->IsFocused()) {
    focused->SetFocused(false);
    if (CXResultEnum r = focused->OnFocusLost(); r != CX_OK) return r;
  }
  mFocusedFrame = nullptr;
  return CX_OK;
}

CXResultEnum FrameManager::OnHoverNotHandled() {
  if (mHoverFrame == nullptr) return CX_OK;
  // The pointer is cleared only after success, so a failure leaves the hover frame in place for
  // the next unhandled move.
  if (CXResultEnum r = mHoverFrame->SetHoverWidget(nullptr); r != CX_OK) return r;
  mHoverFrame = nullptr;
  return CX_OK;
}

// Common road of the mouse events. A capturing widget gets the event through its listener, with
// the point in local coordinates; otherwise the chosen Layer member function is tried on the
// frames' root layers. The caller uses handled to decide on any follow-up step.
template <class Event, class CapturedFn>
CXResultEnum FrameManager::RouteMouse(const input::MousePoint& point, CapturedFn toCaptured,
                                      CXResultEnum (layer::Layer::*route)(const math::Point3&, const Event&, bool&),
                                      const Event& event, bool& handled) {
  // Saved before the capture test, so RefreshHover has the latest position even while a widget
  // holds the mouse.
  mCursorX = point.x;
  mCursorY = point.y;
  // A capture takes the event whole, so nothing is left for the not-handled steps.
  handled = true;
  if (Widget* w = mCapture.widget; w != nullptr) {
    WidgetListener* listener = w->GetListener();
    // A captured widget without a listener still swallows the event: handled stays true, so
    // neither focus nor hover is cleared.
    if (listener == nullptr) return CX_OK;
    return toCaptured(*listener, mCapture.ToLocal(point.x, point.y));
  }
  const math::Point3 p(point.x, point.y, 0.0f);
  return RouteToFrames([&](layer::Layer* root) { return (root->*route)(p, event, handled); }, handled);
}

CXResultEnum FrameManager::OnMouseDown(const input::MousePoint& point, int32_t button) {
  bool handled = false;
  if (CXResultEnum r = RouteMouse(
          point,
          [&](WidgetListener& l, const math::Point3& local) { return l.OnCapturedMouseDown(mCapture, local, button); },
          &layer::Layer::RouteMouseDown, layer::OnMouseDown{button}, handled);
      r != CX_OK)
    return r;
  return handled ? CX_OK : OnPressNotHandled();
}

CXResultEnum FrameManager::OnMouseDoubleClick(const input::MousePoint& point, int32_t button) {
  // The press's road, without the focus step.
  bool handled = false;
  // Layers receive a double click as an ordinary mouse down; only a capturing listener can tell
  // the two apart.
  return RouteMouse(
      point,
      [&](WidgetListener& l, const math::Point3& local) {
        return l.OnCapturedMouseDoubleClick(mCapture, local, button);
      },
      &layer::Layer::RouteMouseDown, layer::OnMouseDown{button}, handled);
}

CXResultEnum FrameManager::OnMouseUp(const input::MousePoint& point, int32_t button) {
  bool handled = false;
  // The result in handled is not used: a release that nothing takes changes neither focus nor
  // hover.
  return RouteMouse(
      point, [&](WidgetListener& l, const math::Point3& local) { return l.OnCapturedMouseUp(mCapture, local, button); },
      &layer::Layer::RouteMouseUp, layer::OnMouseUp{button}, handled);
}

CXResultEnum FrameManager::OnMouseMove(const input::MousePoint& point) {
  bool handled = false;
  if (CXResultEnum r = RouteMouse(
          point, [&](WidgetListener& l, const math::Point3& local) { return l.OnCapturedMouseMove(mCapture, local); },
          &layer::Layer::RouteMouseMove, layer::OnMouseMove{}, handled);
      r != CX_OK)
    return r;
  return handled ? CX_OK : OnHoverNotHandled();
}

CXResultEnum FrameManager::OnMouseDrag(const input::MousePoint& point) {
  bool handled = false;
  if (CXResultEnum r = RouteMouse(
          point, [&](WidgetListener& l, const math::Point3& local) { return l.OnCapturedMouseDrag(mCapture, local); },
          &layer::Layer::RouteMouseDrag, layer::OnMouseDrag{}, handled);
      r != CX_OK)
    return r;
  // A drag that no layer handles clears the hover just as a plain move does.
  return handled ? CX_OK : OnHoverNotHandled();
}

CXResultEnum FrameManager::OnMouseWheel(const input::MousePoint& point, int16_t delta) {
  bool handled = false;
  return RouteMouse(
      point,
      [&](WidgetListener& l, const math::Point3& local) { return l.OnCapturedMouseWheel(mCapture, local, delta); },
      &layer::Layer::RouteMouseWheel, layer::OnMouseWheel{delta}, handled);
}

// Replays a move at the last known cursor position, so the hover is worked out again without the
// mouse moving. It takes the normal road, which means that a capturing widget's listener sees this
// move too.
CXResultEnum FrameManager::RefreshHover() {
  input::MousePoint p;
  p.x = mCursorX;
  p.y = mCursorY;
  return OnMouseMove(p);
}

}  // namespace widget
