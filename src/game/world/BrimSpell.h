#pragma once

#include <cstdint>

#include "game/world/BrimBullet.h"

class UnitProto;

// A cast spell: it acts once at its point when cast, then lives in the bullet manager for
// its record's duration and strikes each unit that comes into its circle once.
class BrimSpell : public BrimBullet {
 public:
  // A shot without tower or target; x and y are the cast point, set by the caster.
  explicit BrimSpell(int32_t recordId);

  // The spell's areas, strike, effect, cast animations and the tutorial's event, with the
  // player's permanent upgrades. A record id that names nothing casts nothing.
  void cast();
  // Runs out after the plain record's duration; meanwhile strikes newcomers with its plain
  // strength (and stun).
  void update(float dt) override;

  // The record as stored, without upgrades; null when the id names nothing.
  UnitProto* record() const;

  float elapsed = 0.0f;
  int32_t recordId = 0;
};

// The spell of the record made, handed to the map's bullets and cast at (x, y).
void castSpell(int32_t recordId, float x, float y);
