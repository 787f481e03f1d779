/*
 * Builds two dialogs and turns their clicks into game settings. gui::OpenModalDialog runs a
 * dialog's Init, where the widgets are made from the layout, and then gives the dialog to the
 * frame manager. The dialog makes itself the listener of its buttons and sliders, so presses come
 * back through OnClick and slider values through OnValueChanged. Volumes go to the SoundSystem and
 * the game services; the screen mode is switched by the services and then read back for the two
 * switches. Where there are no services, text keys are shown as they are and volumes are not
 * saved.
 */
#include "corvex/scene/OptionsDialog.h"

#include <algorithm>

#include "corvex/foundation/Log.h"
#include "corvex/render/Font.h"
#include "corvex/scene/FrameManager.h"
#include "corvex/scene/GameServices.h"
#include "corvex/scene/TextLayer.h"
#include "corvex/sound/SoundSystem.h"

namespace gui {

// Takes the dialog over from the caller. A null manager counts as a failed build: Init is skipped
// and the dialog is deleted all the same, so the caller must not use its pointer after a failed
// build. A null dialog just gives CX_FAIL.
CXResultEnum OpenModalDialog(widget::FrameManager* manager, widget::Dialog* dialog) {
  if (dialog == nullptr) return CX_FAIL;
  CXResultEnum r = manager != nullptr ? dialog->Init() : CX_FAIL;
  if (r != CX_OK) {
    // The name is read from the dialog itself, so the log has to come before the delete.
    CX_LOG(u"Dialog \"%s\" could not be built (error %d); it is not shown\n")
        << dialog->GetName() << static_cast<int>(r);
    delete dialog;
    return r;
  }
  return manager->AddModalFrame(dialog, true);
}

}  // namespace gui

