// Towers: targeting, turning, firing, cooldown, upgrades and in-tier steps.
#include "game/world/BrimTower.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>

#include "corvex/foundation/Formatter.h"
#include "corvex/foundation/Log.h"
#include "corvex/foundation/Math.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/render/ParticleEmitter.h"
#include "corvex/render/ParticleSystem.h"
#include "game/model/ParamSet.h"
#include "game/model/UpgradeCatalogue.h"
#include "game/world/Angles.h"
#include "game/world/BrimBullet.h"
#include "game/world/BrimEffect.h"
#include "game/world/BrimEffects.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimModifiers.h"
#include "game/world/BrimPaths.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimUnit.h"
#include "game/world/BrimWaves.h"
#include "game/world/LocalStrings.h"
#include "game/world/MapActors.h"
#include "game/world/MapClock.h"
#include "game/world/MapContent.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapModelHost.h"
#include "game/world/MapServices.h"
#include "game/world/SoundTags.h"
#include "game/world/SpriteAnimator.h"
#include "game/world/SpriteSet.h"
#include "game/world/WorldListener.h"

std::ostream& operator<<(std::ostream& out, TowerState state) { return out << stateCode(state); }

namespace {

constexpr float kSector = 11.25f;
// Beyond its range a tower already turns to units this much farther out.
constexpr float kPreAimBand = 100.0f;

void playTowerSound(const UnitProto* tier) {
  if (tier == nullptr) return;
  // Every shot plays its tier's tag: spelt once a tier, not at every shot.
  static w9::RecordSoundTags tags(u"tower", u"shot");
  w9::SoundTags::Instance()->play(tags.of(tier->id));
}

int32_t sectorOf(float h) { return static_cast<int32_t>(h / kSector + 0.5f); }

// The template is printf-style, so the text table chooses the sign and the "%" of a share.
std::u16string formatted(const char16_t* key, int32_t value) {
  base::WFormatter format(LocalStrings::Instance()->get(key));
  format << value;
  format.Finish();
  return format.GetOutput();
}

BrimAnimatedSprite* markAt(const char16_t* set, float x, float y, float fps) {
  auto* mark = new BrimAnimatedSprite(set);
  mark->loop = true;
  mark->x = x;
  mark->y = y;
  mark->animator->fps = fps;
  return mark;
}

}  // namespace

bool towerBoostFirst(const BrimTower* a, const BrimTower* b) {
  const UnitProto* ta = a->getTierProto(-1);
  const UnitProto* tb = b->getTierProto(-1);
  return (ta != nullptr && ta->boostTower) && !(tb != nullptr && tb->boostTower);
}

BrimTower::BrimTower(BrimMap& map) : map_(map) {}

BrimTower::~BrimTower() {
  removeAnimation(map_.actors().animations(), disableMark);
  removeAnimation(map_.actors().animations(), debuffMark);
  clearModifiers(modifiers);
  delete boost;
}

void BrimTower::setRecord(UnitProto* record) {
  chosenTier = 0;
  baseRecord = record;
  delete boost;
  boost = new UnitProto();
  boost->strength = boost->cooldown = boost->r = 0.0f;
  if (record != nullptr && record->spriteSet != nullptr) {
    const auto extent = record->spriteSet->getExtent();
    setWidth = extent.first;
    setHeight = extent.second;
  }
  rebuildModifiers();
}

UnitProto* BrimTower::getTierProto(int32_t levelid) const {
  if (baseRecord == nullptr) return nullptr;
  const ProtoDatabase* database = map_.services().protoDatabase();
  const std::pair<const UnitProto*, int32_t> key{baseRecord, chosenTier};
  if (levelid == -1 && tierCache_.holds(database, key)) return tierCache_.record;
  UnitProto* base = database != nullptr ? database->findProto(baseRecord->id) : nullptr;
  if (base == nullptr) base = baseRecord;
  if (levelid != -1) {
    for (UnitProto* tier : base->tiers) {
      if (tier->levelid == levelid) return tier;
    }
    return nullptr;
  }
  UnitProto* found = nullptr;
  if (chosenTier == 0) {
    found = baseRecord;
  } else {
    for (UnitProto* tier : base->tiers) {
      if (tier->levelid == chosenTier) {
        found = tier;
        break;
      }
    }
    if (found == nullptr) found = base->tiers.empty() ? baseRecord : base->tiers.back();
  }
  return tierCache_.keep(database, key, found);
}

