// Bullets: arc, instant, homing and straight shots, and the manager that owns them.
#include "game/world/BrimBullet.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "corvex/foundation/StringUtils.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/ParticleEmitter.h"
#include "corvex/render/ParticleSystem.h"
#include "game/world/Angles.h"
#include "game/world/BrimEffect.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimModifiers.h"
#include "game/world/BrimPaths.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimTower.h"
#include "game/world/BrimUnit.h"
#include "game/world/BrimWaves.h"
#include "game/world/Game.h"
#include "game/world/MapActors.h"
#include "game/world/MapContent.h"
#include "game/world/MapServices.h"
#include "game/world/SoundTags.h"
#include "game/world/SpriteAnimator.h"
#include "game/world/SpriteSet.h"

// Takes a quarter turn off and wraps below zero: 100 gives 10, and 30 gives 300. Arguments from
// -270 up to, but not including, 450 come out in 0..360, with 360 itself left out.
float normaliseAngle(float p) { return p >= kQuarterTurn ? p - kQuarterTurn : p + (kFullTurn - kQuarterTurn); }

namespace {

// The arc shot's curve: its start, its peak (the control point) and its end, as x, y pairs.
constexpr size_t kStartX = 0;
constexpr size_t kStartY = 1;
constexpr size_t kPeakX = 2;
constexpr size_t kPeakY = 3;
constexpr size_t kEndX = 4;
constexpr size_t kEndY = 5;
// The arc's peak rises this much above the middle between the tower and the target.
constexpr float kArcRise = 35.0f;
// A tower's 32 directions, and the shots drawn against them.
constexpr int32_t kDirections = 32;
constexpr int32_t kLastDirection = kDirections - 1;
// The cannon's shell leaves from this high above the tower.
constexpr float kCannonMuzzle = 15.0f;
// A shot within kHitReach of its target hits it; a step of kLongStep or more that passes the
// target (or the aim point, when that is at least kHitReach away) ends there.
constexpr float kHitReach = 10.0f;
constexpr float kLongStep = 20.0f;

// The arguments are dx, dy and not the usual dy, dx, so 0 lies along +y (down the screen) and 90
// along +x.
float degrees(float dx, float dy) { return std::atan2(dx, dy) * kHalfTurn / kPi; }

// The list takes the effect even when its emitter could not be made; such an effect just has
// nothing to play.
void startEffect(base::OwnedList<BrimEffect>& list, const std::string& name, float x, float y, float direction,
                 bool directed) {
  auto* effect = new BrimEffect(name);
  if (effect->emitter != nullptr) {
    effect->emitter->SetPosition(x, y, 0);
    if (directed) effect->emitter->SetDirection(direction);
    effect->emitter->SetState(render::PARTICLES_PLAYING);
  }
  list.push_back(effect);
}

}  // namespace

