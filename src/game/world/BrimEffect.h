#pragma once

#include <string>

#include "game/world/OwnedEmitter.h"

// A one-shot particle effect of units and the level map (explosions, hits). The owner starts
// and places the emitter and removes the effect once it has stopped playing.
class BrimEffect {
 public:
  // The emitter is made from the loaded particle prototype of that name (none, with a logged
  // warning, when there is no such prototype).
  explicit BrimEffect(const std::string& effectName);
  // A still playing emitter is told to finish first.
  ~BrimEffect();
  BrimEffect(const BrimEffect&) = delete;
  BrimEffect& operator=(const BrimEffect&) = delete;

  void update(float dt);

  float speed = 1.0f;
  float elapsed = 0.0f;
  OwnedEmitter emitter;
  // A modifier keeps a pointer to it (to be told when it goes); the many others no one holds.
  bool held = false;
};
