#pragma once

#include <cstdint>
#include <string>

#include "game/world/UiState.h"

class HUDSpellButton;

// What the upgrade shop does when it closes after a level's result window.
enum class AfterShopAction : int32_t {
  kNothing = -1,
  kRestartLevel = 1,
  kNextLevel = 2,
};

// The screen flow: the UI state and where dialogs and screens return to, the game speed,
// the name being typed and the spell button chosen for casting. Only these operations
// change them.
class MapFlow {
 public:
  // The screen or dialog shown (UiState.h).
  UiState uiState() const { return uiState_; }
  void setUiState(UiState state);

  // The state "ok" of a modal message returns to.
  UiState modalReturnState() const { return modalReturnState_; }
  void setModalReturnState(UiState state);

  AfterShopAction afterShopAction() const { return afterShopAction_; }
  void setAfterShopAction(AfterShopAction action);

  // Game speed: 0 stopped, 1 normal, 2 fast.
  float speed() const { return speed_; }
  void setSpeed(float speed);

  // Where a cancelled name entry returns: "mmenu", "levels", "shop" or empty.
  const std::u16string& nameInputReturn() const { return nameInputReturn_; }
  void setNameInputReturn(const std::u16string& where);
  // Where the shop's "back_ac" goes: game, mmenu, levels, episodes.
  const std::u16string& shopReturn() const { return shopReturn_; }
  void setShopReturn(const std::u16string& where);
  // The profile name being typed in the name entry.
  const std::u16string& enteredName() const { return enteredName_; }
  void setEnteredName(const std::u16string& name);

  // The spell button chosen for casting; null for none.
  HUDSpellButton* selectedSpellButton() const { return selectedSpellButton_; }
  void selectSpellButton(HUDSpellButton* button);

 private:
  UiState uiState_ = UiState::kNone;
  UiState modalReturnState_ = UiState::kPlaying;
  AfterShopAction afterShopAction_ = AfterShopAction::kNothing;
  float speed_ = 1.0f;
  std::u16string nameInputReturn_;
  std::u16string shopReturn_;
  std::u16string enteredName_;
  HUDSpellButton* selectedSpellButton_ = nullptr;
};
