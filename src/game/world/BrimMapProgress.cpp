// The level map's rules over the player's progress: episode unlocks, the upgrade refund and
// the mode: the map plays one (MapSelection), the profile keeps the one the player chose.
#include <algorithm>
#include <climits>

#include "game/model/BrimProgress.h"
#include "game/model/UpgradeCatalogue.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"

bool BrimMap::isHardcoreUnlocked(int32_t /*episode*/) const { return true; }

void BrimMap::chooseMode(int32_t mode) {
  selection_.setMode(mode);
  if (services_.progress() != nullptr) services_.progress()->setMode(mode);
}

void BrimMap::playStoredMode() {
  if (services_.progress() != nullptr) selection_.setMode(services_.progress()->getMode());
}

bool BrimMap::isEpisodeUnlocked(int32_t episodeId) const {
  if (getEpisodeLevelCount(episodeId) <= 0) return false;
  const int32_t stars = services_.progress() != nullptr ? services_.progress()->totalStars(-1) : 0;
  return stars >= getEpisodeStarsRequired(episodeId) || getEpisodeFlag(episodeId);
}

void BrimMap::refundUpgrades() {
  if (services_.upgradeCatalogue() == nullptr || services_.progress() == nullptr) return;
  int64_t refund = 0;
  for (const UpgradeDef* def : services_.upgradeCatalogue()->upgrades) {
    // The levels as bought, the ones the shop shows in every mode, hardcore included.
    const int32_t bought = services_.progress()->getStoredUpgradeLevel(def->id);
    if (bought < 0) continue;
    for (int32_t i = 0; i <= bought; ++i) {
      const UpgradeStep* step = def->getStep(i);
      if (step == nullptr) break;
      refund += step->costR;
    }
    services_.progress()->setUpgradeLevel(def->id, -1);
  }
  const auto amount = static_cast<int32_t>(std::clamp<int64_t>(refund, INT32_MIN, INT32_MAX));
  if (economy_.score() != nullptr) {
    economy_.score()->addCrystals(amount);  // refreshes the HUD's gems and stores the balance
  } else {
    services_.progress()->addGems(amount);
  }
}
