/*
 * Gives buttons, switches, sliders and dialogs their skinned look. A control's Init loads its
 * images into numbered state slots; from then on input changes only a state or a target, and
 * OnUpdate moves the fades, scales and glides towards it frame by frame. The slider also turns
 * captured mouse events into thumb positions and these into values, with SetThumbX keeping thumb,
 * bar and sparkle together. A dialog is made hidden, filled with captions while hidden, and
 * revealed by OnShown. Init has to succeed before a control is used.
 */
#include "corvex/scene/SableWidgets.h"

#include <algorithm>

#include "corvex/files/ImageContainer.h"
#include "corvex/foundation/Log.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/ParticleEmitter.h"
#include "corvex/render/ParticleSystem.h"
#include "corvex/render/Texture.h"
#include "corvex/scene/FrameManager.h"
#include "corvex/scene/GameServices.h"
#include "corvex/scene/LeafDraw.h"
#include "corvex/scene/ParticlesLayer.h"
#include "corvex/scene/TextLayer.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// 0 at rest, 1 at full, eased in and out.
float Ease(float t) { return 0.5f - 0.5f * math::Cos(kPi * t); }

// A scale change below the point tolerance is not stored.
void SetScalePoint(layer::Layer* l, float k) {
  const math::Point3 scale(k, k, 0.0f);
  if (scale != l->GetScale()) l->SetScale(scale);
}

// The normal image vanishes only at the very end of the fade to the over image.
float NormalAlpha(float over) { return over > 0.9f ? 1.0f - (over - 0.9f) * 10.0f : 1.0f; }

// Takes pointers because an initializer list of strings would copy each one.
bool HasEmptyName(std::initializer_list<const std::u16string*> names) {
  return std::any_of(names.begin(), names.end(), [](const std::u16string* n) { return n->empty(); });
}

// The visual states of a button (widget::ButtonMediator).
constexpr int32_t kNormal = 0;
constexpr int32_t kOver = 1;
constexpr int32_t kPressed = 2;

// A pressed button counts as lit too, so the over image does not fade out while the button is
// held.
bool IsLit(int32_t visual) { return visual == kOver || visual == kPressed; }

