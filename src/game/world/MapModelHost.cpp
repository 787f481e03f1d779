/*
 * Answers the model's questions from the map and its services, and carries the catalogue's
 * upgrades into records, towers and the economy. The host keeps no state but the map reference, so
 * every answer is current. The upgrade functions copy values out, let the catalogue change the
 * copy and write it back.
 */
#include "game/world/MapModelHost.h"

#include "game/model/BrimProgress.h"
#include "game/model/UpgradeCatalogue.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimTower.h"
#include "game/world/BrimUnlockTable.h"
#include "game/world/Game.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "game/world/WorldListener.h"

int32_t MapModelHost::mode() const { return map_.selection().mode(); }
int32_t MapModelHost::episodeCount() const { return map_.getEpisodeCount(); }

int32_t MapModelHost::episodeLevelCount(int32_t episode, int32_t mode) const {
  return map_.getEpisodeLevelCount(episode, mode);
}

bool MapModelHost::isEpisodeUnlocked(int32_t episode) const { return map_.isEpisodeUnlocked(episode); }

bool MapModelHost::isTowerAllowed(int32_t record) const {
  BrimUnlockTable* table = map_.services().unlockTable();
  // Without an unlock table no tower is allowed.
  return table != nullptr && table->isTowerAllowed(record);
}

bool MapModelHost::isTowerUnlockedForProgress(int32_t record) const {
  BrimUnlockTable* table = map_.services().unlockTable();
  return table != nullptr && table->isTowerUnlockedForProgress(record);
}

BrimProgress* MapModelHost::progress() const { return map_.services().progress(); }
const UpgradeCatalogue* MapModelHost::upgradeCatalogue() const { return map_.services().upgradeCatalogue(); }

// Brings the map in line with a newly chosen profile. The mode is set before the tutorial reload,
// so the listener runs with the new one in place. For the window, equal flags mean a mismatch:
// fullscreen wanted (true) while windowed (true), or neither, and one switch settles it.
void MapModelHost::profileSelected(BrimProgress& progress) {
  const int32_t gems = progress.getGems();
  // The score exists only between createScore() and destroyScore(), so there may be no counter to
  // fill.
  if (map_.economy().score() != nullptr) map_.economy().score()->crystals = gems;
  map_.selection().setMode(progress.getMode());
  reloadTutorial();
  // The window takes the profile's choice, once there is one.
  if (gGame != nullptr && progress.isFullscreen() == gGame->IsWindowedMode()) gGame->SwitchScreenMode();
}

void MapModelHost::reloadTutorial() { map_.listener().reloadTutorial(); }
bool MapModelHost::runsFullscreen() const { return gGame != nullptr && !gGame->IsWindowedMode(); }

namespace {

UpgradeTowerValues ValuesOf(const UnitProto& record) {
  // The values are matched by position, so their order must follow the fields of
  // UpgradeTowerValues.
  return {record.r, record.strength, record.cost, record.cooldown, record.goldIncome, record.speed};
}

}  // namespace

void applyUpgradesToRecord(const UpgradeCatalogue& catalogue, UnitProto& record) {
  // The record's present values are the starting point, so a second call builds on the result of
  // the first.
  UpgradeTowerValues v = ValuesOf(record);
  catalogue.applyToRecord(record.id, v);
  record.r = v.r;
  record.strength = v.strength;
  record.cost = v.cost;
  record.cooldown = v.cooldown;
  record.goldIncome = v.goldIncome;
  record.speed = v.speed;
}

void applyUpgradesToTower(const UpgradeCatalogue& catalogue, BrimTower& tower) {
  const UnitProto* tier = tower.getTierProto(-1);
  if (tier == nullptr || tower.boost() == nullptr) return;
  UpgradeTowerValues boost = ValuesOf(*tower.boost());
  // The catalogue changes a copy of the boost; when it returns false the copy is dropped and the
  // tower stays as it was.
  if (!catalogue.addToBoost(tier->id, ValuesOf(*tier), boost)) return;
  tower.takeUpgradeBoost(boost);
}

void applyUpgradesToMap(const UpgradeCatalogue& catalogue, MapEconomy& economy) {
  const UpgradeMapBonuses bonuses = catalogue.mapBonuses();
  // A bonus the catalogue doesn't set keeps its former value, so old ones go only through
  // clearBonuses(). Extra lives count from the next startLevelLives().
  if (bonuses.maxLives) economy.setMaxLivesBonus(*bonuses.maxLives);
  if (bonuses.enemyCost) economy.setEnemyCostBonus(*bonuses.enemyCost);
  if (bonuses.startBudget) economy.setStartBudgetBonus(*bonuses.startBudget);
}
