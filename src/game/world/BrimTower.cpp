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

// Runs a tower frame by frame: update() picks a unit, turns the heading towards it and steps a
// state machine that fires and then waits out a cooldown. seekTarget() takes an idle tower to
// kAiming, turn() takes it to kFiring once it is lined up and reloaded, and advanceState() calls
// fire() when the animation has run its length. The values in force come from getTierProto(-1),
// with bonuses gathered in boost_, which resetBoosts() clears before they are added anew.
// setRecord() and upgrade() change the tier and rebuild the modifiers that depend on it.
std::ostream& operator<<(std::ostream& out, TowerState state) { return out << stateCode(state); }

namespace {

// Degrees in one heading sector; 32 of them make a full turn. Headings are compared by sector, so
// a tower counts as lined up before the angles match exactly.
constexpr float kSector = 11.25f;
// Beyond its range a tower already turns to units this much farther out.
constexpr float kPreAimBand = 100.0f;
// Farther than any unit can be.
constexpr float kFarAway = 1e9f;
// The marks over a blocked and a debuffed tower play at these rates; a debuffed tower reloads
// kDebuffedReload times slower.
constexpr float kBlockedMarkFps = 20.0f;
constexpr float kDebuffedMarkFps = 10.0f;
constexpr float kDebuffedReload = 1.5f;
// A tower with nothing to aim at looks round: it turns at a full turn a second to a heading of
// its own and rests kRestTime there.
constexpr float kTurnRate = kFullTurn;
constexpr float kRestTime = 3.0f;
// A beam lets its unit go once it has held it this long.
constexpr float kBeamHoldTime = 0.2f;
// An upgrade's text rises from kUpgradeTextRise above the anchor and lasts kUpgradeTextLife;
// its flash plays kUpgradeFlashDrop below the anchor.
constexpr float kUpgradeTextRise = 30.0f;
constexpr float kUpgradeTextLife = 2.5f;
constexpr float kUpgradeFlashDrop = 15.0f;

void playTowerSound(const UnitProto* tier) {
  if (tier == nullptr) return;
  // Every shot plays its tier's tag: spelt once a tier, not at every shot.
  static w9::RecordSoundTags tags(u"tower", u"shot");
  w9::SoundTags::Instance()->play(tags.of(tier->id));
}

// The half rounds to the nearest sector: 5 degrees gives 0.94 and so sector 0, 6 degrees gives
// 1.03 and so sector 1.
int32_t sectorOf(float h) { return static_cast<int32_t>(h / kSector + 0.5f); }

// The template is printf-style, so the text table chooses the sign and the "%" of a share.
std::u16string formatted(const char16_t* key, int32_t value) {
  base::WFormatter format(LocalStrings::Instance()->get(key));
  format << value;
  format.Finish();
  return format.GetOutput();
}

// The mark loops until it is taken away, so the caller has to put it in the map's animations and
// keep the pointer for removeAnimation().
BrimAnimatedSprite* markAt(const char16_t* set, float x, float y, float fps) {
  auto* mark = new BrimAnimatedSprite(set);
  mark->loop = true;
  mark->x = x;
  mark->y = y;
  mark->animator->fps = fps;
  return mark;
}

}  // namespace

// True only when a boosts and b does not. Two boosters, or two towers without a boost, compare as
// equal, so a stable sort keeps their order. A tower without a tier counts as one without a boost.
bool towerBoostFirst(const BrimTower* a, const BrimTower* b) {
  const UnitProto* ta = a->getTierProto(-1);
  const UnitProto* tb = b->getTierProto(-1);
  return (ta != nullptr && ta->boostTower) && !(tb != nullptr && tb->boostTower);
}

BrimTower::BrimTower(BrimMap& map) : map_(map) {}

// The marks sit in the map's animation list and are taken out there, so the map has to outlive its
// towers. The beam is not touched: the map's particle list deals with it.
BrimTower::~BrimTower() {
  removeAnimation(map_.actors().animations(), disableMark_);
  removeAnimation(map_.actors().animations(), debuffMark_);
  clearModifiers(modifiers_);
  delete boost_;
}

// Starts the tower over at tier 0 with an empty boost_. The modifiers come last because
// rebuildModifiers() reads the tier that the new record gives.
void BrimTower::setRecord(UnitProto* record) {
  chosenTier_ = 0;
  baseRecord_ = record;
  delete boost_;
  boost_ = new UnitProto();
  boost_->strength = boost_->cooldown = boost_->r = 0.0f;
  if (record != nullptr && record->spriteSet != nullptr) {
    const auto extent = record->spriteSet->getExtent();
    setWidth_ = extent.first;
    setHeight_ = extent.second;
  }
  rebuildModifiers();
}

