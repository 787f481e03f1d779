// A unit's making: its record, its start values and where it comes from and goes to.
#include "game/world/BrimUnit.h"

#include "corvex/foundation/Log.h"
#include "corvex/foundation/Math.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/render/ParticleEmitter.h"
#include "corvex/render/ParticleSystem.h"
#include "corvex/render/Texture.h"
#include "game/model/ParamSet.h"
#include "game/model/RecordIds.h"
#include "game/world/BrimBullet.h"
#include "game/world/BrimEffect.h"
#include "game/world/BrimEffects.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimModifiers.h"
#include "game/world/BrimPaths.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimRoutes.h"
#include "game/world/BrimTower.h"
#include "game/world/BrimWaves.h"
#include "game/world/Game.h"
#include "game/world/MapActors.h"
#include "game/world/MapContent.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapServices.h"
#include "game/world/SoundTags.h"
#include "game/world/SpriteAnimator.h"
#include "game/world/SpriteSet.h"
#include "game/world/WorldListener.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>

std::ostream& operator<<(std::ostream& out, UnitState state) { return out << stateCode(state); }

namespace {

// An invisible unit is drawn this faint.
constexpr float kInvisibleAlpha = 0.4f;
// A dead flyer's corpse drops and turns at these speeds (px and degrees a second); a corpse
// fades out at kFadeOutRate a second.
constexpr float kCorpseDropSpeed = 80.0f;
constexpr float kCorpseTurnSpeed = 50.0f;
constexpr float kFadeOutRate = 1.5f;
// A kill's reward rises from this high over the unit; the immune icon from kImmuneIconRise.
constexpr float kRewardRise = 50.0f;
constexpr float kImmuneIconRise = 20.0f;
// A unit this close to the goal is through.
constexpr float kGoalReach = 50.0f;
// A unit faces left only when its lane turns left by more than this.
constexpr float kFacingDeadBand = 0.05f;
// A hit shows the health bar this long.
constexpr float kHealthBarTime = 2.5f;
// What a tower's tier does to a unit it hits: holds and stuns last kHoldTime, poison ticks every
// kDotPeriod, burning ground lasts kBurnTime over kBurnDiameter, a blast kBlastTime.
constexpr float kHoldTime = 3.0f;
constexpr float kDotPeriod = 0.9f;
constexpr float kBurnTime = 10.0f;
constexpr float kBurnDiameter = 64.0f;
constexpr float kBlastTime = 1.5f;

// Moves value towards target by step, reaching it when closer than that.
float approach(float value, float target, float step) {
  if (value < target) return value + step < target ? value + step : target;
  return value - step > target ? value - step : target;
}

// "enemy<id><what>", the tags of a kind's sounds; each is spelt once (hits sound many times
// a frame).
void playUnitSound(int32_t recordId, const char* what) {
  // Keyed by the literal's address: one text may be spelt twice, never a wrong one.
  static std::map<std::pair<int32_t, const char*>, w9::SoundTag> tags;
  auto it = tags.find({recordId, what});
  if (it == tags.end())
    it = tags.emplace(std::pair{recordId, what},
                      w9::SoundTag(u"enemy" + base::ToWideString(std::to_string(recordId)) + base::ToWideString(what)))
             .first;
  w9::SoundTags::Instance()->play(it->second);
}

const char16_t* shadowPath(int32_t recordId) {
  auto among = [recordId](const auto& units) { return std::find(units.begin(), units.end(), recordId) != units.end(); };
  if (among(ids::kWyvernShadowUnits)) return u"brim/data/ui_parts/shadows/wywern_shadow";
  if (among(ids::kDragonShadowUnits)) return u"brim/data/ui_parts/shadows/dragon_shadow";
  return nullptr;
}

}  // namespace

