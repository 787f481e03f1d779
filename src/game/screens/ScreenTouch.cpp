// The screens' side of the board's input: the press, move and wheel over the HUD, and the
// release handler of the game: what a released button or spot means in each UI state and
// the actions the pause menu's confirmation box confirms.
#include "game/screens/ScreenTouch.h"

#include <string>

#include "corvex/foundation/StringUtils.h"
#include "corvex/render/ParticleEmitter.h"
#include "corvex/scene/OptionsDialog.h"
#include "game/model/BrimProgress.h"
#include "game/model/RecordIds.h"
#include "game/screens/BrimTutorial.h"
#include "game/screens/HUD.h"
#include "game/screens/HUDLevelName.h"
#include "game/screens/HUDSpellButton.h"
#include "game/world/BrimContextMenu.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimMapLayer.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimSpell.h"
#include "game/world/BrimTower.h"
#include "game/world/Game.h"
#include "game/world/GameWindow.h"
#include "game/world/MapActors.h"
#include "game/world/MapFlow.h"
#include "game/world/MapServices.h"
#include "game/world/MapView.h"
#include "game/world/SoundTags.h"
#include "game/world/SpellSheet.h"

namespace {

void play(const std::u16string& tag) { w9::SoundTags::Instance()->play(tag); }

// The one place a spell is cast: its sound, the live spell at the point, the recharge.
void cast(BrimMap& map, HUDSpellButton* button, float x, float y) {
  SpellSheetRow* row =
      map.services().spellSheet() != nullptr ? map.services().spellSheet()->findById(button->spellId) : nullptr;
  play(u"spell" + base::ToWideString(std::to_string(button->spellId)));
  // castSpell takes the record id from the sheet's row, so it is passed over when there is no
  // sheet or the sheet has no row for this button's spell.
  if (row != nullptr) castSpell(row->recordId, x, y);
  button->startRecharge();
  map.dropSpell();
}

}  // namespace

void ScreenInput::onTouchDown(BrimMap& map, int32_t x, int32_t y) {
  HUD* hud = hudOf(map);
  if (hud != nullptr) hud->onTouchMove(x, y);
  BrimTutorial::Instance()->onTouchMove(x, y);
  // Read after the HUD's move above and kept for the whole press; without a HUD the map's own
  // state decides.
  const UiState shown = hud != nullptr ? hud->uiState() : map.uiState();
  if (shown == UiState::kSplash) {
    if (hud != nullptr && hud->click(x, y) == u"done") {
      // Leaving the splash does not end the press: it still goes on to the HUD at the end, where
      // the main menu has been opened by then.
      hud->popWindow();
      hud->showMainMenu();
    }
  } else if (shown == UiState::kPlaying) {
    // While the tutorial holds the screen, calling the next waves is not the player's to do.
    const bool blocked = hud != nullptr && hud->uiBlock != 0 && hud->uiBlock != 3;
    // uiBlock 0 and 3 let the field's press through unblocked; other values, such as 1, pass
    // blocked as true. When the field takes the press, the HUD's own onTouchDown is skipped.
    if (map.pressField(x, y, blocked)) return;
  }
  if (hudOf(map) != nullptr) hudOf(map)->onTouchDown(x, y);
}

void ScreenInput::onTouchMove(BrimMap& map, int32_t x, int32_t y) {
  map.hoverMenu(x, y);
  if (hudOf(map) != nullptr) hudOf(map)->onTouchMove(x, y);
  BrimTutorial::Instance()->onTouchMove(x, y);
}

void ScreenInput::onTouchUp(BrimMap& map, int32_t x, int32_t y) { dispatchTouchUp(map, x, y); }

void ScreenInput::onWheel(BrimMap& map, int32_t delta) {
  if (hudOf(map) != nullptr) hudOf(map)->onWheel(delta);
}

void ScreenInput::onKeyDown(BrimMap& map, int32_t key) {
  if (hudOf(map) != nullptr) hudOf(map)->onKeyDown(key);
}

void ScreenInput::onChar(BrimMap& map, int32_t character) {
  if (hudOf(map) != nullptr) hudOf(map)->onChar(character);
}

