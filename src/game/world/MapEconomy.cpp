/*
 * Keeps the level's numbers and applies the upgrade bonuses where lives and gold are worked out.
 * The bonuses have to be set before those calls, which read them at that moment.
 */
#include "game/world/MapEconomy.h"

#include "game/world/BrimLevelScore.h"

namespace {

// The lives a level starts with outside hardcore, before the upgrade's extra lives.
constexpr int32_t kStartLives = 25;

}  // namespace

MapEconomy::MapEconomy() = default;
MapEconomy::~MapEconomy() = default;

void MapEconomy::startLevelLives(bool hardcore) {
  // With a bonus of 5 this gives 30 lives; hardcore ignores the bonus.
  lives_ = hardcore ? 1.0f : static_cast<float>(kStartLives + maxLivesBonus_);
  startLives_ = lives_;
}

bool MapEconomy::loseLives(float strength) {
  lives_ -= strength;
  if (lives_ > 0.0f) return false;
  // With 1.5 lives left, a leak of 2 gives -0.5, which becomes 0 and returns true.
  lives_ = 0.0f;
  return true;
}

void MapEconomy::setLives(float lives) { lives_ = lives; }
void MapEconomy::setStartLives(float startLives) { startLives_ = startLives; }

void MapEconomy::setBudget(int32_t budget) { budget_ = budget; }

int32_t MapEconomy::startGold() const {
  // The bonus is a fraction, cut to whole gold: 250 at 0.25 adds 62, giving 312.
  return budget_ + static_cast<int32_t>(static_cast<float>(budget_) * startBudgetBonus_);
}

void MapEconomy::setSellFactor(float sellFactor) { sellFactor_ = sellFactor; }

void MapEconomy::clearBonuses() {
  enemyCostBonus_ = startBudgetBonus_ = 0.0f;
  maxLivesBonus_ = 0;
}

void MapEconomy::setEnemyCostBonus(float bonus) { enemyCostBonus_ = bonus; }
void MapEconomy::setStartBudgetBonus(float bonus) { startBudgetBonus_ = bonus; }
void MapEconomy::setMaxLivesBonus(int32_t bonus) { maxLivesBonus_ = bonus; }

void MapEconomy::createScore() { score_ = std::make_unique<BrimLevelScore>(); }
void MapEconomy::destroyScore() { score_.reset(); }