BrimUnit::BrimUnit(BrimMap& map, BrimWaveUnitEntry* unitEntry, BrimPoint* spawn)
    : entry_(unitEntry), spawnPoint_(spawn), map_(map) {
  if (entry_ != nullptr) tierSelector_ = entry_->upgrade - 1;
  const UnitProto* record = getProto();
  if (record == nullptr) return;
  if (record->spriteSet != nullptr && record->fps > 0.0f) {
    auto it = record->spriteSet->groups.find("walk");
    const size_t frames = it != record->spriteSet->groups.end() ? it->second.size() : 0;
    animTime_ = math::Random01() * (static_cast<float>(frames) / record->fps);
  }
  health_ = getMaxHealth();
  if (record->spriteSet != nullptr) {
    const auto extent = record->spriteSet->getExtent();
    setWidth_ = extent.first;
    setHeight_ = extent.second;
  }
  if (const char16_t* path = shadowPath(record->id); path != nullptr && gGame != nullptr)
    shadow_ = gGame->LoadImage(path);
}

BrimUnit::~BrimUnit() {
  clearModifiers(modifiers_);
  delete shadow_;
}

UnitProto* BrimUnit::getProto() const {
  if (entry_ == nullptr || map_.services().protoDatabase() == nullptr) return nullptr;
  // Asked for many times a frame (every tower's search asks for every unit's): the answer
  // holds while the records and the unit's kind stay.
  const std::pair<const BrimWaveUnitEntry*, int32_t> key{entry_, tierSelector_};
  if (protoCache_.holds(map_.services().protoDatabase(), key)) return protoCache_.record;
  UnitProto* base = map_.services().protoDatabase()->findProto(entry_->id);
  UnitProto* found = base;
  if (base != nullptr && tierSelector_ != 0 && !base->tiers.empty()) {
    found = base->tiers.back();
    for (UnitProto* tier : base->tiers) {
      if (tier->levelid == tierSelector_) {
        found = tier;
        break;
      }
    }
  }
  return protoCache_.keep(map_.services().protoDatabase(), key, found);
}

float BrimUnit::getMaxHealth() const {
  const UnitProto* record = getProto();
  if (record == nullptr) return 0.0f;
  return (map_.difficultyFactor() + 1.0f) * record->health;
}

BrimPoint* BrimUnit::routePoint() const {
  if (routeIndex_ < 0 || static_cast<size_t>(routeIndex_) >= route_.size()) return nullptr;
  return map_.findPoint(route_[static_cast<size_t>(routeIndex_)]);
}

BrimRoutePlace BrimUnit::routePlace() const {
  return BrimRoutePlace{route_, routeIndex_, progress_, spawnPoint_, linkLength_, linkTime_, x_, y_, layer_};
}

float BrimUnit::firstLinkLength() const {
  if (route_.size() < 2) return linkLength_;
  return map_.linkLength(map_.findLink(map_.findPoint(route_[0]), map_.findPoint(route_[1])));
}

void BrimUnit::walkStraight(const BrimPoint& from, const BrimPoint& goal) {
  route_ = {from.id, goal.id};
  x_ = drawX_ = from.x;
  y_ = drawY_ = from.y;
}

void BrimUnit::followRoute(std::vector<int32_t> pointIds) {
  route_ = std::move(pointIds);
  linkLength_ = firstLinkLength();
  readPointLayer();
}

void BrimUnit::walkOn(const BrimRoutePlace& place) {
  route_ = place.route;
  routeIndex_ = place.routeIndex;
  progress_ = place.progress;
  spawnPoint_ = place.spawnPoint;
  linkLength_ = place.linkLength;
  linkTime_ = place.linkTime;
  x_ = drawX_ = place.x;
  y_ = drawY_ = place.y;
  layer_ = place.layer;
}

void BrimUnit::teleportToRouteStart() {
  routeIndex_ = 0;
  progress_ = 0.0f;
  linkTime_ = 0.0f;
  if (BrimPoint* first = route_.empty() ? nullptr : map_.findPoint(route_.front())) spawnPoint_ = first;
  const UnitProto* record = getProto();
  if (record != nullptr && !record->straight) linkLength_ = firstLinkLength();
  // Every unit walks again, straight ones too.
  walkAgain();
}

