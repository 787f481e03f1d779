// Timed modifiers: the base clock, the kinds on units, on the map and on towers, and the
// lists that hold them.
#include "game/world/BrimModifiers.h"

#include <algorithm>
#include <set>

#include "corvex/foundation/Log.h"
#include "corvex/foundation/Math.h"
#include "corvex/render/ParticleEmitter.h"
#include "corvex/sound/SoundSystem.h"
#include "game/model/RecordIds.h"
#include "game/world/BrimBullet.h"
#include "game/world/BrimEffect.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimPaths.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimTower.h"
#include "game/world/BrimUnit.h"
#include "game/world/BrimWaves.h"
#include "game/world/MapActors.h"
#include "game/world/MapContent.h"
#include "game/world/MapServices.h"
#include "game/world/SoundTags.h"
#include "game/world/SpriteAnimator.h"

namespace {

// A heal gives back a tenth of the unit's health.
constexpr float kHealShare = 10.0f;
// The portal over a teleporting unit and the hammer over a boosted tower stand this far up.
constexpr float kPortalRise = 15.0f;
constexpr float kHammerRise = 50.0f;
// A haste area's units hurry for this long.
constexpr float kHasteTime = 5.0f;

// A looping effect of that name at (x, y), in the list, for a modifier to hold.
BrimEffect* loopEffect(base::OwnedList<BrimEffect>& list, const std::string& name, float x, float y) {
  auto* effect = new BrimEffect(name);
  effect->held = true;
  if (effect->emitter != nullptr) {
    effect->emitter->SetLoopMode(1);
    effect->emitter->SetPosition(x, y, 0);
    effect->emitter->SetState(render::PARTICLES_PLAYING);
  }
  list.push_back(effect);
  return effect;
}

// The effect stops emitting; the map deletes it once it is done.
void stopEffect(BrimEffect*& effect) {
  if (effect != nullptr && effect->emitter != nullptr && effect->emitter->GetState() == render::PARTICLES_PLAYING)
    effect->emitter->SetState(render::PARTICLES_FINISHING);
  effect = nullptr;
}

// A hammer taken out of the map's level effects and deleted at once, not left to fade.
void dropLevelEffect(BrimMap& map, BrimEffect* effect) {
  auto it = std::find(map.actors().levelEffects().begin(), map.actors().levelEffects().end(), effect);
  if (it != map.actors().levelEffects().end()) {
    map.actors().levelEffects().erase(it);
    return;
  }
  delete effect;
}

// A heal of a tenth of the unit's health, never above it.
void heal(BrimUnit& unit) { unit.heal(unit.getMaxHealth() / kHealShare); }

// Units other than the unit strictly within its record's r.
template <class F>
void forUnitsNear(const BrimMap& map, const BrimUnit& unit, F&& act) {
  const UnitProto* record = unit.getProto();
  if (map.content().waves() == nullptr || record == nullptr) return;
  const base::OwnedList<BrimUnit>& units = map.content().waves()->units;
  for (size_t i = 0; i < units.size(); ++i) {
    BrimUnit* other = units[i];
    if (other != &unit && pointDistance(other->x(), other->y(), unit.x(), unit.y()) < record->r) act(*other);
  }
}

float recordSpeed(const BrimUnit& unit) {
  const UnitProto* record = unit.getProto();
  return record != nullptr ? record->speed : 0.0f;
}

// How far a tower's abilities reach: the tier's r, halved, times the spot's "radius_mult"
// as read (no parameter, no reach).
float abilityReach(const BrimTower& tower, const UnitProto& tier) { return tier.r * 0.5f * tower.spotRadiusMult(); }

}  // namespace

// ---- the base ----

BrimModifier::BrimModifier(const std::string& modifierName, float modifierValue, float modifierDuration,
                           BrimTower* modifierOwner)
    : duration(modifierDuration), value(modifierValue), owner(modifierOwner), name(modifierName) {}

BrimModifier::~BrimModifier() = default;

void BrimModifier::update(BrimMap& map, BrimUnit* unit, float dt) {
  if (!active) return;
  elapsed += dt;
  tick += dt;
  if (tick > period) {
    tick = 0.0f;
    apply(map, unit, dt);
  }
  if (duration != -1.0f && elapsed > duration) active = 0;
}

void BrimModifier::apply(BrimMap& /*map*/, BrimUnit* /*unit*/, float /*dt*/) {}

void BrimModifier::onObjectRemoved(const BrimTower* tower) {
  if (tower == nullptr || owner != tower) return;
  owner = nullptr;
  ownerGone = true;
}

