#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "PathFixture.h"
#include "game/world/BrimPaths.h"
#include "game/world/MapContent.h"
#include "support/Wiring.h"

namespace {

// A straight 100 px link along +x (anchor on the chord's midpoint) and a bent one.
const BrimCurve kStraight{{0.0f, 0.0f}, {50.0f, 0.0f}, {100.0f, 0.0f}};
const BrimCurve kBent{{0.0f, 0.0f}, {50.0f, 80.0f}, {100.0f, 0.0f}};

std::vector<BrimTrajectorySample> trajectory(const BrimCurve& c, float offset) {
  std::vector<BrimTrajectorySample> out;
  buildTrajectory(c, offset, 20, out);
  return out;
}

TEST(PathNetwork, CurveNumbers) {
  BrimMap map{worldtest::Listener()};
  loadNetwork(map, network(point(1, 0, 0) + point(2, 100, 0) + point(3, 10, 0), link(1, 2, 50, 0) + link(1, 3, 5, 0)));
  struct Case {
    const char* what;
    std::function<float()> value;
    float expected;
    float tolerance;
  };
  const Case cases[] = {
      {"offset length of the straight link", [] { return offsetCurveLength(kStraight, 0.0f); }, 100.0f, 0.05f},
      {"samples of its trajectory", [] { return float(trajectory(kStraight, 0.0f).size()); }, 20.0f, 0.0f},
      {"last sample near x 95", [] { return trajectory(kStraight, 0.0f).back().x; }, 95.0f, 0.2f},
      {"first sample at the start", [] { return trajectory(kStraight, 0.0f).front().x; }, 0.0f, 0.0f},
      {"normal x of a +x link", [] { return curveNormal(kStraight, 0.5f).x; }, 0.0f, 1e-6f},
      {"normal y of a +x link", [] { return curveNormal(kStraight, 0.5f).y; }, 1.0f, 1e-6f},
      {"positive offset moves to +y", [] { return offsetCurvePoint(kStraight, 0.5f, 10).y; }, 10.0f, 1e-4f},
      {"backward normal near the end keeps its side",
       [] {
         const BrimVec2 a = curveNormal(kBent, 0.995f);
         const BrimVec2 b = curveNormal(kBent, 0.985f);
         return a.x * b.x + a.y * b.y;
       },
       1.0f, 0.01f},
      {"link length without its last tenth", [&] { return map.linkLength(map.content().links()[0]); }, 90.0f, 1e-3f},
      {"link normal of a +x link", [&] { return map.linkNormalAt(map.content().links()[0], 1.0f).y; }, 1.0f, 1e-6f},
      {"advance on a link by 25 px", [&] { return map.advanceOnLink(map.content().links()[0], 0, 25, 0); }, 0.25f,
       0.0011f},
      {"advance past the end stops at 1", [&] { return map.advanceOnLink(map.content().links()[0], 0.9f, 50, 0); },
       1.0f, 0.0f},
      {"dots of a 100 px and a 10 px link", [&] { return float(map.pathDotPositions().size()); }, 5.0f, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.value(), c.expected, c.tolerance) << c.what;
  }
  // Dots every 25 px of the long link, then the short link's start alone.
  const std::vector<BrimVec2> dots = map.pathDotPositions();
  ASSERT_EQ(dots.size(), 5u);
  EXPECT_NEAR(dots[3].x, 75.0f, 0.2f);
  EXPECT_EQ(dots[4].x, 0.0f);
}

// A trajectory is the offset length followed by one advance per sample; the walk that
// builds it keeps each step's distance instead of measuring it again, and must give the
// same samples to the bit (route caches and the level simulations hold them), also on
// curves that never cover their distance or hold no numbers.
TEST(PathNetwork, TrajectoryIsTheLengthAndItsAdvances) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    BrimCurve curve;
    float offset;
    int32_t count;
  } const cases[] = {
      {"straight", kStraight, 0.0f, 20},
      {"bent, left lane", kBent, 17.0f, 20},
      {"bent, right lane", kBent, -23.5f, 20},
      {"long and steep", {{-400.0f, 900.0f}, {1300.0f, -250.0f}, {2048.0f, 700.0f}}, 12.0f, 20},
      {"loop back to its start", {{10.0f, 10.0f}, {300.0f, 200.0f}, {10.0f, 10.0f}}, 5.0f, 20},
      {"one sample", kBent, 3.0f, 1},
      {"no samples asked", kBent, 3.0f, 0},
      {"many samples", kBent, 0.0f, 5000},
      {"offset wider than the bend", kBent, 400.0f, 20},
      {"still", {{0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}}, 12.0f, 20},
      {"speck", {{40.0f, 40.0f}, {40.0f, 40.0f}, {40.0f, 40.0f}}, 0.0f, 20},
      {"beyond the float range", {{0.0f, 0.0f}, {3e38f, 3e38f}, {-3e38f, 3e38f}}, 0.0f, 20},
      {"an endless coordinate", {{0.0f, 0.0f}, {inf, 0.0f}, {100.0f, 0.0f}}, 0.0f, 20},
      {"not a number", {{0.0f, 0.0f}, {50.0f, nan}, {100.0f, 0.0f}}, 4.0f, 20},
  };
  // Every NaN alike: which one an operation passes on depends on the order of its operands.
  auto bits = [](const BrimTrajectorySample& s) {
    std::vector<uint32_t> out;
    for (float v : {s.nx, s.ny, s.x, s.y}) out.push_back(v != v ? 0x7fc00000u : std::bit_cast<uint32_t>(v));
    return out;
  };
  for (const Case& c : cases) {
    std::vector<BrimTrajectorySample> expected;
    const float step = offsetCurveLength(c.curve, c.offset) / static_cast<float>(c.count);
    for (float t = 0.0f; t <= 1.0f;) {
      const BrimVec2 n = curveNormal(c.curve, t);
      const BrimVec2 p = offsetCurvePoint(c.curve, t, c.offset);
      expected.push_back({n.x, n.y, p.x, p.y, 0});
      const float next = advanceOnOffsetCurve(c.curve, t, step, c.offset);
      if (!(next > t)) break;
      t = next;
    }
    std::vector<BrimTrajectorySample> built;
    buildTrajectory(c.curve, c.offset, c.count, built);
    ASSERT_EQ(built.size(), expected.size()) << c.what;
    for (size_t i = 0; i < built.size(); ++i)
      EXPECT_EQ(bits(built[i]), bits(expected[i])) << c.what << ", sample " << i;
  }
}