// The UI state is read once, so a case that opens another screen does not run that screen's case
// for the same release. Each case settles finish: true hands the release on to the HUD at the end,
// false means the case has used it up.
void dispatchTouchUp(BrimMap& map, int32_t x, int32_t y) {
  BrimTutorial::Instance()->onTouchUp(x, y);
  if (hudOf(map) == nullptr) return;
  // Both pairs of coordinates are needed: the HUD is asked in screen x and y, the play field in
  // map mx and my.
  const float mx = map.view().toMapX(static_cast<float>(x));
  const float my = map.view().toMapY(static_cast<float>(y));
  bool finish = true;
  std::u16string name;
  ScreenFlow& flow = hudOf(map)->screenFlow();
  switch (flow.uiState()) {
    case UiState::kPlaying:
      finish = touchUpInPlay(map, x, y, mx, my);
      break;
    case UiState::kVictory:
    case UiState::kDefeat:
      name = hudOf(map)->click(x, y);
      if (name == u"done" || name == u"close") {
        hudOf(map)->popWindow();
        // A shop opened after a level is left through "return_ac" in touchUpShop, which restarts
        // the level or goes to the next one by the flow's afterShopAction.
        hudOf(map)->showShop(1, u"game");
      } else if (name == u"restart") {
        map.startLevel();
      } else if (name == u"menu") {
        hudOf(map)->popWindow();
        hudOf(map)->showLevelSelect();
      }
      break;
    case UiState::kPauseMenu:
      // The name is also handed to the confirmation box for "restart", "mmenu" and "levels".
      // onMessageBoxAction tells apart these same three words, so a new button that needs
      // confirming must be added in both places.
      name = hudOf(map)->click(x, y);
      if (name == u"resume" || name == u"close") {
        BrimTutorial::Instance()->resume();
        flow.close(ScreenMove::kResume);
        // The release that closed the pause menu must not be passed on as a release over the game
        // beneath it.
        finish = false;
      } else if (name == u"restart" || name == u"mmenu" || name == u"levels") {
        // The menu stays under the box: its buttons take the release, or the pressed one
        // would stay lit after the box closes.
        openEngineDialog(new TMessageBox(u"progress_confirm_text", name));
      } else if (name == u"options") {
        openEngineDialog(new OptionsDialog());
      }
      break;
    case UiState::kEpisodeSelect:
      finish = touchUpEpisodes(map, x, y);
      break;
    case UiState::kLevelSelect:
      finish = touchUpLevels(map, x, y);
      break;
    case UiState::kMainMenu:
      finish = touchUpMainMenu(map, x, y);
      break;
    case UiState::kShop:
      finish = touchUpShop(map, x, y);
      break;
    case UiState::kProfiles:
      finish = touchUpProfiles(map, x, y);
      break;
    case UiState::kNewProfileName:
    case UiState::kRenameProfile:
      finish = touchUpNameEntry(map, x, y);
      break;
    case UiState::kUnlockMessage:
      if (hudOf(map)->click(x, y) == u"ok") {
        flow.close(ScreenMove::kCloseUnlockMessage);
        if (GameWindow* board = map.board()) board->setBanner(new HUDLevelName());
        // Without stored progress the step counts as not done, and the tutorial then hears of a
        // plain window close. The event comes after the close and the banner, so the tutorial
        // reacts to the screen as it is now.
        const bool bought =
            map.services().progress() != nullptr &&
            map.services().progress()->getTutorialStepState(ids::kTutorialBuySpotStep) == TutorialStep::kDone;
        BrimTutorial::Instance()->onEvent(bought ? u"buildspot_bought" : u"unlock_window_close");
      }
      break;
    case UiState::kModal:
      // Asked once: a second ask after the pop would reach the window below.
      if (hudOf(map)->click(x, y) == u"ok") flow.close(ScreenMove::kCloseModal);
      break;
    case UiState::kSpellGemsDialog:
    case UiState::kShopGemsDialog:
      name = hudOf(map)->click(x, y);
      if (name == u"ok" || name == u"cancel") flow.close(ScreenMove::kCloseGemsDialog);
      break;
    case UiState::kUpgradeReset:
      name = hudOf(map)->click(x, y);
      if (name == u"ok") {
        // The box closes before the refund and the refresh, so that refreshTop works on the window
        // below it, with the upgrades already refunded.
        flow.close(ScreenMove::kCloseUpgradeReset);
        map.refundUpgrades();
        hudOf(map)->refreshTop();
      } else if (name == u"cancel") {
        flow.close(ScreenMove::kCloseUpgradeReset);
      }
      break;
    default:
      break;
  }
  // The release goes to whatever the HUD shows now, which may be a screen opened by the case
  // above. The move to (-1, -1), a point off the screen, then keeps a button from staying hovered
  // where the release happened.
  if (finish) {
    hudOf(map)->onTouchUp(x, y);
    hudOf(map)->onTouchMove(-1, -1);
  }
}

