#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

class BrimLevelScore;

// The level's economy: the lives, the start budget, the sell factor, the map-wide upgrade
// bonuses and the score counters. Only these operations change them.
class MapEconomy {
 public:
  MapEconomy();
  ~MapEconomy();
  MapEconomy(const MapEconomy&) = delete;
  MapEconomy& operator=(const MapEconomy&) = delete;

  // ---- lives ----
  float lives() const { return lives_; }
  float startLives() const { return startLives_; }
  // The lives the player is shown and rated by, never below 0: a leak stops the count at 0, but
  // a count set directly (a test, a debug key) may lie below it.
  float livesLeft() const { return std::max(lives_, 0.0f); }
  // The level's start: one life in hardcore, else 25 and the upgrade's extra lives.
  void startLevelLives(bool hardcore);
  // A leak of that strength; true when it took the last life (the count then stays at 0).
  bool loseLives(float strength);
  void setLives(float lives);
  void setStartLives(float startLives);

  // ---- the level file's start budget ----
  int32_t budget() const { return budget_; }
  void setBudget(int32_t budget);
  // The budget with the start-budget upgrade.
  int32_t startGold() const;

  // ---- selling ----
  float sellFactor() const { return sellFactor_; }
  void setSellFactor(float sellFactor);

  // ---- map-wide upgrade bonuses ----
  float enemyCostBonus() const { return enemyCostBonus_; }
  float startBudgetBonus() const { return startBudgetBonus_; }
  int32_t maxLivesBonus() const { return maxLivesBonus_; }
  void clearBonuses();
  void setEnemyCostBonus(float bonus);
  void setStartBudgetBonus(float bonus);
  void setMaxLivesBonus(int32_t bonus);

  // ---- score: gold, crystals, kills and combo; null until created ----
  BrimLevelScore* score() const { return score_.get(); }
  void createScore();
  void destroyScore();

 private:
  float lives_ = 0.0f;
  float startLives_ = 0.0f;
  int32_t budget_ = 0;
  float sellFactor_ = 0.5f;
  float enemyCostBonus_ = 0.0f;
  float startBudgetBonus_ = 0.0f;
  int32_t maxLivesBonus_ = 0;
  std::unique_ptr<BrimLevelScore> score_;
};
