#include "game/world/BrimMap.h"

#include "game/world/BrimRecords.h"
#include "game/world/BrimRoutes.h"
#include "game/world/BrimWaves.h"

BrimMap::BrimMap() = default;

BrimMap::~BrimMap() {
  delete routes;
  clearSpots();
  delete waves;
  clearLinks();
  delete protoDatabase;
  clearPoints();
}

void BrimMap::update(float /*dt*/) {}

CXResultEnum BrimMap::draw(render::Graphics* /*graphics*/) { return CX_OK; }

float BrimMap::difficultyFactor() const {
  if (mode == 0) return -0.1f;
  if (mode == 2) return 0.1f;
  return 0.0f;
}
