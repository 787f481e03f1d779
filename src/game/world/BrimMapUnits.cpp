// The map's units: a unit's spawn with its abilities and route, its leaving the map, its
// reaching the goal, a carrier's children and the units' frame.
#include <utility>

#include "corvex/foundation/Math.h"
#include "corvex/render/ParticleEmitter.h"
#include "corvex/render/ParticleSystem.h"
#include "game/model/RecordIds.h"
#include "game/world/BrimBullet.h"
#include "game/world/BrimEffects.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimModifiers.h"
#include "game/world/BrimPaths.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimTower.h"
#include "game/world/BrimUnit.h"
#include "game/world/BrimWaves.h"
#include "game/world/MapActors.h"
#include "game/world/MapContent.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapServices.h"
#include "game/world/SpriteAnimator.h"
#include "game/world/WorldListener.h"

namespace {

// A carrier's children come out a tenth of the link apart, from a tenth behind the carrier,
// the first never later than kLastChildStart of the link.
constexpr float kChildSpacing = 0.1f;
constexpr float kLastChildStart = 0.85f;

}  // namespace

BrimUnit* BrimMap::spawnUnit(BrimWaveUnitEntry* entry, BrimPoint* spawnPoint) {
  if (content_.waves() == nullptr) return nullptr;
  BrimUnit* unit = content_.waves()->createUnit(*this, entry, spawnPoint);
  const UnitProto* record = unit->getProto();
  if (record != nullptr) {
    const float cooldown = record->cooldown;
    if (record->haste_buff) unit->giveModifier(new HasteAreaModifier(cooldown));
    if (record->invisibleArea) unit->giveModifier(new InvisibleAreaModifier(cooldown));
    if (record->invisible) unit->giveModifier(new InvisibleModifier(cooldown));
    if (record->regen) unit->giveModifier(new RegenModifier(cooldown));
    if (record->healer) unit->giveModifier(new HealerModifier(cooldown));
    if (record->summon) unit->giveModifier(new ShamanModifier(cooldown + math::Random01() * cooldown));
  }
  const BrimPoint* goal = findGoal();
  if (spawnPoint == nullptr || goal == nullptr) return unit;
  if (record != nullptr && record->straight) {
    unit->walkStraight(*spawnPoint, *goal);
    return unit;
  }
  unit->followRoute(findPath(spawnPoint, goal));
  return unit;
}

void BrimMap::mobRemoved(BrimUnit* unit) {
  if (unit == nullptr) return;
  if (actors_.markedUnit() == unit) actors_.markUnit(nullptr);
  if (actors_.bullets() != nullptr) actors_.bullets()->forgetUnit(unit);
  for (BrimTower* tower : actors_.towers()) tower->forgetUnit(unit);
  // Beams and following sprites let go of it.
  for (BrimParticle* particle : actors_.particles()) particle->forgetUnit(unit);
  for (BrimAnimatedSprite* sprite : actors_.animations()) {
    if (sprite->followed == unit) sprite->followed = nullptr;
  }
  if (unit->entry() != nullptr && unit->entry()->wave != nullptr)
    unit->entry()->wave->onUnitGone(unit->entry()->id, unit->entry());
}

void BrimMap::mobReachedGoal(BrimUnit* unit) {
  if (unit == nullptr) return;
  const UnitProto* record = services_.protoDatabase() != nullptr && unit->entry() != nullptr
                                ? services_.protoDatabase()->findProto(unit->entry()->id)
                                : nullptr;
  unit->reachGoal();
  if (unit->entry() != nullptr) unit->entry()->markGone(BrimWaveUnitEntry::Gone::kReachedGoal);
  if (OwnedEmitter hit{render::ParticleSystem::Instance()->CreateEmitter("damage_h")}) {
    hit->SetLoopMode(0);
    hit->SetPosition(unit->drawX(), unit->drawY(), 0);
    hit->SetState(render::PARTICLES_PLAYING);
    actors_.addOneShotEmitter(std::move(hit));
  }
  const float strength = record != nullptr ? record->strength : 0.0f;
  if (economy_.score() != nullptr) {
    economy_.score()->leaks += 1;
    economy_.score()->leakedStrength += static_cast<int32_t>(strength);
  }
  // Once the lives are gone a leak is only counted: the level is lost once.
  if (economy_.lives() == 0.0f) return;
  const bool lost = economy_.loseLives(strength);
  listener_.livesChanged(*this);
  if (lost) showDefeat();
}

void BrimMap::spawnChildren(BrimUnit* unit, int32_t count) {
  if (unit == nullptr || unit->entry() == nullptr) return;
  BrimPoint* point = unit->routePoint();
  float base = unit->progress() - kChildSpacing;
  if (base < 0.0f) base = 0.0f;
  if (base > kLastChildStart) base = kLastChildStart;
  for (int32_t i = 0; i < count; ++i) {
    BrimWaveUnitEntry* made = unit->entry()->wave != nullptr
                                  ? unit->entry()->wave->addEntryInPlay(*this, ids::kCarrierChildUnit,
                                                                        unit->tierSelector() + 1, unit->entry()->y)
                                  : nullptr;
    if (made == nullptr) continue;
    BrimUnit* child = spawnUnit(made, point);
    if (child == nullptr) continue;
    BrimRoutePlace place = unit->routePlace();
    place.progress = base + static_cast<float>(i) * kChildSpacing;
    child->walkOn(place);
  }
}

void BrimMap::updateUnits(float dt) {
  if (content_.waves() == nullptr) return;
  // By index up to the current size: children and raised units join the list meanwhile
  // and walk in this frame too.
  for (size_t i = 0; i < content_.waves()->units.size(); ++i) {
    BrimUnit* unit = content_.waves()->units[i];
    if (unit->alive()) unit->update(dt);
  }
}