float BrimTower::spotParam(const char* name) const {
  const auto* def = spot != nullptr ? static_cast<SpotDef*>(spot->record) : nullptr;
  return def != nullptr && def->params != nullptr ? def->params->getFloat(name) : 0.0f;
}

float BrimTower::spotValue(SpotValue& slot, const char* name) const {
  const auto* def = spot != nullptr ? static_cast<SpotDef*>(spot->record) : nullptr;
  if (def == nullptr || def->params == nullptr) return 0.0f;
  if (slot.params != def->params.get()) slot = SpotValue{def->params.get(), &def->params->floatEntry(name)};
  return *slot.value;
}

float BrimTower::spotRadiusMult() const { return spotValue(radiusMult_, "radius_mult"); }

float BrimTower::spotDamageMult() const { return spotValue(damageMult_, "damage_mult"); }

float BrimTower::getRange() const {
  const UnitProto* tier = getTierProto(-1);
  float m = spotRadiusMult();
  if (m == 0.0f) m = 1.0f;
  return ((boost != nullptr ? boost->r : 0.0f) + (tier != nullptr ? tier->r : 0.0f)) * m * 0.5f;
}

namespace {

// A unit within reach that the tier may shoot: visible, alive, and on the ground unless the
// tier reaches the air.
bool mayShoot(const BrimUnit& unit, const UnitProto* tier) {
  if (unit.invisibleTime > 0.0f || unit.isDead()) return false;
  const UnitProto* record = unit.getProto();
  return (tier != nullptr && tier->air) || record == nullptr || !record->air;
}

// Whether findUnitsInRange gives that unit of the list for a radius: the test unitsWithin
// makes, on the unit where it stands, then mayShoot.
bool inReach(const BrimUnit* unit, const UnitProto* tier, float cx, float cy, float radius) {
  return unit != nullptr && pointDistance(unit->x, unit->y, cx, cy) < radius && mayShoot(*unit, tier);
}

}  // namespace

void BrimTower::findUnitsInRange(std::vector<BrimUnit*>& out, int32_t extra) const {
  const UnitProto* tier = getTierProto(-1);
  if (map_.content().waves() == nullptr) return;
  unitsWithin(map_, tier, getRange() + static_cast<float>(extra), out);
}

void BrimTower::unitsWithin(const BrimMap& map, const UnitProto* tier, float radius,
                            std::vector<BrimUnit*>& out) const {
  const base::OwnedList<BrimUnit>& units = map.content().waves()->units;
  for (uint32_t i : map.unitsWithin(x, y, radius)) {
    BrimUnit* unit = units[i];
    if (mayShoot(*unit, tier)) out.push_back(unit);
  }
}

namespace {

// The unit nearest by drawn position among those keep accepts; the first of equals.
template <class Keep>
BrimUnit* nearest(const std::vector<BrimUnit*>& units, float x, float y, Keep keep) {
  BrimUnit* best = nullptr;
  float bestD = 1e9f;
  for (BrimUnit* u : units) {
    if (!keep(u)) continue;
    const float dx = u->drawX - x;
    const float dy = u->drawY - y;
    const float d = dx * dx + dy * dy;
    if (d < bestD) {
      bestD = d;
      best = u;
    }
  }
  return best;
}

BrimUnit* nearest(const std::vector<BrimUnit*>& units, float x, float y) {
  return nearest(units, x, y, [](const BrimUnit*) { return true; });
}

}  // namespace

