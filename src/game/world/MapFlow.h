#pragma once

#include <cstdint>

#include "game/world/UiState.h"

// What the upgrade shop does when it closes after a level's result window.
enum class AfterShopAction : int32_t {
  kNothing = -1,
  kRestartLevel = 1,
  kNextLevel = 2,
};

// The level's own state: none before the first level, then loading, in play, won or lost.
// The screens show it (WorldListener::levelStateChanged); what the player sees beside it is
// theirs (BrimMap::uiState asks them).
enum class LevelState : int32_t {
  kNone,
  kLoading,
  kPlaying,
  kWon,
  kLost,
};

// The level's side of the screen flow: its state, what the shop does after its result window,
// the game speed and the spell aimed. Anyone reads it; the map's flow operations (BrimMap.h,
// BrimMapFlow.cpp) are its only writers, each naming the move it makes.
class MapFlow {
 public:
  LevelState levelState() const { return levelState_; }
  AfterShopAction afterShopAction() const { return afterShopAction_; }
  // Game speed: 0 stopped, 1 normal, 2 fast.
  float speed() const { return speed_; }
  // The HUD index of the spell button aimed for casting; kNoSpell for none.
  static constexpr int32_t kNoSpell = -1;
  int32_t aimedSpell() const { return aimedSpell_; }
  bool spellAimed() const { return aimedSpell_ != kNoSpell; }

 private:
  friend class BrimMap;

  LevelState levelState_ = LevelState::kNone;
  AfterShopAction afterShopAction_ = AfterShopAction::kNothing;
  float speed_ = 1.0f;
  int32_t aimedSpell_ = kNoSpell;
};

// The level's state as a screen shows it when no screen is up (the level's own codes).
UiState levelScreen(LevelState state);
