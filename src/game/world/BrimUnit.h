#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "corvex/foundation/Math.h"
#include "corvex/foundation/OwnedList.h"
#include "corvex/foundation/Result.h"
#include "game/world/BrimRecords.h"

namespace render {
class Graphics;
class Image;
}  // namespace render

class BrimBullet;
class BrimMap;
class BrimPoint;
struct BrimRoutePlace;
class BrimFrameEntry;
class BrimModifier;
class BrimTower;
class BrimWaveUnitEntry;

// What a unit is doing; the numbers are the game's own.
enum class UnitState : int32_t {
  kWalking = 1,
  kDying = 2,
  kCasting = 4,  // the "special" animation; the unit stands still
  kHeld = 5,     // in a teleporting tower's beam
  kFading = 6,   // after the death animation
};

constexpr int32_t stateCode(UnitState state) { return static_cast<int32_t>(state); }

std::ostream& operator<<(std::ostream& out, UnitState state);

// One enemy on the map, made when its wave entry comes due. What it needs to appear: its
// record, health and sprite extent, where it appeared and the route it is to walk.
class BrimUnit {
 public:
  // A unit of the entry at the spawn point (either may be missing in tests): the record's
  // health, a random start in its walk cycle, the sprite extent and a flyer's shadow.
  // The unit is of that map: its records, routes, towers and economy are the map's.
  BrimUnit(BrimMap& map, BrimWaveUnitEntry* entry, BrimPoint* spawnPoint);
  ~BrimUnit();
  BrimUnit(const BrimUnit&) = delete;
  BrimUnit& operator=(const BrimUnit&) = delete;

  BrimMap& map() const { return map_; }

  // The entry's record; with an upgrade, its tier of that "levelid", else its last tier. A
  // record without tiers stands for every tier. Null when the entry names no record.
  UnitProto* getProto() const;
  // The record's health, adjusted by the mode's difficulty.
  float getMaxHealth() const;
  // layer := the "upper" parameter of the route point at routeIndex.
  void readPointLayer();
  // The route point the current link starts at; null off the route.
  BrimPoint* routePoint() const;

  // The frame's step (dt already scaled by the game speed): fades, death, animation and
  // walking its route.
  void update(float dt);
  // A tower's shot hit the unit (direct) or went off near it: damage, immunity and the
  // tier's effects.
  void onHit(BrimBullet* bullet, bool direct);
  // Health lost (spells, modifiers, explosions, bullets); ignored while dying or fading.
  void takeDamage(float amount);
  // The kill-reward multiplier from gold-income towers covering the unit.
  float getIncomeBonus() const;
  // A unit that finished dying may be raised by a raiser standing near it.
  void raiseDead();
  // False when the unit already holds a modifier of the same owner that is not one of its
  // own abilities: one per tower, and one without owner, at a time.
  bool acceptModifier(const BrimModifier* modifier) const;
  // The unit keeps the modifier when it accepts it, else the modifier is deleted; true when kept.
  bool offerModifier(BrimModifier* modifier);
  // The modifiers the tower placed go.
  void removeModifiersOf(const BrimTower* tower);

  // Dying or fading out: no longer a target, and takes no part in abilities (a cast would
  // bring it back).
  bool isDead() const { return state_ == UnitState::kDying || state_ == UnitState::kFading; }

  // Frames of a group of the record's sprite set.
  static size_t groupFrames(const UnitProto* record, const char* group);

  // The unit's entries in the map's draw lists and its overlay; the unit's look fills them.
  void draw(render::Graphics* graphics);
  // The health bar and, with the map's range display on, health figures and the bounds.
  void drawOverlay(render::Graphics* graphics);
  // The last drawn frame's rectangle on the map, where the drawing put it: centre x, centre y,
  // width, height (a point at the drawn position before the first frame).
  math::Rect getBounds() const;

  // Where it walks (BrimPaths.h).
  BrimRoutePlace routePlace() const;

  // ---- what others change, each by its own operation ----
  // The route from the spawn point to the goal: straight there for a flyer of the "straight"
  // kind, which starts at the spawn point; else along the route's points, from the first link.
  void walkStraight(const BrimPoint& from, const BrimPoint& goal);
  void followRoute(std::vector<int32_t> pointIds);
  // A unit made in play walks on from that place (a child, a raised or a summoned unit).
  void walkOn(const BrimRoutePlace& place);
  // The teleport: back to the start of its route (its spawn point the route's first point),
  // walking again. Its position stays until its next step.
  void teleportToRouteStart();
  // A modifier kept without the acceptance test: its own abilities at its spawn, a spell's stun.
  void giveModifier(BrimModifier* modifier);
  // A teleporting tower's beam holds it (the held animation from its start).
  void holdInBeam();
  // Back to walking: the beam that held it is gone, or a teleport is done.
  void walkAgain();
  // The "special" animation from its start: a cast (a heal, a summons, a raise).
  void startCasting();
  // This frame's slow-down, in px/s off the record speed: the last one set counts, and the
  // map's frame ends with none.
  void slowDown(float amount);
  void clearSlow();
  // Walks towards haste times its speed, for that long.
  void hurry(float targetHaste, float time);
  // Half seen for that long; seen again (a tower that reveals).
  void hide(float time);
  void reveal();
  // Health given back, never above the maximum (a hit's feedback included).
  void heal(float amount);
  // Health taken without a hit's feedback: no bar, no sound, no unveiling (a spell's blast).
  void loseHealth(float amount);
  // Through to the goal: finished, and counted as leaked when its entry goes.
  void reachGoal();
  // Fetches what the modifiers' pass reads first (a hint only).
  void prefetchForModifiers() const {
    __builtin_prefetch(&alive_);
    __builtin_prefetch(&modifiers_);
  }
  // Fetches its position and drawn position, which lie together (a hint only).
  void prefetchPlace() const { __builtin_prefetch(&x_); }