// -1 asks for the tier in force, any other value for the tier with exactly that levelid. Only the
// answer to -1 is cached, under the database, the base record and the chosen tier, so a change of
// any of these looks it up again.
UnitProto* BrimTower::getTierProto(int32_t levelid) const {
  if (baseRecord_ == nullptr) return nullptr;
  const ProtoDatabase* database = map_.services().protoDatabase();
  const std::pair<const UnitProto*, int32_t> key{baseRecord_, chosenTier_};
  if (levelid == -1 && tierCache_.holds(database, key)) return tierCache_.record;
  // The tiers are read from the database's record of this id; the tower's own record stands in
  // when there is none.
  UnitProto* base = database != nullptr ? database->findProto(baseRecord_->id) : nullptr;
  if (base == nullptr) base = baseRecord_;
  // An asked-for tier gets no substitute: null tells upgrade() that there is nothing to buy.
  if (levelid != -1) {
    for (UnitProto* tier : base->tiers) {
      if (tier->levelid == levelid) return tier;
    }
    return nullptr;
  }
  UnitProto* found = nullptr;
  if (chosenTier_ == 0) {
    found = baseRecord_;
  } else {
    for (UnitProto* tier : base->tiers) {
      if (tier->levelid == chosenTier_) {
        found = tier;
        break;
      }
    }
    // A chosen tier that is not listed falls back to the last one, or to the base record when
    // there are no tiers, so -1 gives null only without a base record.
    if (found == nullptr) found = base->tiers.empty() ? baseRecord_ : base->tiers.back();
  }
  return tierCache_.keep(database, key, found);
}

float BrimTower::spotParam(const char* name) const {
  const auto* def = spot_ != nullptr ? static_cast<SpotDef*>(spot_->record) : nullptr;
  return def != nullptr && def->params != nullptr ? def->params->getFloat(name) : 0.0f;
}

// The slot remembers where the entry lies and looks the name up again only when the spot has other
// params. The name itself is not compared, so a slot must be used for one name only. A spot
// without params gives 0.
float BrimTower::spotValue(SpotValue& slot, const char* name) const {
  const auto* def = spot_ != nullptr ? static_cast<SpotDef*>(spot_->record) : nullptr;
  if (def == nullptr || def->params == nullptr) return 0.0f;
  if (slot.params != def->params.get()) slot = SpotValue{def->params.get(), &def->params->floatEntry(name)};
  return *slot.value;
}

float BrimTower::spotRadiusMult() const { return spotValue(radiusMult_, "radius_mult"); }

float BrimTower::spotDamageMult() const { return spotValue(damageMult_, "damage_mult"); }

// r counts as a diameter, hence the half: a tier's 200 with a boost of 40 on a spot with
// multiplier 1.5 reaches 240 * 1.5 * 0.5 = 180. A multiplier of 0 is what a missing one reads as,
// and counts as 1.
float BrimTower::getRange() const {
  const UnitProto* tier = getTierProto(-1);
  float m = spotRadiusMult();
  if (m == 0.0f) m = 1.0f;
  return ((boost_ != nullptr ? boost_->r : 0.0f) + (tier != nullptr ? tier->r : 0.0f)) * m * 0.5f;
}

namespace {

// A unit within reach that the tier may shoot: visible, alive, and on the ground unless the
// tier reaches the air.
bool mayShoot(const BrimUnit& unit, const UnitProto* tier) {
  if (unit.invisibleTime() > 0.0f || unit.isDead()) return false;
  const UnitProto* record = unit.getProto();
  // A unit without a record counts as being on the ground.
  return (tier != nullptr && tier->air) || record == nullptr || !record->air;
}

// Whether findUnitsInRange gives that unit of the list for a radius: the test unitsWithin
// makes, on the unit where it stands, then mayShoot.
bool inReach(const BrimUnit* unit, const UnitProto* tier, float cx, float cy, float radius) {
  // A null unit is simply out of reach, so target_ and the marked unit can be passed unchecked. A
  // unit exactly at the radius is out.
  return unit != nullptr && pointDistance(unit->x(), unit->y(), cx, cy) < radius && mayShoot(*unit, tier);
}

}  // namespace

void BrimTower::findUnitsInRange(std::vector<BrimUnit*>& out, int32_t extra) const {
  const UnitProto* tier = getTierProto(-1);
  if (map_.content().waves() == nullptr) return;
  unitsWithin(map_, tier, getRange() + static_cast<float>(extra), out);
}

