/*
 * Takes a dialog from joining the frame manager to its removal, with an optional effect playing at
 * both ends. Joining builds the effect and starts its show, hiding goes through the effect if
 * there is one, and closing asks the manager to remove the frame. Dialog and effect point at each
 * other, so each clears the link when it goes away. The trap listener keeps focus and hover in
 * step when the mouse is on decoration.
 */
#include "corvex/scene/Dialog.h"

#include "corvex/foundation/Log.h"
#include "corvex/scene/DialogEffectsManager.h"
#include "corvex/scene/FrameManager.h"

namespace widget {

// ---------------------------------------------------------------------------------------
// DialogEffects

DialogEffects::~DialogEffects() {
  // The dialog may hold a different effect by now, and that pointer must survive.
  if (mDialog != nullptr && mDialog->mEffects == this) mDialog->mEffects = nullptr;
  mDialog = nullptr;
}

CXResultEnum DialogEffects::SetDialog(Dialog* dialog) {
  mDialog = dialog;
  return CX_OK;
}

// Once the dialog is forgotten, the destructor has no link to clear and does not touch a dialog
// that may be gone.
CXResultEnum DialogEffects::Release() {
  Stop();
  mDialog = nullptr;
  return CX_OK;
}

// ---------------------------------------------------------------------------------------
// Dialog

Dialog::Dialog() {
  SetListener(static_cast<WidgetListener*>(this), true);
  mWidget = this;
  mHitLayer->SetHitTestListener(static_cast<layer::HitTestListener*>(this));
}

Dialog::~Dialog() {
  if (mEffects != nullptr) {
    DialogEffects* effects = mEffects;
    // Cleared before Release, so an effect destroyed during that call no longer finds itself in
    // the dialog.
    mEffects = nullptr;
    effects->Release();
  }
  // The hit layer outlives this part by a little; it must not call into it.
  mHitLayer->SetHitTestListener(nullptr);
  SetListener(nullptr, false);
}

::widget::TypeId& Dialog::StaticTypeId() {
  static ::widget::TypeId id = ::widget::TypeId::Derive(Frame::StaticTypeId());
  return id;
}

CXResultEnum Dialog::OnAttached() {
  mClosing = false;
  // Without a name there is no effect to look up, and SetEffects goes straight to OnShown.
  if (mName.empty()) return SetEffects(nullptr);
  DialogEffects* effects = nullptr;
  if (CXResultEnum r = DialogEffectsManager::Instance()->CreateEffects(this, effects); r != CX_OK) {
    // A hidden dialog would keep every click to itself for good: show it plainly instead.
    CX_LOG(u"Dialog \"%s\": its effect could not be built (error %d), shown without it\n")
        << mName << static_cast<int>(r);
    return SetEffects(nullptr);
  }
  return SetEffects(effects);
}

CXResultEnum Dialog::OnFrameDetached() {
  if (mEffects != nullptr) {
    DialogEffects* effects = mEffects;
    mEffects = nullptr;
    return effects->Release();
  }
  return CX_OK;
}

CXResultEnum Dialog::SetEffects(DialogEffects* effects) {
  if (mEffects != nullptr) {
    DialogEffects* old = mEffects;
    mEffects = nullptr;
    // The old effect is released before the new one starts, so the two do not drive the dialog
    // together.
    if (CXResultEnum r = old->Release(); r != CX_OK) return r;
  }
  mEffects = effects;
  if (mEffects == nullptr) return OnShown();
  if (mManager != nullptr) mManager->AddChild(mEffects);
  return mEffects->Show();
}

CXResultEnum Dialog::Hide(bool deleteOnClose) {
  // Stored now because Close reads it later, when the effect's hide has ended.
  mDeleteOnClose = deleteOnClose;
  if (mEffects != nullptr) return mEffects->Hide();
  return Close();
}

CXResultEnum Dialog::Close() {
  if (mClosing) return CX_OK;
  if (mManager == nullptr) {
    CX_LOG(u"Dialog \"%s\": closed while not on screen\n") << mName;
    return CX_OK;
  }
  // Set before the call, so a Close reached from inside RemoveFrame returns early.
  mClosing = true;
  return mManager->RemoveFrame(this, mDeleteOnClose, true);
}

// ---------------------------------------------------------------------------------------
// TrapHitTestListener

CXResultEnum TrapHitTestListener::FocusOwnerFrame() {
  Frame* frame = mOwner != nullptr ? mOwner->GetFrame() : nullptr;
  FrameManager* manager = frame != nullptr ? frame->GetFrameManager() : nullptr;
  // No owner, an owner outside a frame or a frame without a manager leaves nothing to focus, which
  // counts as success.
  if (manager == nullptr) return CX_OK;
  return manager->SetFocusedFrame(frame);
}

CXResultEnum TrapHitTestListener::ClearOwnerHover() {
  Frame* frame = mOwner != nullptr ? mOwner->GetFrame() : nullptr;
  if (frame == nullptr) return CX_OK;
  return frame->SetHoverWidget(nullptr);
}

CXResultEnum TrapHitTestListener::OnMouseDown(const math::Point3&, int32_t) { return FocusOwnerFrame(); }
CXResultEnum TrapHitTestListener::OnMouseDoubleClick(const math::Point3&, int32_t) { return FocusOwnerFrame(); }
CXResultEnum TrapHitTestListener::OnMouseMove(const math::Point3&) { return ClearOwnerHover(); }
CXResultEnum TrapHitTestListener::OnMouseDrag(const math::Point3&) { return ClearOwnerHover(); }

}  // namespace widget