bool BrimModifier::sameOwner(const BrimModifier& other) const {
  return !ownerGone && !other.ownerGone && owner == other.owner;
}

std::vector<BrimUnit*> BrimModifier::unitsInArea(const BrimMap& map) const {
  std::vector<BrimUnit*> found;
  if (map.content().waves() != nullptr) map.content().waves()->findUnitsInCircle(areaX, areaY, areaDiameter, found);
  return found;
}

// ---- on units ----

DotModifier::DotModifier(const std::string& n, float v, float d, BrimTower* o, float p) : BrimModifier(n, v, d, o) {
  period = p;
}

void DotModifier::apply(BrimMap& map, BrimUnit* unit, float /*dt*/) {
  if (unit == nullptr) return;
  unit->takeDamage(value);
  auto* mark = new BrimAnimatedSprite(u"brim/mob_dot");
  mark->x = unit->x();
  mark->y = unit->y();
  map.actors().animations().push_back(mark);
}

StunModifier::StunModifier(const std::string& n, float v, float d, BrimTower* o) : BrimModifier(n, v, d, o) {}

void StunModifier::apply(BrimMap& /*map*/, BrimUnit* unit, float /*dt*/) {
  if (unit != nullptr) unit->slowDown(recordSpeed(*unit) * 0.5f);
}

HoldModifier::HoldModifier(const std::string& n, float v, float d, BrimTower* o) : BrimModifier(n, v, d, o) {}

void HoldModifier::apply(BrimMap& /*map*/, BrimUnit* unit, float /*dt*/) {
  if (unit != nullptr) unit->slowDown(recordSpeed(*unit));
}

HoldAndTeleport::HoldAndTeleport(float d, BrimTower* o) : BrimModifier("", 0.0f, d, o) {}

HoldAndTeleport::~HoldAndTeleport() {
  stopEffect(startPortal);
  stopEffect(unitPortal);
}

void HoldAndTeleport::update(BrimMap& map, BrimUnit* unit, float dt) {
  BrimModifier::update(map, unit, dt);
  // The hold is over: the teleport follows on the next update.
  if (!active && kind == kHolding) {
    active = 1;
    kind = kTeleportDue;
  }
}

void HoldAndTeleport::onObjectRemoved(const BrimTower* tower) { BrimModifier::onObjectRemoved(tower); }

void HoldAndTeleport::forgetEffect(const BrimEffect* effect) {
  if (startPortal == effect) startPortal = nullptr;
  if (unitPortal == effect) unitPortal = nullptr;
}

void HoldAndTeleport::apply(BrimMap& map, BrimUnit* unit, float /*dt*/) {
  if (unit == nullptr) return;
  const float left = duration - elapsed;
  if (left < 1.0f && startPortal == nullptr && !unit->route().empty()) {
    if (const BrimPoint* first = map.findPoint(unit->route().front()))
      startPortal = loopEffect(map.actors().spriteEffects(), "portal_1", first->x, first->y);
  }
  if (left < 2.0f && unitPortal == nullptr)
    unitPortal = loopEffect(map.actors().spriteEffects(), "portal_1", unit->x(), unit->y() - kPortalRise);
  if (kind == kHolding) {
    unit->slowDown(recordSpeed(*unit));
    return;
  }
  if (kind != kTeleportDue) return;
  kind = kTeleported;
  elapsed = 0.0f;
  duration = 0.5f;
  // A dead unit stays where it fell: walking again it would die, and pay, a second time.
  if (unit->isDead()) return;
  w9::SoundTags::Instance()->play(u"teleportEnemy");
  if (owner != nullptr) owner->clearTarget();
  auto* blow = new BrimEffect("blow_bub");
  if (blow->emitter != nullptr) {
    blow->emitter->SetPosition(unit->x(), unit->y(), 0);
    blow->emitter->SetState(render::PARTICLES_PLAYING);
  }
  map.actors().spriteEffects().push_back(blow);
  stopEffect(unitPortal);
  unit->teleportToRouteStart();
}

AbilityModifier::AbilityModifier(float p) : BrimModifier("", 0.0f, -1.0f, nullptr) {
  ability = 1;
  period = p;
}

void HasteAreaModifier::apply(BrimMap& map, BrimUnit* unit, float /*dt*/) {
  if (unit == nullptr || unit->isDead()) return;
  forUnitsNear(map, *unit, [](BrimUnit& other) { other.hurry(2.0f, kHasteTime); });
}