// Without a target the bullet keeps its default fields. The aim point is a copy of where the
// target stands now: straight shots go there even if the unit walks on.
BrimBullet::BrimBullet(BrimTower* firing, BrimUnit* aimed) {
  if (aimed == nullptr) return;
  tower = firing;
  target = aimed;
  tier = tower != nullptr ? tower->getTierProto(-1) : nullptr;
  aimX = aimed->x();
  aimY = aimed->y();
  alive = 1;
  if (tower != nullptr) {
    // A frame out of 0..31 (never drawn yet) shoots from the first.
    const int32_t frame =
        tower->directionFrame() < 0 || tower->directionFrame() > kLastDirection ? 0 : tower->directionFrame();
    // Shot points are numbered against the tower's frames: frame 8 uses shot 24, frame 31 uses
    // shot 1, and frame 0 would give 32, which wraps to 0.
    size_t shot = static_cast<size_t>(kDirections - frame);
    if (shot > static_cast<size_t>(kLastDirection)) shot = 0;
    x = tower->x();
    y = tower->y();
    if (tier != nullptr && tier->rotating) {
      float w = tower->setWidth(), h = tower->setHeight();
      if (tier->spriteSet != nullptr) {
        const auto extent = tier->spriteSet->getExtent();
        w = extent.first;
        h = extent.second;
      }
      // The base point starts as the picture's bottom centre. For a picture 100 by 80 with that
      // base and a shot point of (30, 20), the shot starts 20 to the right of the tower's position
      // and 60 above it.
      float bx = w / 2, by = h, sx = 0, sy = 0;
      BrimTower::framePoint(tier, "base_point", 0, bx, by);
      // Without a shot point the shot leaves from the tower's position.
      if (BrimTower::framePoint(tier, "s_point", shot, sx, sy)) {
        x += (w / 2 - bx) + (w / 2 - sx);
        y -= (h / 2 - sy) - (h / 2 - by);
      }
    }
  }
  const float dx = aimed->x() - x;
  const float dy = aimed->y() - y;
  const float d = std::sqrt(dx * dx + dy * dy);
  // A target exactly on the start leaves the direction at its default instead of dividing by zero.
  if (d > 0.0f) {
    dirX = dx / d;
    dirY = dy / d;
  }
  speed = tier != nullptr ? tier->speed : 0.0f;
  // The muzzle height is applied after the direction was worked out, so dirX and dirY still run
  // from the lower point.
  if (tier != nullptr && tier->ammoid == UnitProto::kCannonAmmo) {
    y -= kCannonMuzzle;
    fireAnimation = new SpriteAnimator(u"brim/tower3_1b", u"fire");
  } else if (const UnitProto* record = ammo();
             record != nullptr && record->spriteSet != nullptr && record->spriteSet->hasPsd) {
    // Other animated ammunition plays its own "fire" group.
    fireAnimation = new SpriteAnimator(record->spriteSet->psdPath, u"fire");
  }
}

BrimBullet::~BrimBullet() { delete fireAnimation; }

UnitProto* BrimBullet::ammo() const {
  const BrimMap* map = Game::getMap();
  if (tier == nullptr || map == nullptr || map->services().protoDatabase() == nullptr) return nullptr;
  return map->services().protoDatabase()->findProto(tier->ammoid);
}

// The tag and the effect both depend on the ammunition record and a non-empty onHit; a bullet
// without a tower hits silently.
void BrimBullet::hitEffect(float px, float py) {
  BrimMap* map = Game::getMap();
  const UnitProto* record = tower != nullptr ? ammo() : nullptr;
  if (record == nullptr || map == nullptr || record->onHit.empty()) return;
  // Every hit plays its ammunition's tag: spelt once an ammunition, not at every hit.
  static w9::RecordSoundTags tags(u"ammo", u"hit");
  w9::SoundTags::Instance()->play(tags.of(record->id));
  startEffect(map->actors().spriteEffects(), record->onHit, px, py, 0.0f, false);
}