// The image that takes input follows the state: the normal one at rest, the over one when
// the pointer is over or pressing. Nothing without both images.
CXResultEnum ShowInputImage(layer::ImageLayer* normal, layer::ImageLayer* over, int32_t visual) {
  if (normal == nullptr || over == nullptr) return CX_OK;
  // One image is switched on and the other off, so just one of the two takes input. A state other
  // than the three known ones leaves both as they were.
  if (visual == kNormal) {
    normal->SetInputEnabled(true);
    over->SetInputEnabled(false);
  } else if (IsLit(visual)) {
    over->SetInputEnabled(true);
    normal->SetInputEnabled(false);
  }
  return CX_OK;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// SableButton

SableButton::SableButton() : gui::GameControl(2) {}

SableButton::~SableButton() = default;

::widget::TypeId& SableButton::StaticTypeId() {
  // A local static is made once, on the first call, so each later call returns the same id.
  static ::widget::TypeId id = ::widget::TypeId::Derive(widget::Button::StaticTypeId());
  return id;
}

// Attaches the control to its own layer and helper before any image is added, since the images go
// through them. The control is centred once both state images are there and before the shadow is
// added. The visual state comes last, as it does nothing until both images exist.
CXResultEnum SableButton::Init(file::ImageContainer* container, const std::u16string& normal,
                               const std::u16string& over, const std::u16string& shadow) {
  // Update and the visual state need both images.
  if (HasEmptyName({&normal, &over})) {
    CX_LOG(u"A skinned button needs a normal and an over image\n");
    return CX_FAIL;
  }
  Attach(this, false);
  widget::Button::SetLayer(static_cast<layer::Layer*>(this), false, false);
  mHelper.Init(container, static_cast<widget::Button*>(this), static_cast<widget::WidgetHitTestListener*>(this),
               static_cast<layer::Layer*>(this), false);
  // Slot 0 is the normal image and slot 1 the over image, matching the two states given to
  // GameControl in the constructor.
  if (CXResultEnum r = AddStateImage(0, normal, nullptr); r != CX_OK) return r;
  if (CXResultEnum r = AddStateImage(1, over, nullptr); r != CX_OK) return r;
  CenterOnImages();
  if (CXResultEnum r = mHelper.AddImage(shadow, gui::INPUT_NONE, nullptr, nullptr); r != CX_OK) return r;
  return SetVisualState(kNormal);
}

CXResultEnum SableButton::SetVisualState(int32_t visual) {
  return ShowInputImage(GetNormalImage(), GetOverImage(), visual);
}

// Moves both fades by a step that grows with dt, so the speed does not depend on the frame rate.
// With dt 0.1 the over fade moves by 0.3 and the press by 0.5.
CXResultEnum SableButton::OnUpdate(float dt) {
  const int32_t s = GetVisualState();
  math::Approach(mOverValue, 3.0f * dt, IsLit(s) ? 1.0f : 0.0f);
  math::Approach(mPressValue, 5.0f * dt, s == kPressed ? 1.0f : 0.0f);
  if (layer::ImageLayer* over = GetOverImage()) over->SetAlpha(mOverValue);
  // The normal image stays opaque until the over image is at 0.9, so the background does not shine
  // through in mid-fade. At 0.95 the normal alpha is 1 - 0.05 * 10 = 0.5, and at 1 it is 0.
  if (layer::ImageLayer* normal = GetNormalImage()) normal->SetAlpha(NormalAlpha(mOverValue));
  // Pressing shrinks the button to 0.95 at most; half way through, Ease gives 0.5 and the scale is
  // 0.975.
  SetScalePoint(this, 1.0f - Ease(mPressValue) * 0.05f);
  return CX_OK;
}

// ---------------------------------------------------------------------------------------
// SableSwitchButton

SableSwitchButton::SableSwitchButton() : gui::GameControl(3) {}

SableSwitchButton::~SableSwitchButton() = default;

::widget::TypeId& SableSwitchButton::StaticTypeId() {
  static ::widget::TypeId id = ::widget::TypeId::Derive(widget::Button::StaticTypeId());
  return id;
}

// Follows the order of SableButton::Init with a third image. The closing OnUpdate with a dt of 0
// gives every fade a step of 0, but still writes alphas and scale from the current values.
CXResultEnum SableSwitchButton::Init(file::ImageContainer* container, const std::u16string& normal,
                                     const std::u16string& over, const std::u16string& selected,
                                     const std::u16string& shadow) {
  if (HasEmptyName({&normal, &over, &selected})) {
    CX_LOG(u"A skinned switch needs a normal, an over and a selected image\n");
    return CX_FAIL;
  }
  Attach(this, false);
  widget::Button::SetLayer(static_cast<layer::Layer*>(this), false, false);
  mHelper.Init(container, static_cast<widget::Button*>(this), static_cast<widget::WidgetHitTestListener*>(this),
               static_cast<layer::Layer*>(this), false);
  layer::ImageLayer* selectedImage = nullptr;
  // The slots differ from SableButton: here 0 is the selected image, 1 the normal and 2 the over
  // one.
  if (CXResultEnum r = AddStateImage(0, selected, &selectedImage); r != CX_OK) return r;
  // The selected image gets the helper's trap listener, not the switch itself, so a hit on it is
  // not reported as a hit on the switch.
  selectedImage->SetHitTestListener(mHelper.GetTrapListener());
  if (CXResultEnum r = AddStateImage(1, normal, nullptr); r != CX_OK) return r;
  if (CXResultEnum r = AddStateImage(2, over, nullptr); r != CX_OK) return r;
  CenterOnImages();
  if (CXResultEnum r = mHelper.AddImage(shadow, gui::INPUT_NONE, nullptr, nullptr); r != CX_OK) return r;
  if (CXResultEnum r = SetVisualState(kNormal); r != CX_OK) return r;
  // The look is right before the first frame.
  return OnUpdate(0.0f);
}

// The flag and the listeners change at once, while the look follows in OnUpdate. A selected switch
// leaves its normal and over images without a listener; deselecting makes the switch their
// listener again. Before Init there are no images and only the flag is kept.
void SableSwitchButton::SetSelected(bool selected) {
  mSelected = selected;
  layer::HitTestListener* listener = selected ? nullptr : static_cast<widget::WidgetHitTestListener*>(this);
  if (layer::ImageLayer* normal = GetNormalImage()) normal->SetHitTestListener(listener);
  if (layer::ImageLayer* over = GetOverImage()) over->SetHitTestListener(listener);
}

CXResultEnum SableSwitchButton::SetVisualState(int32_t visual) {
  return ShowInputImage(GetNormalImage(), GetOverImage(), visual);
}

CXResultEnum SableSwitchButton::OnUpdate(float dt) {
  const int32_t s = GetVisualState();
  math::Approach(mOverValue, 3.0f * dt, IsLit(s) ? 1.0f : 0.0f);
  math::Approach(mSelectedValue, 5.0f * dt, mSelected ? 1.0f : 0.0f);
  const float unselected = 1.0f - mSelectedValue;
  // Both unselected images are scaled by what is left of the selection fade, on top of the hover
  // fade. With the pointer away and the selection at 0.5, the normal alpha is 0.5 and the over
  // alpha 0.
  if (layer::ImageLayer* over = GetOverImage()) over->SetAlpha(unselected * mOverValue);
  if (layer::ImageLayer* normal = GetNormalImage()) normal->SetAlpha(unselected * NormalAlpha(mOverValue));
  // The selected image is opaque after the first tenth of the fade, while the others are still at
  // 0.9, and so covers them as they go. At 0.05 its alpha is 0.5.
  if (layer::ImageLayer* selected = GetSelectedImage())
    selected->SetAlpha(mSelectedValue < 0.1f ? mSelectedValue * 10.0f : 1.0f);
  SetScalePoint(this, 1.0f + Ease(mOverValue) * 0.1f);
  return CX_OK;
}

// ---------------------------------------------------------------------------------------
// SliderLayer

void SliderLayer::SetSliderImage(render::Image* image, bool owned) {
  // A new image starts with its whole area shown; SetThumbX later narrows the width. A null image
  // gives an empty part.
  SetImage(image, owned);
  mPart = math::Rect(0.0f, 0.0f, image != nullptr ? static_cast<float>(image->GetWidth()) : 0.0f,
                     image != nullptr ? static_cast<float>(image->GetHeight()) : 0.0f);
}

CXResultEnum SliderLayer::DrawSelf(render::Graphics* graphics) {
  if (GetImage() == nullptr || graphics == nullptr) return CX_OK;
  // A named local, so the state lasts until the draw is done; a temporary would end before it.
  layer::LeafDrawState state(graphics, this);
  graphics->DrawImagePart(GetImage(), mPart);
  return CX_OK;
}

// ---------------------------------------------------------------------------------------
// SableSlider

SableSlider::SableSlider() : gui::GameControl(2) {
  // The slider listens to its own widget, which is how the captured drag and release come back to
  // the overrides below.
  mWidget = static_cast<widget::Slider*>(this);
  widget::Slider::SetListener(static_cast<widget::WidgetListener*>(this), false);
}

SableSlider::~SableSlider() {
  // The thumb is a child of the holder in slot 1. This body runs before members and bases are
  // destroyed, so the thumb goes while its holder still exists.
  delete mThumb;
  mThumb = nullptr;
}

::widget::TypeId& SableSlider::StaticTypeId() {
  static ::widget::TypeId id = ::widget::TypeId::Derive(widget::Slider::StaticTypeId());
  return id;
}

// Unlike the buttons, the slider loads its images itself through the services and so cannot be
// built without them. A failure part way leaves a half-built slider, which the caller has to
// delete, as OptionsDialog::AddSlider does.
CXResultEnum SableSlider::Init(file::ImageContainer* container, const std::u16string& bar, const std::u16string& thumb,
                               const std::u16string& /*frame*/) {
  if (HasEmptyName({&bar, &thumb})) {
    CX_LOG(u"A skinned slider needs a bar and a thumb image\n");
    return CX_FAIL;
  }
  gui::GameServices* services = gui::GetGameServices();
  if (services == nullptr) {
    CX_LOG(u"No application to load the slider images\n");
    return CX_FAIL;
  }
  layer::Layer* control = static_cast<layer::Layer*>(this);
  widget::Slider::SetLayer(control, false, false);
  mHelper.Init(container, static_cast<widget::Slider*>(this), static_cast<widget::WidgetHitTestListener*>(this),
               control, false);
  control->SetHitTestListener(static_cast<widget::WidgetHitTestListener*>(this));

  render::Image* barImage = nullptr;
  base::ImageInfo barInfo;
  if (CXResultEnum r = services->LoadImage(bar, container, &barImage, &barInfo); r != CX_OK) return r;
  if (barImage == nullptr) return CX_FAIL;
  auto* barLayer = new SliderLayer();
  // The layer takes the image over at once and slot 0 takes the layer, so a later failing step
  // leaves neither without an owner.
  barLayer->SetSliderImage(barImage, true);
  barLayer->SetPosition(barInfo.x, barInfo.y, 0.0f);
  mStates[0].reset(barLayer);
  AbsorbRect(math::Rect(barInfo.x, barInfo.y, barInfo.width, barInfo.height));

  render::Image* thumbImage = nullptr;
  base::ImageInfo thumbInfo;
  if (CXResultEnum r = services->LoadImage(thumb, container, &thumbImage, &thumbInfo); r != CX_OK) return r;
  if (thumbImage == nullptr) return CX_FAIL;
  const float w = thumbInfo.width;
  const float h = thumbInfo.height;
  mThumb = new layer::ImageLayer();
  mThumb->SetImage(thumbImage, true);
  // The offsets of thumb and holder cancel out: for a thumb 20 wide they are -8 and +8, so the
  // thumb appears exactly at its layout place. The holder's origin lies near the middle of the
  // thumb, which makes the shrinking in OnUpdate work around that point.
  mThumb->SetPosition(2.0f - w / 2.0f, -h / 2.0f, 0.0f);
  auto* holder = new layer::Layer();
  holder->AddChild(mThumb);
  holder->SetPosition(thumbInfo.x + w / 2.0f - 2.0f, thumbInfo.y + h / 2.0f, 0.0f);
  mStates[1].reset(holder);
  AbsorbRect(math::Rect(thumbInfo.x, thumbInfo.y, w, h));

  CenterOnImages();

  // The halving is done on whole numbers: a width of 21 gives 10. The range is taken from the bar
  // layer after CenterOnImages, not from the layout, as the thumb moves in the layer's
  // coordinates. With a bar at -100 that is 200 wide and a thumb 20 wide, the range runs from -90
  // to 88.
  mHalfThumbWidth = static_cast<float>(thumbImage->GetWidth() / 2);
  mThumbMinX = barLayer->GetPosition().x + mHalfThumbWidth;
  mThumbMaxX =
      mThumbMinX + static_cast<float>(barImage->GetWidth()) - static_cast<float>(thumbImage->GetWidth()) - 2.0f;
  // Without room to move, a thumb position has no value (the range would divide by zero).
  if (!(mThumbMaxX > mThumbMinX)) {
    CX_LOG(u"The slider bar %s is not wider than its thumb %s plus 2 pixels\n") << bar << thumb;
    return CX_FAIL;
  }

  // The sparkle is required: a missing one fails the whole slider, and with it the dialog being
  // built.
  mGlint = render::ParticleSystem::Instance()->CreateEmitter("blik_1");
  if (mGlint == nullptr) {
    CX_LOG(u"The slider's sparkle \"blik_1\" is missing\n");
    return CX_FAIL;
  }
  mGlint->SetLoopMode(1);
  mGlintLayer = new layer::ParticlesLayer();
  // The particle layer becomes the owner; mGlint is only a second pointer to the emitter and is
  // valid no longer than that layer.
  mGlintLayer->SetEmitter(mGlint, true);
  mHelper.AddLayerOnTop(mGlintLayer, gui::INPUT_NONE, nullptr);

  // The thumb starts at the right end until the owner sets a value.
  return CommitValue(GetMaximum(), true);
}

float SableSlider::ClampToRange(float x) const { return std::min(std::max(x, mThumbMinX), mThumbMaxX); }

// Turns a thumb position into a value, the reverse of Refresh. With a range of -90 to 88 and
// values from 0 to 1, x = -1 gives 89 / 178 = 0.5. An empty range gives the minimum instead of a
// division by zero.
float SableSlider::ValueAt(float x) const {
  const float range = mThumbMaxX - mThumbMinX;
  if (!(range > 0.0f)) return GetMinimum();
  return (GetMaximum() - GetMinimum()) * (x - mThumbMinX) / range + GetMinimum();
}

// Moves the thumb, the visible part of the bar and the sparkle together, but leaves the value
// alone; the callers report that themselves. The bar is cut at the thumb: with the bar at -100 and
// x = -1, 99 pixels are shown. The position is not clamped here.
void SableSlider::SetThumbX(float x) {
  if (layer::Layer* holder = GetThumbHolder()) holder->SetPositionX(x);
  if (SliderLayer* barLayer = GetBar()) barLayer->SetPartWidth(x - barLayer->GetPosition().x);
  if (mGlint != nullptr) mGlint->SetPosition(x, 0.0f, 0);
}

CXResultEnum SableSlider::Refresh() {
  // With equal limits the thumb goes to the left end, which avoids a division by zero. Otherwise
  // half of the value range lands in the middle: -90 + 0.5 * 178 = -1.
  const float t = GetMaximum() == GetMinimum() ? 0.0f : (GetValue() - GetMinimum()) / (GetMaximum() - GetMinimum());
  SetThumbX(mThumbMinX + t * (mThumbMaxX - mThumbMinX));
  return CX_OK;
}

// Decides what a press starts. On the bar the thumb glides to the pointer at 200 units of x per
// unit of dt, so going from 88 to -12 takes 0.5. On the thumb any glide stops and the distance
// between pointer and thumb is kept, so the thumb does not jump: pressed at 45 with the holder at
// 40, the grab is 5.
CXResultEnum SableSlider::GetCaptureInfo(const math::Point3& p, layer::HitTarget& out) {
  float grab = p.x;
  layer::Layer* holder = GetThumbHolder();
  if (hitLayer != nullptr && hitLayer == GetBar() && holder != nullptr) {
    mDragging = true;
    mGlideStart = holder->GetPosition().x;
    mGlideTarget = ClampToRange(p.x);
    mGlideDuration = math::Abs(mGlideTarget - mGlideStart) / 200.0f;
    mGlideElapsed = 0.0f;
    grab = 0.0f;
  } else if (hitLayer != nullptr && hitLayer == mThumb && holder != nullptr) {
    mDragging = true;
    mGlideElapsed = 0.0f;
    mGlideDuration = 0.0f;
    grab = p.x - holder->GetPosition().x;
  }
  // The record names the slider, not the image that was hit, and its point.x carries the grab
  // distance, not a position. The drag and release handlers subtract it from the pointer.
  out.widget = static_cast<widget::Slider*>(this);
  out.layer = static_cast<layer::Layer*>(this);
  out.point = math::Point3(grab, p.y, p.z);
  out.parentRelative = false;
  return CX_OK;
}

CXResultEnum SableSlider::OnCapturedMouseDrag(layer::HitTarget& target, const math::Point3& q) {
  if (CXResultEnum r = widget::WidgetListener::OnCapturedMouseDrag(target, q); r != CX_OK) return r;
  if (!mDragging) return CX_OK;
  const float x = ClampToRange(q.x - target.point.x);
  // During a glide the pointer only moves the target; OnUpdate still places the thumb and reports
  // the value. Start and duration stay, so the glide ends at the time first set.
  if (IsGliding()) {
    mGlideTarget = x;
    return CX_OK;
  }
  SetThumbX(x);
  return DragValue(ValueAt(x), false);
}

CXResultEnum SableSlider::OnCapturedMouseUp(layer::HitTarget& target, const math::Point3& q, int32_t button) {
  // The default handling clears the record, grab offset included.
  const float grab = target.point.x;
  if (CXResultEnum r = widget::WidgetListener::OnCapturedMouseUp(target, q, button); r != CX_OK) return r;
  CXResultEnum result = CX_OK;
  // A release commits the value only when no glide is running. Otherwise the thumb is still on its
  // way, and OnUpdate commits once it arrives, as mDragging is false by then.
  if (mDragging && !IsGliding()) {
    const float x = ClampToRange(q.x - grab);
    SetThumbX(x);
    result = CommitValue(ValueAt(x), false);
  }
  mDragging = false;
  return result;
}

CXResultEnum SableSlider::OnUpdate(float dt) {
  if (mGlint != nullptr) mGlint->Update(dt);
  const bool want = IsOver() || IsCaptured() || IsGliding();
  // The emitter gets a new state only when the wish changes, not on each frame.
  if (want != mGlintPlaying) {
    mGlintPlaying = want;
    if (mGlint != nullptr) mGlint->SetState(want ? render::PARTICLES_PLAYING : render::PARTICLES_FINISHING);
  }
  // The thumb shrinks, to 0.95 at most, only while it is held directly; during a glide it grows
  // back.
  math::Approach(mPressValue, 10.0f * dt, !IsGliding() && mDragging ? 1.0f : 0.0f);
  if (layer::Layer* holder = GetThumbHolder()) {
    holder->SetScaleX(1.0f - mPressValue * 0.05f);
    holder->SetScaleY(1.0f - mPressValue * 0.05f);
  }
  if (!IsGliding()) return CX_OK;
  // True once the elapsed time has reached the duration. The glide is cleared before the value is
  // reported, and the thumb is set to the exact target.
  if (math::Approach(mGlideElapsed, dt, mGlideDuration)) {
    const float x = mGlideTarget;
    mGlideElapsed = 0.0f;
    mGlideDuration = 0.0f;
    SetThumbX(x);
    // If the button is still down, this is one more drag value and the release will commit; if it
    // is already up, no release follows, so the commit happens here.
    return mDragging ? DragValue(ValueAt(x), false) : CommitValue(ValueAt(x), false);
  }
  // Eased between start and target: after a quarter of the time Ease gives about 0.146, so a glide
  // from 88 to -12 is near 73.4.
  const float x = mGlideStart + (mGlideTarget - mGlideStart) * Ease(mGlideElapsed / mGlideDuration);
  SetThumbX(x);
  return DragValue(ValueAt(x), false);
}

// ---------------------------------------------------------------------------------------
// SableDialog

SableDialog::SableDialog() { SetHidden(true); }

// The layout entry gives only the place and the key only the text. A missing entry is logged and
// fails the build. The out pointer may be null, and is written only on success.
CXResultEnum SableDialog::AddCaption(const std::u16string& entry, const std::u16string& key,
                                     const resource::ResourceHandle& font, layer::TextLayer** out) {
  const base::ImageInfo* info = GetContainer() != nullptr ? GetContainer()->FindImageInfo(entry) : nullptr;
  if (info == nullptr) {
    CX_LOG(u"The dialog layout has no entry %s\n") << entry;
    return CX_FAIL;
  }
  gui::GameServices* services = gui::GetGameServices();
  const std::u16string text = services != nullptr ? services->GetLocalString(key) : key;
  layer::TextLayer* label = nullptr;
  if (CXResultEnum r = AddLabel(font, text, gui::INPUT_NONE, nullptr, &label); r != CX_OK) return r;
  render::TextStyle style = label->GetStyle();
  style.align = 2;
  style.letterSpacing = 2.0f;
  label->SetStyle(style);
  // Centres the label on the entry's rectangle: x 100 and width 50 give 125. An odd width leaves a
  // half, which is why AlignToPixels comes last.
  label->SetPositionX(info->x + info->width / 2.0f);
  label->SetPositionY(info->y + info->height / 2.0f);
  label->SetAlignment(2, 2);
  label->AlignToPixels();
  if (out != nullptr) *out = label;
  return CX_OK;
}

CXResultEnum SableDialog::OnShown() {
  // The dialog has to be visible before the hover is refreshed, so that its own widgets can be
  // found under the cursor.
  if (CXResultEnum r = SetHidden(false); r != CX_OK) return r;
  // The widget under a cursor that did not move learns it now.
  if (mManager != nullptr) return mManager->RefreshHover();
  return CX_OK;
}

CXResultEnum SableDialog::Hide(bool deleteOnClose) {
  // The layer is hidden first, and the base class closes the dialog only if that worked; a failure
  // is returned with the dialog still open.
  if (CXResultEnum r = SetHidden(true); r != CX_OK) return r;
  return widget::Dialog::Hide(deleteOnClose);
}