void BrimUnit::giveModifier(BrimModifier* modifier) { modifiers_.push_back(modifier); }

void BrimUnit::holdInBeam() {
  state_ = UnitState::kHeld;
  animTime_ = 0.0f;
}

void BrimUnit::startCasting() {
  state_ = UnitState::kCasting;
  animTime_ = 0.0f;
}

void BrimUnit::slowDown(float amount) { slow_ = amount; }

void BrimUnit::clearSlow() { slow_ = 0.0f; }

void BrimUnit::hurry(float toHaste, float time) {
  targetHaste_ = toHaste;
  hasteTime_ = time;
}

void BrimUnit::hide(float time) {
  invisibleTime_ = time;
  alpha_ = kInvisibleAlpha;
}

void BrimUnit::reveal() {
  invisibleTime_ = 0.0f;
  alpha_ = 1.0f;
}

void BrimUnit::heal(float amount) {
  const float max = getMaxHealth();
  takeDamage(-amount);
  if (health_ > max) health_ = max;
}

void BrimUnit::loseHealth(float amount) { health_ -= amount; }

void BrimUnit::reachGoal() {
  alive_ = 0;
  reachedGoal_ = true;
}

void BrimUnit::readPointLayer() {
  if (routeIndex_ < 0 || static_cast<size_t>(routeIndex_) >= route_.size()) return;
  const BrimPoint* point = map_.findPoint(route_[static_cast<size_t>(routeIndex_)]);
  layer_ = point != nullptr && point->params != nullptr ? point->params->getFloat("upper") : 0.0f;
}

size_t BrimUnit::groupFrames(const UnitProto* record, const char* group) {
  if (record == nullptr || record->spriteSet == nullptr) return 0;
  auto it = record->spriteSet->groups.find(group);
  return it != record->spriteSet->groups.end() ? it->second.size() : 0;
}

namespace {

// The length of that many frames of the record's animations.
float framesTime(const UnitProto* record, size_t frames) {
  if (record == nullptr) return 0.0f;
  if (!(record->fps > 0.0f)) {
    // Without a frame rate every animation is over at once; said once per kind.
    static std::set<int32_t> told;
    if (told.insert(record->id).second)
      CX_LOG(u"Unit record %d has no frame rate; its animations take no time\n") << record->id;
    return 0.0f;
  }
  return static_cast<float>(frames) / record->fps;
}

}  // namespace

size_t BrimUnit::playedFrames(const UnitProto* record, const char* group) {
  const void* set = record != nullptr ? record->spriteSet : nullptr;
  if (groupCache_.set != set || groupCache_.group != group || set == nullptr)
    groupCache_ = GroupCache{set, group, groupFrames(record, group)};
  return groupCache_.frames;
}