// Moves the bullet one frame and decides whether it lives on. Cannon shells first run through
// their own phases: 0 climbs, 1 follows the curve, 4 has landed. All else is instant, homing or
// straight, by the tier's speed and aimed flag. A finished bullet only clears alive here; the
// manager removes it afterwards.
void BrimBullet::update(float dt) {
  BrimMap* map = Game::getMap();
  if (map == nullptr || tier == nullptr) {
    alive = 0;
    return;
  }
  arcTimer += dt;
  if (fireAnimation != nullptr) fireAnimation->advance(dt);
  const UnitProto* record = ammo();
  if (tier->ammoid == UnitProto::kCannonAmmo && arcPhase != 4) {
    if (arcPhase == 0) {
      // The climb needs the target to lay the curve; once the curve is laid, its end is fixed and
      // a lost target no longer matters.
      if (target == nullptr) {
        alive = 0;
        return;
      }
      if (arcTimer < 0.5f) {
        // The shell climbs straight up for half a second.
        y -= speed * dt;
      } else {
        arcPhase = 1;
        arcTimer = 0.0f;
        const float x1 = target->x(), y1 = target->y();
        curve[kStartX] = x;
        curve[kStartY] = y;
        curve[kPeakX] = x + (x1 - x) / 2;
        // This is the control point of a quadratic curve, which the shell does not reach. From
        // (100, 200) to (200, 200) it is (150, 165), and halfway the shell is at y 182.5, so it
        // rises 17.5 and not 35.
        curve[kPeakY] = y - (y1 - y) / 2 - kArcRise;
        curve[kEndX] = x1;
        curve[kEndY] = y1;
      }
    } else if (arcTimer <= 1.0f) {
      // The curve takes one second whatever its length, so the timer serves directly as the
      // parameter from 0 to 1.
      const float t = arcTimer;
      const float nx = (1 - t) * (1 - t) * curve[kStartX] + 2 * t * (1 - t) * curve[kPeakX] + t * t * curve[kEndX];
      const float ny = (1 - t) * (1 - t) * curve[kStartY] + 2 * t * (1 - t) * curve[kPeakY] + t * t * curve[kEndY];
      // Must come before x and y are overwritten, as the heading is the step from the old point to
      // the new. Together with normaliseAngle this makes up 0, left 90, down 180 and right 270.
      angle = normaliseAngle(degrees(nx - x, ny - y) - kQuarterTurn);
      x = nx;
      y = ny;
    } else {
      // Snaps to the exact end, since the last frame can overrun the second. Phase 4 then lets
      // this same update go on to the hit handling below.
      x = curve[kEndX];
      y = curve[kEndY];
      arcTimer = 0.0f;
      arcPhase = 4;
    }
    // A shell still in the air returns here, so the instant, homing and straight rules do not
    // touch it.
    if (arcPhase != 4 && record != nullptr && record->spriteSet != nullptr) {
      if (trail != nullptr) {
        trail->Update(dt);
        trail->SetPosition(x, y, 0);
      }
      return;
    }
  }
  // A speed of -1 marks an instant shot: it hits in its first update without flying.
  if (tier->speed == -1.0f) {
    if (target != nullptr) target->onHit(this, true);
    alive = 0;
  } else if (tier->aimed) {
    const float range = tower != nullptr ? tower->getRange() : 0.0f;
    // A homing shot that lost its target, or whose target left the tower's range, ends in a blast
    // modifier. forgetUnit is what clears target when a unit goes.
    if (target == nullptr ||
        (tower != nullptr && pointDistance(target->x(), target->y(), tower->x(), tower->y()) > range)) {
      map->content().modifiers().push_back(new BlastModifier(*map, *this));
      alive = 0;
    } else if (pointDistance(x, y, target->x(), target->y()) < kHitReach) {
      target->onHit(this, true);
      hitEffect(x, y);
      alive = 0;
    } else {
      // The distance is at least kHitReach in this branch, so the division by d is sound.
      const float dx = target->x() - x;
      const float dy = target->y() - y;
      const float d = std::sqrt(dx * dx + dy * dy);
      dirX = dx / d;
      dirY = dy / d;
      const float step = dt * speed;
      // At speed 600 and a frame of 0.1 s the step is 60; with the target 45 away the shot is put
      // on it. The hit follows in the next update, because the reach is tested before the move.
      if (step >= kLongStep && step >= d) {
        // A step past the target arrives there (it would orbit round it otherwise).
        x = target->x();
        y = target->y();
      } else {
        x += dirX * step;
        y += dirY * step;
      }
      angle = normaliseAngle(degrees(dirX, dirY) - kQuarterTurn);
    }
  } else {
    const float toAim = pointDistance(x, y, aimX, aimY);
    const float step = dt * speed;
    // Unlike homing shots, a straight one is tested after its move, so it can land and hit in the
    // same update.
    if (step >= kLongStep && step >= toAim && toAim >= kHitReach) {
      x = aimX;  // a long frame still hits what it was fired at
      y = aimY;
    } else {
      x += dirX * step;
      y += dirY * step;
    }
    // Range is tested first: a shot that ends up beyond the tower's range vanishes without
    // hitting.
    if (tower != nullptr && pointDistance(x, y, tower->x(), tower->y()) > tower->getRange()) {
      alive = 0;
    } else if (pointDistance(x, y, aimX, aimY) < kHitReach) {
      // Every unit within the ammunition's r of the impact is hit, not just the one fired at.
      // Without a record the reach is 0, which takes in only units exactly on the point.
      const float reach = record != nullptr ? record->r : 0.0f;
      if (map->content().waves() != nullptr) {
        const base::OwnedList<BrimUnit>& units = map->content().waves()->units;
        for (size_t i = 0; i < units.size(); ++i) {
          BrimUnit* unit = units[i];
          if (pointDistance(unit->x(), unit->y(), x, y) > reach) continue;
          hitEffect(unit->x(), unit->y());
          unit->onHit(this, false);
        }
      }
      hitEffect(x, y);
      alive = 0;
    }
  }
  if (trail != nullptr) {
    trail->Update(dt);
    trail->SetPosition(x, y, 0);
  }
}

