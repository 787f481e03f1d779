#pragma once

#include <cstdint>
#include <string>

#include "game/world/UiState.h"

// What the upgrade shop does when it closes after a level's result window.
enum class AfterShopAction : int32_t {
  kNothing = -1,
  kRestartLevel = 1,
  kNextLevel = 2,
};

// The screen flow: the UI state and where dialogs and screens return to, the game speed,
// the name being typed and the spell aimed. Anyone reads it; the map's flow operations
// (BrimMap.h, BrimMapFlow.cpp) are its only writers, each naming the move it makes.
class MapFlow {
 public:
  // The screen or dialog shown (UiState.h).
  UiState uiState() const { return uiState_; }
  // The state "ok" of a modal message returns to.
  UiState modalReturnState() const { return modalReturnState_; }
  AfterShopAction afterShopAction() const { return afterShopAction_; }
  // Game speed: 0 stopped, 1 normal, 2 fast.
  float speed() const { return speed_; }
  // Where a cancelled name entry returns: "mmenu", "levels", "shop" or empty.
  const std::u16string& nameInputReturn() const { return nameInputReturn_; }
  // Where the shop's "back_ac" goes: game, mmenu, levels, episodes.
  const std::u16string& shopReturn() const { return shopReturn_; }
  // The profile name being typed in the name entry.
  const std::u16string& enteredName() const { return enteredName_; }
  // The HUD index of the spell button aimed for casting; kNoSpell for none.
  static constexpr int32_t kNoSpell = -1;
  int32_t aimedSpell() const { return aimedSpell_; }
  bool spellAimed() const { return aimedSpell_ != kNoSpell; }

 private:
  friend class BrimMap;

  UiState uiState_ = UiState::kNone;
  UiState modalReturnState_ = UiState::kPlaying;
  AfterShopAction afterShopAction_ = AfterShopAction::kNothing;
  float speed_ = 1.0f;
  std::u16string nameInputReturn_;
  std::u16string shopReturn_;
  std::u16string enteredName_;
  int32_t aimedSpell_ = kNoSpell;
};