void BrimUnit::update(float dt) {
  invisibleTime_ -= dt;
  targetAlpha_ = invisibleTime_ > 0.0f ? kInvisibleAlpha : 1.0f;
  alpha_ = approach(alpha_, targetAlpha_, dt);
  hasteTime_ -= dt;
  if (hasteTime_ <= 0.0f) {
    targetHaste_ = 1.0f;
    hasteTime_ = 0.0f;
  }
  haste_ = approach(haste_, targetHaste_, dt);
  healthBarTime_ = healthBarTime_ - dt > 0.0f ? healthBarTime_ - dt : 0.0f;
  if (fadeSpeed_ != 0.0f) {
    fade_ += fadeSpeed_ * dt;
    if (fade_ > 1.0f) {
      fade_ = 1.0f;
      fadeSpeed_ = 0.0f;
    } else if (fade_ < 0.0f) {
      fade_ = 0.0f;
      fadeSpeed_ = 0.0f;
    }
  }
  const UnitProto* record = getProto();
  if (record == nullptr) {
    // A kind without a record can do nothing: it goes as if killed, so its wave ends.
    if (alive_) CX_LOG(u"A unit of record %d has no record; it is removed\n") << (entry_ != nullptr ? entry_->id : 0);
    alive_ = 0;
    return;
  }
  if (health_ <= 0.0f && !isDead()) {
    die(record);
    return;
  }
  if (record->speed - slow_ > 0.0f || isDead()) animTime_ += dt;
  if (state_ == UnitState::kDying) {
    if (record->air) {
      corpseDrop_ += kCorpseDropSpeed * dt;
      corpseTurn_ += kCorpseTurnSpeed * dt;
    }
    const size_t frames = playedFrames(record, "death");
    if (frames == 0) {
      alive_ = 0;
      raiseDead();
      return;
    }
    if (animTime_ >= framesTime(record, frames)) {
      state_ = UnitState::kFading;
      fadeSpeed_ = -kFadeOutRate;
      animTime_ = record->fps > 0.0f ? static_cast<float>(frames - 1) / record->fps : 0.0f;
    }
    return;
  }
  if (state_ == UnitState::kFading) {
    if (fade_ <= 0.0f) {
      alive_ = 0;
      raiseDead();
      animTime_ = 0.0f;
    }
    return;
  }
  if (state_ == UnitState::kCasting) {
    // A cast without its frames is over at once.
    const size_t frames = playedFrames(record, "special");
    if (frames == 0 || animTime_ >= framesTime(record, frames)) {
      animTime_ = 0.0f;
      state_ = UnitState::kWalking;
      playUnitSound(record->id, "special");
    }
  } else if (const size_t frames = playedFrames(record, "walk");
             frames > 0 && animTime_ >= framesTime(record, frames)) {
    animTime_ = 0.0f;
  }
  removeInactiveModifiers(modifiers_);
  if (state_ == UnitState::kCasting) return;
  walk(dt, record);
}

void BrimUnit::die(const UnitProto* record) {
  if (record->carrier) map_.spawnChildren(this, 3);
  state_ = UnitState::kDying;
  playUnitSound(record->id, "die");
  const float cost = record->cost;
  const float bonus = map_.economy().enemyCostBonus();
  const int32_t gold = static_cast<int32_t>(
      std::ceil(bonus * cost) + (static_cast<float>(static_cast<int32_t>(cost * getIncomeBonus() + 0.5f)) + cost));
  if (map_.economy().score() != nullptr) map_.economy().score()->addKill(gold, drawX_, drawY_ - kRewardRise);
  if (map_.services().floatingIcons() != nullptr) {
    if (FloatingIcons::Icon* icon = map_.services().floatingIcons()->add(drawX_, drawY_, FloatingIcons::kMoneyIcon))
      icon->text = u"+ " + base::ToWideString(std::to_string(gold));
  }
  animTime_ = 0.0f;
  if (record->explodeStr > 0.0f) {
    auto* blast = new BrimEffect("mg_00");
    if (blast->emitter != nullptr) {
      blast->emitter->SetPosition(x_, y_, 0);
      blast->emitter->SetState(render::PARTICLES_PLAYING);
    }
    map_.actors().spriteEffects().push_back(blast);
    if (map_.content().waves() != nullptr) {
      const base::OwnedList<BrimUnit>& units = map_.content().waves()->units;
      for (size_t i = 0; i < units.size(); ++i) {
        BrimUnit* other = units[i];
        if (!other->alive() || other->state() == UnitState::kDying) continue;
        if (pointDistance(other->x(), other->y(), x_, y_) <= record->explodeRadius)
          other->takeDamage(record->explodeStr);
      }
    }
  }
}

