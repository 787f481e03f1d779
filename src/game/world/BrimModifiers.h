#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvex/foundation/OwnedList.h"
#include "game/world/BrimPaths.h"

class BrimBullet;
class BrimEffect;
class BrimMap;
class BrimTower;
class BrimUnit;
class BrimWaveProto;

// A timed effect applied again and again: each update moves its clock, applies the effect
// once per period and switches it off once its duration is over. Units, the level map and
// towers hold lists of them.
class BrimModifier {
 public:
  // The kind of the map's splash (area damage) modifiers, which the drawing fades out.
  static constexpr int32_t kSplash = 101;
  // Kind 0, active, not an ability, no time run yet, every update (period -1), no area.
  BrimModifier(const std::string& name, float value, float duration, BrimTower* owner);
  virtual ~BrimModifier();
  BrimModifier(const BrimModifier&) = delete;
  BrimModifier& operator=(const BrimModifier&) = delete;

  // The map is the one the modifier acts on; unit is the holder for a unit's modifiers and
  // null for the map's and a tower's.
  virtual void update(BrimMap& map, BrimUnit* unit, float dt);
  virtual void apply(BrimMap& map, BrimUnit* unit, float dt);
  // A tower is going away: whatever points at it lets go. The owner is forgotten but the
  // modifier stays "of a tower": it matches neither a live tower nor "no owner".
  virtual void onObjectRemoved(const BrimTower* tower);
  // The map deletes an effect this modifier may have started.
  virtual void forgetEffect(const BrimEffect* /*effect*/) {}

  // Placed by the same tower (or both by none), and that tower still standing.
  bool sameOwner(const BrimModifier& other) const;
  // Units whose drawn position lies within half the area diameter of the area centre.
  std::vector<BrimUnit*> unitsInArea(const BrimMap& map) const;

  // What every update reads comes first, within 32 bytes of the object's start: the map's
  // list holds hundreds of modifiers that mostly only count time, each on a line of its own.
  uint8_t active = 1;
  uint8_t ability = 0;     // the units' own abilities, which the acceptance test passes over
  bool ownerGone = false;  // the owner was sold
  int32_t kind = 0;        // kSplash marks a splash; the teleport keeps its phase here
  float elapsed = 0.0f;
  float tick = 0.0f;
  float period = -1.0f;   // seconds; -1 every update
  float duration = 0.0f;  // seconds; -1 for ever
  float value = 0.0f;
  float areaX = 0.0f;
  float areaY = 0.0f;
  float areaDiameter = 0.0f;
  BrimTower* owner = nullptr;
  std::string name;
};

// ---- on units ----

// Damage of value every period, with the dot mark on the unit.
class DotModifier : public BrimModifier {
 public:
  DotModifier(const std::string& name, float value, float duration, BrimTower* owner, float period);
  void apply(BrimMap& map, BrimUnit* unit, float dt) override;
};

// Half the record's speed off while it lasts.
class StunModifier : public BrimModifier {
 public:
  StunModifier(const std::string& name, float value, float duration, BrimTower* owner);
  void apply(BrimMap& map, BrimUnit* unit, float dt) override;
};

// The unit stands still while it lasts.
class HoldModifier : public BrimModifier {
 public:
  HoldModifier(const std::string& name, float value, float duration, BrimTower* owner);
  void apply(BrimMap& map, BrimUnit* unit, float dt) override;
};

// The teleport beam's hold: the unit stands, portals open at its place and at the route's
// start, then it goes back to the start of its route and walks again.
class HoldAndTeleport : public BrimModifier {
 public:
  HoldAndTeleport(float duration, BrimTower* owner);
  ~HoldAndTeleport() override;
  void update(BrimMap& map, BrimUnit* unit, float dt) override;
  void apply(BrimMap& map, BrimUnit* unit, float dt) override;
  void onObjectRemoved(const BrimTower* tower) override;
  void forgetEffect(const BrimEffect* effect) override;

  // The phases, kept in kind: the unit held, the teleport due, the teleport done.
  static constexpr int32_t kHolding = 0;
  static constexpr int32_t kTeleportDue = 1;
  static constexpr int32_t kTeleported = 2;

  BrimEffect* startPortal = nullptr;  // in the map's sprite effects
  BrimEffect* unitPortal = nullptr;
};

// The units' own abilities, made at spawn: for ever, no owner, every record "cooldown".
class AbilityModifier : public BrimModifier {
 public:
  explicit AbilityModifier(float period);
};

// Other units near the unit walk twice as fast for a while.
class HasteAreaModifier : public AbilityModifier {
 public:
  using AbilityModifier::AbilityModifier;
  void apply(BrimMap& map, BrimUnit* unit, float dt) override;
};

// Heals the hurt units near it by a tenth of their health, then casts.
class HealerModifier : public AbilityModifier {
 public:
  using AbilityModifier::AbilityModifier;
  void apply(BrimMap& map, BrimUnit* unit, float dt) override;
};

// The unit heals itself by a tenth of its health.
class RegenModifier : public AbilityModifier {
 public:
  using AbilityModifier::AbilityModifier;
  void apply(BrimMap& map, BrimUnit* unit, float dt) override;
};

