#pragma once

#include <cstdint>

#include "game/world/BrimTower.h"

// The tests' arrangement of the actors: a test puts a tower in the state, heading, target or
// timers its case starts from, which play reaches only by long ways. The game itself changes
// them only through the actors' own operations.
struct ActorAccess {
  // ---- towers ----
  static uint8_t& boostedBySpell(BrimTower& t) { return t.boostedBySpell_; }
  static TowerState& state(BrimTower& t) { return t.state_; }
  static float& x(BrimTower& t) { return t.x_; }
  static float& y(BrimTower& t) { return t.y_; }
  static float& anchorX(BrimTower& t) { return t.anchorX_; }
  static float& anchorY(BrimTower& t) { return t.anchorY_; }
  static float& alpha(BrimTower& t) { return t.alpha_; }
  static float& desiredHeading(BrimTower& t) { return t.desiredHeading_; }
  static float& heading(BrimTower& t) { return t.heading_; }
  static float& animTime(BrimTower& t) { return t.animTime_; }
  static BrimUnit*& target(BrimTower& t) { return t.target_; }
  static int32_t& tierSteps(BrimTower& t) { return t.tierSteps_; }
  static int32_t& chosenTier(BrimTower& t) { return t.chosenTier_; }
  static float& cooldownTimer(BrimTower& t) { return t.cooldownTimer_; }
  static int32_t& income(BrimTower& t) { return t.income_; }
};