BrimUnit* BrimTower::chooseTarget(const std::vector<BrimUnit*>& candidates, BrimUnit* current, bool ready) const {
  if (std::find(candidates.begin(), candidates.end(), current) == candidates.end()) current = nullptr;
  if (ready && map_.actors().markedUnit() != nullptr &&
      std::find(candidates.begin(), candidates.end(), map_.actors().markedUnit()) != candidates.end())
    return map_.actors().markedUnit();
  if (current != nullptr) return current;
  if (!ready) return nearest(candidates, x, y);
  // The flyers, or all when none flies; of those the weakest, and of those the nearest.
  const auto flies = [](const BrimUnit* u) {
    const UnitProto* r = u->getProto();
    return r != nullptr && r->air;
  };
  const bool anyFlies = std::any_of(candidates.begin(), candidates.end(), flies);
  bool unordered = false;  // a health that is not a number
  float weakest = 0.0f;
  bool any = false;
  for (const BrimUnit* u : candidates) {
    if (anyFlies && !flies(u)) continue;
    unordered = unordered || std::isnan(u->health);
    if (!any || u->health < weakest) weakest = u->health;
    any = true;
  }
  if (unordered) {
    // No order to sort by: the pool is sorted as it always was.
    std::vector<BrimUnit*> pool;
    for (BrimUnit* u : candidates)
      if (!anyFlies || flies(u)) pool.push_back(u);
    std::stable_sort(pool.begin(), pool.end(),
                     [](const BrimUnit* a, const BrimUnit* b) { return a->health < b->health; });
    while (pool.size() > 1 && pool.back()->health != pool.front()->health) pool.pop_back();
    return nearest(pool, x, y);
  }
  // What a stable sort by health leaves once the stronger go: the weakest, in list order.
  return nearest(candidates, x, y, [&](const BrimUnit* u) { return (!anyFlies || flies(u)) && u->health == weakest; });
}

void BrimTower::clearTarget() {
  target = nullptr;
  state = TowerState::kIdle;
  if (beam != nullptr) {
    beam->finish();
    beam = nullptr;  // the map deletes it once it stops playing
  }
}

void BrimTower::forgetUnit(const BrimUnit* unit) {
  if (unit != nullptr && target == unit) clearTarget();
}

void BrimTower::setDesiredHeading(float a) {
  if (std::floor(a / kSector) != std::floor(desiredHeading / kSector)) desiredHeading = a;
  desiredHeading = std::floor(desiredHeading);
}

bool BrimTower::framePoint(const UnitProto* record, const char* group, size_t index, float& px, float& py) {
  if (record == nullptr || record->spriteSet == nullptr) return false;
  auto it = record->spriteSet->groups.find(group);
  if (it == record->spriteSet->groups.end() || index >= it->second.size()) return false;
  px = it->second[index]->x;
  py = it->second[index]->y;
  return true;
}

size_t BrimTower::frames(const UnitProto* record, const char* group) {
  const void* set = record != nullptr ? record->spriteSet : nullptr;
  if (set == nullptr) return 0;
  for (const GroupCount& count : groupCounts_)
    if (count.set == set && count.group == group) return count.frames;
  GroupCount& count = groupCounts_[nextCount_];
  nextCount_ = (nextCount_ + 1) % std::size(groupCounts_);
  count = GroupCount{set, group, BrimUnit::groupFrames(record, group)};
  return count.frames;
}

float BrimTower::framesTime(const UnitProto* record, const char* group) {
  if (record == nullptr || !(record->fps > 0.0f)) return 0.0f;
  return static_cast<float>(frames(record, group)) / record->fps;
}

void BrimTower::update(float dt) {
  updateFade(map_.clock().frameDt());
  if (!updateMarks(map_)) return;
  restTimer = std::max(0.0f, restTimer - dt);
  cooldownTimer = std::max(0.0f, cooldownTimer - dt);
  const UnitProto* tier = getTierProto(-1);
  const bool anyInRange = seekTarget(map_, tier);
  aimAtTarget();
  turn(dt, anyInRange);
  advanceState(dt, tier);
  if (heading < 0.0f) heading += 360.0f;
  if (heading > 360.0f) heading -= 360.0f;
  removeInactiveModifiers(modifiers);
  updateModifiers(map_, modifiers, dt);
  if (beam != nullptr && !beam->isPlaying()) beam = nullptr;
  if (tier != nullptr && tier->rotating) {
    directionFrame = directionIndex(heading);
  }
}

