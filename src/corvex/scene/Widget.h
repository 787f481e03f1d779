#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvex/foundation/DeferredDelete.h"
#include "corvex/foundation/Math.h"
#include "corvex/foundation/Result.h"
#include "corvex/scene/HitTest.h"
#include "corvex/scene/Layer.h"

namespace widget {

class Widget;
class Frame;
class FrameManager;

// The class identity of a widget class: each byte of the code numbers a class among its
// siblings (in the order of first request), lowest byte at depth 1.
struct TypeId {
  uint32_t code = 0;
  int32_t depth = 0;
  uint8_t childCount = 0;

  // A new child class id of base (counts it among the base's children).
  static TypeId Derive(TypeId& base);
};

// A list of child widgets in insertion order; owns nothing.
class WidgetContainer {
 public:
  WidgetContainer() = default;
  virtual ~WidgetContainer() = default;
  WidgetContainer(const WidgetContainer&) = delete;
  WidgetContainer& operator=(const WidgetContainer&) = delete;

  virtual CXResultEnum AddChild(Widget* child);
  virtual CXResultEnum RemoveChild(Widget* child, bool clearReferences);
  virtual CXResultEnum Clear(bool deleteChildren, bool recursive);

  const std::vector<Widget*>& GetChildren() const { return mChildren; }

 protected:
  std::vector<Widget*> mChildren;
};

// Told about a widget's life and input. A non-zero result ends the walk that made the call.
class WidgetListener : public layer::LayerAccess {
 public:
  ~WidgetListener() override = default;
  virtual CXResultEnum OnUpdate(float /*dt*/) { return CX_OK; }
  virtual CXResultEnum OnBeforeDraw(render::Graphics* /*graphics*/, layer::Layer* /*layer*/) { return CX_OK; }
  virtual CXResultEnum OnAfterDraw(render::Graphics* /*graphics*/, layer::Layer* /*layer*/) { return CX_OK; }
  virtual CXResultEnum OnFrameAttached() { return CX_OK; }
  virtual CXResultEnum OnFrameDetached() { return CX_OK; }
  virtual CXResultEnum OnManagerAttached() { return CX_OK; }
  virtual CXResultEnum OnManagerDetached() { return CX_OK; }
  virtual CXResultEnum OnOver(bool /*over*/) { return CX_OK; }
  virtual CXResultEnum OnChildOver(bool /*over*/) { return CX_OK; }
  virtual CXResultEnum OnHiddenChanged(bool /*hidden*/) { return CX_OK; }
  virtual CXResultEnum OnKeyDown(int /*key*/) { return CX_OK; }
  virtual CXResultEnum OnKeyUp(int /*key*/) { return CX_OK; }
  virtual CXResultEnum OnChar(char16_t /*character*/) { return CX_OK; }
  // While the widget holds the capture; points come through layer::HitTarget::ToLocal.
  virtual CXResultEnum OnCapturedMouseDown(layer::HitTarget& /*target*/, const math::Point3& /*point*/,
                                           int32_t /*button*/) {
    return CX_OK;
  }
  // Releases the capture and refreshes the hover.
  virtual CXResultEnum OnCapturedMouseUp(layer::HitTarget& target, const math::Point3& point, int32_t button);
  virtual CXResultEnum OnCapturedMouseDoubleClick(layer::HitTarget& /*target*/, const math::Point3& /*point*/,
                                                  int32_t /*button*/) {
    return CX_OK;
  }
  // Routes a move through the widget's own layer.
  virtual CXResultEnum OnCapturedMouseMove(layer::HitTarget& target, const math::Point3& point);
  // Routes a drag through the widget's own layer; nothing taking it clears the hover.
  virtual CXResultEnum OnCapturedMouseDrag(layer::HitTarget& target, const math::Point3& point);
  virtual CXResultEnum OnCapturedMouseWheel(layer::HitTarget& /*target*/, const math::Point3& /*point*/,
                                            int16_t /*delta*/) {
    return CX_OK;
  }

  // Ends the capture held by target's widget (the flag and the manager's record).
  static void ReleaseCapture(layer::HitTarget& target);
};

// An interactive object over one layer, in a tree of widgets. Owns its layer when flagged;
// children are owned by nobody implicitly.
class Widget : public WidgetContainer, public base::DeferredDeletable {
 public:
  Widget() = default;
  // Deletes the owned layer, leaves the parent's list, forgets the children, and clears the
  // frame's hover and key widget and the manager's capture when they name this widget.
  ~Widget() override;

  // Appends with the full joining steps (the container's append alone would skip them).
  CXResultEnum AddChild(Widget* child) override { return AddChild(child, nullptr); }
  CXResultEnum RemoveChild(Widget* child, bool clearReferences) override;
  CXResultEnum Clear(bool deleteChildren, bool recursive) override;
  // parentLayer null: the child's layer goes under this widget's layer.
  virtual CXResultEnum AddChild(Widget* child, layer::Layer* parentLayer);
  virtual const ::widget::TypeId& TypeId() const { return StaticTypeId(); }
  static ::widget::TypeId& StaticTypeId();

  void SetListener(WidgetListener* listener, bool installDrawHooks);
  void SetLayer(layer::Layer* layer, bool owned, bool installDrawHooks);
  CXResultEnum SetHidden(bool hidden);
  CXResultEnum UpdateTree(float dt);
  CXResultEnum SetFrame(Frame* frame);
  CXResultEnum NotifyManager(FrameManager* manager);

