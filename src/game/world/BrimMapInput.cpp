// The level map's pointer input: presses call waves early, mark units and act on the tower
// menu; moves feed the menu's hover and the screens; the wheel goes to the windows.
#include <cmath>
#include <string>

#include "foundation/StringUtils.h"
#include "game/model/BrimProgress.h"
#include "game/world/BrimContextMenu.h"
#include "game/world/BrimEffects.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimMapLayer.h"
#include "game/world/BrimPaths.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimTower.h"
#include "game/world/BrimUnit.h"
#include "game/world/BrimWaves.h"
#include "game/world/SoundTags.h"
#include "game/world/WorldListener.h"

void BrimMap::onTouchDown(int32_t x, int32_t y) {
  WorldListener& screens = WorldListener::Current();
  screens.onTouchMove(*this, x, y);
  const int32_t mx = static_cast<int32_t>(view_.toMapX(static_cast<float>(x)));
  const int32_t my = static_cast<int32_t>(view_.toMapY(static_cast<float>(y)));
  if (flow_.uiState() == UiState::kSplash) {
    screens.touchDownOnSplash(*this, x, y);
  } else if (flow_.uiState() == UiState::kPlaying) {
    if (content_.waveHints() != nullptr &&
        content_.waveHints()->hitTest(static_cast<float>(mx), static_cast<float>(my))) {
      // While the tutorial holds the screen the call is not the player's to make.
      if (screens.tutorialBlocksWaveCall(*this)) return;
      callWavesEarly(x, y);
    }
    // The unit under the press becomes the towers' preferred target; a miss keeps the mark.
    if (content_.waves() != nullptr) {
      if (BrimUnit* unit = content_.waves()->findUnitAt(mx, my)) actors_.markUnit(unit);
    }
    if (actors_.contextMenu() != nullptr && actors_.contextMenu()->active) {
      actOnMenu(mx, my);
      return;
    }
  }
  screens.onTouchDown(*this, x, y);
}

void BrimMap::callWavesEarly(int32_t x, int32_t y) {
  WorldListener::Current().tutorialEvent(u"wave_forced");
  w9::SoundTags::Instance()->play(u"simple");
  const float clock = content_.waves() != nullptr ? content_.waves()->elapsed : 0.0f;
  // Two gold for every second the player did not wait.
  const int32_t bonus = static_cast<int32_t>(std::trunc((content_.waveHints()->deadline - clock) * 2.0f));
  if (economy_.score() != nullptr) economy_.score()->addGold(bonus);
  if (content_.waves() != nullptr)
    content_.waves()->setElapsed(content_.waveHints()->deadline - content_.waveHints()->offset);
  if (services_.floatingIcons() != nullptr) {
    FloatingIcons::Icon* icon = services_.floatingIcons()->add(static_cast<float>(x), static_cast<float>(y), 4);
    icon->text = u"+ " + base::ToWideString(std::to_string(bonus));
  }
  content_.waveHints()->clear();
}

void BrimMap::actOnMenu(int32_t mx, int32_t my) {
  BrimContextMenu* menu = actors_.contextMenu();
  const int32_t v = menu->hitTest(static_cast<float>(mx), static_cast<float>(my));
  switch (menu->kind) {
    case BrimContextMenu::kFreeSpot:
      if (v <= 0) {
        menu->close();
        return;
      }
      // A price above the gold keeps the menu open for another choice.
      if (services_.protoDatabase() != nullptr &&
          buildTower(services_.protoDatabase()->findProto(v), menu->spot) != nullptr) {
        WorldListener::Current().tutorialEvent(u"tower_built");
        menu->close();
      }
      return;
    case BrimContextMenu::kLockedSpot:
      if (v <= 0 || economy_.score() == nullptr) {
        menu->close();
        return;
      }
      buyLockedSpot(menu->spot);
      menu->close();
      return;
    default:
      actOnTowerMenu(v);
      menu->close();
      return;
  }
}

void BrimMap::actOnTowerMenu(int32_t v) {
  BrimContextMenu* menu = actors_.contextMenu();
  BrimTower* tower = menu->tower;
  if (tower == nullptr || v < 0) return;
  if (v == 0) {
    if (tower->spot != nullptr) tower->spot->visible = true;
    sellTower(tower);
    menu->tower = nullptr;
    return;
  }
  const int32_t stepsLeft = tower->baseRecord != nullptr ? tower->baseRecord->tierUpdates - tower->tierSteps : 0;
  if (stepsLeft > 0) {
    tower->tierStep();
    return;
  }
  tower->tierSteps = 0;
  tower->upgrade(v, menu->priceOf(v));
}

BrimTower* BrimMap::findTowerAt(int32_t x, int32_t y) const {
  // Towers keep no collectable items here: income is paid as it comes.
  for (BrimTower* tower : actors_.towers()) {
    if (pointDistance(tower->x, tower->y, static_cast<float>(x), static_cast<float>(y)) < 50.0f) return tower;
  }
  return nullptr;
}

void BrimMap::buyLockedSpot(BrimFrameEntry* spotFrame) {
  SpotDef* def = spotFrame != nullptr ? static_cast<SpotDef*>(spotFrame->record) : nullptr;
  if (def == nullptr) return;
  if (economy_.score()->gold < def->cost_gold || economy_.score()->crystals < def->cost_real) return;
  WorldListener::Current().tutorialEvent(u"buildspot_bought");
  economy_.score()->spendGold(def->cost_gold);
  economy_.score()->spendCrystals(def->cost_real);
  if (content_.mapLayer() != nullptr) spotFrame->image = content_.mapLayer()->spotImage(0);
  def->free = true;
  if (services_.progress() != nullptr)
    services_.progress()->addOwnedSpot(spotFrame->name, selection_.episode(), selection_.level());
  w9::SoundTags::Instance()->play(u"buySpot");
}

void BrimMap::onTouchMove(int32_t x, int32_t y) {
  if (actors_.contextMenu() != nullptr)
    actors_.contextMenu()->hoverValue = actors_.contextMenu()->hitTest(static_cast<float>(x), static_cast<float>(y));
  WorldListener::Current().onTouchMove(*this, x, y);
}

void BrimMap::onWheel(int32_t delta) { WorldListener::Current().onWheel(*this, delta); }