// Adds to out without clearing it and keeps the order in which the map's search gives the units.
// It reads the waves unchecked, so callers first make sure that there are any.
void BrimTower::unitsWithin(const BrimMap& map, const UnitProto* tier, float radius,
                            std::vector<BrimUnit*>& out) const {
  const base::OwnedList<BrimUnit>& units = map.content().waves()->units;
  for (uint32_t i : map.unitsWithin(x_, y_, radius)) {
    BrimUnit* unit = units[i];
    if (mayShoot(*unit, tier)) out.push_back(unit);
  }
}

namespace {

// The unit nearest by drawn position among those keep accepts; the first of equals.
template <class Keep>
BrimUnit* nearest(const std::vector<BrimUnit*>& units, float x, float y, Keep keep) {
  BrimUnit* best = nullptr;
  float bestD = kFarAway;
  for (BrimUnit* u : units) {
    if (!keep(u)) continue;
    // Squared distances are enough to compare, so no root is taken.
    const float dx = u->drawX() - x;
    const float dy = u->drawY() - y;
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

// ready means that the candidates are in range and can be shot at. The marked unit then goes
// first, next the current target if it is still a candidate, and only then a new choice. When not
// ready, the tower only turns ahead, so the mark is ignored and the nearest unit will do.
BrimUnit* BrimTower::chooseTarget(const std::vector<BrimUnit*>& candidates, BrimUnit* current, bool ready) const {
  // A target that has left the candidates is dropped here, so it cannot be kept by the test below.
  if (std::find(candidates.begin(), candidates.end(), current) == candidates.end()) current = nullptr;
  if (ready && map_.actors().markedUnit() != nullptr &&
      std::find(candidates.begin(), candidates.end(), map_.actors().markedUnit()) != candidates.end())
    return map_.actors().markedUnit();
  if (current != nullptr) return current;
  if (!ready) return nearest(candidates, x_, y_);
  // The flyers, or all when none flies; of those the weakest, and of those the nearest.
  const auto flies = [](const BrimUnit* u) {
    const UnitProto* r = u->getProto();
    return r != nullptr && r->air;
  };
  const bool anyFlies = std::any_of(candidates.begin(), candidates.end(), flies);
  bool unordered = false;  // a health that is not a number
  float weakest = 0.0f;
  bool any = false;
  // Finds the lowest health among the units that count: with flyers at 30 and 20 and a ground unit
  // at 5, the result is 20, as the ground unit is passed over.
  for (const BrimUnit* u : candidates) {
    if (anyFlies && !flies(u)) continue;
    unordered = unordered || std::isnan(u->health());
    if (!any || u->health() < weakest) weakest = u->health();
    any = true;
  }
  if (unordered) {
    // No order to sort by: the pool is sorted as it always was.
    std::vector<BrimUnit*> pool;
    for (BrimUnit* u : candidates)
      if (!anyFlies || flies(u)) pool.push_back(u);
    std::stable_sort(pool.begin(), pool.end(),
                     [](const BrimUnit* a, const BrimUnit* b) { return a->health() < b->health(); });
    while (pool.size() > 1 && pool.back()->health() != pool.front()->health()) pool.pop_back();
    return nearest(pool, x_, y_);
  }
  // What a stable sort by health leaves once the stronger go: the weakest, in list order.
  return nearest(candidates, x_, y_,
                 [&](const BrimUnit* u) { return (!anyFlies || flies(u)) && u->health() == weakest; });
}

// The state goes back to kIdle whatever it was, so a shot that was being prepared is given up
// along with the target.
void BrimTower::clearTarget() {
  target_ = nullptr;
  state_ = TowerState::kIdle;
  if (beam_ != nullptr) {
    beam_->finish();
    beam_ = nullptr;  // the map deletes it once it stops playing
  }
}

// Compares addresses only. It has to be called while a unit is leaving, or target_ would go on
// pointing at it.
void BrimTower::forgetUnit(const BrimUnit* unit) {
  if (unit != nullptr && target_ == unit) clearTarget();
}

// The tower stands at the middle of the frame: x 100 and width 40 give 120. A null frame clears
// the spot but leaves the position as it was.
void BrimTower::placeOn(BrimFrameEntry* spotFrame) {
  spot_ = spotFrame;
  if (spotFrame == nullptr) return;
  x_ = anchorX_ = spotFrame->x + spotFrame->width * 0.5f;
  y_ = anchorY_ = spotFrame->y + spotFrame->height * 0.5f;
}

// advanceState() has no step out of kArcReload, so this call is what normally ends the reload. The
// test keeps a shot that lands after an upgrade from disturbing the state the tower is in by then.
void BrimTower::arcShotLanded() {
  if (state_ != TowerState::kArcReload) return;
  state_ = TowerState::kIdle;
  animTime_ = 0.0f;
}

// Ends the beam but, unlike clearTarget(), keeps the target and the state.
void BrimTower::stopBeam() {
  if (beam_ == nullptr) return;
  beam_->finish();
  beam_ = nullptr;
}

// For a particle that is going away: the pointer is dropped without calling finish() on it.
void BrimTower::forgetParticle(const BrimParticle* particle) {
  if (particle != nullptr && beam_ == particle) beam_ = nullptr;
}

bool BrimTower::beamPlaying() const { return beam_ != nullptr && beam_->isPlaying(); }

// The beam's own target comes before target_, which may have moved on to another unit while the
// beam plays.
BrimUnit* BrimTower::heldUnit() const {
  if (!beamPlaying()) return nullptr;
  return beam_->target != nullptr ? beam_->target : target_;
}

// Has to run before the frame's boosts are added, as anything already in these fields is wiped.
void BrimTower::resetBoosts() {
  boosted_ = 0;
  if (boost_ == nullptr) return;
  boost_->strength = boost_->cooldown = boost_->r = 0.0f;
  // The upgrades' cost and income shares are this frame's too: left alone they would pile up.
  boost_->cost = 0.0f;
  boost_->goldIncome = 0;
  // Paid in-tier steps last: their share is added again after every reset.
  if (baseRecord_ != nullptr && tierSteps_ > 0) {
    // Two steps with a tierK of 0.1 on a base strength of 50 add 2 * 0.1 * 50 = 10. The share is
    // taken from the base record, not from the tier in force.
    const float share = static_cast<float>(tierSteps_) * baseRecord_->tierK;
    boost_->r += share * baseRecord_->r;
    boost_->strength += share * baseRecord_->strength;
  }
}

// boosted_ tells a neighbour's boost from a spell's; resetBoosts() clears it, so it has to be
// earned again after each reset.
void BrimTower::addNeighbourBoost(float strength, float r) {
  addSpellBoost(strength, r);
  boosted_ = 1;
}

void BrimTower::addSpellBoost(float strength, float r) {
  if (boost_ == nullptr) return;
  boost_->strength += strength;
  boost_->r += r;
}

// resetBoosts() leaves this flag alone, so it stays up until endSpellGuard().
void BrimTower::startSpellGuard() { boostedBySpell_ = 1; }

void BrimTower::endSpellGuard() { boostedBySpell_ = 0; }

// These values are assigned, not added: strength or range put into boost_ before this call is
// lost, so the adding calls belong after it.
void BrimTower::takeUpgradeBoost(const UpgradeTowerValues& values) {
  if (boost_ == nullptr) return;
  boost_->r = values.r;
  boost_->strength = values.strength;
  boost_->cost = values.cost;
  boost_->cooldown = values.cooldown;
  boost_->goldIncome = values.goldIncome;
}

void BrimTower::clearTierSteps() { tierSteps_ = 0; }

// Reading empties the store, so the same income cannot be taken twice.
int32_t BrimTower::takeIncome() {
  const int32_t taken = income_;
  income_ = 0;
  return taken;
}

// A new heading is taken only when it falls into another sector, which keeps the tower from
// twitching after small movements. From 20, a wish for 22 changes nothing as both lie in sector 1,
// while 25.7 lies in sector 2 and is stored as 25.
void BrimTower::setDesiredHeading(float a) {
  if (std::floor(a / kSector) != std::floor(desiredHeading_ / kSector)) desiredHeading_ = a;
  desiredHeading_ = std::floor(desiredHeading_);
}

// px and py are left untouched when the point is missing, so a caller can set its defaults first
// and ignore the result.
bool BrimTower::framePoint(const UnitProto* record, const char* group, size_t index, float& px, float& py) {
  if (record == nullptr || record->spriteSet == nullptr) return false;
  auto it = record->spriteSet->groups.find(group);
  if (it == record->spriteSet->groups.end() || index >= it->second.size()) return false;
  px = it->second[index]->x;
  py = it->second[index]->y;
  return true;
}

// Counts are kept in a small fixed table. A miss overwrites the slot at nextCount_, which goes
// round, so the oldest entry makes room for the new one.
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

// 12 frames at 24 fps last 0.5. A missing record or a rate not above 0 gives 0, and a firing
// animation of length 0 lets the shot go at once.
float BrimTower::framesTime(const UnitProto* record, const char* group) {
  if (record == nullptr || !(record->fps > 0.0f)) return 0.0f;
  return static_cast<float>(frames(record, group)) / record->fps;
}

// The steps build on each other: the target sets the desired heading, the turn may start the
// firing state, and advanceState() then gives that state its first dt in the same frame.
void BrimTower::update(float dt) {
  // The fade runs on the clock's frame time instead of dt, and before the blocked test, so a
  // blocked tower still fades.
  updateFade(map_.clock().frameDt());
  // For a blocked tower the frame ends here: cooldown, heading, state and modifiers all stand
  // still until it is free.
  if (!updateMarks(map_)) return;
  restTimer_ = std::max(0.0f, restTimer_ - dt);
  // Clamped at 0 so that turn() can test for exactly 0.
  cooldownTimer_ = std::max(0.0f, cooldownTimer_ - dt);
  const UnitProto* tier = getTierProto(-1);
  const bool anyInRange = seekTarget(map_, tier);
  aimAtTarget();
  turn(dt, anyInRange);
  advanceState(dt, tier);
  // One correction is enough as long as dt is no more than a second, since a turn then moves the
  // heading by at most one full turn.
  if (heading_ < 0.0f) heading_ += kFullTurn;
  if (heading_ > kFullTurn) heading_ -= kFullTurn;
  removeInactiveModifiers(modifiers_);
  updateModifiers(map_, modifiers_, dt);
  // The map deletes a beam that has stopped playing, so the pointer has to go as well.
  if (beam_ != nullptr && !beam_->isPlaying()) beam_ = nullptr;
  if (tier != nullptr && tier->rotating) {
    directionFrame_ = directionIndex(heading_);
  }
}

void BrimTower::updateFade(float frameDt) {
  // A rate of 0 means that no fade is running. Reaching either end clamps alpha_ and sets the rate
  // back to 0, so a fade stops by itself.
  if (fadeRate_ == 0.0f) return;
  alpha_ += fadeRate_ * frameDt;
  if (alpha_ > 1.0f) {
    alpha_ = 1.0f;
    fadeRate_ = 0.0f;
  } else if (alpha_ < 0.0f) {
    alpha_ = 0.0f;
    fadeRate_ = 0.0f;
  }
}

bool BrimTower::updateMarks(BrimMap& map) {
  if (map.isTowerBlocked(this)) {
    // The pointer doubles as the sign that the mark is up, so a tower blocked for many frames gets
    // a single mark.
    if (disableMark_ == nullptr) {
      disableMark_ = markAt(u"brim/disabletower", x_, y_, kBlockedMarkFps);
      map.actors().animations().push_back(disableMark_);
    }
    return false;
  }
  if (disableMark_ != nullptr) {
    removeAnimation(map.actors().animations(), disableMark_);
    disableMark_ = nullptr;
  }
  if (map.isTowerDebuffed(this)) {
    if (!debuffed_) {
      debuffed_ = 1;
      debuffMark_ = markAt(u"brim/tower_debuff", x_, y_, kDebuffedMarkFps);
      map.actors().animations().push_back(debuffMark_);
    }
  } else if (debuffed_ || debuffMark_ != nullptr) {
    removeAnimation(map.actors().animations(), debuffMark_);
    debuffMark_ = nullptr;
    debuffed_ = 0;
  }
  return true;
}

// True only for a unit within the range itself. A target in the pre-aim band gives false, and
// turn() then follows it without starting a shot.
bool BrimTower::seekTarget(BrimMap& map, const UnitProto* tier) {
  // The units in range count only for being there: a tower that never shoots (strength -1)
  // counts none. The choice of a whole search is made without one where it cannot differ:
  // the marked unit in range is chosen, else the target in range is kept. The target and the
  // mark are always units of the list: both are let go when their unit leaves it.
  const bool listed = map.content().waves() != nullptr;
  const float range = listed ? getRange() : 0.0f;
  if (tier != nullptr && tier->strength == -1.0f) {
    target_ = nullptr;
    return false;
  }
  if (const bool markedInRange = listed && inReach(map.actors().markedUnit(), tier, x_, y_, range);
      markedInRange || (listed && inReach(target_, tier, x_, y_, range))) {
    if (markedInRange) target_ = map.actors().markedUnit();
    if (state_ == TowerState::kIdle) state_ = TowerState::kAiming;
    return true;
  }
  // A target in the pre-aim band is kept unless a search of the range finds another. Else
  // one search of the band serves both: those of it nearer than the range are the units in
  // range, in the same order.
  std::vector<BrimUnit*>& near = candidates_;
  std::vector<BrimUnit*>& inRange = candidatesInRange_;
  near.clear();
  inRange.clear();
  const bool targetNear = listed && inReach(target_, tier, x_, y_, range + kPreAimBand);
  // The range as findUnitsInRange works it out, worked out once here.
  if (targetNear) {
    unitsWithin(map, tier, range + 0.0f, inRange);
    // As the only candidate besides the units in range, the old target is what chooseTarget()
    // gives back when the range is empty.
    near.push_back(target_);
  } else if (listed) {
    // With a range of 180 the search goes out to 280, and the loop picks out those nearer than
    // 180.
    unitsWithin(map, tier, range + kPreAimBand, near);
    for (BrimUnit* unit : near)
      if (pointDistance(unit->x(), unit->y(), x_, y_) < range) inRange.push_back(unit);
  }
  if (!inRange.empty()) {
    target_ = chooseTarget(inRange, target_, true);
    if (state_ == TowerState::kIdle) state_ = TowerState::kAiming;
    return true;
  }
  if (!near.empty()) {
    target_ = chooseTarget(near, target_, false);
    state_ = TowerState::kAiming;
  } else {
    if (target_ != nullptr) clearTarget();
    // Only an idle tower draws a new heading, so one round of turning and resting has to end
    // before the next begins.
    if (state_ == TowerState::kIdle) {
      state_ = TowerState::kSeeking;
      desiredHeading_ = math::Random01() * kFullTurn;
    }
  }
  return false;
}

void BrimTower::aimAtTarget() {
  // While a beam holds or a lobbed shot is on its way the heading stays as it is.
  if (target_ == nullptr || state_ == TowerState::kBeamHold || state_ == TowerState::kArcReload) return;
  const float dx = target_->x() - x_;
  const float dy = target_->y() - y_;
  // The arguments are given as dx, dy, and 90 is added: a unit straight towards negative x gives
  // -90 + 90 = 0, one towards positive y gives 90 and one towards positive x gives 180.
  const float p = std::atan2(dx, dy) * 180.0f / kPi + 90.0f;
  setDesiredHeading(normaliseAngle(p));
}

void BrimTower::turn(float dt, bool anyInRange) {
  // Turning, sector by sector.
  const auto aligned = [&] {
    // A shot starts only for a unit in range and from kAiming. The heading snaps to the desired
    // one even while the cooldown still runs.
    if (sectorOf(heading_) != sectorOf(desiredHeading_) || !anyInRange || state_ != TowerState::kAiming) return;
    heading_ = desiredHeading_;
    if (cooldownTimer_ == 0.0f) {
      state_ = TowerState::kFiring;
      animTime_ = 0.0f;
    }
  };
  // Tested before and after the turn: a tower already lined up need not move, and one that arrives
  // in this frame can start firing in the same frame.
  aligned();
  if (sectorOf(heading_) == sectorOf(desiredHeading_)) return;
  const float c = heading_;
  const float d = desiredHeading_;
  // The shorter way round: from 350 to 10 the way up is 360 - 350 + 10 = 20, below a half turn, so
  // it turns up. From 200 to 100 the way up is 260, so it turns down.
  float direction;
  if (c > d) {
    direction = kFullTurn - c + d < kHalfTurn ? 1.0f : -1.0f;
  } else {
    direction = kFullTurn - d + c < kHalfTurn ? -1.0f : 1.0f;
  }
  float next = c + direction * kTurnRate * dt;
  // Stops at the desired heading when the step would pass it on a path that does not cross 0.
  if ((direction > 0.0f && d > c && next > d) || (direction < 0.0f && d < c && next < d)) next = d;
  heading_ = next;
  aligned();
}

void BrimTower::advanceState(float dt, const UnitProto* tier) {
  switch (state_) {
    case TowerState::kResting:
      restTimer_ = std::max(0.0f, restTimer_ - dt);
      if (restTimer_ <= 0.0f) state_ = TowerState::kIdle;
      break;
    case TowerState::kSeeking:
      if (sectorOf(heading_) == sectorOf(desiredHeading_)) {
        state_ = TowerState::kResting;
        restTimer_ = kRestTime;
      }
      break;
    case TowerState::kIdle:
      if (tier != nullptr && !tier->rotating) {
        animTime_ += dt;
        if (animTime_ > framesTime(tier, "idle")) animTime_ = 0.0f;
      }
      break;
    case TowerState::kAiming:
      if (tier != nullptr && !tier->rotating && frames(baseRecord_, "idle") > 0) {
        animTime_ += dt;
        if (animTime_ > framesTime(baseRecord_, "idle")) animTime_ = 0.0f;
      }
      break;
    case TowerState::kFiring: {
      animTime_ += dt;
      const bool rotating = tier != nullptr && tier->rotating;
      // A rotating tower fires after the time of 4 frames, 0.2 at 20 fps; others play their whole
      // blast group first. The shot leaves at the end of that time, not at its start.
      const float length = rotating ? (tier->fps > 0.0f ? 4.0f / tier->fps : 0.0f) : framesTime(tier, "blast");
      if (animTime_ < length) break;
      fire();
      if (rotating) {
        state_ = TowerState::kIdle;
        animTime_ = 0.0f;
      } else if (tier != nullptr && tier->ammoid == UnitProto::kCannonAmmo) {
        // The target is let go, so the next one is chosen afresh. The animation time is set to the
        // end of the blast.
        state_ = TowerState::kArcReload;
        target_ = nullptr;
        animTime_ = framesTime(tier, "blast");
      } else {
        animTime_ = 0.0f;
        state_ = tier != nullptr && tier->teleportEnemy ? TowerState::kBeamHold : TowerState::kIdle;
      }
      // The boost shortens the reload and a debuff stretches what is left: (2 - 0.5) * 1.5 = 2.25.
      // It counts from the moment the shot leaves.
      if (tier != nullptr) cooldownTimer_ = (tier->cooldown - boost_->cooldown) * (debuffed_ ? kDebuffedReload : 1.0f);
      break;
    }
    case TowerState::kBeamHold:
      // The animation time stands while the beam holds its unit.
      if (animTime_ > kBeamHoldTime && beam_ != nullptr) {
        beam_->finish();
        beam_ = nullptr;
      }
      break;
    default:
      break;
  }
}

void BrimTower::fire() {
  // The target can be gone by the time the firing animation ends; then there is neither sound nor
  // shot.
  if (target_ == nullptr) return;
  UnitProto* tier = getTierProto(-1);
  playTowerSound(tier);
  if (tier == nullptr) return;
  // A teleporting tier with a speed of -1 hits at once through a beam; any other tier sends a
  // bullet.
  if (tier->speed == -1.0f && tier->teleportEnemy) {
    // A tower keeps one beam at a time, and a unit already held is not taken by a second one.
    if (beam_ != nullptr || target_->state() == UnitState::kHeld) return;
    // Without a shot point the beam starts at the tower.
    float bx = setWidth_ / 2, by = setHeight_, sx = 0, sy = 0;
    framePoint(tier, "base_point", 0, bx, by);
    float startX = x_, startY = y_;
    if (framePoint(tier, "s_point", 0, sx, sy)) {
      // Turns frame points into an offset from the tower: with width 80, bx 40 and sx 50 the beam
      // starts at x_ + 10.
      startX = x_ - (setWidth_ / 2 - bx) - (setWidth_ / 2 - sx);
      startY = y_ - by + sy;
    }
    beam_ = new BrimBeamParticle(startX, startY, target_, "t_line");
    map_.actors().particles().push_back(beam_);
    target_->holdInBeam();
    // This bullet only tells onHit() who shot. It lives on the stack and never joins the map's
    // bullets, so its address is no good after the call.
    BrimBullet shot(this, target_);
    target_->onHit(&shot, true);
    return;
  }
  if (map_.actors().bullets() != nullptr) map_.actors().bullets()->add(new BrimBullet(this, target_));
}

// The full price is compared with the gold but only its whole part is paid: 99.5 is refused at 99
// gold and costs 99 at 100. A refusal changes nothing.
void BrimTower::upgrade(int32_t levelid, float price) {
  UnitProto* next = getTierProto(levelid);
  if (next == nullptr || map_.economy().score() == nullptr || price > static_cast<float>(map_.economy().score()->gold))
    return;
  map_.economy().score()->spendGold(static_cast<int32_t>(std::floor(price)));
  // Read before chosenTier_ changes; afterwards -1 would give the new tier and every difference
  // would vanish.
  const UnitProto* old = getTierProto(-1);
  std::u16string info;
  if (old != nullptr) {
    // A line whose divisor is 0 is left out.
    if (next->r != old->r && old->r != 0.0f)
      info += formatted(u"towerUpgradeInfoRange", static_cast<int32_t>((next->r / old->r - 1.0f) * 100.0f));
    if (next->strength != old->strength && old->strength > 0.0f)
      info +=
          formatted(u"towerUpgradeInfoDamage", static_cast<int32_t>((next->strength / old->strength - 1.0f) * 100.0f));
    // Divided the other way round, since a shorter cooldown means faster fire: from 2 to 1 gives
    // (2 / 1 - 1) * 100 = 100 percent.
    if (next->cooldown != old->cooldown && next->cooldown != 0.0f)
      info += formatted(u"towerUpgradeInfoRof", static_cast<int32_t>((old->cooldown / next->cooldown - 1.0f) * 100.0f));
    if (next->goldIncome != old->goldIncome && old->goldIncome > 0)
      info +=
          formatted(u"towerUpgradeInfoIncome",
                    static_cast<int32_t>(
                        (static_cast<float>(next->goldIncome) / static_cast<float>(old->goldIncome) - 1.0f) * 100.0f));
  }
  if (map_.services().floatingIcons() != nullptr) {
    if (FloatingIcons::Icon* icon =
            map_.services().floatingIcons()->add(anchorX_, anchorY_ - kUpgradeTextRise, FloatingIcons::kTextOnly)) {
      icon->text = info;
      icon->life = kUpgradeTextLife;
    }
  }
  // From here on getTierProto(-1) gives the new tier, which rebuildModifiers() below depends on.
  chosenTier_ = levelid;
  animTime_ = 0.0f;
  state_ = TowerState::kIdle;
  target_ = nullptr;
  rebuildModifiers();
  if (next->spriteSet != nullptr) {
    const auto extent = next->spriteSet->getExtent();
    setWidth_ = extent.first;
    setHeight_ = extent.second;
  }
  // The flash is handed over to the map, which plays it to its end; without an emitter the upgrade
  // goes on all the same.
  if (OwnedEmitter e{render::ParticleSystem::Instance()->CreateEmitter("upgrade")}) {
    e->SetLoopMode(0);
    e->SetPosition(anchorX_, anchorY_ + kUpgradeFlashDrop, 0);
    e->SetState(render::PARTICLES_PLAYING);
    map_.actors().addOneShotEmitter(std::move(e));
  }
  w9::SoundTags::Instance()->play(u"upgradeTower");
  map_.listener().tutorialEvent(u"tower_upgraded");
}

void BrimTower::tierStep() {
  if (map_.economy().score() == nullptr || baseRecord_ == nullptr) return;
  // The price the menu shows: the kind's own step price.
  if (static_cast<float>(map_.economy().score()->gold) < baseRecord_->tierCost) return;
  map_.economy().score()->spendGold(static_cast<int32_t>(baseRecord_->tierCost));
  tierSteps_ += 1;
  if (tierSteps_ > baseRecord_->tierUpdates) {
    tierSteps_ = 0;
    return;
  }
  animTime_ = 0.0f;
  state_ = TowerState::kIdle;
}

void BrimTower::payIncome() {
  const UnitProto* tier = getTierProto(-1);
  if (tier == nullptr || tier->goldIncome < 1) return;
  playTowerSound(tier);
  // The upgraded record is a copy owned by this method, needed only for its income and deleted
  // straight after.
  UnitProto* upgraded = createUpgradedProto(tier->id);
  const float g = static_cast<float>(upgraded != nullptr ? upgraded->goldIncome : tier->goldIncome);
  delete upgraded;
  // The fraction is dropped: 15 at a multiplier of 1.5 gives 22.5 and pays 22.
  const int32_t amount = static_cast<int32_t>(g * spotParam("income_mult"));
  if (map_.services().floatingIcons() != nullptr) {
    if (FloatingIcons::Icon* icon = map_.services().floatingIcons()->add(x_, y_, FloatingIcons::kMoneyIcon))
      icon->text = u"+" + base::ToWideString(std::to_string(amount));
  }
  if (map_.economy().score() != nullptr) map_.economy().score()->addGold(amount);
  // Shows the payment with the firing animation; fire() does nothing at its end when the tower has
  // no target.
  state_ = TowerState::kFiring;
}

// The old modifiers go first, as they belong to the tier before. A tier can have several of these
// traits and gets a modifier for each.
void BrimTower::rebuildModifiers() {
  clearModifiers(modifiers_);
  if (const UnitProto* tier = getTierProto(-1)) {
    if (tier->goldIncome > 0) modifiers_.push_back(new GoldIncomerModifier(this, tier->cooldown));
    if (tier->boostTower) modifiers_.push_back(new MagicTowerBoost(this));
    if (tier->showInvisible) modifiers_.push_back(new ShowInvisible(this));
  }
  // Whether a tower boosts depends on its tier, so the order is renewed here. This can move towers
  // within the map's list, so a position in it should not be relied on across this call.
  map_.actors().stableSortTowers(towerBoostFirst);
}
