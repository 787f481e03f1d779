// The map's towers: building, selling, the enemies' abilities against towers and the towers' frame.
#include <algorithm>
#include <cmath>
#include <memory>

#include "corvex/render/ParticleEmitter.h"
#include "game/model/UpgradeCatalogue.h"
#include "game/world/BrimBullet.h"
#include "game/world/BrimEffect.h"
#include "game/world/BrimEffects.h"
#include "game/world/BrimFrameEntry.h"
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
#include "game/world/MapModelHost.h"
#include "game/world/MapServices.h"
#include "game/world/SoundTags.h"
float BrimMap::towerPrice(const UnitProto* record) const {
  if (record == nullptr) return 0.0f;
  UnitProto copy;
  copy.assign(*record);
  if (services_.upgradeCatalogue() != nullptr) applyUpgradesToRecord(*services_.upgradeCatalogue(), copy);
  return copy.cost;
}

BrimTower* BrimMap::buildTower(UnitProto* record, BrimFrameEntry* spot) {
  if (record == nullptr || spot == nullptr || economy_.score() == nullptr) return nullptr;
  const float price = towerPrice(record);
  if (price > static_cast<float>(economy_.score()->gold)) return nullptr;
  economy_.score()->spendGold(static_cast<int32_t>(price));
  spot->visible = false;
  auto* tower = new BrimTower(*this);
  actors_.addTower(tower);
  tower->placeOn(spot);
  tower->setRecord(record);
  w9::SoundTags::Instance()->play(u"buildTower");
  auto* effect = new BrimEffect("build");
  if (effect->emitter != nullptr) {
    effect->emitter->SetPosition(tower->x(), tower->y(), 0);
    effect->emitter->SetState(render::PARTICLES_PLAYING);
  }
  actors_.spriteEffects().push_back(effect);
  return tower;
}

void BrimMap::sellTower(BrimTower* tower) {
  if (tower == nullptr) return;
  const UnitProto* tier = tower->getTierProto(-1);
  int32_t value = tier != nullptr ? static_cast<int32_t>(tier->cost) : 0;
  // No parent record (-1, or an absent column reading 0): no parent cost.
  if (tier != nullptr && tier->parent != -1 && tier->parent != 0 && services_.protoDatabase() != nullptr) {
    if (const UnitProto* parent = services_.protoDatabase()->findProto(tier->parent))
      value += static_cast<int32_t>(parent->cost);
  }
  if (economy_.score() != nullptr)
    economy_.score()->addGold(static_cast<int32_t>(std::floor(static_cast<float>(value) * economy_.sellFactor())));
  auto it = std::find(actors_.towers().begin(), actors_.towers().end(), tower);
  if (it == actors_.towers().end()) return;
  const bool holding = tower->beamPlaying();
  // The unit the beam holds (the tower may have turned to another target meanwhile) lets
  // go of the tower's modifiers while they still name it, and walks on.
  BrimUnit* held = tower->heldUnit();
  if (held != nullptr) held->removeModifiersOf(tower);
  if (actors_.bullets() != nullptr) actors_.bullets()->removeTowerBullets(tower);
  modifiersForgetTower(*this, tower);
  if (holding) {
    if (held != nullptr) held->walkAgain();
    tower->stopBeam();
  }
  // Marks on the map that follow the tower: none but its own, which it takes with it.
  auto* effect = new BrimEffect("build");
  if (effect->emitter != nullptr) {
    effect->emitter->SetPosition(tower->x(), tower->y(), 0);
    effect->emitter->SetState(render::PARTICLES_PLAYING);
  }
  actors_.spriteEffects().push_back(effect);
  w9::SoundTags::Instance()->play(u"sellTower");
  actors_.removeTower(tower);
}

