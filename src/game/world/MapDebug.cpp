/*
 * Stores the debug switches and the tutorial's rules as given, unchecked; clear() resets the three
 * switches only, the tutorial rules being a class of their own.
 */
#include "game/world/MapDebug.h"

void MapDebug::clear() { debugKeysEnabled_ = debugShowWaveTimes_ = debugShowRanges_ = 0; }
void MapDebug::setDebugKeysEnabled(uint8_t enabled) { debugKeysEnabled_ = enabled; }
void MapDebug::setDebugShowWaveTimes(uint8_t shown) { debugShowWaveTimes_ = shown; }
void MapDebug::setDebugShowRanges(uint8_t shown) { debugShowRanges_ = shown; }

void MapTutorialRules::setForcedSpot(int32_t spot) { forcedSpot_ = spot; }
void MapTutorialRules::setDropChanceOverride(float chance) { dropChanceOverride_ = chance; }