  Widget* GetParent() const { return mParent; }
  Frame* GetFrame() const { return mFrame; }
  // The frame's manager, or null.
  FrameManager* GetManager() const;
  WidgetListener* GetListener() const { return mListener; }
  layer::Layer* GetLayer() const { return mLayer; }
  bool OwnsLayer() const { return mOwnsLayer; }
  int32_t GetCaptureOnPress() const { return mCaptureOnPress; }
  void SetCaptureOnPress(int32_t value) { mCaptureOnPress = value; }
  bool IsHidden() const { return mHidden || mInheritedHidden; }
  bool IsOwnHidden() const { return mHidden; }
  bool IsInheritedHidden() const { return mInheritedHidden; }
  bool IsOver() const { return mOver; }
  bool IsChildOver() const { return mChildOver; }
  bool IsCaptured() const { return mCaptured; }

 protected:
  friend class Frame;
  friend class FrameManager;
  friend class WidgetListener;
  friend class WidgetHitTestListener;

  // Hands this widget's hidden state down to children whose inherited flag differs.
  CXResultEnum PropagateHidden();
  // Sets the inherited flag of child when it differs, tells it and goes on below it.
  static CXResultEnum SetInheritedHidden(Widget* child, bool hidden);

  Widget* mParent = nullptr;
  Frame* mFrame = nullptr;
  WidgetListener* mListener = nullptr;
  layer::Layer* mLayer = nullptr;
  bool mOwnsLayer = false;
  int32_t mCaptureOnPress = 0;
  bool mHidden = false;
  bool mInheritedHidden = false;
  bool mOver = false;
  bool mChildOver = false;
  bool mCaptured = false;
};

// The hit-test part of a widget: focus, capture and hover on the way to the six hooks.
class WidgetHitTestListener : public layer::HitTestListener {
 public:
  explicit WidgetHitTestListener(Widget* widget = nullptr) : mWidget(widget) {}
  ~WidgetHitTestListener() override = default;

  CXResultEnum OnMouseDown(const math::Point3& point, int32_t button) override;
  CXResultEnum OnMouseUp(const math::Point3& point, int32_t button) override;
  CXResultEnum OnMouseDoubleClick(const math::Point3& point, int32_t button) override;
  CXResultEnum OnMouseMove(const math::Point3& point) override;
  CXResultEnum OnMouseDrag(const math::Point3& point) override;
  CXResultEnum OnMouseWheel(const math::Point3& point, int16_t delta) override;

  virtual CXResultEnum OnPress(const math::Point3& /*point*/, int32_t /*button*/) { return CX_OK; }
  virtual CXResultEnum OnRelease(const math::Point3& /*point*/, int32_t /*button*/) { return CX_OK; }
  virtual CXResultEnum OnDoubleClick(const math::Point3& /*point*/, int32_t /*button*/) { return CX_OK; }
  virtual CXResultEnum OnMove(const math::Point3& /*point*/) { return CX_OK; }
  virtual CXResultEnum OnDrag(const math::Point3& /*point*/) { return CX_OK; }
  virtual CXResultEnum OnWheel(const math::Point3& /*point*/, int16_t /*delta*/) { return CX_OK; }
  // {the widget, the current layer field, the point, parent relative}.
  virtual CXResultEnum GetCaptureInfo(const math::Point3& point, layer::HitTarget& out);

  Widget* GetWidget() const { return mWidget; }
  void SetWidget(Widget* widget) { mWidget = widget; }

 protected:
  CXResultEnum FocusFrame();

  Widget* mWidget = nullptr;
};

// A top-level widget (screen or dialog) kept in the frame manager's stack. Its root layer is
// an invisible rectangle hit layer it owns; it tracks focus and the widget under the mouse.
class Frame : public Widget {
 public:
  Frame();
  ~Frame() override;

  const ::widget::TypeId& TypeId() const override { return StaticTypeId(); }
  static ::widget::TypeId& StaticTypeId();

  virtual CXResultEnum OnFocusGained() { return CX_OK; }
  virtual CXResultEnum OnFocusLost() { return CX_OK; }

  void SetHitRect(float x, float y, float width, float height);
  CXResultEnum SetHoverWidget(Widget* widget);

  FrameManager* GetFrameManager() const { return mManager; }
  void SetFrameManager(FrameManager* manager) { mManager = manager; }
  layer::RectHitLayer* GetHitLayer() const { return mHitLayer; }
  bool IsFocused() const { return mFocused; }
  void SetFocused(bool focused) { mFocused = focused; }
  Widget* GetHoverWidget() const { return mHoverWidget; }
  Widget* GetKeyWidget() const { return mKeyWidget; }
  void SetKeyWidget(Widget* widget) { mKeyWidget = widget; }

 protected:
  friend class Widget;
  FrameManager* mManager = nullptr;
  layer::RectHitLayer* mHitLayer = nullptr;
  bool mFocused = false;
  Widget* mHoverWidget = nullptr;
  Widget* mKeyWidget = nullptr;
};

// A frame that is its own widget listener (draw hooks around its children) and the
// hit-test listener of its own root layer; screens derive from it.
class BaseBoard : public Frame, public WidgetListener, public WidgetHitTestListener {
 public:
  BaseBoard();
  ~BaseBoard() override;

  // Called by the screen switch with the design area.
  virtual CXResultEnum Init(float /*x*/, float /*y*/, float /*width*/, float /*height*/) { return CX_OK; }
};

}  // namespace widget