void BrimTower::updateFade(float frameDt) {
  if (fadeRate == 0.0f) return;
  alpha += fadeRate * frameDt;
  if (alpha > 1.0f) {
    alpha = 1.0f;
    fadeRate = 0.0f;
  } else if (alpha < 0.0f) {
    alpha = 0.0f;
    fadeRate = 0.0f;
  }
}

bool BrimTower::updateMarks(BrimMap& map) {
  if (map.isTowerBlocked(this)) {
    if (disableMark == nullptr) {
      disableMark = markAt(u"brim/disabletower", x, y, 20.0f);
      map.actors().animations().push_back(disableMark);
    }
    return false;
  }
  if (disableMark != nullptr) {
    removeAnimation(map.actors().animations(), disableMark);
    disableMark = nullptr;
  }
  if (map.isTowerDebuffed(this)) {
    if (!debuffed) {
      debuffed = 1;
      debuffMark = markAt(u"brim/tower_debuff", x, y, 10.0f);
      map.actors().animations().push_back(debuffMark);
    }
  } else if (debuffed || debuffMark != nullptr) {
    removeAnimation(map.actors().animations(), debuffMark);
    debuffMark = nullptr;
    debuffed = 0;
  }
  return true;
}

bool BrimTower::seekTarget(BrimMap& map, const UnitProto* tier) {
  // The units in range count only for being there: a tower that never shoots (strength -1)
  // counts none. The choice of a whole search is made without one where it cannot differ:
  // the marked unit in range is chosen, else the target in range is kept. The target and the
  // mark are always units of the list: both are let go when their unit leaves it.
  const bool listed = map.content().waves() != nullptr;
  const float range = listed ? getRange() : 0.0f;
  if (tier != nullptr && tier->strength == -1.0f) {
    target = nullptr;
    return false;
  }
  if (const bool markedInRange = listed && inReach(map.actors().markedUnit(), tier, x, y, range);
      markedInRange || (listed && inReach(target, tier, x, y, range))) {
    if (markedInRange) target = map.actors().markedUnit();
    if (state == TowerState::kIdle) state = TowerState::kAiming;
    return true;
  }
  // A target in the pre-aim band is kept unless a search of the range finds another. Else
  // one search of the band serves both: those of it nearer than the range are the units in
  // range, in the same order.
  std::vector<BrimUnit*>& near = candidates_;
  std::vector<BrimUnit*>& inRange = candidatesInRange_;
  near.clear();
  inRange.clear();
  const bool targetNear = listed && inReach(target, tier, x, y, range + kPreAimBand);
  // The range as findUnitsInRange works it out, worked out once here.
  if (targetNear) {
    unitsWithin(map, tier, range + 0.0f, inRange);
    near.push_back(target);
  } else if (listed) {
    unitsWithin(map, tier, range + kPreAimBand, near);
    for (BrimUnit* unit : near)
      if (pointDistance(unit->x, unit->y, x, y) < range) inRange.push_back(unit);
  }
  if (!inRange.empty()) {
    target = chooseTarget(inRange, target, true);
    if (state == TowerState::kIdle) state = TowerState::kAiming;
    return true;
  }
  if (!near.empty()) {
    target = chooseTarget(near, target, false);
    state = TowerState::kAiming;
  } else {
    if (target != nullptr) clearTarget();
    if (state == TowerState::kIdle) {
      state = TowerState::kSeeking;
      desiredHeading = math::Random01() * 360.0f;
    }
  }
  return false;
}

void BrimTower::aimAtTarget() {
  if (target == nullptr || state == TowerState::kBeamHold || state == TowerState::kArcReload) return;
  const float dx = target->x - x;
  const float dy = target->y - y;
  const float p = std::atan2(dx, dy) * 180.0f / kPi + 90.0f;
  setDesiredHeading(normaliseAngle(p));
}

