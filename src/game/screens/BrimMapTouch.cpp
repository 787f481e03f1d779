// The release handler of the game: what a released button or spot means in each UI state,
// the pause menu and the actions its confirmation box confirms.
#include <string>

#include "Core/Render/ParticleEmitter.h"
#include "foundation/StringUtils.h"
#include "game/model/BrimProgress.h"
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
#include "game/world/SoundTags.h"
#include "game/world/SpellSheet.h"
#include "scene/OptionsDialog.h"

namespace {

// Turns a released button or map spot into an action for the current UI state. onTouchUp hands the
// release to the tutorial, then to one case chosen by the state; play goes to touchUpInPlay, which
// tries spell recharge, spell target, HUD buttons and spell buttons before touchUpOnSpotsAndTowers
// looks at the map. The handlers return whether onTouchUp should still pass the release on to the
// HUD, so false means it is used up. Leaving the pause menu by restart or menu runs in two parts:
// the box opened here, then onMessageBoxAction with the chosen name.
void play(const std::u16string& tag) { w9::SoundTags::Instance()->play(tag); }

// The one place a spell is cast: its sound, the live spell at the point, the recharge.
void cast(BrimMap& map, HUDSpellButton* button, float x, float y) {
  // Null without a spell sheet or a row for this id; then only castSpell is skipped, while the
  // sound, the recharge and the end of aiming still happen.
  SpellSheetRow* row =
      map.services().spellSheet() != nullptr ? map.services().spellSheet()->findById(button->spellId) : nullptr;
  play(u"spell" + base::ToWideString(std::to_string(button->spellId)));
  if (row != nullptr) castSpell(row->recordId, x, y);
  button->startRecharge();
  map.dropSpell();
}

}  // namespace

