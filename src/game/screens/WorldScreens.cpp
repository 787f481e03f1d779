/*
 * Turns what happens in the world into changes on the map's HUD and in the tutorial singleton.
 * mapMade hands a new HUD to the map, and the later handlers fetch it again through hudOf and do
 * nothing to it when it is absent. Windows such as the pause menu and the level result go through
 * the HUD's screen flow, and the helpers above the handlers fill the result window. The class
 * holds no state: what it shows is read from the map at each call.
 */
#include "game/screens/WorldScreens.h"

#include <memory>

#include "corvex/render/ParticleEmitter.h"
#include "game/model/GameMode.h"
#include "game/model/RecordIds.h"
#include "game/screens/BrimTutorial.h"
#include "game/screens/HUD.h"
#include "game/screens/HUDLevelName.h"
#include "game/screens/ScreenTouch.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/GameWindow.h"
#include "game/world/LocalStrings.h"
#include "game/world/MapActors.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapFlow.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "game/world/TextUtils.h"

namespace {

std::u16string localText(const std::u16string& key) { return LocalStrings::Instance()->get(key); }

// The episode and level line both ends show.
void setResultLevelName(HUDWindow& window, const BrimMap& map) {
  // The key takes the episode's index from 0, the shown line counts from 1: episode 0, level 2 in
  // hardcore looks up "episodeHardcore0" and ends in " 1 - 3".
  const std::u16string episodeKey = (map.selection().mode() == kModeHardcore ? u"episodeHardcore" : u"episode") +
                                    decimalText(map.selection().episode());
  window.setText(u"levelName", localText(episodeKey) + u" " + decimalText(map.selection().episode() + 1) + u" - " +
                                   decimalText(map.selection().level() + 1));
}

// The mode line of hardcore: the text of the empty key when the sheet gives it one; without,
// the line stays empty rather than asking the table for a key it lacks (which would add an
// empty key to the loose sheet).
std::u16string hardcoreModeText() {
  // The table is asked with contains first, because get on a key it lacks would add that key.
  LocalStrings* strings = LocalStrings::Instance();
  return strings->table.contains(u"") ? strings->get(u"") : std::u16string();
}

// The difficulty and the score lines both ends start with.
void setResultScoreLines(HUDWindow& window, int32_t mode) {
  static const char16_t* const kDifficulty[3] = {u"diff_easy", u"diff_normal", u"diff_hard"};
  // The mode itself indexes kDifficulty, so the array's order must follow the mode constants. The
  // range test keeps every other mode, hardcore among them, from reading past the three entries.
  window.setText(u"gameName",
                 mode >= kModeEasy && mode <= kModeHard ? localText(kDifficulty[mode]) : hardcoreModeText());
  // The amounts start at 0 and the gold line starts blank; only the captions are localised here.
  window.setText(u"killScore", localText(u"game_kill_score") + u"0");
  window.setText(u"goldBonus", u"");
  window.setText(u"lifeBonus", localText(u"game_life_bonus") + u"0");
  window.setText(u"totalScore", localText(u"game_total_score") + u"0");
}

// Starts from a form that holds the frames of both outcomes and hides those of defeat. Both label
// frames are hidden, as the localised levelResult text names the outcome.
void fillVictory(HUDWindow& window, const BrimMap& map) {
  for (const char16_t* frame : {u"back_lose", u"diffictly_lose", u"defeat_label", u"victory_label"})
    window.setFrameVisible(frame, false);
  window.setText(u"levelResult", localText(u"game_win"));
  window.setFont(screenFont(GameWindow::kMain42_3));
  setResultLevelName(window, map);
  setResultScoreLines(window, map.selection().mode());
}

// The mirror of fillVictory: it hides the winning frames and the three stars, and adds the line of
// gems earned.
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
  // A map may have no score object; the line then shows 0 gems.
  window.setText(u"gems",
                 localText(u"gems") + u": " +
                     decimalText(map.economy().score() != nullptr ? map.economy().score()->crystalsEarned : 0));
}

}  // namespace

// Must run before the other handlers can show anything, as it gives the map its HUD. The HUD has
// just been set, so hudOf is used here without the null test the others make.
void WorldScreens::mapMade(BrimMap& map) {
  map.services().setScreenData(std::make_unique<HUD>());
  for (const char16_t* name : {u"speed_btn_ac", u"pause_btn_ac", u"play_btn_ac", u"options_btn_ac"})
    hudOf(map)->showFrame(name, false);
}

void WorldScreens::goldChanged(BrimMap& map) {
  if (hudOf(map) != nullptr) hudOf(map)->updateCoins();
}

void WorldScreens::gemsChanged(BrimMap& map) {
  if (hudOf(map) != nullptr) hudOf(map)->updateGems();
}

// Lives are shown by the HUD's updateMana.
void WorldScreens::livesChanged(BrimMap& map) {
  if (hudOf(map) != nullptr) hudOf(map)->updateMana();
}

void WorldScreens::wavesChanged(BrimMap& map) {
  if (hudOf(map) != nullptr) hudOf(map)->updateWaves();
}