TEST(PathNetwork, LookupsTakeTheFirstMatch) {
  BrimMap map{worldtest::Listener()};
  loadNetwork(map, network(point(1, 0, 0, kSpawn) + point(2, 50, 0, kGoal) + point(3, 90, 0, kGoal) + point(2, 70, 70),
                           link(1, 2, 25, 0) + link(2, 1, 0, 0)));
  EXPECT_EQ(map.findPoint(2), map.content().points()[1]);
  EXPECT_EQ(map.findPoint(9), nullptr);
  EXPECT_EQ(map.findSpawn(), map.content().points()[0]);
  EXPECT_EQ(map.findGoal(), map.content().points()[1]);
  // Either direction finds the first link joining the two points.
  EXPECT_EQ(map.findLink(map.content().points()[1], map.content().points()[0]), map.content().links()[0]);
  EXPECT_EQ(map.findLink(map.content().points()[0], map.content().points()[2]), nullptr);

  BrimMap empty{worldtest::Listener()};
  EXPECT_EQ(empty.findLink(map.content().points()[0], map.content().points()[1]), nullptr);
  EXPECT_EQ(empty.findSpawn(), nullptr);
  EXPECT_EQ(empty.findGoal(), nullptr);
}

TEST(PathNetwork, ReloadingReplacesTheLists) {
  BrimMap map{worldtest::Listener()};
  loadNetwork(map, network(point(1, 0, 0) + point(2, 1, 1), link(1, 2, 0, 0)));
  loadNetwork(map, network(point(5, 2, 3), ""));
  ASSERT_EQ(map.content().points().size(), 1u);
  EXPECT_EQ(map.content().points()[0]->id, 5);
  EXPECT_EQ(map.content().points()[0]->y, 3.0f);
  EXPECT_TRUE(map.content().links().empty());
}

TEST(PathNetwork, DegenerateLinksEnd) {
  const BrimCurve still{{0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}};
  // An advance that cannot cover its distance gives up once t passes 2.
  const float t = advanceOnOffsetCurve(still, 0.0f, 10.0f, 0.0f);
  EXPECT_GT(t, 2.0f);
  EXPECT_LT(t, 2.001f);
  // A zero-length link gives one sample instead of an endless loop.
  EXPECT_EQ(trajectory(still, 0.0f).size(), 1u);
  EXPECT_EQ(trajectory(still, 12.0f).size(), 1u);
  // Elsewhere rounding leaves a tiny length: still a finite trajectory.
  const BrimCurve speck{{40.0f, 40.0f}, {40.0f, 40.0f}, {40.0f, 40.0f}};
  EXPECT_LE(trajectory(speck, 0.0f).size(), 21u);

  // A link naming a missing point has no curve: no length, no dots, advances end it.
  BrimMap map{worldtest::Listener()};
  loadNetwork(map, network(point(1, 0, 0), link(1, 7, 0, 0)));
  EXPECT_EQ(map.linkLength(map.content().links()[0]), 0.0f);
  EXPECT_EQ(map.linkLength(nullptr), 0.0f);
  EXPECT_EQ(map.advanceOnLink(map.content().links()[0], 0.0f, 5.0f, 0.0f), 1.0f);
  EXPECT_TRUE(map.pathDotPositions().empty());
}

}  // namespace
