#pragma once

#include <cstdint>
#include <vector>

#include "corvex/foundation/OwnedList.h"
#include "game/world/OwnedEmitter.h"

namespace render {
class Graphics;
}

class BrimTower;
class BrimUnit;
class SpriteAnimator;
class UnitProto;

// One shot of a tower on its way: an arc, an instant hit, a homing or a straight shot.
class BrimBullet {
 public:
  // Without a target every field stays zero (spells).
  BrimBullet(BrimTower* tower, BrimUnit* target);
  virtual ~BrimBullet();
  BrimBullet(const BrimBullet&) = delete;
  BrimBullet& operator=(const BrimBullet&) = delete;

  virtual void update(float dt);
  // The ammunition's hit sound and effect at the point.
  void hitEffect(float px, float py);
  // The ammunition record of the tier at firing; null without one.
  UnitProto* ammo() const;

  int32_t arcPhase = 0;  // 0 waiting, 1 flying, 4 landed
  float arcTimer = 0.0f;
  float curve[6] = {0, 0, 0, 0, 0, 0};
  UnitProto* tier = nullptr;
  float aimX = 0.0f;
  float aimY = 0.0f;
  SpriteAnimator* fireAnimation = nullptr;  // owned
  OwnedEmitter trail;
  uint8_t alive = 0;
  BrimTower* tower = nullptr;
  BrimUnit* target = nullptr;
  float angle = 0.0f;
  std::vector<BrimUnit*> hitList;
  float dirX = 0.0f;
  float dirY = 0.0f;
  float x = 0.0f;
  float y = 0.0f;
  float speed = 0.0f;
};

// The flying bullets in firing order.
class BrimBulletManager {
 public:
  BrimBulletManager() = default;
  ~BrimBulletManager();
  BrimBulletManager(const BrimBulletManager&) = delete;
  BrimBulletManager& operator=(const BrimBulletManager&) = delete;

  // Launch and trail effects, then the bullet joins the list (owned).
  void add(BrimBullet* bullet);
  // Every bullet moves; finished ones go, and an arc tower waiting for its shot rests.
  void update(float dt);
  void draw(render::Graphics* graphics);
  // The tower's shots go with it.
  void removeTowerBullets(const BrimTower* tower);
  // No bullet aims at or remembers the unit any more.
  void forgetUnit(const BrimUnit* unit);
  void clear();

  base::OwnedList<BrimBullet> bullets;
};

// Degrees of a heading p, turned so that 0 is straight down: p - 90, or p + 270 below 90.
float normaliseAngle(float p);
