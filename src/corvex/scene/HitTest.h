#pragma once

#include <cstdint>

#include "corvex/foundation/Delegate.h"
#include "corvex/foundation/Math.h"
#include "corvex/foundation/Result.h"
#include "corvex/foundation/SharedHandle.h"

namespace widget {
class Widget;
}

namespace layer {

class Layer;

// Event payloads of the hit traversal.
struct OnMouseDown {
  int32_t button = 0;
};
struct OnMouseUp {
  int32_t button = 0;
};
struct OnMouseMove {};
struct OnMouseDrag {};
struct OnMouseWheel {
  int16_t delta = 0;
};

// Bits of HitTestListener::childEventMask.
enum ChildEventMaskEnum : int32_t {
  CHILD_EVENT_DOWN = 0x01,
  CHILD_EVENT_UP = 0x02,
  CHILD_EVENT_DOUBLE_CLICK = 0x04,
  CHILD_EVENT_MOVE = 0x08,
  CHILD_EVENT_DRAG = 0x10,
  CHILD_EVENT_WHEEL = 0x20,
};

// Traversal states a listener may leave in its state field.
enum HitStateEnum : int32_t {
  HIT_HANDLED = 0,    // the event is taken
  HIT_GO_ON = 1,      // as if nothing was hit here
  HIT_HAND_OVER = 2,  // back to the dispatching layer
};

// What layers call. The fields are filled right before each call so that an implementation
// can read them; they are valid during the call only.
class HitTestListener {
 public:
  virtual ~HitTestListener() = default;
  virtual CXResultEnum OnMouseDown(const math::Point3& /*point*/, int32_t /*button*/) { return CX_OK; }
  virtual CXResultEnum OnMouseUp(const math::Point3& /*point*/, int32_t /*button*/) { return CX_OK; }
  virtual CXResultEnum OnMouseDoubleClick(const math::Point3& /*point*/, int32_t /*button*/) { return CX_OK; }
  virtual CXResultEnum OnMouseMove(const math::Point3& /*point*/) { return CX_OK; }
  virtual CXResultEnum OnMouseDrag(const math::Point3& /*point*/) { return CX_OK; }
  virtual CXResultEnum OnMouseWheel(const math::Point3& /*point*/, int16_t /*delta*/) { return CX_OK; }
  virtual CXResultEnum OnMouseDownFromChild(const math::Point3& /*point*/, int32_t /*button*/) { return CX_OK; }
  virtual CXResultEnum OnMouseUpFromChild(const math::Point3& /*point*/, int32_t /*button*/) { return CX_OK; }
  virtual CXResultEnum OnMouseDoubleClickFromChild(const math::Point3& /*point*/, int32_t /*button*/) { return CX_OK; }
  virtual CXResultEnum OnMouseMoveFromChild(const math::Point3& /*point*/) { return CX_OK; }
  virtual CXResultEnum OnMouseDragFromChild(const math::Point3& /*point*/) { return CX_OK; }
  virtual CXResultEnum OnMouseWheelFromChild(const math::Point3& /*point*/, int16_t /*delta*/) { return CX_OK; }

  Layer* hitLayer = nullptr;   // whose own hit area was hit
  Layer* layer = nullptr;      // whose listener this is
  math::Point3 point;          // the event in that layer's coordinates
  int32_t state = 0;           // in and out, HitStateEnum
  bool handledBelow = false;   // from-child calls: a layer below took the event
  int32_t childEventMask = 0;  // ChildEventMaskEnum bits asking for from-child calls
};

// One listener call as handed to a hit-test delegate.
struct HitTestParam {
  Layer* hitLayer = nullptr;
  math::Point3 hitPoint;
  Layer* layer = nullptr;
  math::Point3 point;
  HitTestListener* listener = nullptr;
  int32_t state = 0;
  bool fromChild = false;
  bool handledBelow = false;
};

using OnMouseDownDelegateType = base::Delegate2<HitTestParam&, const OnMouseDown&, CXResultEnum>;
using OnMouseUpDelegateType = base::Delegate2<HitTestParam&, const OnMouseUp&, CXResultEnum>;
using OnMouseMoveDelegateType = base::Delegate2<HitTestParam&, const OnMouseMove&, CXResultEnum>;
using OnMouseDragDelegateType = base::Delegate2<HitTestParam&, const OnMouseDrag&, CXResultEnum>;
using OnMouseWheelDelegateType = base::Delegate2<HitTestParam&, const OnMouseWheel&, CXResultEnum>;

// One shared delegate per kind, made on first use and released at process exit.
base::SharedHandle<OnMouseDownDelegateType>& OnMouseDownDelegate();
base::SharedHandle<OnMouseUpDelegateType>& OnMouseUpDelegate();
base::SharedHandle<OnMouseMoveDelegateType>& OnMouseMoveDelegate();
base::SharedHandle<OnMouseDragDelegateType>& OnMouseDragDelegate();
base::SharedHandle<OnMouseWheelDelegateType>& OnMouseWheelDelegate();

// The plain functions behind them: fill the listener's fields, call its slot, copy the
// state back on success.
CXResultEnum CallOnMouseDown(HitTestParam& param, const OnMouseDown& event);
CXResultEnum CallOnMouseUp(HitTestParam& param, const OnMouseUp& event);
CXResultEnum CallOnMouseMove(HitTestParam& param, const OnMouseMove& event);
CXResultEnum CallOnMouseDrag(HitTestParam& param, const OnMouseDrag& event);
CXResultEnum CallOnMouseWheel(HitTestParam& param, const OnMouseWheel& event);

// One routing: lives on the stack for its duration.
struct HitTestContext {
  const void* payload = nullptr;   // the kind's payload
  const void* delegate = nullptr;  // the kind's delegate
  int32_t state = HIT_GO_ON;
  const math::Point3* localPoint = nullptr;  // the hit layer's local point
  Layer* hitLayer = nullptr;
  Layer* target = nullptr;  // where a hand-over goes back to
};

// One visited layer.
struct HitTestLevel {
  const math::Point3* point = nullptr;  // in this layer's coordinates
  Layer* layer = nullptr;
  HitTestListener* listener = nullptr;
  const HitTestLevel* ancestor = nullptr;  // nearest level with a listener
};

// The capture record: the widget holding the mouse after a press.
struct HitTarget {
  widget::Widget* widget = nullptr;
  Layer* layer = nullptr;
  math::Point3 point;
  // Captured events come in the coordinates of the layer's parent.
  bool parentRelative = true;

  void Reset() { *this = HitTarget(); }
  math::Point3 ToLocal(float x, float y) const;
};

}  // namespace layer
