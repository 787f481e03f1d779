#pragma once

#include <cstdint>

#include "corvex/foundation/Delegate.h"
#include "corvex/foundation/SharedHandle.h"
#include "corvex/scene/Widget.h"

namespace widget {

class Button;

// Both listener parts of one widget in one object.
class WidgetMediator : public WidgetListener, public WidgetHitTestListener {
 public:
  explicit WidgetMediator(Widget* widget = nullptr) : WidgetHitTestListener(widget) {}
  ~WidgetMediator() override = default;
};

// Button behaviour: visual states 0 normal, 1 over, 2 pressed, and the click on a release
// over the button. Skinned buttons only show the state.
class ButtonMediator : public WidgetMediator {
 public:
  ButtonMediator() = default;
  ~ButtonMediator() override = default;

  // Becomes the button's listener (with draw hooks) and its mediator. The owner installs
  // the hit-test part as the listener of the button's layer.
  virtual CXResultEnum Attach(Button* button, bool owned);
  // Shows a state; a failure leaves the stored state as it was.
  virtual CXResultEnum SetVisualState(int32_t /*state*/) { return CX_OK; }

  CXResultEnum OnOver(bool over) override;
  CXResultEnum OnHiddenChanged(bool hidden) override;
  CXResultEnum OnCapturedMouseUp(layer::HitTarget& target, const math::Point3& point, int32_t button) override;
  CXResultEnum OnPress(const math::Point3& point, int32_t button) override;
  CXResultEnum GetCaptureInfo(const math::Point3& point, layer::HitTarget& out) override;

  Button* GetButton() const { return mButton; }

 protected:
  CXResultEnum ChangeState(int32_t state);

  Button* mButton = nullptr;
};

class ButtonListener {
 public:
  virtual ~ButtonListener() = default;
  virtual CXResultEnum OnClick(Button* /*button*/) { return CX_OK; }
};

using ClickDelegate = base::Delegate1<Button*, CXResultEnum>;

class Button : public Widget {
 public:
  Button();
  // Deletes the mediator when owned, after unhooking it from the layer.
  ~Button() override;

  const ::widget::TypeId& TypeId() const override { return StaticTypeId(); }
  static ::widget::TypeId& StaticTypeId();

  // The click delegate, then the click listener.
  virtual CXResultEnum Click();

  ButtonMediator* GetMediator() const { return mMediator; }
  bool OwnsMediator() const { return mOwnsMediator; }
  void SetClickListener(ButtonListener* listener) { mClickListener = listener; }
  ButtonListener* GetClickListener() const { return mClickListener; }
  void SetClickDelegate(const base::SharedHandle<ClickDelegate>& handle) { mClickDelegate = handle; }
  int32_t GetVisualState() const { return mVisualState; }

 protected:
  friend class ButtonMediator;
  ButtonMediator* mMediator = nullptr;
  bool mOwnsMediator = false;
  ButtonListener* mClickListener = nullptr;
  base::SharedHandle<ClickDelegate> mClickDelegate;
  int32_t mVisualState = 0;
};

}  // namespace widget
