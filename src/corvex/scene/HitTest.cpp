/*
 * Delivers a mouse event to a layer's listener and converts captured points to layer coordinates.
 * Each event kind has a plain function that picks the direct or the from-child slot, and a shared
 * delegate wrapping that function for the hit traversal. The routing state travels from the
 * parameter into the listener and comes back after a successful call.
 */
#include "corvex/scene/HitTest.h"

#include "corvex/scene/Layer.h"

namespace layer {

namespace {

// childEventMask is left alone, because it is the listener's own setting and not part of the call.
void Fill(HitTestListener* listener, const HitTestParam& param) {
  listener->hitLayer = param.hitLayer;
  listener->layer = param.layer;
  listener->point = param.point;
  listener->state = param.state;
  listener->handledBelow = param.handledBelow;
}

// Fills the listener, calls its slot, copies the state back only on success.
template <class SlotFn>
CXResultEnum CallListener(HitTestParam& param, SlotFn slot) {
  HitTestListener* l = param.listener;
  Fill(l, param);
  // The listener started with the caller's state, so a slot that does not write the field leaves
  // the routing unchanged. On an error param.state keeps its old value.
  if (CXResultEnum r = slot(*l); r != CX_OK) return r;
  param.state = l->state;
  return CX_OK;
}

// One shared delegate per payload kind, made on first use.
template <class P, CXResultEnum (*Function)(HitTestParam&, const P&)>
base::SharedHandle<base::Delegate2<HitTestParam&, const P&, CXResultEnum>>& SharedDelegate() {
  // The function is a template argument, so each event kind gets its own static handle even where
  // the signatures look alike.
  static base::SharedHandle<base::Delegate2<HitTestParam&, const P&, CXResultEnum>> handle(
      new base::StaticDelegate2<HitTestParam&, const P&, CXResultEnum>(Function));
  return handle;
}

}  // namespace

CXResultEnum CallOnMouseDown(HitTestParam& param, const OnMouseDown& event) {
  return CallListener(param, [&](HitTestListener& l) {
    // The point is passed by reference to the listener's own field, so a slot that writes that
    // field also changes its argument.
    return param.fromChild ? l.OnMouseDownFromChild(l.point, event.button) : l.OnMouseDown(l.point, event.button);
  });
}

CXResultEnum CallOnMouseUp(HitTestParam& param, const OnMouseUp& event) {
  return CallListener(param, [&](HitTestListener& l) {
    return param.fromChild ? l.OnMouseUpFromChild(l.point, event.button) : l.OnMouseUp(l.point, event.button);
  });
}

CXResultEnum CallOnMouseMove(HitTestParam& param, const OnMouseMove& /*event*/) {
  return CallListener(param, [&](HitTestListener& l) {
    return param.fromChild ? l.OnMouseMoveFromChild(l.point) : l.OnMouseMove(l.point);
  });
}

CXResultEnum CallOnMouseDrag(HitTestParam& param, const OnMouseDrag& /*event*/) {
  return CallListener(param, [&](HitTestListener& l) {
    return param.fromChild ? l.OnMouseDragFromChild(l.point) : l.OnMouseDrag(l.point);
  });
}

CXResultEnum CallOnMouseWheel(HitTestParam& param, const OnMouseWheel& event) {
  return CallListener(param, [&](HitTestListener& l) {
    return param.fromChild ? l.OnMouseWheelFromChild(l.point, event.delta) : l.OnMouseWheel(l.point, event.delta);
  });
}

base::SharedHandle<OnMouseDownDelegateType>& OnMouseDownDelegate() {
  return SharedDelegate<OnMouseDown, &CallOnMouseDown>();
}
base::SharedHandle<OnMouseUpDelegateType>& OnMouseUpDelegate() { return SharedDelegate<OnMouseUp, &CallOnMouseUp>(); }
base::SharedHandle<OnMouseMoveDelegateType>& OnMouseMoveDelegate() {
  return SharedDelegate<OnMouseMove, &CallOnMouseMove>();
}
base::SharedHandle<OnMouseDragDelegateType>& OnMouseDragDelegate() {
  return SharedDelegate<OnMouseDrag, &CallOnMouseDrag>();
}
base::SharedHandle<OnMouseWheelDelegateType>& OnMouseWheelDelegate() {
  return SharedDelegate<OnMouseWheel, &CallOnMouseWheel>();
}

// In parent-relative mode the result does not depend on the layer's own position, so a layer that
// moves while it holds the capture still gets steady coordinates. Without a layer, or without a
// parent in that mode, the screen point comes back unchanged.
math::Point3 HitTarget::ToLocal(float x, float y) const {
  const math::Point3 screen(x, y, 0.0f);
  const Layer* conversion = layer;
  if (parentRelative && conversion != nullptr) conversion = conversion->GetParent();
  if (conversion == nullptr) return screen;
  return Layer::ScreenToLocal(conversion, screen);
}

}  // namespace layer