void BrimMap::onTouchUp(int32_t x, int32_t y) {
  // The tutorial gets the release before the state is looked at, so it runs ahead of any event the
  // cases below send it, and even without a HUD.
  BrimTutorial::Instance()->onTouchUp(x, y);
  if (services_.hud() == nullptr) return;
  const float mx = view_.toMapX(static_cast<float>(x));
  const float my = view_.toMapY(static_cast<float>(y));
  bool finish = true;
  std::u16string name;
  switch (flow_.uiState()) {
    case UiState::kPlaying:
      finish = touchUpInPlay(x, y, mx, my);
      break;
    case UiState::kVictory:
    case UiState::kDefeat:
      name = services_.hud()->click(x, y);
      if (name == u"done" || name == u"close") {
        services_.hud()->popWindow();
        services_.hud()->showShop(1, u"game");
      } else if (name == u"restart") {
        startLevel();
      } else if (name == u"menu") {
        services_.hud()->popWindow();
        services_.hud()->showLevelSelect();
      }
      break;
    case UiState::kPauseMenu:
      name = services_.hud()->click(x, y);
      if (name == u"resume" || name == u"close") {
        BrimTutorial::Instance()->resume();
        services_.hud()->popWindow();
        resumeFromPause();
        // Play goes on with this release used up, so the HUD's own release handling at the end is
        // skipped.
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
      finish = touchUpEpisodes(x, y);
      break;
    case UiState::kLevelSelect:
      finish = touchUpLevels(x, y);
      break;
    case UiState::kMainMenu:
      finish = touchUpMainMenu(x, y);
      break;
    case UiState::kShop:
      finish = touchUpShop(x, y);
      break;
    case UiState::kProfiles:
      finish = touchUpProfiles(x, y);
      break;
    case UiState::kNewProfileName:
    case UiState::kRenameProfile:
      finish = touchUpNameEntry(x, y);
      break;
    case UiState::kUnlockMessage:
      if (services_.hud()->click(x, y) == u"ok") {
        services_.hud()->popWindow();
        enterPlay();
        if (GameWindow* board = GameWindow::current()) board->setBanner(new HUDLevelName());
        // Picks which event the tutorial hears: step 5 done gives "buildspot_bought", while any
        // other state, or no progress store, gives "unlock_window_close".
        const bool bought =
            services_.progress() != nullptr && services_.progress()->getTutorialStepState(5) == TutorialStep::kDone;
        BrimTutorial::Instance()->onEvent(bought ? u"buildspot_bought" : u"unlock_window_close");
      }
      break;
    case UiState::kModal:
      // Asked once: a second ask after the pop would reach the window below.
      if (services_.hud()->click(x, y) == u"ok") {
        services_.hud()->popWindow();
        closeModal();
      }
      break;
    case UiState::kSpellGemsDialog:
    case UiState::kShopGemsDialog:
      name = services_.hud()->click(x, y);
      if (name == u"ok" || name == u"cancel") {
        services_.hud()->popWindow();
        // The spell's dialog paused the level, and it stays paused until the player resumes
        // it, as after the pause menu; the HUD's lit pause button says so.
        const bool toLevel = flow_.uiState() == UiState::kSpellGemsDialog;
        // The state is read into toLevel before this call, because closing the dialog can change
        // what uiState() answers.
        closeGemsDialog();
        if (toLevel) updateSpeedButtons();
      }
      break;
    case UiState::kUpgradeReset:
      name = services_.hud()->click(x, y);
      if (name == u"ok") {
        services_.hud()->popWindow();
        closeUpgradeReset();
        refundUpgrades();
        // Comes after both the pop and the refund, so that it refreshes the window that lay under
        // the question, with the upgrades already refunded.
        services_.hud()->refreshTop();
      } else if (name == u"cancel") {
        services_.hud()->popWindow();
        closeUpgradeReset();
      }
      break;
    default:
      break;
  }
  // Skipped when a handler used the release up. The move to -1, -1 puts the pointer off every
  // button once the HUD has seen the release.
  if (finish) {
    services_.hud()->onTouchUp(x, y);
    services_.hud()->onTouchMove(-1, -1);
  }
}

bool BrimMap::touchUpInPlay(int32_t x, int32_t y, float mx, float my) {
  // A recharging spell button is offered its recharge once per release; bought, the same
  // release may select it.
  if (HUDSpellButton* recharging = services_.hud()->rechargingSpellButtonAt(x, y)) recharging->offerRecharge();

  // With a spell aimed, a release that hits none of the HUD's spots (-1) is its target. Returning
  // here keeps the same tap from also opening a menu on a tower or spot beneath it.
  if (HUDSpellButton* aimed = services_.hud()->aimedSpellButton();
      aimed != nullptr && services_.hud()->hitTest(x, y) == -1) {
    cast(*this, aimed, mx, my);
    return false;
  }

  const std::u16string name = services_.hud()->click(x, y);
  if (!name.empty()) {
    play(u"simple");
    if (name == u"ok") {
      services_.hud()->popWindow();
      return false;
    }
    if (name == u"options_btn") {
      pauseGame();
      return false;
    }
    // These four names do nothing but use up the release, after the click sound. A name that no
    // branch here knows falls through to the spell buttons and the map instead.
    if (name == u"pause_btn_ac" || name == u"play_btn_ac" || name == u"options_btn_ac" || name == u"speed_btn_ac")
      return false;
    if (name == u"pause_btn") {
      chooseSpeed(0.0f);
      updateSpeedButtons();
      return false;
    }
    if (name == u"play_btn") {
      // Play answers at uiBlock 0 and 1 but double speed only at 0, so at 1 the player can start
      // the level and not speed it up. A blocked button still uses up the release.
      if (services_.hud()->uiBlock == 0 || services_.hud()->uiBlock == 1) {
        chooseSpeed(1.0f);
        updateSpeedButtons();
        BrimTutorial::Instance()->onEvent(u"game_play");
      }
      return false;
    }
    if (name == u"speed_btn") {
      if (services_.hud()->uiBlock == 0) {
        chooseSpeed(2.0f);
        updateSpeedButtons();
      }
      return false;
    }
  }

  // Spell buttons, by their index on the HUD.
  const int32_t i = services_.hud()->hitTest(x, y);
  // A second release on the button of the aimed spell takes the aim back: with spell 2 aimed, a
  // hit on 2 drops it, while a hit on 3 goes on to aim 3.
  if (flow_.spellAimed() && flow_.aimedSpell() == i) {
    dropSpell();
    return false;
  }
  if (i != -1) {
    // Must stay ahead of the indexing below: with five buttons only 0 to 4 get through. While
    // uiBlock is not 0, a release on any HUD spot ends here.
    if (services_.hud()->uiBlock != 0 || i == -2 || i >= static_cast<int32_t>(services_.hud()->spellButtons.size()))
      return false;
    HUDSpellButton* button = services_.hud()->spellButtons[static_cast<size_t>(i)].get();
    aimSpell(i);
    play(u"simple");
    if (actors_.spellTargetEmitter() != nullptr)
      actors_.spellTargetEmitter()->SetPosition(button->centreX, button->centreY, 1);
    // The button at index 4 needs no second tap: it is cast within this release, and cast() drops
    // the aim that aimSpell has just set.
    if (i == 4) cast(*this, button, static_cast<float>(x), static_cast<float>(y));
  }
  return touchUpOnSpotsAndTowers(mx, my);
}

// A tap on what the open menu belongs to closes it with its animation; a tap on anything
// else drops it at once, and the next tap opens the new menu.
bool BrimMap::closeOrDropMenu(const BrimFrameEntry* spotFrame, const BrimTower* owner) {
  if (actors_.contextMenu() == nullptr) return false;
  if (!actors_.contextMenu()->active) {
    // Closed already, only waiting for the draw to delete it: it stands for no menu.
    actors_.setContextMenu(nullptr);
    return false;
  }
  // A tower's menu belongs to its tower, so a spot never owns a kTower or kTierStep menu, even if
  // that menu's spot is the same frame. Without that test, such a menu would be closed as the
  // spot's own.
  const bool own = owner != nullptr ? actors_.contextMenu()->tower == owner
                                    : actors_.contextMenu()->kind != BrimContextMenu::kTower &&
                                          actors_.contextMenu()->kind != BrimContextMenu::kTierStep &&
                                          actors_.contextMenu()->spot == spotFrame;
  if (own) {
    actors_.contextMenu()->close();
  } else {
    actors_.contextMenu()->clearItems();
    actors_.setContextMenu(nullptr);
  }
  return true;
}

// Spots are tried before towers, both at the point cut to whole map units: 120.7 becomes 120.
bool BrimMap::touchUpOnSpotsAndTowers(float mx, float my) {
  const int32_t x = static_cast<int32_t>(mx);
  const int32_t y = static_cast<int32_t>(my);
  BrimFrameEntry* spotFrame = content_.mapLayer() != nullptr
                                  ? content_.mapLayer()->findSpriteNear(static_cast<float>(x), static_cast<float>(y))
                                  : nullptr;
  if (spotFrame != nullptr) {
    // Asked before the forced spot, so an open menu can be closed even while the tutorial accepts
    // only one spot.
    if (closeOrDropMenu(spotFrame, nullptr)) return false;
    // -1 forces nothing; a forced spot 3 lets only the frame named "#3" open a menu, and a release
    // on another spot is used up without effect.
    if (tutorialRules_.forcedSpot() != -1 &&
        spotFrame->name != u"#" + base::ToWideString(std::to_string(tutorialRules_.forcedSpot())))
      return false;
    // The cast is unchecked, so the record of a frame found here has to be a SpotDef. A frame
    // without a record counts as free.
    const auto* def = static_cast<const SpotDef*>(spotFrame->record);
    actors_.setContextMenu(std::make_unique<BrimContextMenu>());
    if (def == nullptr || def->free) {
      actors_.contextMenu()->openForSpot(spotFrame);
    } else {
      actors_.contextMenu()->openForLockedSpot(spotFrame);
    }
    actors_.contextMenu()->centreX = spotFrame->x + spotFrame->width / 2;
    actors_.contextMenu()->centreY = spotFrame->y + spotFrame->height / 2;
    return false;
  }
  BrimTower* tower = findTowerAt(x, y);
  // Neither spot nor tower: an open menu is left as it is here, and true lets the HUD have the
  // release.
  if (tower == nullptr) return true;
  if (closeOrDropMenu(nullptr, tower)) return false;
  actors_.setContextMenu(std::make_unique<BrimContextMenu>());
  actors_.contextMenu()->openForTower(tower);
  const auto* def = tower->spot != nullptr ? static_cast<const SpotDef*>(tower->spot->record) : nullptr;
  // Exact comparison, which works because both whole numbers fit a float exactly. The event
  // depends on the spot's position in the level data: move that spot and it is no longer sent.
  if (def != nullptr && def->x == 896.0f && def->y == 563.0f) BrimTutorial::Instance()->onEvent(u"tower_select_3");
  actors_.contextMenu()->centreX = tower->x;
  actors_.contextMenu()->centreY = tower->y;
  return true;
}

// The counterpart of "resume" in onTouchUp, which wakes the tutorial, pops this window and resumes
// the level.
void BrimMap::pauseGame() {
  pauseForMenu();
  updateSpeedButtons();
  BrimTutorial::Instance()->suspend();
  if (services_.hud() != nullptr) services_.hud()->pushWindow(services_.hud()->screens().pauseMenu());
}

// Takes the names onTouchUp gave the confirmation box. The window popped is the pause menu left
// open under it; an unknown action changes nothing.
void BrimMap::onMessageBoxAction(const std::u16string& action) {
  if (services_.hud() == nullptr) return;
  if (action == u"restart") {
    endTutorialHint();
    services_.hud()->popWindow();
    startLevel();
  } else if (action == u"mmenu") {
    endTutorialHint();
    services_.hud()->popWindow();
    services_.hud()->showMainMenu();
  } else if (action == u"levels") {
    endTutorialHint();
    services_.hud()->popWindow();
    services_.hud()->showLevelSelect();
  }
}
