// A unit's making: its record, its start values and where it comes from and goes to.
#include "game/world/BrimUnit.h"

#include "Core/Render/Texture.h"
#include "foundation/Log.h"
#include "foundation/Math.h"
#include "game/world/BrimEffects.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimPaths.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimWaves.h"
#include "game/world/Game.h"
#include "game/world/ParamSet.h"
#include "game/world/SpriteSet.h"

namespace {

const char16_t* shadowPath(int32_t recordId) {
  switch (recordId) {
    case 3:
    case 30:
    case 31:
    case 38:
      return u"brim/data/ui_parts/shadows/wywern_shadow";
    case 10:
    case 32:
    case 33:
      return u"brim/data/ui_parts/shadows/dragon_shadow";
    default:
      return nullptr;
  }
}

}  // namespace

BrimUnit::BrimUnit(BrimWaveUnitEntry* unitEntry, BrimPoint* spawn) : entry(unitEntry), spawnPoint(spawn) {
  if (entry != nullptr) tierSelector = entry->upgrade - 1;
  const UnitProto* record = getProto();
  if (record == nullptr) return;
  if (record->spriteSet != nullptr && record->fps > 0.0f) {
    auto it = record->spriteSet->groups.find("walk");
    const size_t frames = it != record->spriteSet->groups.end() ? it->second.size() : 0;
    animTime = math::Random01() * (static_cast<float>(frames) / record->fps);
  }
  health = getMaxHealth();
  if (record->spriteSet != nullptr) {
    const auto extent = record->spriteSet->getExtent();
    setWidth = extent.first;
    setHeight = extent.second;
  }
  if (const char16_t* path = shadowPath(record->id); path != nullptr && gGame != nullptr)
    shadow = gGame->LoadImage(path);
}

BrimUnit::~BrimUnit() { delete shadow; }

UnitProto* BrimUnit::getProto() const {
  const BrimMap* map = Game::getMap();
  if (entry == nullptr || map == nullptr || map->protoDatabase == nullptr) return nullptr;
  UnitProto* base = map->protoDatabase->findProto(entry->id);
  if (base == nullptr || tierSelector == 0 || base->tiers.empty()) return base;
  for (UnitProto* tier : base->tiers) {
    if (tier->levelid == tierSelector) return tier;
  }
  return base->tiers.back();
}

float BrimUnit::getMaxHealth() const {
  const UnitProto* record = getProto();
  const BrimMap* map = Game::getMap();
  if (record == nullptr) return 0.0f;
  return ((map != nullptr ? map->difficultyFactor() : 0.0f) + 1.0f) * record->health;
}

void BrimUnit::readPointLayer() {
  const BrimMap* map = Game::getMap();
  if (map == nullptr || routeIndex < 0 || static_cast<size_t>(routeIndex) >= route.size()) return;
  const BrimPoint* point = map->findPoint(route[static_cast<size_t>(routeIndex)]);
  layer = point != nullptr && point->params != nullptr ? point->params->getFloat("upper") : 0.0f;
}

void BrimUnit::draw(render::Graphics* /*graphics*/) {}
void BrimUnit::drawOverlay(render::Graphics* /*graphics*/) {}

BrimUnit* BrimWaveManager::createUnit(BrimWaveUnitEntry* entry, BrimPoint* spawnPoint) {
  auto* unit = new BrimUnit(entry, spawnPoint);
  if (entry != nullptr) entry->released = true;
  units.push_back(unit);
  return unit;
}

void BrimWaveManager::clearUnits() {
  while (!units.empty()) {
    BrimUnit* first = units.front();
    units.erase(units.begin());
    delete first;
  }
}

BrimUnit* BrimMap::spawnUnit(BrimWaveUnitEntry* entry, BrimPoint* spawnPoint) {
  if (waves == nullptr) return nullptr;
  BrimUnit* unit = waves->createUnit(entry, spawnPoint);
  const UnitProto* record = unit->getProto();
  // The spawn-time abilities join the unit's modifiers with the modifiers.
  const BrimPoint* goal = findGoal();
  if (spawnPoint == nullptr || goal == nullptr) return unit;
  if (record != nullptr && record->straight) {
    unit->route = {spawnPoint->id, goal->id};
    unit->x = unit->drawX = spawnPoint->x;
    unit->y = unit->drawY = spawnPoint->y;
    return unit;
  }
  unit->route = findPath(spawnPoint, goal);
  if (unit->route.size() >= 2)
    unit->linkLength = linkLength(findLink(findPoint(unit->route[0]), findPoint(unit->route[1])));
  unit->readPointLayer();
  return unit;
}

void BrimMap::mobRemoved(BrimUnit* unit) {
  if (unit == nullptr) return;
  if (markedUnit == unit) markedUnit = nullptr;
  // Beams let go of it; bullets and towers forget it with their kinds.
  for (BrimParticle* particle : particles) particle->forgetUnit(unit);
  if (unit->entry != nullptr && unit->entry->wave != nullptr) unit->entry->wave->onUnitGone(unit->entry->id, unit->entry);
}
