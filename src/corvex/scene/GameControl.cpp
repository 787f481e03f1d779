/*
 * Builds a widget's picture out of named layout images and keeps track of who deletes each layer.
 * A helper is first bound to a container, an owner, a listener and a parent layer; after that it
 * loads images through the global services, turns layout positions into parent-relative ones and
 * records whatever it adds. A control loads its state images through its own helper, merges their
 * rectangles as they arrive and, once they are all in, moves its origin to the middle of the
 * union. Parents hold the layers only as children, so both destructors detach a layer before
 * deleting it.
 */
#include "corvex/scene/GameControl.h"

#include <algorithm>

#include "corvex/files/FileManager.h"
#include "corvex/files/ImageContainer.h"
#include "corvex/foundation/Log.h"
#include "corvex/scene/Dialog.h"
#include "corvex/scene/GameServices.h"
#include "corvex/scene/ImageLayer.h"
#include "corvex/scene/TextLayer.h"
#include "corvex/scene/Widget.h"

namespace gui {

// ---------------------------------------------------------------------------------------
// GameControlHelper

GameControlHelper::GameControlHelper() = default;

GameControlHelper::~GameControlHelper() {
  // The layers go before the trap and the container, because a trapping layer still holds the trap
  // as its listener.
  for (layer::Layer* l : mAdded) {
    if (l->GetParent() != nullptr) l->GetParent()->RemoveChild(l);
    delete l;
  }
  mAdded.clear();
  mTrap.reset();
  if (mOwnsContainer) delete mContainer;
  mContainer = nullptr;
}

CXResultEnum GameControlHelper::Init(const std::u16string& path, widget::Widget* owner,
                                     layer::HitTestListener* listener, layer::Layer* parent, bool ownsContainer) {
  // When the open fails, the helper keeps its earlier container, owner, listener and parent.
  file::ImageContainer* container = file::FileManager::Instance()->OpenImageContainer(path);
  if (container == nullptr) {
    CX_LOG(u"The layout %s cannot be opened\n") << path;
    return CX_FAIL;
  }
  return Init(container, owner, listener, parent, ownsContainer);
}

CXResultEnum GameControlHelper::Init(file::ImageContainer* container, widget::Widget* owner,
                                     layer::HitTestListener* listener, layer::Layer* parent, bool ownsContainer) {
  // A second Init must not lose a container this helper owns.
  if (mOwnsContainer && mContainer != container) delete mContainer;
  // Giving the same container again deletes nothing and just replaces the ownership flag.
  mContainer = container;
  mOwnsContainer = ownsContainer;
  mListener = listener;
  mOwner = owner;
  // With neither a parent nor an owner this stays null, and layers added without an explicit
  // parent are then recorded but attached to nothing.
  mParentLayer = parent != nullptr ? parent : (owner != nullptr ? owner->GetLayer() : nullptr);
  return CX_OK;
}

// The new layer is not put in mAdded, so the caller has to store it or pass it to AddLayer. On
// failure rect and out are left untouched.
CXResultEnum GameControlHelper::LoadImage(const std::u16string& name, math::Rect* rect, layer::ImageLayer** out) {
  GameServices* services = GetGameServices();
  if (services == nullptr) {
    CX_LOG(u"No application to load the image %s\n") << name;
    return CX_FAIL;
  }
  layer::ImageLayer* image = nullptr;
  base::ImageInfo info;
  if (CXResultEnum r = services->CreateImageLayer(name, mContainer, &image, 0, &info); r != CX_OK) return r;
  if (image == nullptr) return CX_FAIL;
  image->SetHitTestListener(mListener);
  if (rect != nullptr) *rect = math::Rect(info.x, info.y, info.width, info.height);
  if (out != nullptr) *out = image;
  return CX_OK;
}

// For example, an image laid out at (120, 80) with the helper's parent layer at (100, 50) ends up
// at (20, 30). The parent's position is read at the time of the call, so the parent must be in its
// place before images are added.
CXResultEnum GameControlHelper::AddImageAt(const std::u16string& name, int32_t mode, layer::Layer* parent, bool onTop,
                                           layer::ImageLayer** out) {
  layer::ImageLayer* image = nullptr;
  if (CXResultEnum r = LoadImage(name, nullptr, &image); r != CX_OK) return r;
  // Layout positions are relative to the helper's parent, also under another parent.
  if (mParentLayer != nullptr) image->SetPosition(image->GetPosition() - mParentLayer->GetPosition());
  if (onTop) AddLayerOnTop(image, mode, parent);
  else AddLayer(image, mode, parent);
  if (out != nullptr) *out = image;
  return CX_OK;
}

CXResultEnum GameControlHelper::AddImage(const std::u16string& name, int32_t mode, layer::Layer* parent,
                                         layer::ImageLayer** out) {
  return AddImageAt(name, mode, parent, false, out);
}

CXResultEnum GameControlHelper::AddImageOnTop(const std::u16string& name, int32_t mode, layer::Layer* parent,
                                              layer::ImageLayer** out) {
  return AddImageAt(name, mode, parent, true, out);
}

// INPUT_AS_IS passes both tests, so an image keeps the listener that LoadImage gave it, while
// INPUT_TRAP replaces that listener.
void GameControlHelper::ApplyMode(layer::Layer* l, int32_t mode) {
  if (mode == INPUT_NONE) l->SetInputEnabled(false);
  else if (mode == INPUT_TRAP) l->SetHitTestListener(GetTrapListener());
}

// Inserting at index 0 puts each new layer beneath the earlier ones, so backgrounds added this way
// must be added last. A null layer is accepted and ignored.
CXResultEnum GameControlHelper::AddLayer(layer::Layer* l, int32_t mode, layer::Layer* parent) {
  if (l == nullptr) return CX_OK;
  ApplyMode(l, mode);
  mAdded.push_back(l);
  layer::Layer* target = parent != nullptr ? parent : mParentLayer;
  if (target != nullptr) target->InsertChild(l, static_cast<std::size_t>(0));
  return CX_OK;
}

CXResultEnum GameControlHelper::AddLayerOnTop(layer::Layer* l, int32_t mode, layer::Layer* parent) {
  if (l == nullptr) return CX_OK;
  ApplyMode(l, mode);
  // Recorded even when there is no target, so the destructor still deletes it.
  mAdded.push_back(l);
  layer::Layer* target = parent != nullptr ? parent : mParentLayer;
  if (target != nullptr) target->AddChild(l);
  return CX_OK;
}

CXResultEnum GameControlHelper::AddLabel(const resource::ResourceHandle& font, const std::u16string& text, int32_t mode,
                                         layer::Layer* parent, layer::TextLayer** out) {
  auto* label = new layer::TextLayer(font, text, 0.0f, 0.0f, 0, 1);
  render::TextStyle style = label->GetStyle();
  style.align = 2;
  label->SetStyle(style);
  label->SetAlignment(2, 2);
  // Style and alignment have just changed the text's extent around its origin, so a hit rectangle
  // computed earlier would not fit.
  label->InvalidateHitRect();
  AddLayerOnTop(label, mode, parent);
  label->AlignToPixels();
  if (out != nullptr) *out = label;
  return CX_OK;
}

layer::HitTestListener* GameControlHelper::GetTrapListener() {
  // The trap keeps the owner known at first use, so Init has to come before any INPUT_TRAP layer.
  if (mTrap == nullptr) mTrap = std::make_unique<widget::TrapHitTestListener>(mOwner);
  return mTrap.get();
}

// ---------------------------------------------------------------------------------------
// GameControl

GameControl::~GameControl() {
  // This runs before the members and the base layer are destroyed, so the helper and the control's
  // own child list are still usable here.
  for (int32_t i = 0; i < mStateCount; ++i) {
    layer::Layer* l = mStates[i].get();
    if (l == nullptr) continue;
    if (l->GetParent() != nullptr) l->GetParent()->RemoveChild(l);
    mStates[i].reset();
  }
}

// Grows mRect to the union of itself and rect. For example, (10, 10, 20, 20) merged with (25, 5,
// 10, 10) has its far corner at (35, 30) and gives (10, 5, 25, 25).
void GameControl::AbsorbRect(const math::Rect& rect) {
  const int32_t x = static_cast<int32_t>(rect.x);
  const int32_t y = static_cast<int32_t>(rect.y);
  const int32_t w = static_cast<int32_t>(rect.width);
  const int32_t h = static_cast<int32_t>(rect.height);
  // The first rectangle is copied, since a union with the initial zeros would stretch the result
  // to the point (0, 0).
  if (!mRectSet) {
    mRect[0] = x;
    mRect[1] = y;
    mRect[2] = w;
    mRect[3] = h;
    mRectSet = true;
    return;
  }
  const int32_t x0 = std::min(mRect[0], x);
  const int32_t y0 = std::min(mRect[1], y);
  const int32_t x1 = std::max(mRect[0] + mRect[2], x + w);
  const int32_t y1 = std::max(mRect[1] + mRect[3], y + h);
  mRect[0] = x0;
  mRect[1] = y0;
  mRect[2] = x1 - x0;
  mRect[3] = y1 - y0;
}

CXResultEnum GameControl::AddStateImage(int32_t index, const std::u16string& name, layer::ImageLayer** out) {
  // Tested before the index, so a state without an image succeeds and leaves its slot and out as
  // they were.
  if (name.empty()) return CX_OK;
  if (index < 0 || index >= mStateCount) return CX_FAIL;
  math::Rect rect;
  layer::ImageLayer* image = nullptr;
  if (CXResultEnum r = mHelper.LoadImage(name, &rect, &image); r != CX_OK) return r;
  mStates[index].reset(image);  // a slot filled twice keeps only the newer image
  // The union never shrinks: the rectangle of an image replaced in its slot still counts.
  AbsorbRect(rect);
  if (out != nullptr) *out = image;
  return CX_OK;
}

// Call this once, after the last AddStateImage: a second call would subtract the centre from the
// images again. For example, the rectangle (10, 5, 25, 25) has its centre at (22.5, 17.5), floored
// to (22, 17), and an image at (10, 5) moves to (-12, -12), so it stays where it was on screen.
void GameControl::CenterOnImages() {
  const math::Point3 c(math::Floor(static_cast<float>(mRect[0]) + static_cast<float>(mRect[2]) * 0.5f),
                       math::Floor(static_cast<float>(mRect[1]) + static_cast<float>(mRect[3]) * 0.5f), 0.0f);
  SetPosition(c);
  for (int32_t i = 0; i < mStateCount; ++i) {
    layer::Layer* l = mStates[i].get();
    if (l == nullptr) continue;
    l->SetPosition(l->GetPosition() - c);
    AddChild(l);
  }
}

}  // namespace gui