// Keeps each button's lit and plain pictures opposite: speed 0 lights pause, 1 play and 2 speed.
// Any other speed, such as 0.5, lights none of the three.
void WorldScreens::speedChanged(BrimMap& map) {
  HUD* hud = hudOf(map);
  if (hud == nullptr) return;
  const float speed = map.flow().speed();
  hud->showFrame(u"play_btn_ac", speed == 1.0f);
  hud->showFrame(u"play_btn", speed != 1.0f);
  hud->showFrame(u"speed_btn_ac", speed == 2.0f);
  hud->showFrame(u"speed_btn", speed != 2.0f);
  hud->showFrame(u"options_btn_ac", false);
  hud->showFrame(u"pause_btn_ac", speed == 0.0f);
  hud->showFrame(u"pause_btn", speed != 0.0f);
  // Play is the fallback here, so the emitter has a button to stand on at any speed.
  const char16_t* lit = speed == 0.0f ? u"pause_btn_ac" : speed == 2.0f ? u"speed_btn_ac" : u"play_btn_ac";
  float x = 0.0f;
  float y = 0.0f;
  // x and y are used only when frameCentre finds the frame; otherwise the emitter stays where it
  // was.
  if (map.actors().activeButtonEmitter() != nullptr && hud->frameCentre(lit, x, y))
    map.actors().activeButtonEmitter()->SetPosition(x, y, 1);
}

void WorldScreens::spellsReady(BrimMap& map) {
  if (hudOf(map) != nullptr) hudOf(map)->resetSpellButtons();
}

// The old buttons go first, so loading the spells again does not add a second set.
void WorldScreens::spellsLoaded(BrimMap& map) {
  if (hudOf(map) == nullptr) return;
  hudOf(map)->deleteSpellButtons();
  // The spell sheet's first five spells, each where the level's unlock table allows it.
  for (int32_t id = 0; id < ids::kSpellButtonCount; ++id) hudOf(map)->addSpellButton(id);
}

// The tutorial is updated even while the map has no HUD.
void WorldScreens::update(BrimMap& map, float dt) {
  if (hudOf(map) != nullptr) hudOf(map)->update(dt);
  BrimTutorial::Instance()->update(dt);
}

// The windows of pass 0 are drawn after the HUD itself, so they lie over it.
void WorldScreens::drawHud(BrimMap& map, render::Graphics* graphics) {
  if (hudOf(map) == nullptr) return;
  hudOf(map)->draw(graphics);
  hudOf(map)->drawWindows(graphics, 0);
}

void WorldScreens::drawWindows(BrimMap& map, render::Graphics* graphics, int32_t pass) {
  if (hudOf(map) != nullptr) hudOf(map)->drawWindows(graphics, pass);
}

// A screen still waiting in the flow counts as up, even when no window is on top yet.
bool WorldScreens::windowUp(const BrimMap& map) {
  return hudOf(map) != nullptr && (hudOf(map)->top() != nullptr || !hudOf(map)->screenFlow().pending().empty());
}

// Without a HUD the answer is the base listener's.
UiState WorldScreens::uiState(const BrimMap& map) {
  return hudOf(map) != nullptr ? hudOf(map)->uiState() : WorldListener::uiState(map);
}

// The tutorial is suspended whether or not there is a HUD to show the menu.
void WorldScreens::gamePaused(BrimMap& map) {
  BrimTutorial::Instance()->suspend();
  if (HUD* hud = hudOf(map))
    hud->screenFlow().show(ScreenMove::kPauseMenu, [hud] { return hud->screens().pauseMenu(); });
}

void WorldScreens::messageBoxConfirmed(BrimMap& map, const std::u16string& action) { onMessageBoxAction(map, action); }

void WorldScreens::gameStarted(BrimMap& map) {
  if (hudOf(map) != nullptr) hudOf(map)->showSplash();
}

// The result window is filled only after the flow has returned it; a null answer leaves nothing to
// fill.
void WorldScreens::levelEnded(BrimMap& map, bool victory) {
  HUD* hud = hudOf(map);
  if (hud == nullptr) return;
  HUDWindow* window = hud->screenFlow().show(ScreenMove::kLevelResult, [hud] { return hud->screens().levelResult(); });
  if (window == nullptr) return;
  if (victory) fillVictory(*window, map);
  else fillDefeat(*window, map);
}

void WorldScreens::towersUnlocked(BrimMap& map, const std::vector<int32_t>& ids) {
  if (hudOf(map) != nullptr) hudOf(map)->showUnlockMessage(ids);
}

// A new banner is made each time a level is shown, and no pointer to it is kept here.
void WorldScreens::levelShown(BrimMap& map) {
  if (GameWindow* board = map.board()) board->setBanner(new HUDLevelName());
}

void WorldScreens::levelStateChanged(BrimMap& map) {
  if (hudOf(map) != nullptr) hudOf(map)->screenFlow().showLevel(map.flow().levelState());
}

void WorldScreens::levelStarting(BrimMap& map) {
  if (hudOf(map) != nullptr) hudOf(map)->clearWindows();
}

// The level select screen is put up before the message, which is given kLevelSelect as its state,
// so the player is left there and not on a board without a level.
void WorldScreens::levelLoadFailed(BrimMap& map) {
  if (hudOf(map) == nullptr) return;
  hudOf(map)->showLevelSelect();
  hudOf(map)->showMessage(localText(u"level_load_caption"), localText(u"level_load_failed"), UiState::kLevelSelect);
}

void WorldScreens::tutorialEvent(const std::u16string& name) { BrimTutorial::Instance()->onEvent(name); }

// Exists is asked first, so that hiding does not create a tutorial that was never used.
void WorldScreens::hideTutorial() {
  if (BrimTutorial::Exists()) BrimTutorial::Instance()->hide();
}

// Unlike hideTutorial, this goes straight to Instance without asking Exists.
void WorldScreens::rewindTutorial() { BrimTutorial::Instance()->rewindSteps(); }

void WorldScreens::reloadTutorial() {
  // Not made here: when it is first used it reads this profile itself.
  if (BrimTutorial::Exists()) BrimTutorial::Instance()->reload();
}
