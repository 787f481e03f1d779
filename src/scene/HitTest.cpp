/*
 * Hands mouse events to a hit-test listener and turns screen points into layer coordinates. Each
 * CallOn function copies the hit data from the parameter into the listener, calls either the
 * direct or the FromChild handler, and on CX_OK carries the listener's state back into the
 * parameter. The delegate accessors wrap these functions as shared objects for the dispatching
 * code.
 */
#include "scene/HitTest.h"

#include "scene/Layer.h"

namespace layer {

namespace {

// Handlers are passed only the point and a button or delta, so the rest of the hit data reaches
// them through these fields. This must run before the handler, or it would see the values of an
// earlier event.
void Fill(HitTestListener* listener, const HitTestParam& param) {
  listener->hitLayer = param.hitLayer;
  listener->layer = param.layer;
  listener->point = param.point;
  listener->state = param.state;
  listener->handledBelow = param.handledBelow;
}

template <class P>
base::SharedHandle<base::Delegate2<HitTestParam&, const P&, CXResultEnum>> MakeDelegate(
    CXResultEnum (*function)(HitTestParam&, const P&)) {
  return base::SharedHandle<base::Delegate2<HitTestParam&, const P&, CXResultEnum>>(
      new base::StaticDelegate2<HitTestParam&, const P&, CXResultEnum>(function));
}

}  // namespace

// param.listener must not be null. With fromChild set, the listener hears of the event through its
// separate FromChild handler, never through both.
CXResultEnum CallOnMouseDown(HitTestParam& param, const OnMouseDown& event) {
  HitTestListener* l = param.listener;
  Fill(l, param);
  const CXResultEnum r = param.fromChild ? l->OnMouseDownFromChild(l->point, event.button)
                                         : l->OnMouseDown(l->point, event.button);
  // Any result other than CX_OK goes straight to the caller, and param.state keeps the value it
  // had before the call.
  if (r != CX_OK) return r;
  param.state = l->state;
  return CX_OK;
}

CXResultEnum CallOnMouseUp(HitTestParam& param, const OnMouseUp& event) {
  HitTestListener* l = param.listener;
  Fill(l, param);
  const CXResultEnum r = param.fromChild ? l->OnMouseUpFromChild(l->point, event.button)
                                         : l->OnMouseUp(l->point, event.button);
  if (r != CX_OK) return r;
  param.state = l->state;
  return CX_OK;
}

// The event object adds nothing here: the position comes from the parameter, as it does for a
// drag.
CXResultEnum CallOnMouseMove(HitTestParam& param, const OnMouseMove& /*event*/) {
  HitTestListener* l = param.listener;
  Fill(l, param);
  const CXResultEnum r = param.fromChild ? l->OnMouseMoveFromChild(l->point) : l->OnMouseMove(l->point);
  if (r != CX_OK) return r;
  param.state = l->state;
  return CX_OK;
}

CXResultEnum CallOnMouseDrag(HitTestParam& param, const OnMouseDrag& /*event*/) {
  HitTestListener* l = param.listener;
  Fill(l, param);
  const CXResultEnum r = param.fromChild ? l->OnMouseDragFromChild(l->point) : l->OnMouseDrag(l->point);
  if (r != CX_OK) return r;
  param.state = l->state;
  return CX_OK;
}

CXResultEnum CallOnMouseWheel(HitTestParam& param, const OnMouseWheel& event) {
  HitTestListener* l = param.listener;
  Fill(l, param);
  const CXResultEnum r = param.fromChild ? l->OnMouseWheelFromChild(l->point, event.delta)
                                         : l->OnMouseWheel(l->point, event.delta);
  if (r != CX_OK) return r;
  param.state = l->state;
  return CX_OK;
}

// The handle is built on the first call and returned by reference, so all callers share one
// delegate, and assigning to the result replaces it for everyone. The other four accessors work
// the same way.
base::SharedHandle<OnMouseDownDelegateType>& OnMouseDownDelegate() {
  static base::SharedHandle<OnMouseDownDelegateType> handle = MakeDelegate<OnMouseDown>(&CallOnMouseDown);
  return handle;
}
base::SharedHandle<OnMouseUpDelegateType>& OnMouseUpDelegate() {
  static base::SharedHandle<OnMouseUpDelegateType> handle = MakeDelegate<OnMouseUp>(&CallOnMouseUp);
  return handle;
}
base::SharedHandle<OnMouseMoveDelegateType>& OnMouseMoveDelegate() {
  static base::SharedHandle<OnMouseMoveDelegateType> handle = MakeDelegate<OnMouseMove>(&CallOnMouseMove);
  return handle;
}
base::SharedHandle<OnMouseDragDelegateType>& OnMouseDragDelegate() {
  static base::SharedHandle<OnMouseDragDelegateType> handle = MakeDelegate<OnMouseDrag>(&CallOnMouseDrag);
  return handle;
}
base::SharedHandle<OnMouseWheelDelegateType>& OnMouseWheelDelegate() {
  static base::SharedHandle<OnMouseWheelDelegateType> handle = MakeDelegate<OnMouseWheel>(&CallOnMouseWheel);
  return handle;
}

math::Point3 HitTarget::ToLocal(float x, float y) const {
  const math::Point3 screen(x, y, 0.0f);
  const Layer* conversion = layer;
  // A parent-relative target is measured in its parent's space. For a layer without a parent this
  // leaves null, and the screen point is returned unchanged, as for a target without a layer.
  if (parentRelative && conversion != nullptr) conversion = conversion->GetParent();
  if (conversion == nullptr) return screen;
  return Layer::ScreenToLocal(conversion, screen);
}

}  // namespace layer
