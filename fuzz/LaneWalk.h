// Walks every lane of a route record as a unit would, in steps of 7.5 px, so a bad sample list
// shows under the sanitizers.
#pragma once

#include "game/world/BrimMap.h"
#include "game/world/BrimRoutes.h"

inline void WalkLanes(const BrimMap& map, const BrimLinkTrajectories& record) {
  for (const auto& [key, samples] : record.lanes) {
    (void)key;
    float progress = 0.0f;
    for (int step = 0; step < 40 && progress < 1.0f; ++step) {
      progress = trajectoryStep(samples, progress, 7.5f);
      (void)map.trajectoryPoint(samples, progress);
    }
  }
}