namespace {

const char16_t kClickSound[] = u"simple";

// The text of a key through the game, the key itself without one.
std::u16string Text(const std::u16string& key) {
  gui::GameServices* services = gui::GetGameServices();
  return services != nullptr ? services->GetLocalString(key) : key;
}

void PlayClick() {
  if (gui::GameServices* services = gui::GetGameServices()) services->PlaySoundTag(kClickSound);
}

// Without services this and the two font getters below give a default-made handle. Code that needs
// the font object itself has to test it for null, as OptionsDialog::Init does for the line height.
resource::ResourceHandle CaptionFont() {
  gui::GameServices* services = gui::GetGameServices();
  return services != nullptr ? services->GetCaptionFont() : resource::ResourceHandle();
}
resource::ResourceHandle TitleFont() {
  gui::GameServices* services = gui::GetGameServices();
  return services != nullptr ? services->GetTitleFont() : resource::ResourceHandle();
}
resource::ResourceHandle LabelFont() {
  gui::GameServices* services = gui::GetGameServices();
  return services != nullptr ? services->GetLabelFont() : resource::ResourceHandle();
}

void SetLetterSpacing(layer::TextLayer* label, float spacing) {
  // The style is copied, changed and set back whole, so the label's other style fields keep their
  // values.
  render::TextStyle style = label->GetStyle();
  style.letterSpacing = spacing;
  label->SetStyle(style);
}

// A label of a switch: centred horizontally, hanging from the switch's origin.
layer::TextLayer* NewSwitchLabel(const resource::ResourceHandle& font, const std::u16string& text) {
  auto* label = new layer::TextLayer(font, text, 0.0f, 0.0f, 2, 1);
  label->SetAlignment(2, 0);
  return label;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// OptionsDialog

OptionsDialog::OptionsDialog() { SetName("Options"); }

OptionsDialog::~OptionsDialog() { Clear(true, true); }

// Init comes before AddChild, so a button that fails to build never joins the dialog and is
// deleted here by hand. The out pointer is written only after the last step has succeeded; on a
// failure the member behind it keeps its old value, null at first.
CXResultEnum OptionsDialog::AddButton(const std::u16string& normal, const std::u16string& over,
                                      const std::u16string& shadow, SableButton** out) {
  auto* button = new SableButton();
  if (CXResultEnum r = button->Init(GetContainer(), normal, over, shadow); r != CX_OK) {
    delete button;
    return r;
  }
  button->SetClickListener(this);
  if (CXResultEnum r = widget::Widget::AddChild(button); r != CX_OK) return r;
  *out = button;
  return CX_OK;
}

CXResultEnum OptionsDialog::AddSlider(const std::u16string& bar, const std::u16string& thumb,
                                      const std::u16string& frame, const std::u16string& back, SableSlider** out) {
  // Both building steps share one result: the back image is tried only when the slider itself was
  // built, and a failure of either deletes the slider before it becomes a child.
  auto* slider = new SableSlider();
  CXResultEnum r = slider->Init(GetContainer(), bar, thumb, frame);
  // The back goes under the bar and the thumb, placed and owned by the slider's own helper.
  if (r == CX_OK) r = slider->GetHelper().AddImage(back, gui::INPUT_TRAP, nullptr, nullptr);
  if (r != CX_OK) {
    delete slider;
    return r;
  }
  slider->SetSliderListener(this);
  if (CXResultEnum added = widget::Widget::AddChild(slider); added != CX_OK) return added;
  *out = slider;
  return CX_OK;
}

// Same order and ownership as AddButton, with a third state image for the selected look. Which of
// the two switches is selected is not decided here but at the end of Init.
CXResultEnum OptionsDialog::AddSwitch(const std::u16string& normal, const std::u16string& over,
                                      const std::u16string& selected, const std::u16string& shadow,
                                      SableSwitchButton** out) {
  auto* button = new SableSwitchButton();
  if (CXResultEnum r = button->Init(GetContainer(), normal, over, selected, shadow); r != CX_OK) {
    delete button;
    return r;
  }
  button->SetClickListener(this);
  if (CXResultEnum r = widget::Widget::AddChild(button); r != CX_OK) return r;
  *out = button;
  return CX_OK;
}

CXResultEnum OptionsDialog::Init() {
  // Has to run before anything else is added: the captions and widgets below are built from what
  // GetContainer returns.
  if (CXResultEnum r = gui::GameControlHelper::Init(u"brim/options", this,
                                                    static_cast<widget::WidgetHitTestListener*>(this), nullptr, true);
      r != CX_OK)
    return r;
  if (CXResultEnum r = AddImageOnTop(u"title", gui::INPUT_NONE, nullptr, nullptr); r != CX_OK) return r;

  const resource::ResourceHandle titleFont = TitleFont();
  const resource::ResourceHandle captionFont = CaptionFont();
  const resource::ResourceHandle labelFont = LabelFont();
  // The table holds pointers to the three font handles, so these are named locals that outlive the
  // loop, not temporaries.
  struct Caption {
    const char16_t* entry;
    const char16_t* key;
    const resource::ResourceHandle* font;
  };
  const Caption captions[] = {
      {u"main_options/options_title", u"options_OptionsTitle", &titleFont},
      {u"main_options/sounds_and_music", u"options_OptionsSounds", &captionFont},
      {u"main_options/game_type", u"options_OptionsGameType", &captionFont},
      {u"main_options/window_type", u"options_OptionsWindowType", &captionFont},
  };
  for (const Caption& c : captions) {
    if (CXResultEnum r = AddCaption(c.entry, c.key, *c.font, nullptr); r != CX_OK) return r;
  }

  // One shadow image name serves all the plain buttons of this dialog.
  const std::u16string shadow = u"buttons/menu/menu_sh";
  if (CXResultEnum r = AddButton(u"buttons/menu/menu_in", u"buttons/menu/menu_ac", shadow, &mMenu); r != CX_OK)
    return r;
  if (CXResultEnum r = AddButton(u"buttons/close/ok_in", u"buttons/close/ok_ac", shadow, &mOk); r != CX_OK) return r;
  if (CXResultEnum r = AddButton(u"buttons/cheat/cheat_in", u"buttons/cheat/cheat_ac", shadow, &mCheat); r != CX_OK)
    return r;
  if (CXResultEnum r = AddCaption(u"buttons/close/close_caption", u"options_OptionsOk", titleFont, nullptr); r != CX_OK)
    return r;

  if (CXResultEnum r = AddSlider(u"main_options/sound/sound_bar", u"main_options/sound/sound_begunok",
                                 u"main_options/sound/sound_frame", u"main_options/sound/sound_back", &mSoundSlider);
      r != CX_OK)
    return r;
  if (CXResultEnum r = AddSlider(u"main_options/music/music_bar", u"main_options/music/music_begunok",
                                 u"main_options/music/music_frame", u"main_options/music/music_back", &mMusicSlider);
      r != CX_OK)
    return r;

  if (CXResultEnum r = AddButton(u"buttons/music_dec/b_in", u"buttons/music_dec/b_ac", shadow, &mMusicDown); r != CX_OK)
    return r;
  if (CXResultEnum r = AddButton(u"buttons/music_inc/b_in", u"buttons/music_inc/b_ac", shadow, &mMusicUp); r != CX_OK)
    return r;
  if (CXResultEnum r = AddButton(u"buttons/sound_dec/b_in", u"buttons/sound_dec/b_ac", shadow, &mSoundDown); r != CX_OK)
    return r;
  if (CXResultEnum r = AddButton(u"buttons/sound_inc/b_in", u"buttons/sound_inc/b_ac", shadow, &mSoundUp); r != CX_OK)
    return r;

  if (CXResultEnum r = AddSwitch(u"main_options/window/window_nonselected", u"main_options/window/window_ac",
                                 u"main_options/window/window_in", u"main_options/window/window_sh", &mWindowSwitch);
      r != CX_OK)
    return r;
  {
    // Two lines on the window switch, through the switch's own helper (it places and owns them).
    layer::TextLayer* caption = NewSwitchLabel(labelFont, Text(u"options_caption"));
    layer::TextLayer* added = NewSwitchLabel(labelFont, Text(u"options_window_add"));
    // The labels are handed to the helper first and adjusted afterwards; the local pointers stay
    // usable because the helper keeps these same objects.
    gui::GameControlHelper& helper = mWindowSwitch->GetHelper();
    helper.AddLayerOnTop(caption, gui::INPUT_NONE, nullptr);
    helper.AddLayerOnTop(added, gui::INPUT_NONE, nullptr);
    const render::Font* font = labelFont.Get<render::Font>();
    const float lineHeight = font != nullptr ? font->GetLineHeight() : 0.0f;
    // Moves the first line up by half its height, less one pixel: a line height of 30 gives -(30 -
    // 2) / 2 = -14. Without a font the height counts as 0 and the result is 1. The second line is
    // not moved, only made smaller.
    caption->SetPositionY(-(lineHeight - 2.0f) / 2.0f);
    added->SetScale(0.6f, 0.6f, 1.0f);
    SetLetterSpacing(added, 2.0f);
    // Comes after the shift, the scale and the spacing, as these can leave a fraction: a line
    // height of 31 gives a y of -14.5.
    caption->AlignToPixels();
    added->AlignToPixels();
  }

  {
    // Does the work of AddSwitch in place, with one more step: the label is put on the switch
    // before the switch joins the dialog. The member is set last, as with the other widgets.
    auto* button = new SableSwitchButton();
    if (CXResultEnum r = button->Init(GetContainer(), u"main_options/fullscreen/fullscreen_nonselected",
                                      u"main_options/fullscreen/fullscreen_ac", u"main_options/fullscreen/main_menu_in",
                                      u"main_options/fullscreen/main_menu_sh");
        r != CX_OK) {
      delete button;
      return r;
    }
    button->SetClickListener(this);
    layer::TextLayer* label = nullptr;
    button->GetHelper().AddLabel(labelFont, Text(u"options_fs"), gui::INPUT_NONE, nullptr, &label);
    SetLetterSpacing(label, 2.0f);
    label->AlignToPixels();
    if (CXResultEnum r = widget::Widget::AddChild(button); r != CX_OK) return r;
    mFullScreenSwitch = button;
  }

  // The values of now: the profile's volumes (1.0 when it has none) and the mode on screen.
  SoundSystem* sound = SoundSystem::Instance();
  gui::GameServices* services = gui::GetGameServices();
  // The sound system is set first and the sliders are then filled from it, so both start from the
  // same volume, and the step buttons, which also read the sound system, agree with the thumbs.
  sound->SetMusicVolume(services != nullptr ? services->GetMusicVolume() : 1.0f);
  sound->SetSoundVolume(services != nullptr ? services->GetSoundVolume() : 1.0f);
  if (CXResultEnum r = mSoundSlider->SetValue(sound->GetSoundVolume(), true); r != CX_OK) return r;
  if (CXResultEnum r = mMusicSlider->SetValue(sound->GetMusicVolume(), true); r != CX_OK) return r;
  // Without services the mode counts as full screen. The two switches always get opposite values
  // here, so exactly one is selected.
  const bool windowed = services != nullptr && services->IsWindowedMode();
  mWindowSwitch->SetSelected(windowed);
  mFullScreenSwitch->SetSelected(!windowed);
  return CX_OK;
}

// Asks the services for the mode twice over: once to change it and once to learn what came of it.
// If the change did not happen, IsWindowedMode still gives the old mode and the switches keep
// their look. Does nothing without services.
void OptionsDialog::SwitchMode() {
  gui::GameServices* services = gui::GetGameServices();
  if (services == nullptr) return;
  // Whatever the switch gave, the switches show the mode now on screen.
  services->SwitchScreenMode();
  const bool windowed = services->IsWindowedMode();
  if (mFullScreenSwitch != nullptr) mFullScreenSwitch->SetSelected(!windowed);
  if (mWindowSwitch != nullptr) mWindowSwitch->SetSelected(windowed);
}

// The click sounds before the button is looked at, so even a null button or one with no branch
// below is heard. The sender is found by comparing its pointer with the members, and the result is
// CX_OK whatever the branch did.
CXResultEnum OptionsDialog::OnClick(widget::Button* button) {
  PlayClick();
  if (button == nullptr) return CX_OK;
  gui::GameServices* services = gui::GetGameServices();
  SoundSystem* sound = SoundSystem::Instance();
  auto is = [button](widget::Button* b) { return b != nullptr && b == button; };
  // Both buttons do the same here: they close the dialog. There is nothing to save at this point,
  // as OnValueChanged has already passed the volumes on.
  if (is(mMenu) || is(mOk)) {
    Hide(true);
  } else if (is(mFullScreenSwitch)) {
    SwitchMode();
  } else if (is(mWindowSwitch)) {
    // When the window would be too large the mode and both switches stay untouched and a message
    // box is opened instead. The box needs no clean-up here if its Init fails, since
    // OpenModalDialog deletes it then.
    if (services != nullptr && services->IsWindowTooLarge()) {
      gui::OpenModalDialog(GetFrameManager(), new TMessageBox(u"IllegalResolutionMessage", u""));
    } else {
      SwitchMode();
    }
  } else if (is(mCheat)) {
    if (services != nullptr) services->SetDebugKeys(true);
  } else if (is(mMusicDown) || is(mMusicUp)) {
    // A step is a quarter of the full volume, counted from the sound system's current value and
    // held within 0 to 1: 0.9 goes up to 1.0, not 1.15, and 0.1 goes down to 0.0. Only the slider
    // gets the new value; applying and saving it is left to OnValueChanged, as after a drag.
    const float step = is(mMusicUp) ? 0.25f : -0.25f;
    const float v = std::min(1.0f, std::max(0.0f, sound->GetMusicVolume() + step));
    if (mMusicSlider != nullptr) mMusicSlider->CommitValue(v, true);
  } else if (is(mSoundDown) || is(mSoundUp)) {
    // Same steps and limits as for the music, on the sound volume and its slider.
    const float step = is(mSoundUp) ? 0.25f : -0.25f;
    const float v = std::min(1.0f, std::max(0.0f, sound->GetSoundVolume() + step));
    if (mSoundSlider != nullptr) mSoundSlider->CommitValue(v, true);
  }
  return CX_OK;
}

// Applies the value to the running sound first and then saves it through the services; without
// services the change is still heard but not kept. A slider that is neither of the two is ignored.
CXResultEnum OptionsDialog::OnValueChanged(widget::Slider* slider, float value) {
  gui::GameServices* services = gui::GetGameServices();
  // The null test matters: casting a null member gives null, so a null sender would otherwise
  // match a slider that has not been built yet.
  if (slider != nullptr && slider == static_cast<widget::Slider*>(mMusicSlider)) {
    SoundSystem::Instance()->SetMusicVolume(value);
    if (services != nullptr) services->SetMusicVolume(value);
  } else if (slider != nullptr && slider == static_cast<widget::Slider*>(mSoundSlider)) {
    SoundSystem::Instance()->SetSoundVolume(value);
    if (services != nullptr) services->SetSoundVolume(value);
  }
  return CX_OK;
}

// ---------------------------------------------------------------------------------------
// TMessageBox

TMessageBox::TMessageBox(const std::u16string& messageKey, const std::u16string& action)
    : mMessageKey(messageKey), mAction(action) {}

TMessageBox::~TMessageBox() { Clear(true, true); }

// Both buttons of the box use the same images and so come out of here in the same place; Init has
// to move each one afterwards. The third name goes into the button's shadow slot, which takes no
// input.
CXResultEnum TMessageBox::AddButton(SableButton** out) {
  auto* button = new SableButton();
  if (CXResultEnum r = button->Init(GetContainer(), u"button/b1_normal", u"button/b1_over", u"button/b1_ok/label");
      r != CX_OK) {
    delete button;
    return r;
  }
  button->SetClickListener(this);
  if (CXResultEnum r = widget::Widget::AddChild(button); r != CX_OK) return r;
  *out = button;
  return CX_OK;
}

// Adds the message, then one or two buttons. The role of mFirst depends on the action: without one
// it is the OK button, with one it is cancel and mSecond is OK. OnClick relies on this split.
CXResultEnum TMessageBox::Init() {
  if (CXResultEnum r = gui::GameControlHelper::Init(u"brim/data/mm", this,
                                                    static_cast<widget::WidgetHitTestListener*>(this), nullptr, true);
      r != CX_OK)
    return r;
  if (CXResultEnum r = AddImageOnTop(u"back", gui::INPUT_NONE, nullptr, nullptr); r != CX_OK) return r;
  layer::TextLayer* message = nullptr;
  if (CXResultEnum r = AddCaption(u"text/message", mMessageKey, LabelFont(), &message); r != CX_OK) return r;
  // Replaces the place AddCaption took from the layout entry; the entry must still exist, or
  // AddCaption fails.
  message->SetPosition(512.0f, 400.0f, 0.0f);

  const resource::ResourceHandle titleFont = TitleFont();
  if (CXResultEnum r = AddButton(&mFirst); r != CX_OK) return r;
  layer::TextLayer* caption = nullptr;
  // With no action the single button stands at x 512, the same x as the message. The caption
  // borrows the cancel entry but shows the OK text, and is then moved onto the button, so the
  // entry's own place does not matter.
  if (mAction.empty()) {
    mFirst->SetPosition(512.0f, 520.0f, 0.0f);
    if (CXResultEnum r = AddCaption(u"button/b1_cancel/label", u"b1_ok", titleFont, &caption); r != CX_OK) return r;
    caption->SetPosition(mFirst->GetPosition());
    return CX_OK;
  }
  // Cancel goes to the right at 636 and OK to the left at 396, 240 apart on the same height. Each
  // caption is moved onto its button only after that button has been placed.
  mFirst->SetPosition(636.0f, 520.0f, 0.0f);
  if (CXResultEnum r = AddCaption(u"button/b1_cancel/label", u"b1_cancel", titleFont, &caption); r != CX_OK) return r;
  caption->SetPosition(mFirst->GetPosition());
  if (CXResultEnum r = AddButton(&mSecond); r != CX_OK) return r;
  mSecond->SetPosition(396.0f, 520.0f, 0.0f);
  if (CXResultEnum r = AddCaption(u"button/b1_ok/label", u"b1_ok", titleFont, &caption); r != CX_OK) return r;
  caption->SetPosition(mSecond->GetPosition());
  return CX_OK;
}

// The first button only closes the box, whether it reads OK or cancel. The second closes it and
// then passes the action on; in a box without an action mSecond stays null and cannot match,
// because a null sender has already returned.
CXResultEnum TMessageBox::OnClick(widget::Button* button) {
  PlayClick();
  if (button == nullptr) return CX_OK;
  if (button == static_cast<widget::Button*>(mFirst)) {
    Hide(true);
  } else if (button == static_cast<widget::Button*>(mSecond)) {
    Hide(true);
    if (gui::GameServices* services = gui::GetGameServices()) services->OnMessageBoxAction(mAction);
  }
  return CX_OK;
}