void BrimTower::turn(float dt, bool anyInRange) {
  // Turning, sector by sector.
  const auto aligned = [&] {
    if (sectorOf(heading) != sectorOf(desiredHeading) || !anyInRange || state != TowerState::kAiming) return;
    heading = desiredHeading;
    if (cooldownTimer == 0.0f) {
      state = TowerState::kFiring;
      animTime = 0.0f;
    }
  };
  aligned();
  if (sectorOf(heading) == sectorOf(desiredHeading)) return;
  const float c = heading;
  const float d = desiredHeading;
  float direction;
  if (c > d) {
    direction = 360.0f - c + d < 180.0f ? 1.0f : -1.0f;
  } else {
    direction = 360.0f - d + c < 180.0f ? -1.0f : 1.0f;
  }
  float next = c + direction * 360.0f * dt;
  if ((direction > 0.0f && d > c && next > d) || (direction < 0.0f && d < c && next < d)) next = d;
  heading = next;
  aligned();
}

void BrimTower::advanceState(float dt, const UnitProto* tier) {
  switch (state) {
    case TowerState::kResting:
      restTimer = std::max(0.0f, restTimer - dt);
      if (restTimer <= 0.0f) state = TowerState::kIdle;
      break;
    case TowerState::kSeeking:
      if (sectorOf(heading) == sectorOf(desiredHeading)) {
        state = TowerState::kResting;
        restTimer = 3.0f;
      }
      break;
    case TowerState::kIdle:
      if (tier != nullptr && !tier->rotating) {
        animTime += dt;
        if (animTime > framesTime(tier, "idle")) animTime = 0.0f;
      }
      break;
    case TowerState::kAiming:
      if (tier != nullptr && !tier->rotating && frames(baseRecord, "idle") > 0) {
        animTime += dt;
        if (animTime > framesTime(baseRecord, "idle")) animTime = 0.0f;
      }
      break;
    case TowerState::kFiring: {
      animTime += dt;
      const bool rotating = tier != nullptr && tier->rotating;
      const float length = rotating ? (tier->fps > 0.0f ? 4.0f / tier->fps : 0.0f) : framesTime(tier, "blast");
      if (animTime < length) break;
      fire();
      if (rotating) {
        state = TowerState::kIdle;
        animTime = 0.0f;
      } else if (tier != nullptr && tier->ammoid == UnitProto::kCannonAmmo) {
        state = TowerState::kArcReload;
        target = nullptr;
        animTime = framesTime(tier, "blast");
      } else {
        animTime = 0.0f;
        state = tier != nullptr && tier->teleportEnemy ? TowerState::kBeamHold : TowerState::kIdle;
      }
      if (tier != nullptr) cooldownTimer = (tier->cooldown - boost->cooldown) * (debuffed ? 1.5f : 1.0f);
      break;
    }
    case TowerState::kBeamHold:
      // The animation time stands while the beam holds its unit.
      if (animTime > 0.2f && beam != nullptr) {
        beam->finish();
        beam = nullptr;
      }
      break;
    default:
      break;
  }
}

void BrimTower::fire() {
  if (target == nullptr) return;
  UnitProto* tier = getTierProto(-1);
  playTowerSound(tier);
  if (tier == nullptr) return;
  if (tier->speed == -1.0f && tier->teleportEnemy) {
    if (beam != nullptr || target->state == UnitState::kHeld) return;
    // Without a shot point the beam starts at the tower.
    float bx = setWidth / 2, by = setHeight, sx = 0, sy = 0;
    framePoint(tier, "base_point", 0, bx, by);
    float startX = x, startY = y;
    if (framePoint(tier, "s_point", 0, sx, sy)) {
      startX = x - (setWidth / 2 - bx) - (setWidth / 2 - sx);
      startY = y - by + sy;
    }
    beam = new BrimBeamParticle(startX, startY, target, "t_line");
    map_.actors().particles().push_back(beam);
    target->state = UnitState::kHeld;
    target->animTime = 0.0f;
    BrimBullet shot(this, target);
    target->onHit(&shot, true);
    return;
  }
  if (map_.actors().bullets() != nullptr) map_.actors().bullets()->add(new BrimBullet(this, target));
}

