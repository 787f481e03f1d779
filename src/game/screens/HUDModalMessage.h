#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvex/foundation/OwnedList.h"
#include "game/screens/HUDButton.h"
#include "game/screens/HUDWindow.h"
#include "game/world/UiState.h"

// The captioned buttons of a layout: one styled button per direct subgroup of "button", in
// layout order, captioned with the local string of the subgroup's name; "b2_play" takes the
// large font. Shared by the message boxes, the menus and the name entry.
base::OwnedList<HUDButtonOver> buildCaptionedButtons(file::ImageContainer* container);
// The click name of the first captioned button hit, after the click sound; "" (and no
// sound) for none.
std::u16string captionedClick(const base::OwnedList<HUDButtonOver>& buttons, int32_t x, int32_t y);

// A window whose answers come from captioned buttons only: it owns them, draws them over its
// frames and passes them the pointer.
class HUDCaptionedWindow : public HUDWindow {
 public:
  ~HUDCaptionedWindow() override;

  void draw(render::Graphics* graphics) override;
  void update(float dt) override;
  void onTouchMove(int32_t x, int32_t y) override;
  void onTouchUp(int32_t x, int32_t y) override;
  void onTouchDown(int32_t x, int32_t y) override;
  // The first captioned button hit, after the click sound; "" (and no sound) for none.
  std::u16string click(int32_t x, int32_t y) override;

  base::OwnedList<HUDButtonOver> captioned;  // layout order

 protected:
  // The pointer as the board last saw it, for windows that follow it between moves.
  void followBoardPointer();
};

// A notice from "brim/data/mm" with one button ("ok"). It keeps the UI state it was made
// with (-1: none) and gives it back when it leaves the window stack, popped or closed.
// Its captioned buttons: 0 refuses, 1 accepts.
class HUDModalMessage : public HUDCaptionedWindow {
 public:
  HUDModalMessage(const std::u16string& caption, const std::u16string& message, UiState returnTo);

  UiState givesBack() const override { return returnState; }

  // Follows the board's last pointer, then the buttons' hover.
  void update(float dt) override;
  virtual void onYes() {}
  virtual void onNo() {}

  void close() { alive = 0; }

  UiState returnState = UiState::kNone;
};

// The same box with both answers; a release over a button answers no (0) or yes (1).
class HUDModalDialog : public HUDModalMessage {
 public:
  HUDModalDialog(const std::u16string& caption, const std::u16string& message);
  void onTouchUp(int32_t x, int32_t y) override;
  void onYes() override { close(); }
  void onNo() override { close(); }
};

// Deletes the current profile on yes; the screen below reads its slots again.
class HUDConfirmProfileDeletionDialog : public HUDModalDialog {
 public:
  HUDConfirmProfileDeletionDialog();
  void onYes() override;
};

// Resets the current profile on yes and starts again from the main menu.
class HUDConfirmProfileResetDialog : public HUDModalDialog {
 public:
  HUDConfirmProfileResetDialog();
  void onYes() override;
};

// Switches the tutorial off on yes; no lets its skip button react again.
class HUDConfirmTutorialCancelDialog : public HUDModalDialog {
 public:
  HUDConfirmTutorialCancelDialog();
  void onYes() override;
  void onNo() override;
};
