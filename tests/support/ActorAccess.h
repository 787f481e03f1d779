/*
 * Hands a test a mutable reference to a single field of a tower or unit, so the same call serves
 * to read it and to write it. A write lands in that field alone: no operation of the actor runs
 * and nothing derived from the value is brought up to date, so a test must set each field its case
 * depends on. The references hold only as long as the actor lives.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "corvex/foundation/OwnedList.h"
#include "game/world/BrimTower.h"
#include "game/world/BrimUnit.h"

// The tests' arrangement of the actors: a test puts a tower or a unit in the state, place or
// timers its case starts from, which play reaches only by long ways. The game itself changes
// them only through the actors' own operations.
struct ActorAccess {
  // ---- towers ----
  static uint8_t& boostedBySpell(BrimTower& t) { return t.boostedBySpell_; }
  // Assigning here changes the stored value without running whatever the tower does on a change of
  // state.
  static TowerState& state(BrimTower& t) { return t.state_; }
  static float& x(BrimTower& t) { return t.x_; }
  static float& y(BrimTower& t) { return t.y_; }
  // Stored apart from x and y: moving the tower through those leaves the anchor where it was.
  static float& anchorX(BrimTower& t) { return t.anchorX_; }
  static float& anchorY(BrimTower& t) { return t.anchorY_; }
  static float& alpha(BrimTower& t) { return t.alpha_; }
  static float& desiredHeading(BrimTower& t) { return t.desiredHeading_; }
  static float& heading(BrimTower& t) { return t.heading_; }
  static float& animTime(BrimTower& t) { return t.animTime_; }
  // A reference to the pointer itself, so a test can re-aim the tower or set null. The pointer is
  // raw: assigning it neither keeps the unit alive nor deletes the previous one.
  static BrimUnit*& target(BrimTower& t) { return t.target_; }
  static int32_t& tierSteps(BrimTower& t) { return t.tierSteps_; }
  static int32_t& chosenTier(BrimTower& t) { return t.chosenTier_; }
  static float& cooldownTimer(BrimTower& t) { return t.cooldownTimer_; }
  static int32_t& income(BrimTower& t) { return t.income_; }

  // ---- units ----
  static float& corpseDrop(BrimUnit& u) { return u.corpseDrop_; }
  static float& alpha(BrimUnit& u) { return u.alpha_; }
  static float& invisibleTime(BrimUnit& u) { return u.invisibleTime_; }
  static float& setWidth(BrimUnit& u) { return u.setWidth_; }
  static float& setHeight(BrimUnit& u) { return u.setHeight_; }
  static UnitState& state(BrimUnit& u) { return u.state_; }
  // An integer, unlike the bool of reachedGoal, and independent of health and state: setting one
  // leaves the others.
  static int32_t& alive(BrimUnit& u) { return u.alive_; }
  static bool& reachedGoal(BrimUnit& u) { return u.reachedGoal_; }
  static float& layer(BrimUnit& u) { return u.layer_; }
  static float& fade(BrimUnit& u) { return u.fade_; }
  static float& fadeSpeed(BrimUnit& u) { return u.fadeSpeed_; }
  static bool& facingLeft(BrimUnit& u) { return u.facingLeft_; }
  static float& animTime(BrimUnit& u) { return u.animTime_; }
  static BrimFrameEntry*& sprite(BrimUnit& u) { return u.sprite_; }
  static float& progress(BrimUnit& u) { return u.progress_; }
  // The unit's own vector, not a copy. Replacing it leaves routeIndex unchanged, so a test that
  // shortens the route sets the index too.
  static std::vector<int32_t>& route(BrimUnit& u) { return u.route_; }
  static int32_t& routeIndex(BrimUnit& u) { return u.routeIndex_; }
  static float& slow(BrimUnit& u) { return u.slow_; }
  static float& health(BrimUnit& u) { return u.health_; }
  static float& healthBarTime(BrimUnit& u) { return u.healthBarTime_; }
  static float& x(BrimUnit& u) { return u.x_; }
  static float& y(BrimUnit& u) { return u.y_; }
  // Separate from x and y; a test that moves the unit sets both pairs if its case reads both.
  static float& drawX(BrimUnit& u) { return u.drawX_; }
  static float& drawY(BrimUnit& u) { return u.drawY_; }
  static float& hasteTime(BrimUnit& u) { return u.hasteTime_; }
  static float& haste(BrimUnit& u) { return u.haste_; }
  static float& targetHaste(BrimUnit& u) { return u.targetHaste_; }
  static base::OwnedList<BrimModifier>& modifiers(BrimUnit& u) { return u.modifiers_; }
};
