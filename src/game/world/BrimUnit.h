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
class BrimFrameEntry;
class BrimModifier;
class BrimTower;
struct BrimWaveUnitEntry;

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
  // A unit made in play walks on where that one walks: its route and place on it, its
  // position and layer (the progress along the link is the maker's to set).
  void takeOverWalk(const BrimUnit& from);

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
  // Back to walking: the beam that held it is gone, or a teleport is done.
  void walkAgain();

  // Dying or fading out: no longer a target, and takes no part in abilities (a cast would
  // bring it back).
  bool isDead() const { return state == UnitState::kDying || state == UnitState::kFading; }

  // Frames of a group of the record's sprite set.
  static size_t groupFrames(const UnitProto* record, const char* group);

  // The unit's entries in the map's draw lists and its overlay; the unit's look fills them.
  void draw(render::Graphics* graphics);
  // The health bar and, with the map's range display on, health figures and the bounds.
  void drawOverlay(render::Graphics* graphics);
  // The last drawn frame's rectangle on the map, where the drawing put it: centre x, centre y,
  // width, height (a point at the drawn position before the first frame).
  math::Rect getBounds() const;

  float corpseTurn = 0.0f;  // degrees, a falling flyer's
  float corpseDrop = 0.0f;  // pixels
  float alpha = 1.0f;
  float targetAlpha = 1.0f;
  float invisibleTime = 0.0f;
  float setWidth = 0.0f;
  float setHeight = 0.0f;
  UnitState state = UnitState::kWalking;
  int32_t alive = 1;
  bool reachedGoal = false;
  float layer = 0.0f;
  float fade = 0.0f;
  float fadeSpeed = 1.5f;
  bool facingLeft = false;
  int32_t tierSelector = 0;
  float animTime = 0.0f;
  BrimWaveUnitEntry* entry = nullptr;
  BrimFrameEntry* sprite = nullptr;  // the frame last drawn, not owned
  BrimPoint* spawnPoint = nullptr;
  float linkLength = 0.0f;
  float linkTime = 0.0f;
  float progress = 0.0f;
  std::vector<int32_t> route;  // point ids from the spawn to the goal
  int32_t routeIndex = 0;
  float slow = 0.0f;  // px/s off the record speed, for this frame only
  float health = 0.0f;
  float healthBarTime = 0.0f;
  float x = 0.0f;
  float y = 0.0f;
  float drawX = 0.0f;
  float drawY = 0.0f;
  render::Image* shadow = nullptr;  // owned
  float hasteTime = 0.0f;
  float haste = 1.0f;
  float targetHaste = 1.0f;
  base::OwnedList<BrimModifier> modifiers;

  // Drawing's parts: the group of the state, its frame, the frame's placement, and whether
  // the health bar shows (with the green share and the bar's alpha).
  const char* drawGroup(const UnitProto* record) const;
  size_t drawFrame(const UnitProto* record, size_t frames) const;
  math::Transform2D frameTransform(const BrimFrameEntry& frame, const UnitProto* record) const;
  bool healthBar(float& redShare, float& greenShare, float& barAlpha) const;

  // The range display's figures: whole health over whole maximum health.
  std::u16string debugText() const;

 private:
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

  void drawDebug(render::Graphics* graphics, const BrimMap& map) const;
  void walk(float dt, const UnitProto* record);
  void die(const UnitProto* record);
};

// Red, green, blue and alpha of a packed 0xAARRGGBB colour, each byte over 255.
math::Point4 colorFromARGB(uint32_t packed);