// The unit turns invisible; already on its first update.
class InvisibleModifier : public AbilityModifier {
 public:
  explicit InvisibleModifier(float period);
  void apply(BrimMap& map, BrimUnit* unit, float dt) override;
};

// Other units near the unit turn invisible.
class InvisibleAreaModifier : public AbilityModifier {
 public:
  using AbilityModifier::AbilityModifier;
  void apply(BrimMap& map, BrimUnit* unit, float dt) override;
};

// The unit casts and opens a portal that releases units of its "ammoid" record.
class ShamanModifier : public AbilityModifier {
 public:
  using AbilityModifier::AbilityModifier;
  void apply(BrimMap& map, BrimUnit* unit, float dt) override;
};

// A portal in the map's list, where its summoner stood: one new unit every period of the
// summon record's "speed" for its "cooldown", walking on from that place.
class ShamanPortal : public BrimModifier {
 public:
  ShamanPortal(BrimMap& map, const BrimUnit& summoner, int32_t summonRecord);
  ~ShamanPortal() override;
  void update(BrimMap& map, BrimUnit* unit, float dt) override;
  void apply(BrimMap& map, BrimUnit* unit, float dt) override;
  void forgetEffect(const BrimEffect* effect) override;

  float laneY = 0.0f;
  BrimWaveProto* wave = nullptr;
  BrimRoutePlace place;          // the summoner's, where its units walk on from
  BrimEffect* effect = nullptr;  // in the map's sprite effects
};

// ---- on the map ----

// Burning ground: every unit in the circle takes value each period.
class FireSplashModifier : public BrimModifier {
 public:
  FireSplashModifier(float value, float duration, BrimTower* owner, float x, float y, float diameter);
  ~FireSplashModifier() override;
  void apply(BrimMap& map, BrimUnit* unit, float dt) override;
};

// Marks a splash for the range display; the splash's damage is the hit's.
class AreaDamageModifier : public BrimModifier {
 public:
  AreaDamageModifier(float duration, BrimTower* owner, float x, float y, float diameter);
};

// The blast of a shot that lost its target, all done when made: the shot's tier strength to
// every unit within the ammunition's reach, and its hit effect.
class BlastModifier : public BrimModifier {
 public:
  BlastModifier(BrimMap& map, const BrimBullet& bullet);
};

// Every unit in the circle carries one ownerless dot at a time.
class DotModifierArea : public BrimModifier {
 public:
  DotModifierArea(float value, float duration, float x, float y, float diameter);
  void apply(BrimMap& map, BrimUnit* unit, float dt) override;
};

// Units in the circle stand still.
class MapImpassableArea : public BrimModifier {
 public:
  MapImpassableArea(float duration, float x, float y, float diameter);
  void apply(BrimMap& map, BrimUnit* unit, float dt) override;
};

// Every tower gains value times its tier's strength and reach, with a hammer over it, and
// can be neither disabled nor debuffed while it lasts. It keeps the map it boosts, whose
// towers and hammers it lets go of when it ends.
class TowersBoost : public BrimModifier {
 public:
  TowersBoost(BrimMap& map, float value, float duration);
  ~TowersBoost() override;
  void apply(BrimMap& map, BrimUnit* unit, float dt) override;
  void onObjectRemoved(const BrimTower* tower) override;
  void forgetEffect(const BrimEffect* effect) override;

  std::vector<BrimTower*> marked;
  std::vector<BrimEffect*> effects;  // one per marked tower, in the map's level effects

 private:
  BrimMap& map_;
};

// ---- on towers ----

// The owner's gold income every tier "cooldown".
class GoldIncomerModifier : public BrimModifier {
 public:
  GoldIncomerModifier(BrimTower* owner, float period);
  void apply(BrimMap& map, BrimUnit* unit, float dt) override;
};

// Towers near the owner (none that boost themselves) gain the owner tier's "speed" percent.
class MagicTowerBoost : public BrimModifier {
 public:
  explicit MagicTowerBoost(BrimTower* owner);
  void apply(BrimMap& map, BrimUnit* unit, float dt) override;
};

// Units near the owner are seen.
class ShowInvisible : public BrimModifier {
 public:
  explicit ShowInvisible(BrimTower* owner);
  void apply(BrimMap& map, BrimUnit* unit, float dt) override;
};

// ---- the lists ----

// Updates every modifier of the list with no unit, including ones added meanwhile.
void updateModifiers(BrimMap& map, base::OwnedList<BrimModifier>& list, float dt);
// Deletes the inactive modifiers of the list, keeping the order of the others.
void removeInactiveModifiers(base::OwnedList<BrimModifier>& list);
// Deletes every modifier, front to back.
void clearModifiers(base::OwnedList<BrimModifier>& list);
// The tower goes: the map's modifiers and those of every unit let go of it.
void modifiersForgetTower(BrimMap& map, const BrimTower* tower);
// The map deletes the effect: no modifier keeps it.
void modifiersForgetEffect(BrimMap& map, const BrimEffect* effect);
// Time scale of an effect spanning the upgraded duration of a record: its "speed" over the
// upgraded "speed"; 1 without the record or with a divisor of 0 or less.
float upgradedTimeScale(const BrimMap& map, int32_t recordId);
