#pragma once
// A test that starts in a screen state reaches it through the map's flow operations.

#include "game/world/BrimMap.h"
#include "game/world/UiState.h"

namespace worldtest {

// The map's flow in that state and nothing else changed: the operation that enters it alone,
// and for the states whose entry also stops time or sets the shop's after-level action
// (loading, the level's two ends, the pause menu, the unlock message, the spell's dialog,
// the profiles, a modal), a message window that goes and gives that state back.
inline void EnterState(BrimMap& map, UiState state) {
  switch (state) {
    case UiState::kPlaying:
      map.enterLevel();
      return;
    case UiState::kEpisodeSelect:
      map.openEpisodeSelect();
      return;
    case UiState::kLevelSelect:
      map.openLevelSelect();
      return;
    case UiState::kMainMenu:
      map.openMainMenu();
      return;
    case UiState::kShop:
      map.openShop();
      return;
    case UiState::kSplash:
      map.openSplash();
      return;
    case UiState::kNewProfileName:
    case UiState::kRenameProfile:
      map.openNameEntry(state);
      return;
    case UiState::kShopGemsDialog:
      map.openShopGemsDialog();
      return;
    case UiState::kUpgradeReset:
      map.openUpgradeReset();
      return;
    default:
      map.returnFromMessage(state);
      return;
  }
}

}  // namespace worldtest
