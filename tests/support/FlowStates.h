#pragma once
// A screens test that starts in a UI state: the state of the map's screen flow set, and
// nothing else changed (no window made, no speed, no return target), as if the move that
// enters it had been made without its effects. Only tests reach a state this way; the game
// reaches it through the moves of the flow's table.

#include <gtest/gtest.h>

#include "game/screens/HUD.h"
#include "game/screens/ScreenFlow.h"
#include "game/world/BrimMap.h"
#include "game/world/UiState.h"

class ScreenFlowProbe {
 public:
  static void enter(ScreenFlow& flow, UiState state) { flow.uiState_ = state; }
  static void setModalReturn(ScreenFlow& flow, UiState state) { flow.modalReturnState_ = state; }
  static void setShopReturn(ScreenFlow& flow, const std::u16string& screen) { flow.shopReturn_ = screen; }
  // The stack itself, for a test that lays windows on it without their update.
  static std::vector<std::unique_ptr<HUDWindow>>& stack(ScreenFlow& flow) { return flow.stack_; }
};

namespace worldtest {

inline void EnterState(ScreenFlow& flow, UiState state) { ScreenFlowProbe::enter(flow, state); }

// The map's screens in that state. A map without screens shows its level's own state: in
// play after the level's own move, and no other.
inline void EnterState(BrimMap& map, UiState state) {
  if (hudOf(map) != nullptr) {
    EnterState(hudOf(map)->screenFlow(), state);
  } else if (state == UiState::kPlaying) {
    map.enterLevel();
  } else {
    ADD_FAILURE() << "no screens to show UI state " << state;
  }
}

}  // namespace worldtest
