/*
 * Adds scaled time up but replaces the frame time, so only gameTime_ accumulates.
 */
#include "game/world/MapClock.h"

void MapClock::tick(float dt, float scaled) {
  frameDt_ = dt;
  gameTime_ += scaled;
}
void MapClock::setGameTime(float time) { gameTime_ = time; }
void MapClock::setFrameDt(float dt) { frameDt_ = dt; }
