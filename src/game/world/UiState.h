#pragma once

#include <cstdint>
#include <iosfwd>

// The screen or dialog the level map shows (`MapFlow::uiState`). The numbers are the game's
// own: logs and checks print them, so they never change.
enum class UiState : int32_t {
  kNone = -1,  // before the splash logos
  kPlaying = 0,
  kVictory = 1,
  kDefeat = 2,
  kLoading = 3,
  kPauseMenu = 4,
  kEpisodeSelect = 5,
  kLevelSelect = 6,
  kMainMenu = 7,
  kShop = 8,
  kUnlockMessage = 11,
  kSplash = 12,
  kProfiles = 13,
  kNewProfileName = 14,
  kRenameProfile = 15,
  kModal = 16,
  kSpellGemsDialog = 19,  // not enough gems for a spell button
  kShopGemsDialog = 20,   // not enough gems in the upgrade shop
  kUpgradeReset = 26,
};

// The number of a state, where one is printed.
constexpr int32_t stateCode(UiState state) { return static_cast<int32_t>(state); }

std::ostream& operator<<(std::ostream& out, UiState state);