  // ---- read by others ----
  float corpseTurn() const { return corpseTurn_; }
  float corpseDrop() const { return corpseDrop_; }
  float alpha() const { return alpha_; }
  float targetAlpha() const { return targetAlpha_; }
  float invisibleTime() const { return invisibleTime_; }
  float setWidth() const { return setWidth_; }
  float setHeight() const { return setHeight_; }
  UnitState state() const { return state_; }
  int32_t alive() const { return alive_; }
  bool reachedGoal() const { return reachedGoal_; }
  float layer() const { return layer_; }
  float fade() const { return fade_; }
  float fadeSpeed() const { return fadeSpeed_; }
  bool facingLeft() const { return facingLeft_; }
  int32_t tierSelector() const { return tierSelector_; }
  float animTime() const { return animTime_; }
  BrimWaveUnitEntry* entry() const { return entry_; }
  BrimFrameEntry* sprite() const { return sprite_; }
  BrimPoint* spawnPoint() const { return spawnPoint_; }
  float linkLength() const { return linkLength_; }
  float linkTime() const { return linkTime_; }
  float progress() const { return progress_; }
  const std::vector<int32_t>& route() const { return route_; }
  int32_t routeIndex() const { return routeIndex_; }
  float slow() const { return slow_; }
  float health() const { return health_; }
  float healthBarTime() const { return healthBarTime_; }
  float x() const { return x_; }
  float y() const { return y_; }
  float drawX() const { return drawX_; }
  float drawY() const { return drawY_; }
  render::Image* shadow() const { return shadow_; }
  float hasteTime() const { return hasteTime_; }
  float haste() const { return haste_; }
  float targetHaste() const { return targetHaste_; }
  const base::OwnedList<BrimModifier>& modifiers() const { return modifiers_; }

  // Drawing's parts: the group of the state, its frame, the frame's placement, and whether
  // the health bar shows (with the green share and the bar's alpha).
  const char* drawGroup(const UnitProto* record) const;
  size_t drawFrame(const UnitProto* record, size_t frames) const;
  math::Transform2D frameTransform(const BrimFrameEntry& frame, const UnitProto* record) const;
  bool healthBar(float& redShare, float& greenShare, float& barAlpha) const;

  // The range display's figures: whole health over whole maximum health.
  std::u16string debugText() const;

 private:
  friend struct ActorAccess;  // tests arrange a unit in any state (tests/support/ActorAccess.h)

  float corpseTurn_ = 0.0f;  // degrees, a falling flyer's
  float corpseDrop_ = 0.0f;  // pixels
  float alpha_ = 1.0f;
  float targetAlpha_ = 1.0f;
  float invisibleTime_ = 0.0f;
  float setWidth_ = 0.0f;
  float setHeight_ = 0.0f;
  UnitState state_ = UnitState::kWalking;
  int32_t alive_ = 1;
  bool reachedGoal_ = false;
  float layer_ = 0.0f;
  float fade_ = 0.0f;
  float fadeSpeed_ = 1.5f;
  bool facingLeft_ = false;
  int32_t tierSelector_ = 0;
  float animTime_ = 0.0f;
  BrimWaveUnitEntry* entry_ = nullptr;
  BrimFrameEntry* sprite_ = nullptr;  // the frame last drawn, not owned
  BrimPoint* spawnPoint_ = nullptr;
  float linkLength_ = 0.0f;
  float linkTime_ = 0.0f;
  float progress_ = 0.0f;
  std::vector<int32_t> route_;  // point ids from the spawn to the goal
  int32_t routeIndex_ = 0;
  float slow_ = 0.0f;  // px/s off the record speed, for this frame only
  float health_ = 0.0f;
  float healthBarTime_ = 0.0f;
  float x_ = 0.0f;
  float y_ = 0.0f;
  float drawX_ = 0.0f;
  float drawY_ = 0.0f;
  render::Image* shadow_ = nullptr;  // owned
  float hasteTime_ = 0.0f;
  float haste_ = 1.0f;
  float targetHaste_ = 1.0f;
  base::OwnedList<BrimModifier> modifiers_;

  BrimMap& map_;
  // The record getProto found, under the unit's entry and tier selector.
  mutable FoundProto<std::pair<const BrimWaveUnitEntry*, int32_t>> protoCache_;
  // The frame count of the group the unit last played, and what it was looked up under:
  // looked up again only when the animation or the record's sprite set changes.
  struct GroupCache {
    const void* set = nullptr;
    const char* group = nullptr;
    size_t frames = 0;
  };
  GroupCache groupCache_;
  size_t playedFrames(const UnitProto* record, const char* group);

  // The length of the route's first link (the one kept without a link).
  float firstLinkLength() const;
  void drawDebug(render::Graphics* graphics, const BrimMap& map) const;
  void walk(float dt, const UnitProto* record);
  void die(const UnitProto* record);
};

// Red, green, blue and alpha of a packed 0xAARRGGBB colour, each byte over 255.
math::Point4 colorFromARGB(uint32_t packed);