void BrimUnit::walk(float dt, const UnitProto* record) {
  linkTime_ += dt;
  if (route_.empty()) {
    // Nowhere to go: the unit goes, neither killed nor leaked.
    CX_LOG(u"A unit of record %d has no route; it is removed\n") << record->id;
    if (entry_ != nullptr) entry_->markGone(BrimWaveUnitEntry::Gone::kNoRoute);
    alive_ = 0;
    return;
  }
  if (route_.size() == 1 || static_cast<size_t>(routeIndex_) + 1 >= route_.size()) {
    map_.mobReachedGoal(this);
    return;
  }
  if (record->straight) {
    const BrimPoint* goal = map_.findPoint(route_.back());
    if (goal == nullptr) goal = map_.findGoal();
    if (goal == nullptr) return;
    const float step = record->speed * dt;
    const float dx = goal->x - x_;
    const float dy = goal->y - y_;
    const float distance = std::sqrt(dx * dx + dy * dy);
    // Within this frame's step counts as there too: a long frame would jump past the goal.
    if (pointDistance(drawX_, drawY_, goal->x, goal->y) < kGoalReach || distance <= step) {
      map_.mobReachedGoal(this);
      return;
    }
    linkTime_ = dt;
    facingLeft_ = dx < 0.0f;
    x_ += dx / distance * step;
    y_ += dy / distance * step;
    drawX_ = x_;
    drawY_ = y_;
    return;
  }
  const BrimPoint* from = map_.findPoint(route_[static_cast<size_t>(routeIndex_)]);
  const BrimPoint* to = map_.findPoint(route_[static_cast<size_t>(routeIndex_) + 1]);
  const BrimLink* link = map_.findLink(from, to);
  static const std::vector<BrimTrajectorySample> none;
  const std::vector<BrimTrajectorySample>& trajectory =
      map_.content().routes() != nullptr && link != nullptr
          ? map_.content().routes()->laneSamples(map_, link, laneKey(entry_ != nullptr ? entry_->y : 0.0f))
          : none;
  const float step = (record->speed - slow_) * dt * haste_;
  if (step > 0.0f) progress_ = trajectoryStep(trajectory, progress_, step);
  if (progress_ >= 1.0f) {
    routeIndex_ += 1;
    progress_ = 0.0f;
    linkTime_ = 0.0f;
    if (static_cast<size_t>(routeIndex_) + 1 < route_.size()) {
      readPointLayer();
      linkLength_ = map_.linkLength(map_.findLink(map_.findPoint(route_[static_cast<size_t>(routeIndex_)]),
                                                  map_.findPoint(route_[static_cast<size_t>(routeIndex_) + 1])));
      return;
    }
    map_.mobReachedGoal(this);
    alive_ = 0;
    return;
  }
  if (trajectory.empty()) return;
  const BrimTrajectorySample& sample =
      trajectory[static_cast<size_t>(static_cast<float>(trajectory.size() - 1) * progress_)];
  const BrimVec2 at = map_.trajectoryPoint(trajectory, progress_);
  facingLeft_ = sample.ny <= -kFacingDeadBand;
  x_ = drawX_ = at.x;
  y_ = drawY_ = at.y;
}

void BrimUnit::takeDamage(float amount) {
  if (isDead()) return;
  healthBarTime_ = kHealthBarTime;
  health_ -= amount;
  if (amount > 0.0f) {
    invisibleTime_ = 0.0f;
    targetAlpha_ = 1.0f;
  }
  playUnitSound(entry_ != nullptr ? entry_->id : 0, "hit");
}

float BrimUnit::getIncomeBonus() const {
  float bonus = 0.0f;
  for (const BrimTower* tower : map_.actors().towers()) {
    const UnitProto* tier = tower->getTierProto(-1);
    if (tier == nullptr || tier->goldIncome <= 0) continue;
    if (tower->getRange() >= pointDistance(tower->x(), tower->y(), drawX_, drawY_)) bonus += tier->health / 100.0f;
  }
  return bonus;
}

