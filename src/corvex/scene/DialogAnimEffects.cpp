/*
 * Shows and hides a dialog by playing one animation for each on its layer. The data class reads
 * both animation names from an XML element and creates an effect per dialog, which then moves
 * through its states as OnUpdate advances the time. Setup has to succeed before Show, because
 * Start needs the dialog and the loaded data. Preloaded animations are shared between effects,
 * while time and state belong to each effect.
 */
#include "corvex/scene/DialogAnimEffects.h"

#include <tinyxml2.h>

#include "corvex/foundation/Log.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/resource/ResourceManager.h"
#include "corvex/scene/AnimData.h"

namespace widget {

namespace {

// A load that failed part way can leave null entries, so the entry is checked as well as the
// count.
bool HasSingleObject(const resource::ResourceHandle& handle) {
  auto* anim = handle.Get<animation::AnimData>();
  return anim != nullptr && anim->IsLoaded() && anim->GetObjects().size() == 1 && anim->GetObjects()[0] != nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// DialogAnimEffects

DialogAnimEffects::DialogAnimEffects() : DialogEffects(true, false, true, false) {}

DialogAnimEffects::~DialogAnimEffects() {
  mAnimation.reset();  // before the data it plays
  mShowData.Release();
  mHideData.Release();
}

CXResultEnum DialogAnimEffects::SetDialog(Dialog*) { return CX_FAIL; }

CXResultEnum DialogAnimEffects::Setup(Dialog* dialog, DialogAnimEffectsData* data) {
  // A failed Setup needs no undoing here: CreateEffects destroys the effect, and its destructor
  // leaves the dialog's pointer alone unless it names this effect.
  mDialog = dialog;
  if (data->IsPreload()) {
    mShowData = data->GetShowData();
    mHideData = data->GetHideData();
  } else {
    if (CXResultEnum r = DialogAnimEffectsData::LoadAnimation(data->GetShowName(), mShowData); r != CX_OK) return r;
    if (CXResultEnum r = DialogAnimEffectsData::LoadAnimation(data->GetHideName(), mHideData); r != CX_OK) return r;
  }
  if (!HasSingleObject(mShowData) || !HasSingleObject(mHideData)) {
    CX_LOG(u"Dialog effects: the animations %s and %s must hold exactly one object each\n")
        << data->GetShowName() << data->GetHideName();
    return CX_FAIL;
  }
  return CX_OK;
}

CXResultEnum DialogAnimEffects::Start(const resource::ResourceHandle& data, int32_t state) {
  auto* anim = data.Get<animation::AnimData>();
  if (mDialog == nullptr || anim == nullptr || anim->GetObjects().empty() || anim->GetObjects()[0] == nullptr)
    return CX_FAIL;
  mAnimation.reset();  // gone before the next one takes the layer over
  mAnimation = std::make_unique<animation::LayerAnim>(mDialog->GetLayer(), anim->GetObjects()[0]);
  mTime = anim->GetStartTime();
  mEndTime = anim->GetEndTime();
  // Puts the layer at the first frame at once instead of waiting for the next OnUpdate. The state
  // changes only after this succeeds.
  if (CXResultEnum r = mAnimation->Update(mTime); r != CX_OK) return r;
  mState = state;
  return CX_OK;
}

CXResultEnum DialogAnimEffects::Show() { return Start(mShowData, STATE_SHOWING); }

CXResultEnum DialogAnimEffects::Hide() {
  switch (mState) {
    case STATE_SHOWING:
      mHideRequested = true;
      return CX_OK;
    case STATE_HIDING:
    case STATE_HIDDEN:
      return CX_OK;
    // Covers a dialog that is fully shown and also one whose show was never started.
    default:
      return Start(mHideData, STATE_HIDING);
  }
}

CXResultEnum DialogAnimEffects::OnUpdate(float dt) {
  if (mState != STATE_SHOWING && mState != STATE_HIDING) return CX_OK;
  if (mAnimation == nullptr || mDialog == nullptr) return CX_OK;
  mTime += dt;
  const bool ended = mTime >= mEndTime;
  // Clamping makes the last frame land exactly on the end. With an end time of 0.5, a time of 0.48
  // and a dt of 0.05 give 0.53, which is played as 0.5.
  if (ended) mTime = mEndTime;
  if (CXResultEnum r = mAnimation->Update(mTime); r != CX_OK) return r;
  if (!ended) return CX_OK;

  mAnimation.reset();
  if (mState == STATE_SHOWING) {
    // The state is still STATE_SHOWING during this call, so a Hide made from inside OnShown is
    // only remembered. The check below then starts it, once the state is STATE_SHOWN.
    if (CXResultEnum r = mDialog->OnShown(); r != CX_OK) return r;
    mState = STATE_SHOWN;
    if (mHideRequested) {
      mHideRequested = false;
      return Hide();
    }
    return CX_OK;
  }
  if (CXResultEnum r = mDialog->Close(); r != CX_OK) return r;
  mState = STATE_HIDDEN;
  Stop();  // the frame manager's task drops and deletes it
  return CX_OK;
}

// ---------------------------------------------------------------------------------------
// DialogAnimEffectsData

CXResultEnum DialogAnimEffectsData::LoadAnimation(const std::u16string& name, resource::ResourceHandle& out) {
  out = resource::ResourceManager::Instance()->Get<animation::AnimData>(name);
  auto* anim = out.Get<animation::AnimData>();
  if (anim == nullptr) return CX_FAIL;
  // The renderer is set before Load so that it is in place when the loading code runs.
  anim->SetRender(DialogEffectsManager::Instance()->GetRender());
  // The resource may have been loaded for another dialog already, and is then used as it is.
  if (anim->IsLoaded()) return CX_OK;
  return anim->Load();
}

CXResultEnum DialogAnimEffectsData::Load(const tinyxml2::XMLElement* element) {
  const char* show = element->Attribute("show_anim_data");
  if (show == nullptr) {
    CX_LOG(u"DialogEffects: Data/%s has no \"show_anim_data\" attribute\n") << std::string(element->Name());
    return CX_FAIL;
  }
  mShowName = base::ToWideString(show, base::CODEPAGE_UTF8);
  const char* hide = element->Attribute("hide_anim_data");
  if (hide == nullptr) {
    CX_LOG(u"DialogEffects: Data/%s has no \"hide_anim_data\" attribute\n") << std::string(element->Name());
    return CX_FAIL;
  }
  mHideName = base::ToWideString(hide, base::CODEPAGE_UTF8);
  mPreload = element->Attribute("preload") != nullptr;
  if (!mPreload) return CX_OK;
  // Preloading makes an animation that cannot be loaded fail the entry here. Without it, the same
  // failure appears only when a dialog is set up.
  if (CXResultEnum r = LoadAnimation(mShowName, mShowData); r != CX_OK) return r;
  return LoadAnimation(mHideName, mHideData);
}

CXResultEnum DialogAnimEffectsData::CreateEffects(Dialog* dialog, DialogEffects*& out) {
  // The unique_ptr deletes the effect if Setup fails, and out is then left untouched. After
  // release the effect lives as an auto-deleting task, as its constructor asks.
  auto effects = std::make_unique<DialogAnimEffects>();
  if (CXResultEnum r = effects->Setup(dialog, this); r != CX_OK) return r;
  out = effects.release();
  return CX_OK;
}

}  // namespace widget
