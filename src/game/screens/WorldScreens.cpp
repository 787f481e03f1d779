#include "game/screens/WorldScreens.h"

#include <memory>

#include "game/screens/BrimTutorial.h"
#include "game/screens/HUD.h"
#include "game/screens/HUDLevelName.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/GameMode.h"
#include "game/world/GameWindow.h"
#include "game/world/LocalStrings.h"
#include "game/world/TextUtils.h"

namespace {

std::u16string localText(const std::u16string& key) { return LocalStrings::Instance()->get(key); }

// The episode and level line both ends show.
void setResultLevelName(HUDWindow& window, const BrimMap& map) {
  const std::u16string episodeKey = (map.selection().mode() == kModeHardcore ? u"episodeHardcore" : u"episode") +
                                    decimalText(map.selection().episode());
  window.setText(u"levelName", localText(episodeKey) + u" " + decimalText(map.selection().episode() + 1) + u" - " +
                                   decimalText(map.selection().level() + 1));
}

// The mode line of hardcore: the text of the empty key when the sheet gives it one; without,
// the line stays empty rather than asking the table for a key it lacks (which would add an
// empty key to the loose sheet).
std::u16string hardcoreModeText() {
  LocalStrings* strings = LocalStrings::Instance();
  return strings->table.contains(u"") ? strings->get(u"") : std::u16string();
}

// The difficulty and the score lines both ends start with.
void setResultScoreLines(HUDWindow& window, int32_t mode) {
  static const char16_t* const kDifficulty[3] = {u"diff_easy", u"diff_normal", u"diff_hard"};
  window.setText(u"gameName",
                 mode >= kModeEasy && mode <= kModeHard ? localText(kDifficulty[mode]) : hardcoreModeText());
  window.setText(u"killScore", localText(u"game_kill_score") + u"0");
  window.setText(u"goldBonus", u"");
  window.setText(u"lifeBonus", localText(u"game_life_bonus") + u"0");
  window.setText(u"totalScore", localText(u"game_total_score") + u"0");
}

void fillVictory(HUDWindow& window, const BrimMap& map) {
  for (const char16_t* frame : {u"back_lose", u"diffictly_lose", u"defeat_label", u"victory_label"})
    window.setFrameVisible(frame, false);
  window.setText(u"levelResult", localText(u"game_win"));
  window.setFont(screenFont(GameWindow::kMain42_3));
  setResultLevelName(window, map);
  setResultScoreLines(window, map.selection().mode());
}

void fillDefeat(HUDWindow& window, const BrimMap& map) {
  window.setFont(screenFont(GameWindow::kMain42_2));
  for (const char16_t* frame : {u"back_win", u"diffictly", u"victory_label", u"defeat_label"})
    window.setFrameVisible(frame, false);
  window.setFrameVisible(u"diffictly_lose", true);
  window.setText(u"levelResult", localText(u"game_lose"));
  for (const char16_t* frame : {u"star0", u"star1", u"star2"}) window.setFrameVisible(frame, false);
  // The defeat form shows the name box as well; left unset it stood there empty.
  setResultLevelName(window, map);
  setResultScoreLines(window, map.selection().mode());
  window.setText(u"gems",
                 localText(u"gems") + u": " +
                     decimalText(map.economy().score() != nullptr ? map.economy().score()->crystalsEarned : 0));
}

}  // namespace

void WorldScreens::Install() {
  static WorldScreens screens;
  WorldListener::Install(&screens);
}

void WorldScreens::makeHud(BrimMap& map) {
  map.services().setHud(std::make_shared<HUD>());
  for (const char16_t* name : {u"speed_btn_ac", u"pause_btn_ac", u"play_btn_ac", u"options_btn_ac"})
    map.services().hud()->showFrame(name, false);
}

void WorldScreens::updateCoins(BrimMap& map) {
  if (map.services().hud() != nullptr) map.services().hud()->updateCoins();
}

void WorldScreens::updateGems(BrimMap& map) {
  if (map.services().hud() != nullptr) map.services().hud()->updateGems();
}

void WorldScreens::updateMana(BrimMap& map) {
  if (map.services().hud() != nullptr) map.services().hud()->updateMana();
}

void WorldScreens::updateWaves(BrimMap& map) {
  if (map.services().hud() != nullptr) map.services().hud()->updateWaves();
}

bool WorldScreens::showHudFrame(BrimMap& map, const std::u16string& name, bool shown) {
  return map.services().hud() != nullptr && map.services().hud()->showFrame(name, shown);
}

bool WorldScreens::hudFrameCentre(BrimMap& map, const std::u16string& name, float& x, float& y) {
  return map.services().hud() != nullptr && map.services().hud()->frameCentre(name, x, y);
}

void WorldScreens::resetSpellButtons(BrimMap& map) {
  if (map.services().hud() != nullptr) map.services().hud()->resetSpellButtons();
}