void BrimUnit::onHit(BrimBullet* bullet, bool direct) {
  if (health_ <= 0.0f || bullet == nullptr || map_.services().protoDatabase() == nullptr) return;
  // The tier stored at firing decides, also when the tower was upgraded meanwhile.
  const UnitProto* tier = bullet->tier;
  if (tier == nullptr) return;
  const UnitProto* ammo = map_.services().protoDatabase()->findProto(tier->ammoid);
  BrimTower* tower = bullet->tower;
  float damage = (tower != nullptr && tower->boost() != nullptr ? tower->boost()->strength : 0.0f) + tier->strength +
                 (tower != nullptr ? tower->spotDamageMult() : 0.0f);
  if (!direct) {
    const float r = ammo != nullptr ? ammo->r : 0.0f;
    const float d = pointDistance(drawX_, drawY_, bullet->x, bullet->y);
    damage *= r > 0.0f ? std::max(0.0f, (r - d) / r) : 0.0f;
  }
  const UnitProto* base = entry_ != nullptr ? map_.services().protoDatabase()->findProto(entry_->id) : nullptr;
  if (base != nullptr) {
    const bool immune = ((base->ice || base->stone) && (tier->dot || tier->stun)) ||
                        (base->poisonImmun && tier->hold) ||
                        (base->fire_dmg_only && tier->ammoid != UnitProto::kFlameAmmo &&
                         tier->ammoid != UnitProto::kFrostAmmo && tier->ammoid != UnitProto::kCannonAmmo);
    if (immune) {
      if (map_.services().floatingIcons() != nullptr)
        map_.services().floatingIcons()->add(drawX_, drawY_ - kImmuneIconRise, FloatingIcons::kImmuneIcon);
      // No teleport will let a held unit go: it walks on.
      if (tier->teleportEnemy && state_ == UnitState::kHeld) state_ = UnitState::kWalking;
      return;
    }
  }
  // The effects of the tier; the first four only when the unit takes them.
  if (tier->teleportEnemy && !offerModifier(new HoldAndTeleport(kHoldTime, tower)) && state_ == UnitState::kHeld) {
    // Refused, nothing will ever let it go: it walks on.
    state_ = UnitState::kWalking;
  }
  if (tier->dot) offerModifier(new DotModifier("health", 0.5f, 2.0f, tower, kDotPeriod));
  if (tier->stun) offerModifier(new StunModifier("speed", 0.5f, kHoldTime, tower));
  if (tier->hold) offerModifier(new HoldModifier("speed", 0.5f, kHoldTime, tower));
  if (tier->firesplash)
    map_.content().modifiers().push_back(new FireSplashModifier(1.0f, kBurnTime, tower, x_, y_, kBurnDiameter));
  if (tier->splash && direct)
    map_.content().modifiers().push_back(new AreaDamageModifier(kBlastTime, tower, x_, y_, 100.0f));
  if (tier->splash && direct && map_.content().waves() != nullptr) {
    std::vector<BrimUnit*> near;
    map_.content().waves()->findUnitsInCircle(x_, y_, ammo != nullptr ? ammo->r : 0.0f, near);
    for (BrimUnit* other : near) {
      if (other != this) other->onHit(bullet, false);
    }
  }
  takeDamage(damage);
}

void BrimUnit::raiseDead() {
  if (map_.content().waves() == nullptr || entry_ == nullptr || entry_->id == ids::kRaisedUnit) return;
  BrimUnit* raiser = nullptr;
  const base::OwnedList<BrimUnit>& units = map_.content().waves()->units;
  for (size_t i = 0; i < units.size() && raiser == nullptr; ++i) {
    BrimUnit* other = units[i];
    if (other == this || other->state_ == UnitState::kDying) continue;
    const UnitProto* record = other->getProto();
    if (record == nullptr || !record->raiseDead) continue;
    // A raiser held in place raises nobody, as held units are no targets either.
    if (other->slow_ == record->speed || other->slow_ == -record->speed) continue;
    if (pointDistance(other->drawX_, other->drawY_, drawX_, drawY_) < record->r) raiser = other;
  }
  if (raiser == nullptr) return;
  BrimWaveUnitEntry* made =
      entry_->wave != nullptr ? entry_->wave->addEntryInPlay(map_, ids::kRaisedUnit, 1, entry_->y) : nullptr;
  if (made == nullptr) return;
  BrimUnit* raised = map_.spawnUnit(made, routePoint());
  if (raised == nullptr) return;
  raised->walkOn(routePlace());
  raised->startCasting();
  if (raiser->state_ != UnitState::kCasting) raiser->startCasting();
}

