#pragma once

#include <cstddef>
#include <vector>

#include "corvex/foundation/Delegate.h"
#include "corvex/foundation/SharedHandle.h"
#include "corvex/scene/Drawable.h"
#include "corvex/scene/HitTest.h"

namespace layer {

class Layer;

using DrawDelegate = base::Delegate2<render::Graphics*, Layer*, CXResultEnum>;
using DrawDelegateHandle = base::SharedHandle<DrawDelegate>;

// A scene node with a parent and ordered children (drawn first to last), draw delegates
// around its own drawing, and the hit traversal. Parents and children are not owned.
class Layer : public Drawable {
 public:
  using ChildList = std::vector<Layer*>;
  using iterator = ChildList::iterator;

  Layer() = default;
  // Leaves the parent's list and forgets the children, so nobody keeps a dangling pointer.
  ~Layer() override;

  CXResultEnum DrawSelf(render::Graphics* /*graphics*/) override { return CX_OK; }
  void UpdateHitRect() override {}
  virtual CXResultEnum Draw(render::Graphics* graphics);
  virtual bool HitTestPoint(const math::Point3& /*local*/) { return false; }
  virtual iterator ChildrenEnd() { return mChildren.end(); }
  virtual iterator ChildrenBegin() { return mChildren.begin(); }

  void AddChild(Layer* child);
  // Inserted before `position` of this layer's list (read before the child leaves its old
  // place, so a child already here keeps the caller's meaning of the position).
  void InsertChild(Layer* child, iterator position);
  void InsertChild(Layer* child, std::size_t index);
  void RemoveChild(Layer* child);

  void UpdateTransform();
  bool UpdateBounds();

  // The hit test of this layer given its parent's level.
  CXResultEnum HitTestMouseDown(const HitTestLevel& parent, HitTestContext& context);
  CXResultEnum HitTestMouseUp(const HitTestLevel& parent, HitTestContext& context);
  CXResultEnum HitTestMouseMove(const HitTestLevel& parent, HitTestContext& context);
  CXResultEnum HitTestMouseDrag(const HitTestLevel& parent, HitTestContext& context);
  CXResultEnum HitTestMouseWheel(const HitTestLevel& parent, HitTestContext& context);

  // One listener call on this layer plus the from-child calls of its listening ancestors.
  CXResultEnum DispatchMouseDown(const HitTestLevel& level, bool fromChild, bool handledBelow, HitTestContext& context);
  CXResultEnum DispatchMouseUp(const HitTestLevel& level, bool fromChild, bool handledBelow, HitTestContext& context);
  CXResultEnum DispatchMouseMove(const HitTestLevel& level, bool fromChild, bool handledBelow, HitTestContext& context);
  CXResultEnum DispatchMouseDrag(const HitTestLevel& level, bool fromChild, bool handledBelow, HitTestContext& context);
  CXResultEnum DispatchMouseWheel(const HitTestLevel& level, bool fromChild, bool handledBelow,
                                  HitTestContext& context);

  // Routing entries: the point is in this layer's parent's coordinates; handled tells
  // whether some listener took the event.
  CXResultEnum RouteMouseDown(const math::Point3& point, const OnMouseDown& event, bool& handled);
  CXResultEnum RouteMouseUp(const math::Point3& point, const OnMouseUp& event, bool& handled);
  CXResultEnum RouteMouseMove(const math::Point3& point, const OnMouseMove& event, bool& handled);
  CXResultEnum RouteMouseDrag(const math::Point3& point, const OnMouseDrag& event, bool& handled);
  CXResultEnum RouteMouseWheel(const math::Point3& point, const OnMouseWheel& event, bool& handled);

  // A screen point in the coordinates of layer (the exact inverse of the placements of its
  // planar ancestors and itself, root first).
  static math::Point3 ScreenToLocal(const Layer* layer, const math::Point3& point);

  Layer* GetParent() const { return mParent; }
  const ChildList& GetChildren() const { return mChildren; }
  HitTestListener* GetHitTestListener() const { return mHitTestListener; }
  void SetHitTestListener(HitTestListener* listener) { mHitTestListener = listener; }
  const DrawDelegateHandle& GetBeforeDraw() const { return mBeforeDraw; }
  const DrawDelegateHandle& GetAfterDraw() const { return mAfterDraw; }
  void SetBeforeDraw(const DrawDelegateHandle& handle) { mBeforeDraw = handle; }
  void SetAfterDraw(const DrawDelegateHandle& handle) { mAfterDraw = handle; }
  float GetEffectiveAlpha() const { return mEffectiveAlpha; }
  bool IsParentChanged() const { return mParentChanged; }

  // The hit test shared by the five kinds; Kind supplies the payload and the delegate.
  template <class Kind>
  CXResultEnum HitTest(const HitTestLevel& parent, HitTestContext& context);
  template <class Kind>
  CXResultEnum Dispatch(const HitTestLevel& level, bool fromChild, bool handledBelow, HitTestContext& context);
  template <class Kind>
  CXResultEnum Route(const math::Point3& point, const typename Kind::Payload& event, bool& handled);

 protected:
  Layer* mParent = nullptr;
  ChildList mChildren;
  HitTestListener* mHitTestListener = nullptr;
  DrawDelegateHandle mBeforeDraw;
  DrawDelegateHandle mAfterDraw;
  bool mParentChanged = false;
  float mEffectiveAlpha = 1.0f;
};

// Base of the widget listeners; carries nothing.
class LayerAccess {
 public:
  virtual ~LayerAccess() = default;
};

// A layer that draws nothing and is hit over its rectangle (every frame's root).
class RectHitLayer : public Layer {
 public:
  RectHitLayer();
  ~RectHitLayer() override = default;
  void UpdateHitRect() override;
  bool HitTestPoint(const math::Point3& /*local*/) override { return true; }

  // Takes effect at the next bounds update.
  void SetRect(float x, float y, float width, float height);
  const math::Rect& GetRect() const { return mRect; }

 private:
  math::Rect mRect;
};

}  // namespace layer
