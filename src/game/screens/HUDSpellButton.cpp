/*
 * Takes one spell's button through its cycle: startRecharge() sets the remaining time, update()
 * counts it down, and endRecharge() makes the button ready with a burst of particles, at zero or
 * once offerRecharge() was paid. The spell's row is looked up at each use; without it or a usable
 * first picture the button is neither drawn nor hit. Clicks go by the state but draw() by the
 * time, so the two must change together.
 */
#include "game/screens/HUDSpellButton.h"

#include <algorithm>
#include <string>

#include "corvex/foundation/StringUtils.h"
#include "corvex/render/Font.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/ParticleEmitter.h"
#include "corvex/render/ParticleSystem.h"
#include "corvex/render/Texture.h"
#include "game/model/BrimProgress.h"
#include "game/model/RecordIds.h"
#include "game/screens/HUD.h"
#include "game/screens/HUDWindow.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimRecords.h"
#include "game/world/FeatureConfig.h"
#include "game/world/Game.h"
#include "game/world/LocalStrings.h"
#include "game/world/MapActors.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapFlow.h"
#include "game/world/MapImages.h"
#include "game/world/MapServices.h"
#include "game/world/SpellSheet.h"

namespace {

bool featureOn(const char* name) { return FeatureConfig::Instance()->isFeatureEnabled(name, "is_active"); }

// A picture without size counts as none, which keeps hitTest() from dividing by a zero width.
render::Image* usable(render::Image* image) {
  return image != nullptr && image->GetWidth() > 0 && image->GetHeight() > 0 ? image : nullptr;
}

}  // namespace

HUDSpellButton::HUDSpellButton(int32_t id) : spellId(id) {
  time = 0.0f;
  state = kReady;
  hover = 0;
  scale = 1.0f;
}

HUDSpellButton::~HUDSpellButton() = default;

SpellSheetRow* HUDSpellButton::row() const {
  BrimMap* map = Game::getMap();
  return map != nullptr && map->services().spellSheet() != nullptr ? map->services().spellSheet()->findById(spellId)
                                                                   : nullptr;
}

bool HUDSpellButton::hitTest(int32_t x, int32_t y) {
  SpellSheetRow* r = row();
  render::Image* ready = r != nullptr ? usable(r->image1.get()) : nullptr;
  if (ready == nullptr) return false;
  const float w = static_cast<float>(ready->GetWidth());
  const float h = static_cast<float>(ready->GetHeight());
  // Brings the width to 70 for any picture: 140 by 100 gives 0.5, an area of 70 by 50 around the
  // centre. Its edges count as inside.
  const float k = 70.0f / w;
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);
  return centreX - w * k / 2.0f <= fx && fx <= centreX + w * k / 2.0f && centreY - h * k / 2.0f <= fy &&
         fy <= centreY + h * k / 2.0f;
}

bool HUDSpellButton::clickTest(int32_t x, int32_t y) {
  if (!hitTest(x, y) || state != kReady) return false;
  // This spell also needs a tower on the map; draw() shows it grey in the same case.
  if (spellId == ids::kInstantSpellButton) {
    BrimMap* map = Game::getMap();
    return map != nullptr && !map->actors().towers().empty();
  }
  return true;
}

int32_t HUDSpellButton::price() const {
  SpellSheetRow* r = row();
  int32_t p = r != nullptr ? r->gemPrice : 0;
  BrimMap* map = Game::getMap();
  // Level 0 already counts as bought. Halving drops the remainder: 5 becomes 2.
  if (map != nullptr && map->services().progress() != nullptr &&
      map->services().progress()->getUpgradeLevel(ids::kHalfPriceRechargeUpgrade) >= 0)
    p /= 2;
  return p;
}

bool HUDSpellButton::offerRecharge() {
  if (state != kRecharging || !featureOn("spell_recharge")) return false;
  BrimMap* map = Game::getMap();
  if (map == nullptr || map->economy().score() == nullptr) return false;
  // Read once, so the sum checked is the sum spent; draw() shows the same price(). True is
  // returned only after payment.
  const int32_t p = price();
  if (map->economy().score()->crystals >= p) {
    map->economy().score()->spendCrystals(p);
    endRecharge();
    return true;
  }
  if (featureOn("low_premium_points_dialog") && hudOf(*map) != nullptr) {
    LocalStrings* strings = LocalStrings::Instance();
    hudOf(*map)->showSpellGemsDialog(strings->get(u"convertCristallToMoneyDialogTitle"),
                                     strings->get(u"gemShopDialogText"));
  }
  return false;
}

void HUDSpellButton::startRecharge() {
  state = kRecharging;
  SpellSheetRow* r = row();
  // The record is a new object owned here, hence the delete after its cooldown is read. Without
  // one the time is 0 and the next update() ends the recharge.
  UnitProto* proto = r != nullptr ? createUpgradedProto(r->recordId) : nullptr;
  time = proto != nullptr ? proto->cooldown : 0.0f;
  delete proto;
}

