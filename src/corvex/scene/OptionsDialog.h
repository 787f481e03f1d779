#pragma once

#include <string>

#include "corvex/scene/SableWidgets.h"
#include "corvex/scene/Slider.h"

namespace widget {
class FrameManager;
}

namespace gui {

// Opens a dialog the one safe way: Init, then a deferred modal addition. A dialog whose
// Init fails is logged and deleted, never shown: half built, it could not be closed and
// would keep every click to itself. Returns the Init or addition result.
CXResultEnum OpenModalDialog(widget::FrameManager* manager, widget::Dialog* dialog);

}  // namespace gui

// The engine's options dialog: music and sound volume (sliders and step buttons), window
// or full screen, OK, menu and the debug-keys button. The volumes live in the sound system
// and the player's profile, the mode in the application; each opening reads them again.
class OptionsDialog : public SableDialog, public widget::ButtonListener, public widget::SliderListener {
 public:
  OptionsDialog();
  // Its child widgets, recursively.
  ~OptionsDialog() override;

  // Builds the content from the layout "brim/options"; stops at the first failing step.
  CXResultEnum Init() override;
  CXResultEnum OnClick(widget::Button* button) override;
  // A committed slider value is applied and saved.
  CXResultEnum OnValueChanged(widget::Slider* slider, float value) override;

  SableButton* GetMenuButton() const { return mMenu; }
  SableButton* GetOkButton() const { return mOk; }
  SableButton* GetCheatButton() const { return mCheat; }
  SableButton* GetMusicDownButton() const { return mMusicDown; }
  SableButton* GetMusicUpButton() const { return mMusicUp; }
  SableButton* GetSoundDownButton() const { return mSoundDown; }
  SableButton* GetSoundUpButton() const { return mSoundUp; }
  SableSlider* GetSoundSlider() const { return mSoundSlider; }
  SableSlider* GetMusicSlider() const { return mMusicSlider; }
  SableSwitchButton* GetWindowSwitch() const { return mWindowSwitch; }
  SableSwitchButton* GetFullScreenSwitch() const { return mFullScreenSwitch; }

 private:
  CXResultEnum AddButton(const std::u16string& normal, const std::u16string& over, const std::u16string& shadow,
                         SableButton** out);
  CXResultEnum AddSlider(const std::u16string& bar, const std::u16string& thumb, const std::u16string& frame,
                         const std::u16string& back, SableSlider** out);
  CXResultEnum AddSwitch(const std::u16string& normal, const std::u16string& over, const std::u16string& selected,
                         const std::u16string& shadow, SableSwitchButton** out);
  void SwitchMode();

  SableButton* mMusicDown = nullptr;
  SableButton* mMusicUp = nullptr;
  SableButton* mSoundDown = nullptr;
  SableButton* mSoundUp = nullptr;
  SableButton* mMenu = nullptr;
  SableButton* mOk = nullptr;
  SableButton* mCheat = nullptr;
  SableSlider* mSoundSlider = nullptr;
  SableSlider* mMusicSlider = nullptr;
  SableSwitchButton* mWindowSwitch = nullptr;
  SableSwitchButton* mFullScreenSwitch = nullptr;
};

// The engine's message box: the text of a key with one OK button, or with OK and cancel
// when it carries an action, which OK hands to the game.
class TMessageBox : public SableDialog, public widget::ButtonListener {
 public:
  TMessageBox(const std::u16string& messageKey, const std::u16string& action);
  ~TMessageBox() override;

  // Builds the content from the layout "brim/data/mm".
  CXResultEnum Init() override;
  CXResultEnum OnClick(widget::Button* button) override;

  const std::u16string& GetMessageKey() const { return mMessageKey; }
  const std::u16string& GetAction() const { return mAction; }
  SableButton* GetFirstButton() const { return mFirst; }
  SableButton* GetSecondButton() const { return mSecond; }

 private:
  CXResultEnum AddButton(SableButton** out);

  std::u16string mMessageKey;
  std::u16string mAction;
  SableButton* mFirst = nullptr;
  SableButton* mSecond = nullptr;  // only with an action
};