void WorldScreens::deleteSpellButtons(BrimMap& map) {
  if (map.services().hud() != nullptr) map.services().hud()->deleteSpellButtons();
}

void WorldScreens::addSpellButton(BrimMap& map, int32_t id) {
  if (map.services().hud() != nullptr) map.services().hud()->addSpellButton(id);
}

void WorldScreens::update(BrimMap& map, float dt) {
  if (map.services().hud() != nullptr) map.services().hud()->update(dt);
  BrimTutorial::Instance()->update(dt);
}

void WorldScreens::drawHud(BrimMap& map, render::Graphics* graphics) {
  if (map.services().hud() == nullptr) return;
  map.services().hud()->draw(graphics);
  map.services().hud()->drawWindows(graphics, 0);
}

void WorldScreens::drawWindows(BrimMap& map, render::Graphics* graphics, int32_t pass) {
  if (map.services().hud() != nullptr) map.services().hud()->drawWindows(graphics, pass);
}

bool WorldScreens::windowUp(const BrimMap& map) {
  return map.services().hud() != nullptr &&
         (map.services().hud()->top() != nullptr || !map.services().hud()->pending.empty());
}

void WorldScreens::onTouchMove(BrimMap& map, int32_t x, int32_t y) {
  if (map.services().hud() != nullptr) map.services().hud()->onTouchMove(x, y);
  BrimTutorial::Instance()->onTouchMove(x, y);
}

void WorldScreens::onTouchDown(BrimMap& map, int32_t x, int32_t y) {
  if (map.services().hud() != nullptr) map.services().hud()->onTouchDown(x, y);
}

void WorldScreens::onTouchUp(BrimMap& map, int32_t x, int32_t y) { map.onTouchUp(x, y); }

void WorldScreens::touchDownOnSplash(BrimMap& map, int32_t x, int32_t y) {
  if (map.services().hud() != nullptr && map.services().hud()->click(x, y) == u"done") {
    map.services().hud()->popWindow();
    map.services().hud()->showMainMenu();
  }
}

void WorldScreens::onWheel(BrimMap& map, int32_t delta) {
  if (map.services().hud() != nullptr) map.services().hud()->onWheel(delta);
}

void WorldScreens::onKeyDown(BrimMap& map, int32_t key) {
  if (map.services().hud() != nullptr) map.services().hud()->onKeyDown(key);
}

void WorldScreens::onChar(BrimMap& map, int32_t character) {
  if (map.services().hud() != nullptr) map.services().hud()->onChar(character);
}

bool WorldScreens::tutorialBlocksWaveCall(const BrimMap& map) {
  return map.services().hud() != nullptr && map.services().hud()->uiBlock != 0 && map.services().hud()->uiBlock != 3;
}

void WorldScreens::pauseGame(BrimMap& map) { map.pauseGame(); }

void WorldScreens::onMessageBoxAction(BrimMap& map, const std::u16string& action) { map.onMessageBoxAction(action); }

void WorldScreens::showSplash(BrimMap& map) {
  if (map.services().hud() != nullptr) map.services().hud()->showSplash();
}

void WorldScreens::showLevelResult(BrimMap& map, bool victory) {
  if (map.services().hud() == nullptr) return;
  HUDWindow* window = map.services().hud()->screens().levelResult();
  map.services().hud()->pushWindow(window);
  if (window == nullptr) return;
  if (victory) fillVictory(*window, map);
  else fillDefeat(*window, map);
}

void WorldScreens::showUnlockMessage(BrimMap& map, const std::vector<int32_t>& ids) {
  if (map.services().hud() != nullptr) map.services().hud()->showUnlockMessage(ids);
}

void WorldScreens::showLevelName() {
  if (GameWindow* board = GameWindow::current()) board->setBanner(new HUDLevelName());
}

void WorldScreens::clearWindows(BrimMap& map) {
  if (map.services().hud() != nullptr) map.services().hud()->clearWindows();
}

void WorldScreens::showLevelLoadFailure(BrimMap& map) {
  if (map.services().hud() == nullptr) return;
  map.services().hud()->showLevelSelect();
  map.services().hud()->showMessage(localText(u"level_load_caption"), localText(u"level_load_failed"),
                                    UiState::kLevelSelect);
}

void WorldScreens::tutorialEvent(const std::u16string& name) { BrimTutorial::Instance()->onEvent(name); }

void WorldScreens::hideTutorial() {
  if (BrimTutorial::Exists()) BrimTutorial::Instance()->hide();
}

void WorldScreens::rewindTutorial() { BrimTutorial::Instance()->rewindSteps(); }

void WorldScreens::reloadTutorial() {
  // Not made here: when it is first used it reads this profile itself.
  if (BrimTutorial::Exists()) BrimTutorial::Instance()->reload();
}