namespace {

bool abilityNearUnit(const BrimUnit& unit, const BrimTower& tower, bool UnitProtoFields::*ability, float share) {
  const UnitProto* record = unit.getProto();
  if (record == nullptr || !(record->*ability)) return false;
  if (unit.slow() == record->speed) return false;  // held in place
  return pointDistance(unit.drawX(), unit.drawY(), tower.x(), tower.y()) <= record->r * share;
}

bool actsOnTowers(const UnitProto& record) { return record.blocktower || record.debufftower; }

// Every record a unit's getProto can give is a record of the current map's database or a
// tier of one.
bool anyRecordActsOnTowers(const BrimMap& map) {
  if (map.services().protoDatabase() == nullptr) return false;
  for (const UnitProto* record : map.services().protoDatabase()->records()) {
    if (actsOnTowers(*record)) return true;
    for (const UnitProto* tier : record->tiers)
      if (actsOnTowers(*tier)) return true;
  }
  return false;
}

bool abilityNear(const BrimMap& map, const BrimTower* tower, bool UnitProtoFields::*ability, float share) {
  if (tower == nullptr || tower->boostedBySpell() || map.content().waves() == nullptr) return false;
  const base::OwnedList<BrimUnit>& all = map.content().waves()->units;
  MapActors::TowerAbilityUnits& gathered = map.actors().towerAbilityUnits();
  if (!gathered.active) {
    for (const BrimUnit* unit : all)
      if (abilityNearUnit(*unit, *tower, ability, share)) return true;
    return false;
  }
  if (gathered.scanned > all.size()) {  // the list shrank: gathered anew
    gathered.units.clear();
    gathered.scanned = 0;
  }
  if (!gathered.recordsAsked) {
    gathered.recordsAsked = true;
    gathered.anyRecord = anyRecordActsOnTowers(map);
  }
  if (!gathered.anyRecord) return false;
  for (; gathered.scanned < all.size(); ++gathered.scanned) {
    const BrimUnit* unit = all[gathered.scanned];
    const UnitProto* record = unit->getProto();
    if (record != nullptr && actsOnTowers(*record)) gathered.units.push_back(unit);
  }
  for (const BrimUnit* unit : gathered.units)
    if (abilityNearUnit(*unit, *tower, ability, share)) return true;
  return false;
}

}  // namespace

bool BrimMap::isTowerBlocked(const BrimTower* tower) const {
  return abilityNear(*this, tower, &UnitProtoFields::blocktower, 0.5f);
}

bool BrimMap::isTowerDebuffed(const BrimTower* tower) const {
  return abilityNear(*this, tower, &UnitProtoFields::debufftower, 1.0f);
}

const std::vector<uint32_t>& BrimMap::unitsWithin(float x, float y, float radius) const {
  return actors_.unitsWithin(content_.waves() != nullptr ? &content_.waves()->units : nullptr, x, y, radius);
}

void BrimMap::updateTowers(float dt) {
  for (BrimTower* tower : actors_.towers()) tower->resetBoosts();
  // No unit moves from here to the end of the towers' loop: the area searches of the map's
  // modifiers (burning ground) and of the towers' hits may go through a grid.
  if (content_.waves() != nullptr) content_.waves()->setUnitsStill(true);
  // The map's modifiers add their boosts afresh, before the towers use them.
  updateModifiers(*this, content_.modifiers(), dt);
  actors_.beginTowerPass(content_.waves() != nullptr ? &content_.waves()->units : nullptr);
  if (services_.upgradeCatalogue() != nullptr) services_.upgradeCatalogue()->beginTowerPass();
  for (size_t i = 0; i < actors_.towers().size(); ++i) {
    if (services_.upgradeCatalogue() != nullptr)
      applyUpgradesToTower(*services_.upgradeCatalogue(), *actors_.towers()[i]);
    actors_.towers()[i]->update(dt);
  }
  if (services_.upgradeCatalogue() != nullptr) services_.upgradeCatalogue()->endTowerPass();
  actors_.endTowerPass();
  if (content_.waves() != nullptr) content_.waves()->setUnitsStill(false);
}

void BrimMap::clearTowers() {
  if (actors_.bullets() != nullptr) actors_.bullets()->clear();
  while (!actors_.towers().empty()) {
    std::unique_ptr<BrimTower> first = actors_.takeFirstTower();
    modifiersForgetTower(*this, first.get());
    first->stopBeam();
  }
}
