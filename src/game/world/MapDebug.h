#pragma once

#include <cstdint>

// The debug switches: the debug keys (the options dialog's cheat button enables them) and
// the two displays they toggle. Only these operations change them.
class MapDebug {
 public:
  uint8_t debugKeysEnabled() const { return debugKeysEnabled_; }
  // Wave timing text and tower marks.
  uint8_t debugShowWaveTimes() const { return debugShowWaveTimes_; }
  // Modifier and tower range circles, unit health numbers.
  uint8_t debugShowRanges() const { return debugShowRanges_; }

  // Everything off.
  void clear();
  void setDebugKeysEnabled(uint8_t enabled);
  void setDebugShowWaveTimes(uint8_t shown);
  void setDebugShowRanges(uint8_t shown);

 private:
  uint8_t debugKeysEnabled_ = 0;
  uint8_t debugShowWaveTimes_ = 0;
  uint8_t debugShowRanges_ = 0;
};

// What the tutorial imposes on the level: the only build spot that opens a menu and the
// drop chance of the units. Only these operations change them.
class MapTutorialRules {
 public:
  // The build-spot index; -1 for none.
  int32_t forcedSpot() const { return forcedSpot_; }
  float dropChanceOverride() const { return dropChanceOverride_; }

  void setForcedSpot(int32_t spot);
  void setDropChanceOverride(float chance);

 private:
  int32_t forcedSpot_ = -1;
  float dropChanceOverride_ = 0.0f;
};