BrimBulletManager::~BrimBulletManager() { clear(); }

void BrimBulletManager::clear() { bullets.clear(); }

// Takes ownership of the bullet. One without a tower is still kept and updated, but gets neither a
// firing effect nor a trail.
void BrimBulletManager::add(BrimBullet* bullet) {
  if (bullet == nullptr) return;
  BrimMap* map = Game::getMap();
  UnitProto* record = bullet->tower != nullptr ? bullet->ammo() : nullptr;
  if (record != nullptr && map != nullptr) {
    if (!record->onFire.empty())
      startEffect(map->actors().levelEffects(), record->onFire, bullet->x, bullet->y,
                  bullet->tower->heading() - kHalfTurn, true);
    if (!record->onAmmo.empty()) {
      // A trailing carriage return would spoil the emitter's name. It is cut from the shared
      // record itself, so later bullets of this ammunition find the name already trimmed.
      if (record->onAmmo.back() == '\r') record->onAmmo.pop_back();
      bullet->trail.reset(render::ParticleSystem::Instance()->CreateEmitter(record->onAmmo));
      if (bullet->trail != nullptr) {
        bullet->trail->SetPosition(bullet->x, bullet->y, 0);
        bullet->trail->SetState(render::PARTICLES_PLAYING);
      }
    }
  }
  bullets.push_back(bullet);
}

// All bullets move first and the finished ones are removed afterwards, so the list does not shrink
// under the index loop. A bullet added during the loop is updated in the same pass.
void BrimBulletManager::update(float dt) {
  for (size_t i = 0; i < bullets.size(); ++i) bullets[i]->update(dt);
  bullets.keepIf([](BrimBullet* bullet) {
    if (bullet->alive) return true;
    // The tower is told of each finished bullet of its own, whatever its kind and whether or not
    // it hit.
    if (bullet->tower != nullptr) bullet->tower->arcShotLanded();
    return false;
  });
}

// Trails are drawn even for bullets without a tower; the bullet's own picture needs a tower and an
// ammunition record. Only the animated kind is turned by angle.
void BrimBulletManager::draw(render::Graphics* graphics) {
  if (graphics == nullptr) return;
  graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
  for (BrimBullet* bullet : bullets) {
    if (bullet->trail != nullptr) graphics->DrawParticles(bullet->trail.get());
    if (bullet->tower == nullptr) continue;
    const UnitProto* record = bullet->ammo();
    if (record == nullptr || record->spriteSet == nullptr) continue;
    graphics->SetBlendMode(1);
    math::Transform2D at;
    if (record->spriteSet->hasPsd) {
      if (bullet->fireAnimation != nullptr) bullet->fireAnimation->draw(graphics, bullet->x, bullet->y, bullet->angle);
    } else if (record->spriteSet->defaultImage != nullptr) {
      at.Translate(bullet->x, bullet->y);
      graphics->DrawImage(record->spriteSet->defaultImage.get()).Align(2, 2).Transform(at);
    }
  }
}

// Bullets hold a plain pointer to their tower, so they must go before it does. They are dropped
// without the arcShotLanded call that update makes.
void BrimBulletManager::removeTowerBullets(const BrimTower* tower) {
  bullets.keepIf([tower](const BrimBullet* bullet) { return bullet->tower != tower; });
}

// Must be called before a unit is freed, as bullets keep plain pointers to it. With target null, a
// climbing shell ends at its next update, a homing shot turns into a blast, and a straight shot
// flies on to its stored aim point.
void BrimBulletManager::forgetUnit(const BrimUnit* unit) {
  for (BrimBullet* bullet : bullets) {
    if (bullet->target == unit) bullet->target = nullptr;
    bullet->hitList.erase(std::remove(bullet->hitList.begin(), bullet->hitList.end(), unit), bullet->hitList.end());
  }
}
