// Spells: the cast at a point and the strike on the units that come into the circle.
#include "game/world/BrimSpell.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "corvex/foundation/Log.h"
#include "corvex/foundation/Math.h"
#include "corvex/render/ParticleEmitter.h"
#include "game/world/Angles.h"
#include "game/world/BrimEffect.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimModifiers.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimUnit.h"
#include "game/world/BrimWaves.h"
#include "game/world/Game.h"
#include "game/world/MapActors.h"
#include "game/world/MapContent.h"
#include "game/world/MapServices.h"
#include "game/world/SpriteAnimator.h"
#include "game/world/SpriteSet.h"
#include "game/world/WorldListener.h"

namespace {

// The three cast animations: one on the point, two around it a little later.
void addCastAnimations(BrimMap& map, const SpriteSet& set, float x, float y) {
  // The first sprite plays at once on the point itself; the other two wait 0.5 and 0.75 and are
  // scattered around it.
  const float delays[3] = {0.0f, 0.5f, 0.75f};
  for (int i = 0; i < 3; ++i) {
    auto* sprite = new BrimAnimatedSprite(set.psdPath);
    sprite->x = x;
    sprite->y = y;
    if (i > 0) {
      // A random direction in radians and a distance of 25 to 50 put the later sprites in a ring
      // around the point, so they do not cover the first.
      const float direction = math::Random01() * 2.0f * kPi;
      const float distance = math::RandomRange(25.0f, 50.0f);
      sprite->x += std::cos(direction) * distance;
      sprite->y += std::sin(direction) * distance;
    }
    sprite->delay = delays[i];
    map.actors().animations().push_back(sprite);
  }
}

}  // namespace

// alive starts at 1 and is cleared by cast() when the record is missing, or by update() when the
// time is up.
BrimSpell::BrimSpell(int32_t id) : BrimBullet(nullptr, nullptr), recordId(id) { alive = 1; }

// Looked up by id at each call, so no record pointer is held between frames. Without a map or a
// database the answer is null too.
UnitProto* BrimSpell::record() const {
  const BrimMap* map = Game::getMap();
  return map != nullptr && map->services().protoDatabase() != nullptr
             ? map->services().protoDatabase()->findProto(recordId)
             : nullptr;
}

// The plain record tells whether the spell exists and which sprites it shows; the upgraded copy
// gives strength, duration and radius. The flags are tested one by one, so a single spell can do
// several of these things.
void BrimSpell::cast() {
  BrimMap* map = Game::getMap();
  const UnitProto* plain = record();
  if (map == nullptr || plain == nullptr) {
    CX_LOG(u"Spell record %d names nothing; nothing is cast\n") << recordId;
    alive = 0;
    return;
  }
  const std::unique_ptr<UnitProto> f(createUpgradedProto(recordId));
  if (f->firesplash)
    map->content().modifiers().push_back(new FireSplashModifier(f->strength, f->speed, nullptr, x, y, f->r));
  // Units struck here go into hitList, so update() passes them over. Without splash the list stays
  // empty and the units already inside are struck by the first update() that finds the spell
  // alive.
  if (f->splash && map->content().waves() != nullptr) {
    std::vector<BrimUnit*> inside;
    map->content().waves()->findUnitsInCircle(x, y, f->r, inside);
    for (BrimUnit* unit : inside) {
      unit->takeDamage(f->strength);
      hitList.push_back(unit);
    }
  }
  if (f->hold) map->content().modifiers().push_back(new MapImpassableArea(f->speed, x, y, f->r));
  if (f->dot) map->content().modifiers().push_back(new DotModifierArea(f->strength, f->speed, x, y, f->r));
  // Strength is a percentage here: 25 becomes a share of 0.25.
  if (f->boostTower) map->content().modifiers().push_back(new TowersBoost(*map, f->strength / 100.0f, f->speed));
  if (!f->onAmmo.empty()) {
    // With a plain duration of 4 and an upgraded one of 8 the rate is 4 / 8 = 0.5.
    auto* effect = new BrimEffect(f->onAmmo);
    // Stretched over the upgraded duration; a duration of 0 or less plays it as it is.
    effect->speed = f->speed > 0.0f ? plain->speed / f->speed : 1.0f;
    if (effect->emitter != nullptr) {
      effect->emitter->SetPosition(x, y, 0);
      effect->emitter->SetState(render::PARTICLES_PLAYING);
    }
    map->actors().spriteEffects().push_back(effect);
  }
  if (plain->spriteSet != nullptr && plain->spriteSet->hasPsd) addCastAnimations(*map, *plain->spriteSet, x, y);
  map->listener().tutorialEvent(u"spell_casted");
}

void BrimSpell::update(float dt) {
  BrimMap* map = Game::getMap();
  const UnitProto* plain = record();
  if (map == nullptr || plain == nullptr) {
    alive = 0;
    return;
  }
  // Time is added before the search, so the frame that reaches the duration strikes nobody: at 2.9
  // of 3 a step of 0.2 ends the spell.
  elapsed += dt;
  alive = elapsed < plain->speed ? 1 : 0;
  if (!alive || map->content().waves() == nullptr) return;
  std::vector<BrimUnit*> inside;
  map->content().waves()->findUnitsInCircle(x, y, plain->r, inside);
  for (BrimUnit* unit : inside) {
    if (std::find(hitList.begin(), hitList.end(), unit) != hitList.end()) continue;
    unit->loseHealth(plain->strength);  // no hit feedback
    // Given, not offered: a unit already stunned takes this one as well.
    if (plain->stun) unit->giveModifier(new StunModifier("", 0.0f, plain->speed, nullptr));
    hitList.push_back(unit);
  }
}

// The point must be set before cast(), which reads x and y for its areas and effects. Without a
// map or bullet manager no spell is made, as nothing would hold it.
void castSpell(int32_t recordId, float x, float y) {
  BrimMap* map = Game::getMap();
  if (map == nullptr || map->actors().bullets() == nullptr) return;
  auto* spell = new BrimSpell(recordId);
  spell->x = x;
  spell->y = y;
  map->actors().bullets()->add(spell);
  spell->cast();
}
