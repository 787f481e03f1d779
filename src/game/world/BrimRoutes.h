#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "corvex/foundation/OwnedList.h"
#include "corvex/foundation/Result.h"
#include "game/world/BrimPaths.h"

class BrimMap;

// Lane key of a wave entry's y: the lateral offset (in whole pixels) of its trajectories.
// y = -65 walks the centre line, 0 gives -20, -130 gives 20.
int32_t laneKey(float y);

// Progress along a trajectory after walking distance; never below 0. A trajectory with
// fewer than two samples, or whose first spacing is zero, ends at once (1).
float trajectoryStep(const std::vector<BrimTrajectorySample>& samples, float progress, float distance);

// One point of the graph search, in point-list order.
struct BrimRouteNode {
  BrimPoint* point = nullptr;
  BrimRouteNode* previous = nullptr;
  float distance = 10000000.0f;
  int32_t visited = 0;
  std::vector<int32_t> neighbours;  // point ids
};

// Fills a node list from a map.
class DijkstraDataExtractor {
 public:
  virtual ~DijkstraDataExtractor() = default;
  virtual void extract(const BrimMap& map) = 0;
  std::vector<BrimRouteNode*>& nodes() { return nodes_; }

 protected:
  std::vector<BrimRouteNode*> nodes_;
};

// One node per point of the map, with the neighbour ids of its links; owns the nodes.
class MapExtractor : public DijkstraDataExtractor {
 public:
  MapExtractor() = default;
  ~MapExtractor() override;
  MapExtractor(const MapExtractor&) = delete;
  MapExtractor& operator=(const MapExtractor&) = delete;
  void extract(const BrimMap& map) override;
};

// Shortest chain of point ids by straight-line distance; made for one search.
class DijkstraPathFinder {
 public:
  DijkstraPathFinder(DijkstraDataExtractor* extractor, const BrimMap* map) : extractor_(extractor), map_(map) {}

  // From the start to the destination, both included. An unreachable destination gives an
  // empty route, the start itself a one-point route.
  std::vector<int32_t> findRoute(const BrimPoint* from, const BrimPoint* to);
  // The unvisited node of least distance; ties go to the earliest node.
  BrimRouteNode* nearestOpen();

 private:
  BrimRouteNode* findNode(int32_t id);

  DijkstraDataExtractor* extractor_;
  const BrimMap* map_;
};

// The lane trajectories of one link.
struct BrimLinkTrajectories {
  std::map<int32_t, float> extra;  // read from the cache, never consulted
  std::map<int32_t, std::vector<BrimTrajectorySample>> lanes;
  const BrimLink* link = nullptr;
};

// One lane walked by a wave: its spawn point id (-1: the first spawn) and an entry's y.
struct BrimLaneDemand {
  int32_t spawn = 0;
  float y = 0.0f;
};

// The trajectories of every (link, lane) that the level's routes use.
class BrimRoutes {
 public:
  BrimRoutes() = default;
  ~BrimRoutes();
  BrimRoutes(const BrimRoutes&) = delete;
  BrimRoutes& operator=(const BrimRoutes&) = delete;

  void clear();

  // At level start: the cache file when it reads cleanly, otherwise every lane of every
  // demand computed along its spawn's route to the goal.
  void build(const BrimMap& map, const std::vector<BrimLaneDemand>& demands);
  // The same for the lanes of the map's loaded waves.
  void build(const BrimMap& map);

  // "brim/levels_<normal|hardcore>/level_EE_LL.cache", relative to the data root.
  std::u16string cachePath(const BrimMap& map) const;
  // 0 when the file opened and read cleanly; the open error, or a failure for a damaged
  // file (then nothing of it is kept).
  CXResultEnum loadCache(const BrimMap& map);
  CXResultEnum loadCacheFromBytes(const BrimMap& map, const uint8_t* data, size_t size);

  // Copies the samples of (link, key) into out when present; out is left alone otherwise.
  void findTrajectory(const BrimLink* link, int32_t key, std::vector<BrimTrajectorySample>& out) const;
  void addTrajectory(const BrimLink* link, int32_t key, const std::vector<BrimTrajectorySample>& samples);

  // The samples a unit walks on (link, key): computed and kept when the store lacks them
  // (an incomplete cache), so every pair is worked out at most once.
  const std::vector<BrimTrajectorySample>& laneSamples(const BrimMap& map, const BrimLink* link, int32_t key);

  const base::OwnedList<BrimLinkTrajectories>& records() const { return records_; }

 private:
  const std::vector<BrimTrajectorySample>* find(const BrimLink* link, int32_t key) const;

  base::OwnedList<BrimLinkTrajectories> records_;  // in the order added
};

// The trajectory of one link for one lane: count 20 along the link's own curve.
void computeLaneTrajectory(const BrimMap& map, const BrimLink* link, int32_t key,
                           std::vector<BrimTrajectorySample>& out);
