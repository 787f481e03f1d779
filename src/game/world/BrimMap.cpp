#include "game/world/BrimMap.h"

#include "game/world/BrimLevelScore.h"
#include "game/world/BrimProgress.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimRoutes.h"
#include "game/world/BrimUnlockTable.h"
#include "game/world/BrimWaves.h"
#include "game/world/UpgradeCatalogue.h"

BrimMap::BrimMap() = default;

BrimMap::~BrimMap() {
  delete upgradeCatalogue;
  delete routes;
  delete unlockTable;
  delete score;
  clearSpots();
  delete waves;
  clearLinks();
  delete protoDatabase;
  clearPoints();
  // Last: the destruction above may still store the player's progress.
  delete progress;
}

void BrimMap::update(float /*dt*/) {}

CXResultEnum BrimMap::draw(render::Graphics* /*graphics*/) { return CX_OK; }

float BrimMap::difficultyFactor() const {
  if (mode == 0) return -0.1f;
  if (mode == 2) return 0.1f;
  return 0.0f;
}
