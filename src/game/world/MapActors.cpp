/*
 * Holds the level's towers, shots and emitters, and answers which units lie within a radius.
 * beginTowerPass puts the units into a grid, unitsWithin reads from it, and endTowerPass clears
 * it, after which queries walk the list. Results are indices, so the list given to a query must be
 * the one the grid was built from.
 */
#include "game/world/MapActors.h"

#include <algorithm>

#include "corvex/render/ParticleEmitter.h"
#include "game/world/BrimBullet.h"
#include "game/world/BrimContextMenu.h"
#include "game/world/BrimEffect.h"
#include "game/world/BrimEffects.h"
#include "game/world/BrimPaths.h"
#include "game/world/BrimTower.h"
#include "game/world/BrimUnit.h"
#include "game/world/SpriteAnimator.h"

MapActors::MapActors() = default;
// Defined here, where the owned types are complete; the header only declares them.
MapActors::~MapActors() = default;

void MapActors::addTower(BrimTower* tower) { towers_.push_back(tower); }

void MapActors::removeTower(const BrimTower* tower) {
  auto it = std::find(towers_.begin(), towers_.end(), tower);
  if (it != towers_.end()) towers_.erase(it);
}

// The list must hold at least one tower.
std::unique_ptr<BrimTower> MapActors::takeFirstTower() { return towers_.take(towers_.begin()); }

void MapActors::setBullets(std::unique_ptr<BrimBulletManager> bullets) { bullets_ = std::move(bullets); }

void MapActors::addOneShotEmitter(OwnedEmitter emitter) { oneShotEmitters_.push_back(std::move(emitter)); }

// Compacts in place: with A playing, B stopped and C playing, C moves to slot 1 and the resize
// cuts the list to 2. The state is read before the update, so a flash that stops during it stays
// until the next call.
void MapActors::updateOneShotEmitters(float dt) {
  size_t kept = 0;
  for (size_t i = 0; i < oneShotEmitters_.size(); ++i) {
    OwnedEmitter& e = oneShotEmitters_[i];
    if (e != nullptr && e->GetState() == render::PARTICLES_PLAYING) {
      e->Update(dt);
      if (kept != i) oneShotEmitters_[kept] = std::move(e);
      ++kept;
    } else {
      e.reset();
    }
  }
  oneShotEmitters_.resize(kept);
}

void MapActors::keepOneShotEmitters(size_t count) {
  // Without the test a larger count would make resize append null emitters.
  if (count < oneShotEmitters_.size()) oneShotEmitters_.resize(count);
}

void MapActors::clearOneShotEmitters() {
  for (OwnedEmitter& e : oneShotEmitters_) e.reset();
  oneShotEmitters_.clear();
}

void MapActors::setSpellTargetEmitter(OwnedEmitter emitter) { spellTargetEmitter_ = std::move(emitter); }
void MapActors::setActiveButtonEmitter(OwnedEmitter emitter) { activeButtonEmitter_ = std::move(emitter); }

// Not owned: the mark must be cleared before its unit is deleted.
void MapActors::markUnit(BrimUnit* unit) { markedUnit_ = unit; }
void MapActors::setEnemySpotMarker(std::unique_ptr<SpriteAnimator> marker) { enemySpotMarker_ = std::move(marker); }

void MapActors::setContextMenu(std::unique_ptr<BrimContextMenu> menu) { contextMenu_ = std::move(menu); }

void MapActors::beginTowerPass(const base::OwnedList<BrimUnit>* units) {
  towerAbilityUnits_.units.clear();
  towerAbilityUnits_.scanned = 0;
  towerAbilityUnits_.recordsAsked = false;
  towerAbilityUnits_.active = true;
  if (units != nullptr) towerUnitGrid_.build(*units);
}

void MapActors::endTowerPass() {
  towerUnitGrid_.clear();
  towerAbilityUnits_.active = false;
  towerAbilityUnits_.units.clear();
}

const std::vector<uint32_t>& MapActors::unitsWithin(const base::OwnedList<BrimUnit>* units, float x, float y,
                                                    float radius) const {
  unitsNear_.clear();
  if (units == nullptr) return unitsNear_;
  if (towerUnitGrid_.built()) {
    towerUnitGrid_.within(*units, x, y, radius, unitsNear_);
  } else {
    // Strictly nearer: at radius 50, a unit exactly 50 away is left out.
    for (size_t i = 0; i < units->size(); ++i)
      if (pointDistance((*units)[i]->x(), (*units)[i]->y(), x, y) < radius)
        unitsNear_.push_back(static_cast<uint32_t>(i));
  }
  return unitsNear_;
}
