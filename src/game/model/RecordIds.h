#pragma once

#include <array>
#include <cstdint>

// The ids of the data that the code knows by number. The sheets give every other record, spell,
// upgrade and tutorial step its id freely; these have a fixed role, so the data must keep them.
namespace ids {

// The base record of each of the four tower kinds. They have fixed places in the build menu;
// a kind's tiers are its base plus 1 and 2 (ranks) or 100 and 200 (the two branches).
constexpr int32_t kTowerKind1 = 10000;
constexpr int32_t kTowerKind2 = 20000;
constexpr int32_t kTowerKind3 = 30000;
constexpr int32_t kTowerKind4 = 40000;

// The unit a portal summons (whatever the summoner's ammunition), the child a carrier releases
// and the unit a raiser raises.
constexpr int32_t kSummonedUnit = 0;
constexpr int32_t kCarrierChildUnit = 11;
constexpr int32_t kRaisedUnit = 39;

// Flying units, by the shadow drawn under them.
constexpr std::array<int32_t, 4> kWyvernShadowUnits = {3, 30, 31, 38};
constexpr std::array<int32_t, 3> kDragonShadowUnits = {10, 32, 33};

// The towers the first level of the first episode announces in hardcore.
constexpr std::array<int32_t, 3> kHardcoreFirstTowers = {36, 37, 38};

// The spell record of the tower boost: its time scale also paces the hammer effect.
constexpr int32_t kTowerBoostSpell = 3004;

// The spell buttons are 0 to 4, the sheet's first five spells. The last casts at once, where it
// is released, and only while a tower stands.
constexpr int32_t kSpellButtonCount = 5;
constexpr int32_t kInstantSpellButton = 4;

// The shop upgrade that halves the price of an instant recharge.
constexpr int32_t kHalfPriceRechargeUpgrade = 28;

// Tutorial steps. Step 5 teaches buying a locked spot, step 51 follows it; the level-start
// rewind knows steps 0 to 8 and 51.
constexpr int32_t kTutorialBuySpotStep = 5;
constexpr int32_t kTutorialAfterBuySpotStep = 51;

}  // namespace ids
