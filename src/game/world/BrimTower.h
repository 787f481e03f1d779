#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "corvex/foundation/Math.h"
#include "corvex/foundation/OwnedList.h"
#include "game/world/BrimRecords.h"

namespace render {
class Graphics;
}

class BrimAnimatedSprite;
class BrimBeamParticle;
class BrimFrameEntry;
class BrimMap;
class BrimModifier;
class BrimParticle;
class BrimUnit;
class SpotDef;
struct UpgradeTowerValues;

// What a tower is doing; the numbers are the game's own (2, 6 and 8 are not used).
enum class TowerState : int32_t {
  kIdle = 0,
  kSeeking = 1,  // turning to a random heading with nothing around
  kFiring = 3,   // the firing animation
  kAiming = 4,
  kBeamHold = 5,   // after a shot of a teleporting tower
  kArcReload = 7,  // after an arc shot, until its bullet finishes
  kResting = 9,
};

constexpr int32_t stateCode(TowerState state) { return static_cast<int32_t>(state); }

std::ostream& operator<<(std::ostream& out, TowerState state);

// One tower on a build spot: finds units in range, turns to its target in 11.25-degree
// sectors, plays its firing animation, fires, and waits out its cooldown.
class BrimTower {
 public:
  // A tower of that map: its records, units, shots and economy are the map's.
  explicit BrimTower(BrimMap& map);
  ~BrimTower();
  BrimTower(const BrimTower&) = delete;
  BrimTower& operator=(const BrimTower&) = delete;

  // The tower kind: no tier chosen, a zeroed boost record, the kind's sprite-set size.
  void setRecord(UnitProto* record);
  // The tier of that "levelid" (none when missing); -1: the current tier (the base before
  // a tier is chosen, the last tier when the chosen one is gone).
  UnitProto* getTierProto(int32_t levelid) const;
  // Firing radius: (boost r + tier r) * the spot's "radius_mult" (0 counts as 1) / 2.
  float getRange() const;
  // Units strictly inside the range + extra that the tower may shoot, in list order.
  void findUnitsInRange(std::vector<BrimUnit*>& out, int32_t extra) const;
  BrimUnit* chooseTarget(const std::vector<BrimUnit*>& candidates, BrimUnit* current, bool ready) const;
  // No target, idle; a live beam stops.
  void clearTarget();
  void update(float dt);
  void fire();
  // To the tier of that levelid at the price (permanent upgrades included); nothing when
  // the tier is missing or the gold too little.
  void upgrade(int32_t levelid, float price);
  // One paid step within the tier.
  void tierStep();
  void payIncome();
  // Abilities of the current tier; the map's boost towers then stand first.
  void rebuildModifiers();
  // The spot's parameter, 0 without one.
  float spotParam(const char* name) const;
  // spotParam ("radius_mult") and spotParam ("damage_mult"), asked for every frame: each name
  // is looked up once in the spot's set.
  float spotRadiusMult() const;
  float spotDamageMult() const;
  // Sets the desired heading when a moves it to another sector; then floors it.
  void setDesiredHeading(float a);
  // The frame in the map's ground list; the same drawn at once (under the tower menu); the
  // stars and the boost icon over it.
  void draw(render::Graphics* graphics);
  void drawDirect(render::Graphics* graphics);
  void drawOverlay(render::Graphics* graphics);
  // The frame of the state, heading and animation time; null without one.
  BrimFrameEntry* currentFrame() const;
  // Where the frame's image centre goes: the set's base point on the anchor.
  math::Transform2D placement(const BrimFrameEntry& frame) const;
  // Drawn direction of a heading: 31 - floor(h / 11.25), kept in 0..31.
  static int32_t directionIndex(float h);

  // A unit leaving the map is no longer aimed at.
  void forgetUnit(const BrimUnit* unit);

  // Frame ("base_point", "s_point") positions of a tier's sprite set; (0, 0) when missing.
  static bool framePoint(const UnitProto* record, const char* group, size_t index, float& x, float& y);

  // ---- what others change, each by its own operation ----
  // Built on the spot: the tower stands at its centre (the position and the anchor).
  void placeOn(BrimFrameEntry* spotFrame);
  // The arc shot this tower fired has landed: an arc reload ends, idle.
  void arcShotLanded();
  // The beam stops and is forgotten (the map deletes it once it has stopped playing).
  void stopBeam();
  // The map deletes a particle that stopped playing: the tower lets go of it if it is its beam.
  void forgetParticle(const BrimParticle* particle);
  // The frame's boosts start from nothing, then the paid in-tier steps add their share.
  void resetBoosts();
  // A neighbour's boost of this frame (the boost icon shows); the boost spell's, which
  // shows none.
  void addNeighbourBoost(float strength, float r);
  void addSpellBoost(float strength, float r);
  // The boost spell guards the tower from blocking and debuffing units while it lasts.
  void startSpellGuard();
  void endSpellGuard();
  // The bought permanent upgrades of this frame take the boost's place (a built tower's
  // bullet speed does not change).
  void takeUpgradeBoost(const UpgradeTowerValues& boost);
  // The in-tier steps start again: the menu upgrades at the step limit.
  void clearTierSteps();
  // Collected income (the counter stays empty in play: income is paid at once), taken out.
  int32_t takeIncome();

