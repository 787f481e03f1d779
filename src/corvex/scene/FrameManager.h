#pragma once

#include <cstdint>
#include <vector>

#include "corvex/app/Task.h"
#include "corvex/foundation/DeferredDelete.h"
#include "corvex/foundation/Result.h"
#include "corvex/input/InputListener.h"
#include "corvex/scene/HitTest.h"

namespace render {
class Graphics;
}

namespace widget {

class Frame;
class Widget;

// The frames on screen in one stack ordered by level: drawn bottom to top, mouse events
// routed top down. Additions and removals requested from inside a routing or an update are
// queued and applied at a safe point of the update; deferred deletions run last in it.
class FrameManager : public base::Task, public base::DeferredDeleteManager {
 public:
  enum Level : int32_t {
    LEVEL_NORMAL = 0,  // screens
    LEVEL_DIALOG = 1,
    LEVEL_MODAL = 2,  // top-most; no mouse event reaches the frames below
  };

  struct StackEntry {
    Frame* frame = nullptr;
    int32_t level = LEVEL_NORMAL;
  };

  FrameManager();
  ~FrameManager() override;

  // Immediate or queued (deferred). A frame already in the stack is refused (1, logged).
  CXResultEnum AddFrame(Frame* frame, bool asDialog, bool takeFocus, bool deferred);
  CXResultEnum AddModalFrame(Frame* frame, bool deferred);
  // A frame that is not in the stack refreshes the hover and fails (1, logged); it is never
  // deleted then.
  CXResultEnum RemoveFrame(Frame* frame, bool deleteFrame, bool deferred);
  CXResultEnum RemoveAllFrames(bool deleteFrames, bool clearChildren);

  CXResultEnum Draw(render::Graphics* graphics);
  // The task's update: frames' widget updates, queued additions, queued removals, then the
  // deferred deletions. Base::Task::Update runs the child tasks (dialog effects) first.
  CXResultEnum OnUpdate(float dt) override;

  // Points in design coordinates.
  CXResultEnum OnMouseDown(const input::MousePoint& point, int32_t button);
  CXResultEnum OnMouseUp(const input::MousePoint& point, int32_t button);
  CXResultEnum OnMouseDoubleClick(const input::MousePoint& point, int32_t button);
  CXResultEnum OnMouseMove(const input::MousePoint& point);
  CXResultEnum OnMouseDrag(const input::MousePoint& point);
  CXResultEnum OnMouseWheel(const input::MousePoint& point, int16_t delta);
  // A move at the stored cursor position.
  CXResultEnum RefreshHover();

  // Focus change with the frames' notifications (either may fail and stop the change).
  CXResultEnum SetFocusedFrame(Frame* frame);

  Frame* GetFocusedFrame() const { return mFocusedFrame; }
  Frame* GetHoverFrame() const { return mHoverFrame; }
  void SetHoverFrame(Frame* frame) { mHoverFrame = frame; }
  const std::vector<StackEntry>& GetStack() const { return mStack; }
  bool IsInStack(const Frame* frame) const;
  // Written and cleared by the captured widget's listeners.
  layer::HitTarget& GetCapture() { return mCapture; }
  float GetCursorX() const { return mCursorX; }
  float GetCursorY() const { return mCursorY; }
  size_t GetPendingAddCount() const { return mPendingAdds[0].size() + mPendingAdds[1].size(); }
  size_t GetPendingRemoveCount() const { return mPendingRemoves[0].size() + mPendingRemoves[1].size(); }

  // Forgets every reference to a frame or widget that is going away (no notifications).
  void ForgetFrame(const Frame* frame);
  void ForgetWidget(const Widget* widget);

 private:
  struct PendingAdd {
    Frame* frame = nullptr;
    int32_t operation = 0;  // 0 normal, 1 dialog, 2 modal
    bool takeFocus = false;
  };
  struct PendingRemove {
    Frame* frame = nullptr;
    bool deleteFrame = false;
  };

  CXResultEnum AddImmediate(Frame* frame, int32_t level, bool takeFocus);
  CXResultEnum RemoveImmediate(Frame* frame, bool deleteFrame);
  CXResultEnum ApplyPendingAdds();
  CXResultEnum ApplyPendingRemoves();
  void ReleaseCaptureOf(const Frame* frame);
  // Hands the event to the frames from the top down; handled tells whether one took it.
  template <class RouteFn>
  CXResultEnum RouteToFrames(RouteFn route, bool& handled);
  // One mouse event: stores the cursor, then hands the event to the capture if there is
  // one (handled is then true), else routes it through each frame's layer with route.
  template <class Event, class CapturedFn>
  CXResultEnum RouteMouse(const input::MousePoint& point, CapturedFn toCaptured,
                          CXResultEnum (layer::Layer::*route)(const math::Point3&, const Event&, bool&),
                          const Event& event, bool& handled);
  CXResultEnum OnPressNotHandled();
  CXResultEnum OnHoverNotHandled();

  Frame* mFocusedFrame = nullptr;
  Frame* mHoverFrame = nullptr;
  std::vector<StackEntry> mStack;
  std::vector<PendingAdd> mPendingAdds[2];
  int32_t mCurrentPendingAdd = 0;
  std::vector<PendingRemove> mPendingRemoves[2];
  int32_t mCurrentPendingRemove = 0;
  layer::HitTarget mCapture;
  float mCursorX = 0.0f;
  float mCursorY = 0.0f;
};

}  // namespace widget