BrimUnit* BrimWaveManager::createUnit(BrimMap& map, BrimWaveUnitEntry* entry, BrimPoint* spawnPoint) {
  auto* unit = new BrimUnit(map, entry, spawnPoint);
  if (entry != nullptr) entry->markReleased();
  units.push_back(unit);
  return unit;
}

void BrimWaveManager::setUnitsStill(bool still) {
  unitsStill_ = still;
  circleGrid_.clear();
}

void BrimWaveManager::findUnitsInCircle(float cx, float cy, float diameter, std::vector<BrimUnit*>& out) const {
  const float reach = diameter * 0.5f;
  if (unitsStill_) {
    circleFound_.clear();
    circleGrid_.reaching(units, cx, cy, reach, circleFound_);
    // A fresh list takes one allocation, not one a doubling (one that is added to grows as ever).
    if (out.empty()) out.reserve(circleFound_.size());
    for (uint32_t i : circleFound_) out.push_back(units[i]);
    return;
  }
  for (BrimUnit* unit : units) {
    if (pointDistance(unit->drawX(), unit->drawY(), cx, cy) <= reach) out.push_back(unit);
  }
}

BrimUnit* BrimWaveManager::findUnitAt(int32_t x, int32_t y) const {
  const float px = static_cast<float>(x);
  const float py = static_cast<float>(y);
  for (BrimUnit* unit : units) {
    if (unit->sprite() == nullptr) continue;  // never drawn: nothing to tap
    const math::Rect box = unit->getBounds();
    if (std::fabs(px - box.x) <= box.width / 2 && std::fabs(py - box.y) <= box.height / 2) return unit;
  }
  return nullptr;
}

bool BrimUnit::acceptModifier(const BrimModifier* modifier) const {
  if (modifier == nullptr) return false;
  for (const BrimModifier* held : modifiers_) {
    if (!held->ability && held->sameOwner(*modifier)) return false;
  }
  return true;
}

bool BrimUnit::offerModifier(BrimModifier* modifier) {
  if (!acceptModifier(modifier)) {
    delete modifier;
    return false;
  }
  modifiers_.push_back(modifier);
  return true;
}

void BrimUnit::walkAgain() { state_ = UnitState::kWalking; }

void BrimUnit::removeModifiersOf(const BrimTower* tower) {
  if (tower == nullptr) return;
  modifiers_.keepIf([tower](const BrimModifier* m) { return m->owner != tower; });
}

void BrimWaveManager::updateUnitModifiers(BrimMap& map, float dt) {
  // By index: a summoner's units join the list meanwhile. A unit's own abilities run after
  // its other modifiers, so that they see this frame's holds.
  // The units and their modifiers are scattered on the heap: those a few places ahead are
  // fetched early (hints only; nothing is read for the walk before its turn).
  constexpr size_t kUnitAhead = 8;
  constexpr size_t kModifierAhead = 4;
  for (size_t i = 0; i < units.size(); ++i) {
    if (i + kUnitAhead < units.size()) {
      units[i + kUnitAhead]->prefetchForModifiers();
    }
    if (i + kModifierAhead < units.size() && !units[i + kModifierAhead]->modifiers().empty())
      __builtin_prefetch(units[i + kModifierAhead]->modifiers()[0]);
    BrimUnit* unit = units[i];
    if (!unit->alive()) continue;  // finished, to be removed this frame
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t k = 0; k < unit->modifiers().size(); ++k) {
        BrimModifier* modifier = unit->modifiers()[k];
        if ((modifier->ability != 0) == (pass == 1)) modifier->update(map, unit, dt);
      }
    }
  }
}

void BrimWaveManager::clearUnits() {
  // Towers still standing let go of their targets, as when a unit leaves the list: a tower
  // looks at the unit it aims at before it searches.
  while (!units.empty()) {
    std::unique_ptr<BrimUnit> first = units.take(units.begin());
    for (BrimTower* tower : first->map().actors().towers()) tower->forgetUnit(first.get());
  }
}
