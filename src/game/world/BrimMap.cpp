#include "game/world/BrimMap.h"

BrimMap::BrimMap() = default;

BrimMap::~BrimMap() = default;

void BrimMap::update(float /*dt*/) {}

CXResultEnum BrimMap::draw(render::Graphics* /*graphics*/) { return CX_OK; }

float BrimMap::difficultyFactor() const {
  if (mode == 0) return -0.1f;
  if (mode == 2) return 0.1f;
  return 0.0f;
}
