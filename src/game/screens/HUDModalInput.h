#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/screens/HUDModalMessage.h"

class BrimFrameEntry;
class HUDButtonOver;

// The box in which a profile name is typed: a new profile's (kNewProfileName) or the current
// one's new name (kRenameProfile). The name keeps in step with the level map's pending name; "ok"
// creates or renames the profile and moves on to the screen the entry was opened for.
// Its captioned buttons: 0 "cancel", 1 "ok".
class HUDModalInput : public HUDCaptionedWindow {
 public:
  static constexpr size_t kMaxLength = 16;

  // The starting text follows the UI state.
  HUDModalInput();

  // Not empty and no profile of the file, the default one included, has the name.
  bool isNameAcceptable() const;

  void draw(render::Graphics* graphics) override;
  void update(float dt) override;
  void onTouchMove(int32_t x, int32_t y) override;
  // One UTF-16 unit: only digits, Latin letters and the basic Cyrillic letters the name
  // font can draw are taken.
  void onChar(int32_t character) override;
  // Backspace removes the last character.
  void onKeyDown(int32_t key) override;
  std::u16string click(int32_t x, int32_t y) override;

  BrimFrameEntry* inputFrame = nullptr;  // one of the frames; null without a name field
  std::u16string text;

 private:
  void setPendingName();
  void showOk();
};
