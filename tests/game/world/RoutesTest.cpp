/*
 * Checks route finding over small networks of points and links, the trajectories sampled along
 * links, and the store of lane trajectories that can be read from a binary cache file. Networks
 * are written as text with the point, link and network helpers and loaded into a BrimMap, whose
 * points and links keep the order of that text, so the tests address them by index. The cache
 * tests share a fixture with a data root of its own, one four-point map and a list of lane
 * demands. They compute a store, turn it into writer records, write or damage the bytes, and
 * compare what is loaded or rebuilt with the computed store.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PathFixture.h"
#include "corvex/foundation/StringUtils.h"
#include "game/model/GameMode.h"
#include "game/world/BrimRoutes.h"
#include "game/world/MapContent.h"
#include "game/world/MapSelection.h"
#include "routecache/RouteCacheWriter.h"
#include "support/TempDir.h"
#include "support/Wiring.h"

namespace {

namespace fs = std::filesystem;

using Route = std::vector<int32_t>;

// In the diamond all four sides are equally long, about 14.1, so both ways cost about 28.3 and
// only the order of the points can decide between them. The first two cases swap points 2 and 3
// and leave the links alone, which shows that the link order has no say.
TEST(Routes, ShortestRouteAndItsTieBreaks) {
  // Two equally short ways from 1 to 4: through 2 (above) or 3 (below). The link list
  // names 3 first; the point list decides.
  const std::string diamondLinks = link(1, 3, 5, -5) + link(1, 2, 5, 5) + link(2, 4, 15, 5) + link(3, 4, 15, -5);
  struct Case {
    const char* what;
    std::string level;
    int from;
    int to;
    Route expected;
  };
  // In the bent case the detour through 2 costs 25 + 25 = 50 against a chord of 30. If the weight
  // followed the curve out to its anchor at y 900, the direct link would lose and the route would
  // become 1, 2, 3.
  const Case cases[] = {
      {"tie through the earlier point",
       network(point(1, 0, 0) + point(2, 10, 10) + point(3, 10, -10) + point(4, 20, 0), diamondLinks),
       1,
       4,
       {1, 2, 4}},
      {"tie, the other point first",
       network(point(1, 0, 0) + point(3, 10, -10) + point(2, 10, 10) + point(4, 20, 0), diamondLinks),
       1,
       4,
       {1, 3, 4}},
      // The bent link 1-3 reaches far out but weighs its straight 30 px.
      {"a bent anchor still weighs the chord",
       network(point(1, 0, 0) + point(2, 15, 20) + point(3, 30, 0),
               link(1, 2, 0, 0) + link(2, 3, 0, 0) + link(1, 3, 15, 900)),
       1,
       3,
       {1, 3}},
      {"links are walked against their direction",
       network(point(1, 0, 0) + point(2, 9, 0), link(2, 1, 0, 0)),
       1,
       2,
       {1, 2}},
      {"unreachable destination",
       network(point(1, 0, 0) + point(2, 9, 0) + point(3, 5, 5), link(1, 3, 0, 0)),
       1,
       2,
       {}},
      {"the start itself", network(point(1, 0, 0) + point(2, 9, 0), link(1, 2, 0, 0)), 1, 1, {1}},
  };
  for (const Case& c : cases) {
    // A map per case keeps one network's points out of the next search.
    BrimMap map{worldtest::Listener()};
    loadNetwork(map, c.level);
    // The route comes back as point ids with both ends included. No way through gives an empty
    // route, while the start itself gives a route of one point, so a caller can tell the two
    // apart.
    EXPECT_EQ(map.findPath(map.findPoint(c.from), map.findPoint(c.to)), c.expected) << c.what;
  }

  // One map is loaded three times from here on, so the indices are right only if a load replaces
  // the earlier points. With the first network still in place, points 0 and 1 would be linked at
  // weight 25 and the -1 below would fail.
  BrimMap map{worldtest::Listener()};
  loadNetwork(map, cases[2].level);
  EXPECT_FLOAT_EQ(map.edgeWeight(map.content().points()[0], map.content().points()[2]), 30.0f);
  loadNetwork(map, cases[4].level);
  // Only 1 and 3 are linked here. A pair without a link weighs -1, which no distance can be.
  EXPECT_EQ(map.edgeWeight(map.content().points()[0], map.content().points()[1]), -1.0f);
  // Neighbours in link order, without repeats.
  loadNetwork(map, network(point(1, 0, 0) + point(2, 1, 0) + point(3, 2, 0),
                           link(1, 3, 0, 0) + link(2, 1, 0, 0) + link(3, 1, 0, 0)));
  // Links count in both directions: the first names 3, the second leads from 2 back to 1, and the
  // third names 3 again and adds nothing.
  const std::vector<BrimPoint*> around = map.neighbours(map.content().points()[0]);
  ASSERT_EQ(around.size(), 2u);
  EXPECT_EQ(around[0]->id, 3);
  EXPECT_EQ(around[1]->id, 2);
}

// Keys count lane steps away from y -65 and grow as y falls: 5 units either way give 1 and -1, 65
// units give 20 and -20, and a single unit still belongs to lane 0. The huge values must end at
// the int32 limits, because converting a float outside the integer's range is undefined in C++.
TEST(Routes, LaneKeys) {
  const std::pair<float, int32_t> cases[] = {
      {-65.0f, 0}, {-66.0f, 0},   {-70.0f, 1},        {-60.0f, -1},
      {0.0f, -20}, {-130.0f, 20}, {1e30f, INT32_MIN}, {-1e30f, INT32_MAX},
  };
  for (const auto& [y, key] : cases) EXPECT_EQ(laneKey(y), key) << "y " << y;
}

// The middle control point lies on the line between the ends, so the curve is straight and
// positions can be checked as plain x values between 0 and 100.
std::vector<BrimTrajectorySample> straightTrajectory() {
  std::vector<BrimTrajectorySample> samples;
  buildTrajectory({{0.0f, 0.0f}, {50.0f, 0.0f}, {100.0f, 0.0f}}, 0.0f, 20, samples);
  return samples;
}

TEST(Routes, PositionsAndStepsOnATrajectory) {
  const std::vector<BrimTrajectorySample> s = straightTrajectory();
  ASSERT_EQ(s.size(), 20u);
  BrimMap map{worldtest::Listener()};
  // At 1.0 the last sample; at 0.999 almost one spacing beyond it, at the link's end.
  EXPECT_EQ(map.trajectoryPoint(s, 1.0f).x, s.back().x);
  EXPECT_NEAR(map.trajectoryPoint(s, 0.999f).x, 99.9f, 0.2f);
  EXPECT_NEAR(map.trajectoryPoint(s, 0.5f).x, 50.0f, 0.2f);
  // Progress past the end reads no sample beyond the last.
  EXPECT_EQ(map.trajectoryPoint(s, 3.0f).x, s.back().x);

  // Twenty samples have 19 gaps, so walking exactly one gap moves progress by 1/19. The gap is
  // measured on the samples themselves, which keeps the check independent of where they were
  // placed.
  const float spacing = s[1].x - s[0].x;
  EXPECT_NEAR(trajectoryStep(s, 0.0f, spacing), 1.0f / 19.0f, 1e-6f);
  // A step back beyond the start stops at progress 0 and does not turn negative.
  EXPECT_EQ(trajectoryStep(s, 0.01f, -100.0f), 0.0f);

  // Too short to walk: the link ends at once.
  const std::vector<BrimTrajectorySample> one(1), twins(2);
  // With no samples, one sample, or two at the same place there is no distance to divide by. The
  // step then answers 1, the end of the link, so a walker moves on and does not stall.
  EXPECT_EQ(trajectoryStep({}, 0.2f, 5.0f), 1.0f);
  EXPECT_EQ(trajectoryStep(one, 0.2f, 5.0f), 1.0f);
  EXPECT_EQ(trajectoryStep(twins, 0.2f, 5.0f), 1.0f);
  EXPECT_EQ(map.trajectoryPoint({}, 0.5f).x, 0.0f);
  EXPECT_EQ(map.trajectoryPoint(one, 0.5f).x, 0.0f);
}

// Runs a test in a fresh data root (the cache is a loose file relative to it).
class RouteCache : public ::testing::Test {
 protected:
  // The data root is entered first because the cache path is relative to the working directory.
  // Link 0 is 1 to 2, link 1 is 2 to 3 and link 2 is the spur; the tests rely on these indices.
  // The selected episode and level give the cache its name, so they must be set before the path is
  // asked for.
  void SetUp() override {
    root_.Enter();
    // Spawn 1 -> 2 -> goal 3, and a spur 2 -> 4 that no route walks.
    loadNetwork(map_, network(point(1, 0, 0, kSpawn) + point(2, 100, 0) + point(3, 200, 50, kGoal) + point(4, 100, 100),
                              link(1, 2, 50, -20) + link(2, 3, 150, 0) + link(2, 4, 100, 50)));
    map_.selection().setEpisode(0);
    map_.selection().setLevel(2);
  }
  // The path depends on the map's current selection, so a throwaway store is enough to ask for it,
  // and the answer changes when the selection does.
  std::string cacheFile() const {
    BrimRoutes routes;
    return base::ToNarrowString(routes.cachePath(map_));
  }

  // The store as the writer's records, link indices from the map's link list.
  std::vector<routecache::Record> asRecords(const BrimRoutes& routes) const {
    // The store refers to links by pointer, which means nothing in a file, so each pointer is
    // searched for in the map's link list and replaced by its index.
    std::vector<routecache::Record> out;
    for (const BrimLinkTrajectories* r : routes.records()) {
      routecache::Record record;
      for (size_t i = 0; i < map_.content().links().size(); ++i) {
        if (map_.content().links()[i] == r->link) record.linkIndex = static_cast<int32_t>(i);
      }
      for (const auto& [key, samples] : r->lanes) {
        routecache::Lane lane{key, {}};
        for (const BrimTrajectorySample& s : samples) {
          lane.samples.push_back({s.tag, s.nx, s.ny, s.x, s.y});
        }
        record.lanes.push_back(lane);
      }
      out.push_back(record);
    }
    return out;
  }

  // Links are compared as pointers, so both stores must come from the same map. Samples are
  // compared byte by byte, without tolerance and with their tags. Since the lane counts are equal,
  // looking up the keys of one side is enough. The extra values are not compared. A failed ASSERT
  // leaves only this helper, and the calling test goes on.
  static void expectSame(const BrimRoutes& a, const BrimRoutes& b) {
    ASSERT_EQ(a.records().size(), b.records().size());
    for (size_t i = 0; i < a.records().size(); ++i) {
      EXPECT_EQ(a.records()[i]->link, b.records()[i]->link);
      ASSERT_EQ(a.records()[i]->lanes.size(), b.records()[i]->lanes.size());
      for (const auto& [key, samples] : a.records()[i]->lanes) {
        const auto& other = b.records()[i]->lanes.at(key);
        ASSERT_EQ(samples.size(), other.size());
        for (size_t k = 0; k < samples.size(); ++k) {
          EXPECT_EQ(std::memcmp(&samples[k], &other[k], sizeof samples[k]), 0);
        }
      }
    }
  }

  testutil::TempDir root_;
  BrimMap map_{worldtest::Listener()};
  // A centre lane and one to the side, on the spawn named and on "the first spawn".
  const std::vector<BrimLaneDemand> demands_{{1, -65.0f}, {-1, -70.0f}, {1, -65.5f}};
};

// Episode and level count from 0 in the selection and from 1 in the name, padded to two digits:
// episode 11, level 2 becomes 12_03. The mode picks the directory.
TEST_F(RouteCache, NameFollowsModeEpisodeAndLevel) {
  EXPECT_EQ(cacheFile(), "brim/levels_normal/level_01_03.cache");
  map_.selection().setMode(kModeHardcore);
  map_.selection().setEpisode(11);
  EXPECT_EQ(cacheFile(), "brim/levels_hardcore/level_12_03.cache");
}

TEST_F(RouteCache, ComputedWithoutAFile) {
  BrimRoutes routes;
  // Three demands make two lanes: y -65 and -65.5 both fall on key 0, and -70 on key 1.
  routes.build(map_, demands_);
  // Lanes 0 and 1 on the two route links; the spur has none.
  ASSERT_EQ(routes.records().size(), 2u);
  EXPECT_EQ(routes.records()[0]->link, map_.content().links()[0]);
  EXPECT_EQ(routes.records()[1]->link, map_.content().links()[1]);
  for (const BrimLinkTrajectories* r : routes.records()) {
    ASSERT_EQ(r->lanes.size(), 2u);
    EXPECT_EQ(r->lanes.at(0).size(), 20u);
    EXPECT_EQ(r->lanes.at(1).size(), 20u);
  }
  std::vector<BrimTrajectorySample> out;
  // A link without a record leaves the output empty, so the caller has to expect a trajectory of
  // no samples.
  routes.findTrajectory(map_.content().links()[2], 0, out);
  EXPECT_TRUE(out.empty());
  routes.findTrajectory(map_.content().links()[0], 1, out);
  EXPECT_EQ(out.size(), 20u);
}

// Both goals are 100 away from point 1, so distance cannot choose between them; the goal that
// comes first in the point list wins, and only its link gets a record. Point 1 carries no spawn
// flag, yet a demand that names it is served.
TEST_F(RouteCache, TowardsTheFirstGoalAndFromAnUnflaggedSpawn) {
  BrimMap map{worldtest::Listener()};
  loadNetwork(map, network(point(1, 0, 0) + point(2, 100, 0, kGoal) + point(3, 0, 100, kGoal),
                           link(1, 2, 50, 0) + link(1, 3, 0, 50)));
  BrimRoutes routes;
  routes.build(map, {{1, -65.0f}});
  ASSERT_EQ(routes.records().size(), 1u);
  EXPECT_EQ(routes.records()[0]->link, map.content().links()[0]);
}

TEST_F(RouteCache, RoundTripThroughTheWriter) {
  BrimRoutes computed;
  computed.build(map_, demands_);
  std::vector<routecache::Record> records = asRecords(computed);
  // Marks that a computation would not produce: a repeated extra key and a tag of 77. If they show
  // up after build, the store was read from the file.
  records[0].extra = {{3, 1.5f}, {3, 2.5f}};
  records[1].lanes[0].samples[4].tag = 77;
  ASSERT_TRUE(routecache::WriteFile(cacheFile(), records));

  BrimRoutes loaded;
  EXPECT_EQ(loaded.loadCache(map_), CX_OK);
  BrimRoutes built;
  built.build(map_, demands_);
  expectSame(built, loaded);
  EXPECT_EQ(loaded.records()[0]->extra.at(3), 2.5f);  // the last duplicate wins
  EXPECT_EQ(loaded.records()[1]->lanes.at(0)[4].tag, 77);
  // Once the tag is back at 0 the loaded store must equal the computed one bit for bit, so writing
  // and reading lose nothing else.
  loaded.records()[1]->lanes.at(0)[4].tag = 0;
  expectSame(computed, loaded);
}

TEST_F(RouteCache, DamagedCachesAreComputedInstead) {
  BrimRoutes computed;
  computed.build(map_, demands_);
  const std::string good = routecache::Write(asRecords(computed));
  // Overwrites four bytes in little-endian order on a copy, so every case starts from the good
  // file.
  auto patched = [&](size_t at, uint32_t value) {
    std::string bytes = good;
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
  };
  // Record 0 starts at 4: link index, extra count (8), lane count (12), first lane key (16),
  // its sample count (20).
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The map has three links, so index 3 is the first one out of range. An extra count of
  // 0x40000000 times four or eight bytes wraps to 0 in 32 bits, so a length check in that width
  // would let it through. The sample count of 101 is more than the 80 samples that the four lanes
  // of twenty hold together.
  const Case cases[] = {
      {"empty file", ""},
      {"short file", good.substr(0, good.size() - 1)},
      {"link index past the links", patched(4, 3)},
      {"negative link index", patched(4, 0xFFFFFFFFu)},
      {"record count beyond the bytes", patched(0, 1000)},
      {"extra count beyond the bytes", patched(8, 0x40000000u)},
      {"lane count beyond the bytes", patched(12, 0xFFFFFFF0u)},
      {"sample count beyond the bytes", patched(20, 21 + 20 * 4)},
  };
  for (const Case& c : cases) {
    std::ofstream(cacheFile(), std::ios::binary | std::ios::trunc) << c.bytes;
    BrimRoutes routes;
    EXPECT_NE(routes.loadCache(map_), CX_OK) << c.what;
    // A failed load leaves nothing behind, not even records read before the damage, so build can
    // compute into an empty store.
    EXPECT_TRUE(routes.records().empty()) << c.what;
    routes.build(map_, demands_);
    expectSame(computed, routes);
  }
}

TEST_F(RouteCache, ALaneTheCacheLacksIsComputedWhenFirstAsked) {
  BrimRoutes computed;
  // Only lane 0 goes into the file, while the demands used below ask for lane 1 as well.
  computed.build(map_, {{1, -65.0f}});
  ASSERT_TRUE(routecache::WriteFile(cacheFile(), asRecords(computed)));

  BrimRoutes routes;
  routes.build(map_, demands_);
  EXPECT_EQ(routes.records()[0]->lanes.count(1), 0u);  // the file decides

  // The lane is added to the record the link already has, so the number of records stays at 2. The
  // second call must return the very same object, which the address comparison shows.
  const std::vector<BrimTrajectorySample>& first = routes.laneSamples(map_, map_.content().links()[0], 1);
  EXPECT_EQ(first.size(), 20u);
  EXPECT_EQ(routes.records().size(), 2u);
  EXPECT_EQ(&routes.laneSamples(map_, map_.content().links()[0], 1), &first);  // kept, not redone

  std::vector<BrimTrajectorySample> expected;
  computeLaneTrajectory(map_, map_.content().links()[0], 1, expected);
  ASSERT_EQ(first.size(), expected.size());
  EXPECT_EQ(first.back().x, expected.back().x);
}

}  // namespace
