#pragma once

#include <memory>
#include <string>

#include "corvex/resource/ResourceHandle.h"
#include "corvex/scene/Dialog.h"
#include "corvex/scene/DialogEffectsManager.h"

namespace animation {
class LayerAnim;
}

namespace widget {

class DialogAnimEffectsData;

// Plays a show and a hide animation on the dialog's root layer, from each animation's start
// to its end time, under the frame manager's task.
class DialogAnimEffects : public DialogEffects {
 public:
  enum State : int32_t {
    STATE_SET_UP = 0,
    STATE_SHOWING = 1,
    STATE_SHOWN = 2,
    STATE_HIDING = 3,
    STATE_HIDDEN = 4,
  };

  DialogAnimEffects();
  ~DialogAnimEffects() override;

  CXResultEnum OnUpdate(float dt) override;
  // Refused (1): the dialog comes through Setup.
  CXResultEnum SetDialog(Dialog* dialog) override;
  CXResultEnum Show() override;
  // During the show it is remembered and played right after; while hiding or hidden it is
  // ignored.
  CXResultEnum Hide() override;
  // Takes the data's preloaded animations or loads them; both must hold exactly one object.
  CXResultEnum Setup(Dialog* dialog, DialogAnimEffectsData* data);

  int32_t GetState() const { return mState; }
  float GetTime() const { return mTime; }
  float GetEndTime() const { return mEndTime; }
  bool IsHideRequested() const { return mHideRequested; }
  const resource::ResourceHandle& GetShowData() const { return mShowData; }
  const resource::ResourceHandle& GetHideData() const { return mHideData; }

 private:
  CXResultEnum Start(const resource::ResourceHandle& data, int32_t state);

  resource::ResourceHandle mShowData;
  resource::ResourceHandle mHideData;
  int32_t mState = STATE_SET_UP;
  std::unique_ptr<animation::LayerAnim> mAnimation;
  float mTime = 0.0f;
  float mEndTime = 0.0f;
  bool mHideRequested = false;
};

// Kind "Anim": a show and a hide animation by name, fetched at each dialog's setup or
// preloaded once when the entry has a "preload" attribute (its value does not matter).
class DialogAnimEffectsData : public DialogEffectsData {
 public:
  CXResultEnum Load(const tinyxml2::XMLElement* element) override;
  CXResultEnum CreateEffects(Dialog* dialog, DialogEffects*& out) override;

  // The animation resource of that name, given the renderer and loaded when needed.
  static CXResultEnum LoadAnimation(const std::u16string& name, resource::ResourceHandle& out);

  const std::u16string& GetShowName() const { return mShowName; }
  const std::u16string& GetHideName() const { return mHideName; }
  const resource::ResourceHandle& GetShowData() const { return mShowData; }
  const resource::ResourceHandle& GetHideData() const { return mHideData; }
  bool IsPreload() const { return mPreload; }

 private:
  std::u16string mShowName;
  std::u16string mHideName;
  resource::ResourceHandle mShowData;
  resource::ResourceHandle mHideData;
  bool mPreload = false;
};

}  // namespace widget