void HealerModifier::apply(BrimMap& map, BrimUnit* unit, float /*dt*/) {
  if (unit == nullptr || unit->slow() != 0.0f || unit->isDead()) return;
  bool healed = false;
  forUnitsNear(map, *unit, [&](BrimUnit& other) {
    if (other.isDead() || !(other.getMaxHealth() > other.health())) return;
    heal(other);
    auto* mark = new BrimAnimatedSprite(u"brim/mob_heal");
    mark->x = other.x();
    mark->y = other.y();
    mark->follow(&other);
    map.actors().animations().push_back(mark);
    healed = true;
  });
  if (healed) unit->startCasting();
}

void RegenModifier::apply(BrimMap& /*map*/, BrimUnit* unit, float /*dt*/) {
  if (unit == nullptr || unit->slow() != 0.0f || unit->isDead() || !(unit->health() < unit->getMaxHealth())) return;
  heal(*unit);
}

InvisibleModifier::InvisibleModifier(float p) : AbilityModifier(p) { tick = 100.0f; }

void InvisibleModifier::apply(BrimMap& /*map*/, BrimUnit* unit, float /*dt*/) {
  if (unit == nullptr || unit->isDead()) return;
  unit->hide(2.0f);
}

void InvisibleAreaModifier::apply(BrimMap& map, BrimUnit* unit, float /*dt*/) {
  if (unit == nullptr || unit->isDead()) return;
  forUnitsNear(map, *unit, [](BrimUnit& other) { other.hide(2.0f); });
}

void ShamanModifier::apply(BrimMap& map, BrimUnit* unit, float /*dt*/) {
  if (unit == nullptr || unit->slow() != 0.0f || unit->isDead()) return;
  const UnitProto* record = unit->getProto();
  if (record == nullptr) return;
  unit->startCasting();
  map.content().modifiers().push_back(new ShamanPortal(map, *unit, record->ammoid));
}

ShamanPortal::ShamanPortal(BrimMap& map, const BrimUnit& summoner, int32_t summonRecord)
    : BrimModifier("", 0.0f, 0.0f, nullptr) {
  const UnitProto* summon =
      map.services().protoDatabase() != nullptr ? map.services().protoDatabase()->findProto(summonRecord) : nullptr;
  if (summon == nullptr) {
    // Nothing to open: the portal closes on its first update (said once per record).
    static std::set<int32_t> told;
    if (told.insert(summonRecord).second)
      CX_LOG(u"A summoner's record %d is missing; no portal opens\n") << summonRecord;
  } else {
    duration = summon->cooldown;
    period = summon->speed;
  }
  if (summoner.entry() != nullptr) {
    laneY = summoner.entry()->y;
    wave = summoner.entry()->wave;
  }
  place = summoner.routePlace();
  if (summon != nullptr && !summon->onFire.empty())
    effect = loopEffect(map.actors().spriteEffects(), summon->onFire, place.x, place.y);
}

ShamanPortal::~ShamanPortal() { stopEffect(effect); }

void ShamanPortal::forgetEffect(const BrimEffect* e) {
  if (effect == e) effect = nullptr;
}

void ShamanPortal::update(BrimMap& map, BrimUnit* unit, float dt) {
  if (effect != nullptr) effect->update(dt);
  BrimModifier::update(map, unit, dt);
}

void ShamanPortal::apply(BrimMap& map, BrimUnit* /*unit*/, float /*dt*/) {
  if (wave == nullptr) return;
  // The portal's units are of record 0; without it nothing comes (said once).
  if (map.services().protoDatabase() == nullptr ||
      map.services().protoDatabase()->findProto(ids::kSummonedUnit) == nullptr) {
    static bool told = false;
    if (!told) CX_LOG(u"No unit record 0: portals summon nothing\n");
    told = true;
    return;
  }
  auto* entry = new BrimWaveUnitEntry();
  entry->id = ids::kSummonedUnit;
  entry->upgrade = 1;
  entry->x = -1.0f;
  entry->y = laneY;
  entry->markSummoned();
  entry->wave = wave;
  wave->entries.push_back(entry);
  BrimUnit* made = map.spawnUnit(entry, place.spawnPoint);
  if (made == nullptr) return;
  made->walkOn(place);
}

// ---- on the map ----

FireSplashModifier::FireSplashModifier(float v, float d, BrimTower* o, float cx, float cy, float diameter)
    : BrimModifier("", v, d, o) {
  period = 1.0f;
  areaX = cx;
  areaY = cy;
  areaDiameter = diameter;
}

FireSplashModifier::~FireSplashModifier() { active = 0; }