// Tries the takers in a fixed order: the recharge offer, an aimed spell, the HUD's named buttons,
// the spell buttons, then the field. An earlier taker returns false, which keeps a tap on a button
// from also acting on the map behind it.
bool touchUpInPlay(BrimMap& map, int32_t x, int32_t y, float mx, float my) {
  // A recharging spell button is offered its recharge once per release; bought, the same
  // release may select it.
  if (HUDSpellButton* recharging = hudOf(map)->rechargingSpellButtonAt(x, y)) recharging->offerRecharge();

  // An aimed spell is cast only where hitTest finds no HUD spot (-1). A release on a spell button
  // goes on below, where it can cancel the aim or change the spell.
  if (HUDSpellButton* aimed = hudOf(map)->aimedSpellButton(); aimed != nullptr && hudOf(map)->hitTest(x, y) == -1) {
    cast(map, aimed, mx, my);
    return false;
  }

  const std::u16string name = hudOf(map)->click(x, y);
  if (!name.empty()) {
    play(u"simple");
    if (name == u"ok") {
      hudOf(map)->popWindow();
      return false;
    }
    if (name == u"options_btn") {
      map.pauseGame();
      return false;
    }
    // These four names take the release with no change of speed, so that it does not fall through
    // to the field.
    if (name == u"pause_btn_ac" || name == u"play_btn_ac" || name == u"options_btn_ac" || name == u"speed_btn_ac")
      return false;
    if (name == u"pause_btn") {
      map.chooseSpeed(0.0f);
      map.updateSpeedButtons();
      return false;
    }
    if (name == u"play_btn") {
      // The tutorial's block is graded: with uiBlock 1 play still works and reports "game_play",
      // while the speed button below needs 0. A blocked button still takes the release.
      if (hudOf(map)->uiBlock == 0 || hudOf(map)->uiBlock == 1) {
        map.chooseSpeed(1.0f);
        map.updateSpeedButtons();
        BrimTutorial::Instance()->onEvent(u"game_play");
      }
      return false;
    }
    if (name == u"speed_btn") {
      if (hudOf(map)->uiBlock == 0) {
        map.chooseSpeed(2.0f);
        map.updateSpeedButtons();
      }
      return false;
    }
  }

  // Spell buttons, by their index on the HUD.
  const int32_t i = hudOf(map)->hitTest(x, y);
  // A second release on the button of the aimed spell cancels it: with spell 2 aimed, a hit on
  // index 2 drops it, while a hit on index 1 goes on to aim spell 1.
  if (map.flow().spellAimed() && map.flow().aimedSpell() == i) {
    map.dropSpell();
    return false;
  }
  if (i != -1) {
    // This check must stay ahead of the indexing below. With three spell buttons, indexes 0 to 2
    // pass, and 3 or -2 ends the release here.
    if (hudOf(map)->uiBlock != 0 || i == -2 || i >= static_cast<int32_t>(hudOf(map)->spellButtons.size())) return false;
    HUDSpellButton* button = hudOf(map)->spellButtons[static_cast<size_t>(i)].get();
    map.aimSpell(i);
    play(u"simple");
    if (map.actors().spellTargetEmitter() != nullptr)
      map.actors().spellTargetEmitter()->SetPosition(button->centreX, button->centreY, 1);
    // This one spell needs no second release to pick a target: it is aimed and cast at once, and
    // cast ends by dropping the aim.
    if (i == ids::kInstantSpellButton) cast(map, button, static_cast<float>(x), static_cast<float>(y));
  }
  // Reached when no spell button was hit, and also after one was aimed or cast; the field's answer
  // then becomes the answer for the whole release.
  return map.releaseOnField(mx, my);
}

// The pause menu was left open under the box, so each action pops it before moving on. An action
// other than the three known words leaves the game as it was.
void onMessageBoxAction(BrimMap& map, const std::u16string& action) {
  if (hudOf(map) == nullptr) return;
  if (action == u"restart") {
    map.endTutorialHint();
    hudOf(map)->popWindow();
    map.startLevel();
  } else if (action == u"mmenu") {
    map.endTutorialHint();
    hudOf(map)->popWindow();
    hudOf(map)->showMainMenu();
  } else if (action == u"levels") {
    map.endTutorialHint();
    hudOf(map)->popWindow();
    hudOf(map)->showLevelSelect();
  }
}
