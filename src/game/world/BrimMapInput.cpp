// The level map's play field under the pointer: presses call waves early, mark units and act
// on the tower menu; moves light the menu's item; releases open and close the spot and tower
// menus. The board's input (BoardInput) calls them.
#include <cmath>
#include <string>

#include "corvex/foundation/StringUtils.h"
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
#include "game/world/MapActors.h"
#include "game/world/MapContent.h"
#include "game/world/MapDebug.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "game/world/MapView.h"
#include "game/world/SoundTags.h"
#include "game/world/WorldListener.h"

namespace {

// A tower is found by a press this close to its anchor.
constexpr float kTowerReach = 50.0f;
// The build spot the tutorial points at in its tower menu step.
constexpr float kTutorialSpotX = 896.0f;
constexpr float kTutorialSpotY = 563.0f;

}  // namespace

bool BrimMap::pressField(int32_t x, int32_t y, bool waveCallBlocked) {
  const int32_t mx = static_cast<int32_t>(view_.toMapX(static_cast<float>(x)));
  const int32_t my = static_cast<int32_t>(view_.toMapY(static_cast<float>(y)));
  if (content_.waveHints() != nullptr &&
      content_.waveHints()->hitTest(static_cast<float>(mx), static_cast<float>(my))) {
    // While the tutorial holds the screen the call is not the player's to make.
    if (waveCallBlocked) return true;
    callWavesEarly(x, y);
  }
  // The unit under the press becomes the towers' preferred target; a miss keeps the mark.
  if (content_.waves() != nullptr) {
    if (BrimUnit* unit = content_.waves()->findUnitAt(mx, my)) actors_.markUnit(unit);
  }
  if (actors_.contextMenu() != nullptr && actors_.contextMenu()->active) {
    actOnMenu(mx, my);
    return true;
  }
  return false;
}

void BrimMap::callWavesEarly(int32_t x, int32_t y) {
  listener_.tutorialEvent(u"wave_forced");
  w9::SoundTags::Instance()->play(u"simple");
  const float clock = content_.waves() != nullptr ? content_.waves()->elapsed : 0.0f;
  // Two gold for every second the player did not wait.
  const int32_t bonus = static_cast<int32_t>(std::trunc((content_.waveHints()->deadline - clock) * 2.0f));
  if (economy_.score() != nullptr) economy_.score()->addGold(bonus);
  if (content_.waves() != nullptr)
    content_.waves()->setElapsed(content_.waveHints()->deadline - content_.waveHints()->offset);
  if (services_.floatingIcons() != nullptr) {
    FloatingIcons::Icon* icon =
        services_.floatingIcons()->add(static_cast<float>(x), static_cast<float>(y), FloatingIcons::kMoneyIcon);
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
        listener_.tutorialEvent(u"tower_built");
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
    if (tower->spot() != nullptr) tower->spot()->visible = true;
    sellTower(tower);
    menu->tower = nullptr;
    return;
  }
  const int32_t stepsLeft = tower->baseRecord() != nullptr ? tower->baseRecord()->tierUpdates - tower->tierSteps() : 0;
  if (stepsLeft > 0) {
    tower->tierStep();
    return;
  }
  tower->clearTierSteps();
  tower->upgrade(v, menu->priceOf(v));
}

BrimTower* BrimMap::findTowerAt(int32_t x, int32_t y) const {
  // Towers keep no collectable items here: income is paid as it comes.
  for (BrimTower* tower : actors_.towers()) {
    if (pointDistance(tower->x(), tower->y(), static_cast<float>(x), static_cast<float>(y)) < kTowerReach) return tower;
  }
  return nullptr;
}

void BrimMap::buyLockedSpot(BrimFrameEntry* spotFrame) {
  SpotDef* def = spotFrame != nullptr ? static_cast<SpotDef*>(spotFrame->record) : nullptr;
  if (def == nullptr) return;
  if (economy_.score()->gold < def->cost_gold || economy_.score()->crystals < def->cost_real) return;
  listener_.tutorialEvent(u"buildspot_bought");
  economy_.score()->spendGold(def->cost_gold);
  economy_.score()->spendCrystals(def->cost_real);
  if (content_.mapLayer() != nullptr) spotFrame->image = content_.mapLayer()->spotImage(0);
  def->free = true;
  if (services_.progress() != nullptr)
    services_.progress()->addOwnedSpot(spotFrame->name, selection_.episode(), selection_.level());
  w9::SoundTags::Instance()->play(u"buySpot");
}

void BrimMap::hoverMenu(int32_t x, int32_t y) {
  if (actors_.contextMenu() != nullptr)
    actors_.contextMenu()->hoverValue = actors_.contextMenu()->hitTest(static_cast<float>(x), static_cast<float>(y));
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

bool BrimMap::releaseOnField(float mx, float my) {
  const int32_t x = static_cast<int32_t>(mx);
  const int32_t y = static_cast<int32_t>(my);
  BrimFrameEntry* spotFrame = content_.mapLayer() != nullptr
                                  ? content_.mapLayer()->findSpriteNear(static_cast<float>(x), static_cast<float>(y))
                                  : nullptr;
  if (spotFrame != nullptr) {
    if (closeOrDropMenu(spotFrame, nullptr)) return false;
    if (tutorialRules_.forcedSpot() != -1 &&
        spotFrame->name != u"#" + base::ToWideString(std::to_string(tutorialRules_.forcedSpot())))
      return false;
    const auto* def = static_cast<const SpotDef*>(spotFrame->record);
    actors_.setContextMenu(std::make_unique<BrimContextMenu>(*this));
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
  if (tower == nullptr) return true;
  if (closeOrDropMenu(nullptr, tower)) return false;
  actors_.setContextMenu(std::make_unique<BrimContextMenu>(*this));
  actors_.contextMenu()->openForTower(tower);
  const auto* def = tower->spot() != nullptr ? static_cast<const SpotDef*>(tower->spot()->record) : nullptr;
  if (def != nullptr && def->x == kTutorialSpotX && def->y == kTutorialSpotY)
    listener_.tutorialEvent(u"tower_select_3");
  actors_.contextMenu()->centreX = tower->x();
  actors_.contextMenu()->centreY = tower->y();
  return true;
}
