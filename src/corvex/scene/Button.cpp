/*
 * Turns mouse and visibility events into a button's visual state and its click, and keeps the
 * value of a slider. The mediator has to be attached first, since its handlers act on the button
 * it was given and store the shown state there. A click runs the delegate before the listener, and
 * a slider consults its listener before storing a value. In both chains the first failing result
 * ends the call.
 */
#include "corvex/scene/Button.h"

#include "corvex/scene/Slider.h"

namespace widget {

// ---------------------------------------------------------------------------------------
// ButtonMediator

CXResultEnum ButtonMediator::Attach(Button* button, bool owned) {
  mButton = button;
  mWidget = button;
  if (button == nullptr) return CX_OK;
  button->SetListener(this, true);
  button->mMediator = this;
  button->mOwnsMediator = owned;
  return CX_OK;
}

// The stored state moves only after SetVisualState succeeds, so a failed change is tried again by
// the next event that asks for the same state.
CXResultEnum ButtonMediator::ChangeState(int32_t visual) {
  if (mButton == nullptr || mButton->mVisualState == visual) return CX_OK;
  if (CXResultEnum r = SetVisualState(visual); r != CX_OK) return r;
  mButton->mVisualState = visual;
  return CX_OK;
}

CXResultEnum ButtonMediator::OnOver(bool over) {
  if (mButton == nullptr) return CX_OK;
  int32_t target = 0;
  // Dragging a held button off gives 0 and dragging it back gives 2, while plain hovering gives 1.
  // A hidden button gets 0 wherever the cursor is.
  if (over && !mButton->IsHidden()) target = mButton->IsCaptured() ? 2 : 1;
  return ChangeState(target);
}

CXResultEnum ButtonMediator::OnHiddenChanged(bool hidden) {
  if (mButton == nullptr) return CX_OK;
  if (hidden) return ChangeState(0);
  return ChangeState(mButton->IsOver() ? 1 : 0);
}

CXResultEnum ButtonMediator::OnPress(const math::Point3& /*point*/, int32_t /*button*/) { return ChangeState(2); }

CXResultEnum ButtonMediator::GetCaptureInfo(const math::Point3& at, layer::HitTarget& out) {
  out.widget = mButton;
  out.layer = mButton != nullptr ? mButton->GetLayer() : nullptr;
  out.point = at;
  out.parentRelative = true;
  return CX_OK;
}

CXResultEnum ButtonMediator::OnCapturedMouseUp(layer::HitTarget& target, const math::Point3& at, int32_t button) {
  // The hover refresh inside recomputes the over flag from the cursor.
  if (CXResultEnum r = WidgetListener::OnCapturedMouseUp(target, at, button); r != CX_OK) return r;
  if (mButton == nullptr) return CX_OK;
  // The state drops to 1 before the click, so handlers see a released button. Click comes last
  // because nothing here may rely on the button once its handlers have run.
  if (mButton->IsOver()) {
    if (CXResultEnum r = ChangeState(1); r != CX_OK) return r;
    return mButton->Click();
  }
  return ChangeState(0);
}

// ---------------------------------------------------------------------------------------
// Button

Button::Button() { mCaptureOnPress = 1; }

Button::~Button() {
  if (mMediator != nullptr) {
    // The layer may outlive the button: it must not call a deleted mediator.
    if (mLayer != nullptr && mLayer->GetHitTestListener() == static_cast<layer::HitTestListener*>(mMediator))
      mLayer->SetHitTestListener(nullptr);
    // Cleared only while it still names this mediator, so a listener installed later stays. This
    // has to precede the delete below.
    if (mListener == static_cast<WidgetListener*>(mMediator)) SetListener(nullptr, false);
    if (mOwnsMediator) delete mMediator;
    mMediator = nullptr;
  }
}

::widget::TypeId& Button::StaticTypeId() {
  static ::widget::TypeId id = ::widget::TypeId::Derive(Widget::StaticTypeId());
  return id;
}

CXResultEnum Button::Click() {
  if (mClickDelegate) {
    if (CXResultEnum r = mClickDelegate->Invoke(this); r != CX_OK) return r;
  }
  if (mClickListener != nullptr) return mClickListener->OnClick(this);
  return CX_OK;
}

// ---------------------------------------------------------------------------------------
// Slider

Slider::Slider() {
  mCaptureOnPress = 1;
  // As its own listener, the slider passes commits and drags on to the mChanged and mChanging
  // delegates.
  mSliderListener = this;
}

::widget::TypeId& Slider::StaticTypeId() {
  static ::widget::TypeId id = ::widget::TypeId::Derive(Widget::StaticTypeId());
  return id;
}

CXResultEnum Slider::OnValueChanged(Slider* slider, float value) {
  if (mChanged) return mChanged->Invoke(slider, value);
  return CX_OK;
}

CXResultEnum Slider::OnValueChanging(Slider* slider, float value) {
  if (mChanging) return mChanging->Invoke(slider, value);
  return CX_OK;
}

CXResultEnum Slider::SetValue(float value, bool refresh) {
  mValue = value;
  if (refresh) return Refresh();
  return CX_OK;
}

// The listener runs while mValue still holds the old value, and its failure keeps that value.
CXResultEnum Slider::CommitValue(float value, bool refresh) {
  if (mSliderListener != nullptr) {
    if (CXResultEnum r = mSliderListener->OnValueChanged(this, value); r != CX_OK) return r;
  }
  return SetValue(value, refresh);
}

CXResultEnum Slider::DragValue(float value, bool refresh) {
  if (mSliderListener != nullptr) {
    if (CXResultEnum r = mSliderListener->OnValueChanging(this, value); r != CX_OK) return r;
  }
  return SetValue(value, refresh);
}

float Slider::GetNormalizedValue() const {
  // Equal bounds would divide by zero. With bounds 10 and 30, a value of 15 gives 5 / 20 = 0.25;
  // values outside the bounds are not clamped, so 35 gives 1.25.
  if (mMaximum == mMinimum) return 0.0f;
  return (mValue - mMinimum) / (mMaximum - mMinimum);
}

}  // namespace widget
