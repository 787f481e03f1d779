#pragma once

#include "corvex/foundation/Delegate.h"
#include "corvex/foundation/SharedHandle.h"
#include "corvex/scene/Widget.h"

namespace widget {

class Slider;

class SliderListener {
 public:
  virtual ~SliderListener() = default;
  // A committed change.
  virtual CXResultEnum OnValueChanged(Slider* /*slider*/, float /*value*/) { return CX_OK; }
  // A change while dragging.
  virtual CXResultEnum OnValueChanging(Slider* /*slider*/, float /*value*/) { return CX_OK; }
};

using SliderDelegate = base::Delegate2<Slider*, float, CXResultEnum>;

// A value between a minimum and a maximum; its own listener part forwards to the two
// delegates. Skinned sliders place their thumb in Refresh.
class Slider : public Widget, public SliderListener {
 public:
  Slider();
  ~Slider() override = default;

  const ::widget::TypeId& TypeId() const override { return StaticTypeId(); }
  static ::widget::TypeId& StaticTypeId();

  virtual CXResultEnum Refresh() { return CX_OK; }

  CXResultEnum OnValueChanged(Slider* slider, float value) override;
  CXResultEnum OnValueChanging(Slider* slider, float value) override;

  CXResultEnum SetValue(float value, bool refresh);
  // The listener first; a failure keeps the old value.
  CXResultEnum CommitValue(float value, bool refresh);
  CXResultEnum DragValue(float value, bool refresh);
  // (value - minimum) / (maximum - minimum); 0 when the two are equal.
  float GetNormalizedValue() const;

  void SetSliderListener(SliderListener* listener) { mSliderListener = listener; }
  SliderListener* GetSliderListener() const { return mSliderListener; }
  void SetChangedDelegate(const base::SharedHandle<SliderDelegate>& handle) { mChanged = handle; }
  void SetChangingDelegate(const base::SharedHandle<SliderDelegate>& handle) { mChanging = handle; }
  void SetRange(float minimum, float maximum) {
    mMinimum = minimum;
    mMaximum = maximum;
  }
  float GetMinimum() const { return mMinimum; }
  float GetMaximum() const { return mMaximum; }
  float GetValue() const { return mValue; }

 protected:
  SliderListener* mSliderListener = nullptr;
  base::SharedHandle<SliderDelegate> mChanged;
  base::SharedHandle<SliderDelegate> mChanging;
  float mMinimum = 0.0f;
  float mMaximum = 1.0f;
  float mValue = 0.0f;
};

}  // namespace widget
