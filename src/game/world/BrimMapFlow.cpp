// The level's side of the screen flow: the only code that writes the map's MapFlow. Each move
// that changes the level's state tells the screens, which show it.
#include "game/world/BrimMap.h"
#include "game/world/MapFlow.h"
#include "game/world/WorldListener.h"

// Keeps the level's state, game speed, aimed spell and after-shop action. The moves that change
// the state set the other fields first and end in setLevelState, so the listener is told when the
// whole change is in place. The moves that touch only the speed, the spell or the shop action tell
// nobody. levelScreen turns a level state into the screen that shows it, with kNone for a map
// without a level.
UiState levelScreen(LevelState state) {
  switch (state) {
    case LevelState::kLoading:
      return UiState::kLoading;
    case LevelState::kPlaying:
      return UiState::kPlaying;
    case LevelState::kWon:
      return UiState::kVictory;
    case LevelState::kLost:
      return UiState::kDefeat;
    case LevelState::kNone:
      break;
  }
  return UiState::kNone;
}

UiState BrimMap::uiState() const { return listener_.uiState(*this); }

void BrimMap::setLevelState(LevelState state) {
  flow_.levelState_ = state;
  listener_.levelStateChanged(*this);
}

void BrimMap::enterLoading() {
  flow_.aimedSpell_ = MapFlow::kNoSpell;
  flow_.speed_ = 0.0f;
  setLevelState(LevelState::kLoading);
}

// Leaves the speed alone: after enterLoading it is still 0, so the level counts as playing while
// its time stands until enterPlay sets 1.
void BrimMap::enterLevel() { setLevelState(LevelState::kPlaying); }

void BrimMap::enterPlay() {
  flow_.speed_ = 1.0f;
  setLevelState(LevelState::kPlaying);
}

void BrimMap::endLevel(bool victory) {
  flow_.speed_ = 0.0f;
  flow_.afterShopAction_ = victory ? AfterShopAction::kNextLevel : AfterShopAction::kRestartLevel;
  setLevelState(victory ? LevelState::kWon : LevelState::kLost);
}

void BrimMap::pauseForMenu() { flow_.speed_ = 0.0f; }

void BrimMap::leaveShopAfterLevel() { flow_.afterShopAction_ = AfterShopAction::kNothing; }

void BrimMap::chooseSpeed(float speed) { flow_.speed_ = speed; }

void BrimMap::aimSpell(int32_t index) { flow_.aimedSpell_ = index; }
void BrimMap::dropSpell() { flow_.aimedSpell_ = MapFlow::kNoSpell; }