void HUDSpellButton::endRecharge() {
  state = kReady;
  time = 0.0f;
  // A burst still playing is kept. State and time are already set, so the button is ready even if
  // no emitter can be made.
  if (flash != nullptr) return;
  flash.reset(render::ParticleSystem::Instance()->CreateEmitter("blik_6"));
  if (flash == nullptr) return;
  flash->SetPosition(centreX, centreY, 1);
  flash->SetState(render::PARTICLES_PLAYING);
}

void HUDSpellButton::reset() {
  // Ends the wait without the burst that endRecharge() starts.
  time = 0.0f;
  state = kReady;
}

float HUDSpellButton::storedCooldown() const {
  SpellSheetRow* r = row();
  BrimMap* map = Game::getMap();
  if (r == nullptr || map == nullptr || map->services().protoDatabase() == nullptr) return 0.0f;
  // The database's own record, not deleted here, unlike the one in startRecharge(). draw() takes
  // its cooldown as the full wait and leaves out the grey part when it is 0.
  const UnitProto* proto = map->services().protoDatabase()->findProto(r->recordId);
  return proto != nullptr ? proto->cooldown : 0.0f;
}

void HUDSpellButton::update(float dt) {
  if (state == kRecharging) {
    BrimMap* map = Game::getMap();
    // The wait follows the game speed: at speed 2 a dt of 0.5 takes off 1. Hover and particles
    // below run on plain dt.
    time -= (map != nullptr ? map->flow().speed() : 1.0f) * dt;
    if (time <= 0.0f) endRecharge();
  }
  if (hover == 1) {
    scale = std::min(scale + dt * kHoverGrowthRate, kHoverScale);
  } else {
    scale = std::max(scale - dt, 1.0f);
  }
  if (flash != nullptr) {
    flash->Update(dt);
    // Dropped once finished, since endRecharge() starts no new burst while one is held.
    if (flash->GetState() != render::PARTICLES_PLAYING) flash.reset();
  }
}

void HUDSpellButton::draw(render::Graphics* graphics) {
  SpellSheetRow* r = row();
  render::Image* ready = r != nullptr ? usable(r->image1.get()) : nullptr;
  if (graphics == nullptr || ready == nullptr) return;
  render::Image* grey = usable(r->image2.get());
  BrimMap* map = Game::getMap();
  if (time > 0.0f) {
    const int32_t w1 = ready->GetWidth();
    const int32_t h1 = ready->GetHeight();
    // Both pictures are drawn at the grey one's size so that they cover each other.
    const float w2 = grey != nullptr ? static_cast<float>(grey->GetWidth()) : static_cast<float>(w1);
    const float h2 = grey != nullptr ? static_cast<float>(grey->GetHeight()) : static_cast<float>(h1);
    const float left = static_cast<float>(static_cast<int32_t>(centreX) - w1 / 2);
    const float top = static_cast<float>(static_cast<int32_t>(centreY) - h1 / 2);
    graphics->DrawImagePartScaled(ready, math::Rect(0.0f, 0.0f, w2, h2), math::Rect(left, top, w2, h2));
    const float stored = storedCooldown();
    if (grey != nullptr && stored > 0.0f) {
      // Share of the wait still left, greyed from the top: 15 of 20 gives 0.75. Source and target
      // are cut alike, so the picture is not squeezed as it shrinks.
      const float ratio = time / stored;
      graphics->DrawImagePartScaled(grey, math::Rect(0.0f, 0.0f, w2, ratio * h2),
                                    math::Rect(left, top, w2, ratio * h2));
    }
    if (auto* f = screenFont(GameWindow::kMain42_3).Get<render::Font>()) graphics->mFont = f;
    const float midX = left + static_cast<float>(static_cast<int32_t>(w2) / 2);
    if (graphics->mFont != nullptr) {
      // The added 1 keeps the last second from reading 0: 2.3 shows 3, 0.4 shows 1.
      const std::u16string seconds = base::ToWideString(std::to_string(static_cast<int32_t>(time) + 1));
      graphics->DrawText(seconds).Align(2, 2).Translate(midX, top + static_cast<float>(static_cast<int32_t>(h2) / 2));
    }
    render::Image* gem = map != nullptr ? usable(map->images().contextGemImage()) : nullptr;
    if (featureOn("spell_recharge") && gem != nullptr) {
      const int32_t gw = gem->GetWidth();
      const int32_t gh = gem->GetHeight();
      // The gem rests on the button's top edge and ends at its middle, where the cost begins.
      const float gy = top - static_cast<float>(gh / 2);
      graphics->DrawImage(gem).Align(2, 2).Translate(midX - static_cast<float>(gw / 2), gy);
      if (graphics->mFont != nullptr) {
        const std::u16string cost = base::ToWideString(std::to_string(price()));
        graphics->DrawText(cost).Align(0, 2).Translate(midX, gy);
      }
    }
  } else {
    render::Image* shown = ready;
    if (spellId == ids::kInstantSpellButton && grey != nullptr && (map == nullptr || map->actors().towers().empty()))
      shown = grey;
    graphics->DrawImage(shown).Align(2, 2).Scale(scale).GetTransform().Translate(centreX, centreY);
  }
  // Drawn last, so the burst lies over the button.
  if (flash != nullptr) graphics->DrawParticles(flash.get());
}
