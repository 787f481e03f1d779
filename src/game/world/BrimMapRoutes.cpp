// The map's routes: the graph over the path network, the search of a route, the position along
// a lane's trajectory and the lanes the waves walk.
#include <algorithm>
#include <cmath>
#include <memory>

#include "game/world/BrimMap.h"
#include "game/world/BrimPaths.h"
#include "game/world/BrimRoutes.h"
#include "game/world/BrimWaves.h"
#include "game/world/MapContent.h"

// Treats the map's points and links as a graph walked both ways: neighbours and edgeWeight read it
// straight from the links, while findPath extracts the map and runs a Dijkstra search that gives a
// route as point ids. Apart from the graph, trajectoryPoint turns progress into a position among
// samples, and laneDemands gathers the spawn and lane of the wave entries.
std::vector<BrimPoint*> BrimMap::neighbours(const BrimPoint* point) const {
  std::vector<BrimPoint*> result;
  if (point == nullptr) return result;
  for (const BrimLink* link : content_.links()) {
    int32_t other = 0;
    bool touches = false;
    if (link->sid == point->id) {
      other = link->eid;
      touches = true;
    }
    if (link->eid == point->id) {
      other = link->sid;
      touches = true;
    }
    if (!touches) continue;
    BrimPoint* candidate = findPoint(other);
    if (candidate == nullptr) continue;
    // Several links may join the same two points; comparing ids keeps each neighbour once.
    const bool known =
        std::any_of(result.begin(), result.end(), [&](const BrimPoint* p) { return p->id == candidate->id; });
    if (!known) result.push_back(candidate);
  }
  return result;
}

float BrimMap::edgeWeight(const BrimPoint* a, const BrimPoint* b) const {
  // -1 stands for "no link", so test for it before adding weights up.
  if (findLink(a, b) == nullptr) return -1.0f;
  return pointDistance(a->x, a->y, b->x, b->y);
}

std::vector<int32_t> BrimMap::findPath(const BrimPoint* from, const BrimPoint* to) const {
  // The finder goes first, then the extractor it searched through.
  auto extractor = std::make_unique<MapExtractor>();
  auto finder = std::make_unique<DijkstraPathFinder>(extractor.get(), this);
  // Must run before findRoute, since the finder searches through this extractor.
  extractor->extract(*this);
  return finder->findRoute(from, to);
}

BrimVec2 BrimMap::trajectoryPoint(const std::vector<BrimTrajectorySample>& samples, float a) const {
  const size_t n = samples.size();
  if (n == 0) return {};
  // Progress outside 0 .. 1 stays on the samples there are.
  const float cf = std::floor(static_cast<float>(n - 1) * a);
  size_t c = 0;
  if (cf >= static_cast<float>(n - 1)) {
    c = n - 1;
  } else if (cf > 0.0f) {
    c = static_cast<size_t>(cf);
  }
  const BrimTrajectorySample& s = samples[c];
  // The last sample has no successor: with 5 samples, a = 1 gives c = 4 and that sample's own
  // position.
  if (c + 1 >= n) return {s.x, s.y};
  const BrimTrajectorySample& e = samples[c + 1];
  const float nf = static_cast<float>(n);
  const float f = (a - static_cast<float>(c) / nf) * nf;
  return {s.x + f * (e.x - s.x), s.y + f * (e.y - s.y)};
}

// One demand per wave entry, in wave order, duplicates kept.
std::vector<BrimLaneDemand> BrimMap::laneDemands() const {
  std::vector<BrimLaneDemand> demands;
  if (content_.waves() == nullptr) return demands;
  for (const BrimWaveProto* wave : content_.waves()->waves) {
    for (const BrimWaveUnitEntry* entry : wave->entries) demands.push_back({wave->spawn, entry->y});
  }
  return demands;
}