void BrimTower::upgrade(int32_t levelid, float price) {
  UnitProto* next = getTierProto(levelid);
  if (next == nullptr || map_.economy().score() == nullptr || price > static_cast<float>(map_.economy().score()->gold))
    return;
  map_.economy().score()->spendGold(static_cast<int32_t>(std::floor(price)));
  const UnitProto* old = getTierProto(-1);
  std::u16string info;
  if (old != nullptr) {
    // A line whose divisor is 0 is left out.
    if (next->r != old->r && old->r != 0.0f)
      info += formatted(u"towerUpgradeInfoRange", static_cast<int32_t>((next->r / old->r - 1.0f) * 100.0f));
    if (next->strength != old->strength && old->strength > 0.0f)
      info +=
          formatted(u"towerUpgradeInfoDamage", static_cast<int32_t>((next->strength / old->strength - 1.0f) * 100.0f));
    if (next->cooldown != old->cooldown && next->cooldown != 0.0f)
      info += formatted(u"towerUpgradeInfoRof", static_cast<int32_t>((old->cooldown / next->cooldown - 1.0f) * 100.0f));
    if (next->goldIncome != old->goldIncome && old->goldIncome > 0)
      info +=
          formatted(u"towerUpgradeInfoIncome",
                    static_cast<int32_t>(
                        (static_cast<float>(next->goldIncome) / static_cast<float>(old->goldIncome) - 1.0f) * 100.0f));
  }
  if (map_.services().floatingIcons() != nullptr) {
    if (FloatingIcons::Icon* icon = map_.services().floatingIcons()->add(anchorX, anchorY - 30.0f, 5)) {
      icon->text = info;
      icon->life = 2.5f;
    }
  }
  chosenTier = levelid;
  animTime = 0.0f;
  state = TowerState::kIdle;
  target = nullptr;
  rebuildModifiers();
  if (next->spriteSet != nullptr) {
    const auto extent = next->spriteSet->getExtent();
    setWidth = extent.first;
    setHeight = extent.second;
  }
  if (OwnedEmitter e{render::ParticleSystem::Instance()->CreateEmitter("upgrade")}) {
    e->SetLoopMode(0);
    e->SetPosition(anchorX, anchorY + 15.0f, 0);
    e->SetState(render::PARTICLES_PLAYING);
    map_.actors().addOneShotEmitter(std::move(e));
  }
  w9::SoundTags::Instance()->play(u"upgradeTower");
  WorldListener::Current().tutorialEvent(u"tower_upgraded");
}

void BrimTower::tierStep() {
  if (map_.economy().score() == nullptr || baseRecord == nullptr) return;
  // The price the menu shows: the kind's own step price.
  if (static_cast<float>(map_.economy().score()->gold) < baseRecord->tierCost) return;
  map_.economy().score()->spendGold(static_cast<int32_t>(baseRecord->tierCost));
  tierSteps += 1;
  if (tierSteps > baseRecord->tierUpdates) {
    tierSteps = 0;
    return;
  }
  animTime = 0.0f;
  state = TowerState::kIdle;
}

void BrimTower::payIncome() {
  const UnitProto* tier = getTierProto(-1);
  if (tier == nullptr || tier->goldIncome < 1) return;
  playTowerSound(tier);
  UnitProto* upgraded = createUpgradedProto(tier->id);
  const float g = static_cast<float>(upgraded != nullptr ? upgraded->goldIncome : tier->goldIncome);
  delete upgraded;
  const int32_t amount = static_cast<int32_t>(g * spotParam("income_mult"));
  if (map_.services().floatingIcons() != nullptr) {
    if (FloatingIcons::Icon* icon = map_.services().floatingIcons()->add(x, y, 4))
      icon->text = u"+" + base::ToWideString(std::to_string(amount));
  }
  if (map_.economy().score() != nullptr) map_.economy().score()->addGold(amount);
  state = TowerState::kFiring;
}

void BrimTower::rebuildModifiers() {
  clearModifiers(modifiers);
  if (const UnitProto* tier = getTierProto(-1)) {
    if (tier->goldIncome > 0) modifiers.push_back(new GoldIncomerModifier(this, tier->cooldown));
    if (tier->boostTower) modifiers.push_back(new MagicTowerBoost(this));
    if (tier->showInvisible) modifiers.push_back(new ShowInvisible(this));
  }
  map_.actors().stableSortTowers(towerBoostFirst);
}