  // ---- read by others ----
  uint8_t boostedBySpell() const { return boostedBySpell_; }
  float setWidth() const { return setWidth_; }
  float setHeight() const { return setHeight_; }
  TowerState state() const { return state_; }
  float x() const { return x_; }
  float y() const { return y_; }
  float anchorX() const { return anchorX_; }
  float anchorY() const { return anchorY_; }
  float alpha() const { return alpha_; }
  float fadeRate() const { return fadeRate_; }
  BrimBeamParticle* beam() const { return beam_; }
  // The unit a playing beam holds: the beam's, else the tower's target; null without one.
  BrimUnit* heldUnit() const;
  // A beam that still plays.
  bool beamPlaying() const;
  float heading() const { return heading_; }
  int32_t directionFrame() const { return directionFrame_; }
  uint8_t debuffed() const { return debuffed_; }
  uint8_t boosted() const { return boosted_; }
  const BrimAnimatedSprite* disableMark() const { return disableMark_; }
  const BrimAnimatedSprite* debuffMark() const { return debuffMark_; }
  BrimUnit* target() const { return target_; }
  BrimFrameEntry* spot() const { return spot_; }
  UnitProto* baseRecord() const { return baseRecord_; }
  // Strength, cooldown, r, cost and income bonuses of this frame; null before a record.
  const UnitProto* boost() const { return boost_; }
  int32_t tierSteps() const { return tierSteps_; }
  int32_t chosenTier() const { return chosenTier_; }
  float cooldownTimer() const { return cooldownTimer_; }
  int32_t income() const { return income_; }
  // The tier's abilities.
  const base::OwnedList<BrimModifier>& modifiers() const { return modifiers_; }

 private:
  friend struct ActorAccess;  // tests arrange a tower in any state (tests/support/ActorAccess.h)

  uint8_t boostedBySpell_ = 0;
  float setWidth_ = 0.0f;
  float setHeight_ = 0.0f;
  TowerState state_ = TowerState::kResting;
  float x_ = 0.0f;
  float y_ = 0.0f;
  float anchorX_ = 0.0f;
  float anchorY_ = 0.0f;
  float alpha_ = 0.0f;
  float fadeRate_ = 1.5f;
  BrimBeamParticle* beam_ = nullptr;  // owned by the map's particles
  float desiredHeading_ = 0.0f;
  float heading_ = 0.0f;
  int32_t directionFrame_ = 0;
  float animTime_ = 0.0f;
  uint8_t debuffed_ = 0;
  uint8_t boosted_ = 0;
  BrimAnimatedSprite* disableMark_ = nullptr;  // owned by the map's animations
  BrimAnimatedSprite* debuffMark_ = nullptr;
  BrimUnit* target_ = nullptr;
  BrimFrameEntry* spot_ = nullptr;  // the spot marker; its record is the SpotDef
  UnitProto* baseRecord_ = nullptr;
  UnitProto* boost_ = nullptr;  // owned
  int32_t tierSteps_ = 0;
  int32_t chosenTier_ = 0;
  float restTimer_ = 0.0f;
  float cooldownTimer_ = 0.0f;
  int32_t income_ = 0;
  base::OwnedList<BrimModifier> modifiers_;

  BrimMap& map_;
  // The current tier as getTierProto (-1) found it, under the base record and the chosen
  // tier: asked for many times a frame (range, firing, drawing), it holds while they stay.
  mutable FoundProto<std::pair<const UnitProto*, int32_t>> tierCache_;
  // A parameter of the spot's set as found there (the set keeps its entries in place).
  struct SpotValue {
    const ParamSet* params = nullptr;
    const float* value = nullptr;
  };
  mutable SpotValue radiusMult_;
  mutable SpotValue damageMult_;
  float spotValue(SpotValue& slot, const char* name) const;
  // findUnitsInRange's units for that radius, the map's waves given.
  void unitsWithin(const BrimMap& map, const UnitProto* tier, float radius, std::vector<BrimUnit*>& out) const;
  // The frame counts of the groups the update times ("idle", "blast"), by sprite set and
  // group: looked up once, not every frame (a set's groups stay as loaded).
  struct GroupCount {
    const void* set = nullptr;
    const char* group = nullptr;
    size_t frames = 0;
  };
  GroupCount groupCounts_[2];
  size_t nextCount_ = 0;
  size_t frames(const UnitProto* record, const char* group);
  // Those frames' length at the record's frame rate; 0 without one.
  float framesTime(const UnitProto* record, const char* group);

  // The steps of update, in order.
  // Towards the fade's end, at the unscaled frame time.
  void updateFade(float frameDt);
  // The blocked and debuffed marks; false while blocked (the tower does nothing more).
  bool updateMarks(BrimMap& map);
  // Keeps, picks or lets go of the target; true when a unit is in range.
  bool seekTarget(BrimMap& map, const UnitProto* tier);
  // The desired heading towards the target, unless the beam holds or the shell reloads.
  void aimAtTarget();
  // Towards the desired heading, sector by sector; fires once aligned on a unit in range.
  void turn(float dt, bool anyInRange);
  // The state machine: rest, seek, the idle and aiming animations, firing, the beam's hold.
  void advanceState(float dt, const UnitProto* tier);
  // seekTarget's units in the pre-aim band and in range, kept for their capacity.
  std::vector<BrimUnit*> candidates_;
  std::vector<BrimUnit*> candidatesInRange_;
};

// Boost towers first, the others in their order.
bool towerBoostFirst(const BrimTower* a, const BrimTower* b);
