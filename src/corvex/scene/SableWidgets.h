#pragma once

#include <cstdint>
#include <string>

#include "corvex/scene/Button.h"
#include "corvex/scene/Dialog.h"
#include "corvex/scene/GameControl.h"
#include "corvex/scene/ImageLayer.h"
#include "corvex/scene/Slider.h"

namespace file {
class ImageContainer;
}
namespace layer {
class ParticlesLayer;
class TextLayer;
}  // namespace layer
namespace render {
class ParticleEmitter;
}

// A push button drawn from two layout images and a shadow: it cross-fades to its "over"
// image while hovered and shrinks a little while pressed. The control is the button's
// layer; the button's behaviour is the mediator's.
class SableButton : public gui::GameControl, public widget::ButtonMediator, public widget::Button {
 public:
  SableButton();
  ~SableButton() override;

  // Stops at the first failing step and returns its result; an empty state name is 1.
  CXResultEnum Init(file::ImageContainer* container, const std::u16string& normal, const std::u16string& over,
                    const std::u16string& shadow);

  const ::widget::TypeId& TypeId() const override { return StaticTypeId(); }
  static ::widget::TypeId& StaticTypeId();

  CXResultEnum OnUpdate(float dt) override;
  CXResultEnum SetVisualState(int32_t state) override;

  layer::ImageLayer* GetNormalImage() const { return StateImage(0); }
  layer::ImageLayer* GetOverImage() const { return StateImage(1); }
  float GetOverValue() const { return mOverValue; }
  float GetPressValue() const { return mPressValue; }

 private:
  layer::ImageLayer* StateImage(int32_t i) const { return static_cast<layer::ImageLayer*>(GetStateLayer(i)); }

  float mOverValue = 0.0f;
  float mPressValue = 0.0f;
};

// One of a pair of radio-style switches: cross-fades to its "selected" image and, while
// selected, lets clicks go past it to the layers behind.
class SableSwitchButton : public gui::GameControl, public widget::ButtonMediator, public widget::Button {
 public:
  SableSwitchButton();
  ~SableSwitchButton() override;

  CXResultEnum Init(file::ImageContainer* container, const std::u16string& normal, const std::u16string& over,
                    const std::u16string& selected, const std::u16string& shadow);
  void SetSelected(bool selected);
  bool IsSelected() const { return mSelected; }

  const ::widget::TypeId& TypeId() const override { return StaticTypeId(); }
  static ::widget::TypeId& StaticTypeId();

  CXResultEnum OnUpdate(float dt) override;
  CXResultEnum SetVisualState(int32_t state) override;

  layer::ImageLayer* GetSelectedImage() const { return StateImage(0); }
  layer::ImageLayer* GetNormalImage() const { return StateImage(1); }
  layer::ImageLayer* GetOverImage() const { return StateImage(2); }
  float GetOverValue() const { return mOverValue; }
  float GetSelectedValue() const { return mSelectedValue; }

 private:
  layer::ImageLayer* StateImage(int32_t i) const { return static_cast<layer::ImageLayer*>(GetStateLayer(i)); }

  bool mSelected = false;
  float mOverValue = 0.0f;
  float mSelectedValue = 0.0f;
};

// The slider's bar: draws its image only up to the thumb (the part rectangle, at natural
// size); it is hit over the whole image.
class SliderLayer : public layer::ImageLayer {
 public:
  CXResultEnum DrawSelf(render::Graphics* graphics) override;
  // Also resets the part rectangle to the whole image.
  void SetSliderImage(render::Image* image, bool owned);
  void SetPartWidth(float width) { mPart.width = width; }
  const math::Rect& GetPart() const { return mPart; }

 private:
  math::Rect mPart;
};

// A horizontal slider over a bar image and a thumb image: a click on the bar glides the
// thumb there, a drag of the thumb follows the pointer, and a sparkle plays while it is
// hovered, held or gliding.
class SableSlider : public gui::GameControl,
                    public widget::Slider,
                    public widget::WidgetListener,
                    public widget::WidgetHitTestListener {
 public:
  SableSlider();
  ~SableSlider() override;

  // The frame name is not used. Refused with 1: an empty bar or thumb name, no "blik_1"
  // effect, or a bar not wider than the thumb plus 2 pixels (no room to move).
  CXResultEnum Init(file::ImageContainer* container, const std::u16string& bar, const std::u16string& thumb,
                    const std::u16string& frame);
  void SetThumbX(float x);
  // The value at a thumb position.
  float ValueAt(float x) const;

  const ::widget::TypeId& TypeId() const override { return StaticTypeId(); }
  static ::widget::TypeId& StaticTypeId();
  CXResultEnum Refresh() override;

  CXResultEnum OnUpdate(float dt) override;
  CXResultEnum OnCapturedMouseUp(layer::HitTarget& target, const math::Point3& point, int32_t button) override;
  CXResultEnum OnCapturedMouseDrag(layer::HitTarget& target, const math::Point3& point) override;
  CXResultEnum GetCaptureInfo(const math::Point3& point, layer::HitTarget& out) override;

  SliderLayer* GetBar() const { return static_cast<SliderLayer*>(GetStateLayer(0)); }
  layer::Layer* GetThumbHolder() const { return GetStateLayer(1); }
  layer::ImageLayer* GetThumbImage() const { return mThumb; }
  render::ParticleEmitter* GetGlint() const { return mGlint; }
  float GetThumbMinX() const { return mThumbMinX; }
  float GetThumbMaxX() const { return mThumbMaxX; }
  float GetPressValue() const { return mPressValue; }
  bool IsGlintPlaying() const { return mGlintPlaying; }
  bool IsDragging() const { return mDragging; }
  bool IsGliding() const { return mGlideDuration != 0.0f; }
  float GetGlideDuration() const { return mGlideDuration; }

 private:
  float ClampToRange(float x) const;

  layer::ImageLayer* mThumb = nullptr;
  layer::ParticlesLayer* mGlintLayer = nullptr;
  render::ParticleEmitter* mGlint = nullptr;
  float mThumbMinX = 0.0f;
  float mThumbMaxX = 0.0f;
  float mHalfThumbWidth = 0.0f;
  float mPressValue = 0.0f;
  bool mGlintPlaying = false;
  bool mDragging = false;
  float mGlideStart = 0.0f;
  float mGlideTarget = 0.0f;
  float mGlideDuration = 0.0f;
  float mGlideElapsed = 0.0f;
};

// A dialog whose content comes from a layout through its own helper and whose captions are
// texts of the game's table. It takes no input until it has finished appearing, nor while
// it disappears.
class SableDialog : public widget::Dialog, public gui::GameControlHelper {
 public:
  SableDialog();
  ~SableDialog() override = default;

  // A label of the key's text centred on the layout entry's rectangle; 1 when the layout
  // has no such entry (a missing key shows the key).
  CXResultEnum AddCaption(const std::u16string& entry, const std::u16string& key, const resource::ResourceHandle& font,
                          layer::TextLayer** out);

  CXResultEnum OnShown() override;
  CXResultEnum Hide(bool deleteOnClose) override;
};
