#pragma once

#include <cstdint>

#include "game/screens/HUDButton.h"
#include "game/world/OwnedEmitter.h"

struct SpellSheetRow;

// The HUD button of one spell: ready, it can be selected; after a cast it recharges under a
// shrinking grey cover with the seconds left (and, when switched on, the crystal price of an
// instant recharge), then flashes once.
class HUDSpellButton : public HUDButton {
 public:
  explicit HUDSpellButton(int32_t spellId);
  ~HUDSpellButton() override;

  void draw(render::Graphics* graphics) override;
  void update(float dt) override;
  // A question only: on the button, ready, and for spell 4 while a tower stands.
  bool clickTest(int32_t x, int32_t y) override;
  // Within the 70-pixel-wide picture about the centre (edges in); never without a ready picture.
  bool hitTest(int32_t x, int32_t y) override;
  void move(int32_t x, int32_t y) override { hover = hitTest(x, y) ? 1 : 0; }

  // The player's offer on a recharging button, at most once per release: with enough
  // crystals the recharge is bought, otherwise (when switched on) the low-crystal dialog.
  // True when the recharge was bought.
  bool offerRecharge();
  // After a cast: the spell's cooldown with the permanent upgrades.
  void startRecharge();
  // Ready again, with the flash.
  void endRecharge();
  // Ready without a flash (level start and the like).
  void reset();
  // The instant-recharge price, halved once upgrade 28 is bought.
  int32_t price() const;
  SpellSheetRow* row() const;
  // The stored cooldown of the spell, without upgrades; 0 when unknown.
  float storedCooldown() const;

  // Its values of the base's state.
  static constexpr int32_t kReady = 0;
  static constexpr int32_t kRecharging = 1;

  int32_t spellId = 0;
  OwnedEmitter flash;
};