void FireSplashModifier::apply(BrimMap& map, BrimUnit* /*unit*/, float /*dt*/) {
  const std::vector<BrimUnit*> burning = unitsInArea(map);
  if (burning.empty()) return;
  const SoundBurst burst;  // a hit sound for each
  for (BrimUnit* unit : burning) unit->takeDamage(value);
}

AreaDamageModifier::AreaDamageModifier(float d, BrimTower* o, float cx, float cy, float diameter)
    : BrimModifier("", 0.0f, d, o) {
  kind = kSplash;
  areaX = cx;
  areaY = cy;
  areaDiameter = diameter;
}

BlastModifier::BlastModifier(BrimMap& map, const BrimBullet& bullet) : BrimModifier("", 0.0f, 0.0f, nullptr) {
  // The tier the shot was fired with, also when the tower was upgraded since.
  const UnitProto* tier = bullet.tier;
  const UnitProto* ammo = tier != nullptr && map.services().protoDatabase() != nullptr
                              ? map.services().protoDatabase()->findProto(tier->ammoid)
                              : nullptr;
  if (tier == nullptr) return;
  areaX = bullet.x;
  areaY = bullet.y;
  areaDiameter = ammo != nullptr ? ammo->r : 0.0f;
  for (BrimUnit* unit : unitsInArea(map)) unit->takeDamage(tier->strength);
  if (ammo == nullptr || ammo->onHit.empty()) return;
  auto* effect = new BrimEffect(ammo->onHit);
  if (effect->emitter != nullptr) {
    effect->emitter->SetPosition(bullet.x, bullet.y, 0);
    effect->emitter->SetState(render::PARTICLES_PLAYING);
  }
  map.actors().spriteEffects().push_back(effect);
}

DotModifierArea::DotModifierArea(float v, float d, float cx, float cy, float diameter)
    : BrimModifier("", v, d, nullptr) {
  areaX = cx;
  areaY = cy;
  areaDiameter = diameter;
}

void DotModifierArea::apply(BrimMap& map, BrimUnit* /*unit*/, float /*dt*/) {
  for (BrimUnit* unit : unitsInArea(map)) unit->offerModifier(new DotModifier("", value, duration, nullptr, 1.0f));
}

MapImpassableArea::MapImpassableArea(float d, float cx, float cy, float diameter) : BrimModifier("", 0.0f, d, nullptr) {
  areaX = cx;
  areaY = cy;
  areaDiameter = diameter;
}

void MapImpassableArea::apply(BrimMap& map, BrimUnit* /*unit*/, float /*dt*/) {
  for (BrimUnit* unit : unitsInArea(map)) unit->slowDown(recordSpeed(*unit));
}

TowersBoost::TowersBoost(BrimMap& map, float v, float d) : BrimModifier("", v, d, nullptr), map_(map) {}

TowersBoost::~TowersBoost() {
  for (BrimEffect* effect : effects) dropLevelEffect(map_, effect);
  // Another boost still running keeps the towers protected.
  for (const BrimModifier* other : map_.content().modifiers()) {
    if (other != this && other->active && dynamic_cast<const TowersBoost*>(other) != nullptr) return;
  }
  for (BrimTower* tower : map_.actors().towers()) tower->endSpellGuard();
}

void TowersBoost::apply(BrimMap& map, BrimUnit* /*unit*/, float /*dt*/) {
  for (size_t i = 0; i < map.actors().towers().size(); ++i) {
    BrimTower* tower = map.actors().towers()[i];
    const UnitProto* tier = tower->getTierProto(-1);
    if (tier != nullptr) tower->addSpellBoost(tier->strength * value, tier->r * value);
    if (std::find(marked.begin(), marked.end(), tower) != marked.end()) continue;
    BrimEffect* hammer =
        loopEffect(map.actors().levelEffects(), "hammer", tower->anchorX(), tower->anchorY() - kHammerRise);
    hammer->speed = upgradedTimeScale(map, ids::kTowerBoostSpell);
    effects.push_back(hammer);
    marked.push_back(tower);
    tower->startSpellGuard();
  }
}

void TowersBoost::onObjectRemoved(const BrimTower* tower) {
  BrimModifier::onObjectRemoved(tower);
  auto it = std::find(marked.begin(), marked.end(), tower);
  if (it == marked.end()) return;
  // The hammer over a sold tower goes with it.
  const size_t at = static_cast<size_t>(it - marked.begin());
  marked.erase(it);
  if (at >= effects.size()) return;
  BrimEffect* hammer = effects[at];
  effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(at));
  if (hammer != nullptr) dropLevelEffect(map_, hammer);
}

