/*
 * Keeps a level's gold, crystals and kill statistics, and pays a bonus for kills in quick
 * succession. addKill counts the kills, and tick closes the combo through payCombo once the gap
 * outgrows comboWindow. The HUD hears of changes through the current map's listener, and only when
 * this is that map's score.
 */
#include "game/world/BrimLevelScore.h"

#include "game/model/BrimProgress.h"
#include "game/world/BrimMap.h"
#include "game/world/Game.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "game/world/WorldListener.h"

void BrimLevelScore::reset() {
  // gold goes to 0, not to startGold, which is left as it is.
  gold = killGold = comboCount = crystalsEarned = comboGold = leaks = spentGold = shownGold = leakedStrength = 0;
}

void BrimLevelScore::addGold(int32_t n) {
  gold += n;
  refreshCoins();
}

void BrimLevelScore::spendGold(int32_t n) {
  spentGold += n;
  gold -= n;
  refreshCoins();
}

void BrimLevelScore::addCrystals(int32_t n) {
  crystals += n;
  crystalsEarned += n;
  refreshGems();
  storeCrystals();
}

void BrimLevelScore::takeStoredCrystals(int32_t n) {
  crystals += n;
  crystalsEarned += n;
  refreshGems();
}

void BrimLevelScore::spendCrystals(int32_t n) {
  // A cost equal to the balance is accepted; a larger one leaves the balance whole.
  if (crystals >= n) crystals -= n;
  refreshGems();
  storeCrystals();
}

void BrimLevelScore::payCombo() {
  if (comboCount > 1) {
    // In single precision, as the payouts were tuned: 5 kills pay 7, 10 pay 13.
    const float scaled = static_cast<float>(comboCount) * 1.3f + 0.5f;
    const int32_t bonus = static_cast<int32_t>(scaled);
    comboGold += bonus;
    gold += bonus;
  }
  // Cleared even for a lone kill, which earns no bonus.
  comboCount = 0;
}

void BrimLevelScore::addKill(int32_t reward, float /*x*/, float /*y*/) {
  if (comboWindow >= sinceKill) {
    comboCount += 1;
  } else {
    payCombo();  // this kill starts no new combo
  }
  killGold += reward;
  gold += reward;
  sinceKill = 0.0f;
  refreshCoins();
}

void BrimLevelScore::tick(float dt) {
  if (shownGold != gold) {
    // Widened to 64 bits so that the difference of two distant values cannot overflow.
    const int64_t diff = static_cast<int64_t>(gold) - shownGold;
    // The step is per update, whatever dt is: a gap of 10 closes in four updates, by 4, 4, 1 and
    // 1.
    const int32_t step = (diff >= 4 || diff <= -4) ? 4 : 1;
    shownGold += diff > 0 ? step : -step;
    refreshCoins();
  }
  sinceKill += dt;
  if (sinceKill > comboWindow) {
    // Restarting the clock lets the first kill after a quiet spell count towards a new combo.
    sinceKill = 0.0f;
    // The bonus comes after this update's step, so shownGold starts moving towards it on the next
    // one.
    payCombo();
  }
}

void BrimLevelScore::getResult(LevelRecord& out) const {
  const BrimMap* map = Game::getMap();
  out.kills = killGold;
  out.combo = comboGold;
  // The fraction is cut after multiplying, so 7.5 lives give 750.
  out.healthBonus = map != nullptr ? static_cast<int32_t>(map->economy().livesLeft() * 100.0f) : 0;
  out.stars = 0;
  out.gems = 0;
  out.mode = map != nullptr ? map->selection().mode() : 0;
}

void BrimLevelScore::refreshCoins() {
  BrimMap* map = Game::getMap();
  if (map != nullptr && map->economy().score() == this) map->listener().goldChanged(*map);
}

void BrimLevelScore::refreshGems() {
  BrimMap* map = Game::getMap();
  if (map != nullptr && map->economy().score() == this) map->listener().gemsChanged(*map);
}

void BrimLevelScore::storeCrystals() {
  BrimMap* map = Game::getMap();
  // Stores the whole balance, not the change.
  if (map != nullptr && map->services().progress() != nullptr) map->services().progress()->setGems(crystals);
}
