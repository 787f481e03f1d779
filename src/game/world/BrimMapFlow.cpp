// The screen flow's moves: the only code that writes the map's MapFlow.
#include "game/world/BrimMap.h"
#include "game/world/MapFlow.h"

void BrimMap::enterLoading() {
  flow_.aimedSpell_ = MapFlow::kNoSpell;
  flow_.uiState_ = UiState::kLoading;
  flow_.speed_ = 0.0f;
}

void BrimMap::enterLevel() { flow_.uiState_ = UiState::kPlaying; }

void BrimMap::enterPlay() {
  flow_.speed_ = 1.0f;
  flow_.uiState_ = UiState::kPlaying;
}

void BrimMap::endLevel(bool victory) {
  flow_.speed_ = 0.0f;
  flow_.afterShopAction_ = victory ? AfterShopAction::kNextLevel : AfterShopAction::kRestartLevel;
  flow_.uiState_ = victory ? UiState::kVictory : UiState::kDefeat;
}

void BrimMap::pauseForMenu() {
  flow_.speed_ = 0.0f;
  flow_.uiState_ = UiState::kPauseMenu;
}

void BrimMap::resumeFromPause() { flow_.uiState_ = UiState::kPlaying; }

void BrimMap::openMainMenu() { flow_.uiState_ = UiState::kMainMenu; }
void BrimMap::openEpisodeSelect() { flow_.uiState_ = UiState::kEpisodeSelect; }
void BrimMap::openLevelSelect() { flow_.uiState_ = UiState::kLevelSelect; }
void BrimMap::openSplash() { flow_.uiState_ = UiState::kSplash; }

void BrimMap::openProfiles() {
  flow_.uiState_ = UiState::kProfiles;
  flow_.nameInputReturn_.clear();
}

void BrimMap::openShop() { flow_.uiState_ = UiState::kShop; }

void BrimMap::openShop(const std::u16string& returnTo) {
  flow_.uiState_ = UiState::kShop;
  flow_.shopReturn_ = returnTo;
}

void BrimMap::leaveShopAfterLevel() { flow_.afterShopAction_ = AfterShopAction::kNothing; }

void BrimMap::openUnlockMessage() {
  flow_.uiState_ = UiState::kUnlockMessage;
  flow_.speed_ = 0.0f;
}

void BrimMap::openModal(UiState returnTo) {
  flow_.uiState_ = UiState::kModal;
  flow_.modalReturnState_ = returnTo;
}

void BrimMap::closeModal() { flow_.uiState_ = flow_.modalReturnState_; }

void BrimMap::returnFromMessage(UiState state) { flow_.uiState_ = state; }

void BrimMap::openSpellGemsDialog() {
  flow_.uiState_ = UiState::kSpellGemsDialog;
  flow_.speed_ = 0.0f;
}

void BrimMap::openShopGemsDialog() { flow_.uiState_ = UiState::kShopGemsDialog; }

void BrimMap::closeGemsDialog() {
  flow_.uiState_ = flow_.uiState_ == UiState::kSpellGemsDialog ? UiState::kPlaying : UiState::kShop;
}

void BrimMap::openUpgradeReset() { flow_.uiState_ = UiState::kUpgradeReset; }
void BrimMap::closeUpgradeReset() { flow_.uiState_ = UiState::kShop; }

void BrimMap::offerNameEntryFrom(const std::u16string& screen) { flow_.nameInputReturn_ = screen; }

void BrimMap::openNameEntry(UiState entry) { flow_.uiState_ = entry; }

void BrimMap::openNameEntry(UiState entry, const std::u16string& returnTo) {
  flow_.nameInputReturn_ = returnTo;
  flow_.uiState_ = entry;
}

void BrimMap::typeName(const std::u16string& name) { flow_.enteredName_ = name; }

void BrimMap::leaveNameEntry() {
  const bool toTitle = flow_.nameInputReturn_ == u"mmenu" || flow_.nameInputReturn_ == u"shop";
  flow_.uiState_ = toTitle ? UiState::kMainMenu : UiState::kProfiles;
}

void BrimMap::chooseSpeed(float speed) { flow_.speed_ = speed; }

void BrimMap::aimSpell(int32_t index) { flow_.aimedSpell_ = index; }
void BrimMap::dropSpell() { flow_.aimedSpell_ = MapFlow::kNoSpell; }