void TowersBoost::forgetEffect(const BrimEffect* effect) {
  // The slot stays, so effects keep pairing with their towers.
  for (BrimEffect*& e : effects) {
    if (e == effect) e = nullptr;
  }
}

// ---- on towers ----

GoldIncomerModifier::GoldIncomerModifier(BrimTower* o, float p) : BrimModifier("", 0.0f, -1.0f, o) { period = p; }

void GoldIncomerModifier::apply(BrimMap& /*map*/, BrimUnit* /*unit*/, float /*dt*/) {
  if (owner != nullptr) owner->payIncome();
}

MagicTowerBoost::MagicTowerBoost(BrimTower* o) : BrimModifier("", 0.0f, -1.0f, o) {}

void MagicTowerBoost::apply(BrimMap& map, BrimUnit* /*unit*/, float /*dt*/) {
  const UnitProto* tier = owner != nullptr ? owner->getTierProto(-1) : nullptr;
  if (tier == nullptr) return;
  const float pct = tier->speed / 100.0f;
  const float reach = abilityReach(*owner, *tier);
  for (BrimTower* other : map.actors().towers()) {
    if (other == owner || other->boost() == nullptr) continue;
    const UnitProto* otherTier = other->getTierProto(-1);
    if (otherTier == nullptr || otherTier->boostTower) continue;
    if (pointDistance(other->x(), other->y(), owner->x(), owner->y()) > reach) continue;
    other->addNeighbourBoost(otherTier->strength * pct, otherTier->r * pct);
  }
}

ShowInvisible::ShowInvisible(BrimTower* o) : BrimModifier("", 0.0f, -1.0f, o) {}

void ShowInvisible::apply(BrimMap& map, BrimUnit* /*unit*/, float /*dt*/) {
  const UnitProto* tier = owner != nullptr ? owner->getTierProto(-1) : nullptr;
  if (map.content().waves() == nullptr || tier == nullptr) return;
  const float reach = abilityReach(*owner, *tier);
  const base::OwnedList<BrimUnit>& units = map.content().waves()->units;
  for (uint32_t i : map.unitsWithin(owner->x(), owner->y(), reach)) {
    units[i]->reveal();
  }
}

// ---- the lists ----

void updateModifiers(BrimMap& map, base::OwnedList<BrimModifier>& list, float dt) {
  // The map's list grows to hundreds of modifiers scattered on the heap (a burning ground per
  // hit): those a few places ahead are fetched early (a hint only; the list may grow meanwhile).
  constexpr size_t kAhead = 6;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i + kAhead < list.size()) __builtin_prefetch(list[i + kAhead]);
    list[i]->update(map, nullptr, dt);
  }
}

void removeInactiveModifiers(base::OwnedList<BrimModifier>& list) {
  // Taken out first: a destructor may look at the list (another boost still running).
  std::vector<std::unique_ptr<BrimModifier>> gone = list.takeUnless([](const BrimModifier* m) { return m->active; });
  for (std::unique_ptr<BrimModifier>& m : gone) m.reset();
}

void clearModifiers(base::OwnedList<BrimModifier>& list) { list.clear(); }

void modifiersForgetTower(BrimMap& map, const BrimTower* tower) {
  for (BrimModifier* m : map.content().modifiers()) m->onObjectRemoved(tower);
  if (map.content().waves() == nullptr) return;
  for (BrimUnit* unit : map.content().waves()->units) {
    for (BrimModifier* m : unit->modifiers()) m->onObjectRemoved(tower);
  }
}

void modifiersForgetEffect(BrimMap& map, const BrimEffect* effect) {
  if (effect == nullptr || !effect->held) return;  // only modifiers' own effects are held
  for (BrimModifier* m : map.content().modifiers()) m->forgetEffect(effect);
  if (map.content().waves() == nullptr) return;
  for (BrimUnit* unit : map.content().waves()->units) {
    for (BrimModifier* m : unit->modifiers()) m->forgetEffect(effect);
  }
}

float upgradedTimeScale(const BrimMap& map, int32_t recordId) {
  const UnitProto* plain =
      map.services().protoDatabase() != nullptr ? map.services().protoDatabase()->findProto(recordId) : nullptr;
  if (plain == nullptr) return 1.0f;
  UnitProto* upgraded = createUpgradedProto(recordId);
  const float divisor = upgraded != nullptr ? upgraded->speed : 0.0f;
  delete upgraded;
  return divisor > 0.0f ? plain->speed / divisor : 1.0f;
}
