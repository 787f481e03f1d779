#pragma once

#include <cstdint>

struct LevelRecord;

// The level's gold, crystals and score counters with the kill combo. Crystals mirror the
// profile's gems: every change is stored.
class BrimLevelScore {
 public:
  BrimLevelScore() = default;

  // Level start: every counter but crystals and the combo clock.
  void reset();
  void addGold(int32_t n);
  // No balance check: callers check.
  void spendGold(int32_t n);
  void addCrystals(int32_t n);
  // The balance the profile holds, taken at start-up: counted as addCrystals counts it, but
  // not stored, since nothing changed.
  void takeStoredCrystals(int32_t n);
  // Takes nothing beyond the balance; refreshes and stores either way.
  void spendCrystals(int32_t n);
  // A unit died paying gold; kills inside the combo window build a combo.
  void addKill(int32_t gold, float x, float y);
  // Once per map update with the real (unscaled) frame time.
  void tick(float dt);
  // Kill gold, combo gold, life bonus, two zeros, the sixth field untouched, the map's mode.
  void getResult(LevelRecord& out) const;

  int32_t startGold = 0;  // the level's start gold
  int32_t shownGold = 0;
  int32_t killGold = 0;
  int32_t comboGold = 0;
  int32_t spentGold = 0;
  int32_t crystalsEarned = 0;
  int32_t leakedStrength = 0;
  int32_t leaks = 0;
  int32_t gold = 0;
  int32_t crystals = 0;
  float comboWindow = 1.0f;
  int32_t comboCount = 0;
  float sinceKill = 0.0f;

 private:
  void payCombo();
  // The HUD's coin and gem texts follow these counters.
  void refreshCoins();
  void refreshGems();
  void storeCrystals();
};
