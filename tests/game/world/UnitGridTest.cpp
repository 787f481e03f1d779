#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "game/world/BrimMap.h"
#include "game/world/BrimPaths.h"
#include "game/world/BrimUnit.h"
#include "game/world/UnitGrid.h"
#include "support/ActorAccess.h"
#include "support/Wiring.h"

namespace {

// Which position a grid buckets and which distance test its search makes.
struct Mode {
  UnitGrid::Place place;
  bool inclusive;          // reaching (<=) rather than within (<)
  float cellSide = 64.0f;  // the grid's cells
};

float PlaceX(const BrimUnit& u, UnitGrid::Place p) { return p == UnitGrid::Place::kDrawn ? u.drawX() : u.x(); }
float PlaceY(const BrimUnit& u, UnitGrid::Place p) { return p == UnitGrid::Place::kDrawn ? u.drawY() : u.y(); }

// What a walk of the whole list gives: the indices of the units nearer than the radius (or
// not farther than it), in list order.
std::vector<uint32_t> Walk(const base::OwnedList<BrimUnit>& units, Mode mode, float cx, float cy, float radius) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < units.size(); ++i) {
    const float d = pointDistance(PlaceX(*units[i], mode.place), PlaceY(*units[i], mode.place), cx, cy);
    if (mode.inclusive ? d <= radius : d < radius) out.push_back(static_cast<uint32_t>(i));
  }
  return out;
}

class UnitGridTest : public ::testing::TestWithParam<Mode> {
 protected:
  // The other position lies elsewhere, so that a search of the wrong one shows.
  BrimUnit* Add(float x, float y) {
    BrimUnit& u = *units.emplace_back(bareMap, nullptr, nullptr);
    const bool drawn = GetParam().place == UnitGrid::Place::kDrawn;
    (drawn ? ActorAccess::drawX(u) : ActorAccess::x(u)) = x;
    (drawn ? ActorAccess::drawY(u) : ActorAccess::y(u)) = y;
    (drawn ? ActorAccess::x(u) : ActorAccess::drawX(u)) = 1100.0f - x;
    (drawn ? ActorAccess::y(u) : ActorAccess::drawY(u)) = 900.0f - y;
    return &u;
  }
  void ExpectSameAsWalk(float cx, float cy, float radius) {
    std::vector<uint32_t> found = {7};  // appended to, not replaced
    if (GetParam().inclusive) {
      grid.reaching(units, cx, cy, radius, found);
    } else {
      grid.within(units, cx, cy, radius, found);
    }
    std::vector<uint32_t> expected = Walk(units, GetParam(), cx, cy, radius);
    expected.insert(expected.begin(), 7);
    EXPECT_EQ(found, expected) << "centre " << cx << "," << cy << " radius " << radius;
  }

  BrimMap bareMap{worldtest::Listener()};  // the units' map
  base::OwnedList<BrimUnit> units;
  UnitGrid grid{GetParam().place, GetParam().cellSide};
};

TEST_P(UnitGridTest, RandomSearchesFindWhatTheWalkFindsInListOrder) {
  std::mt19937 random(36);
  std::uniform_real_distribution<float> map(-100.0f, 1200.0f);
  std::uniform_real_distribution<float> radius(0.0f, 400.0f);
  for (int i = 0; i < 700; ++i) Add(map(random), map(random));
  // Units on cell edges and on the same spot, and one far off.
  for (float v : {0.0f, 64.0f, 128.0f, 63.999f, 64.001f, 32.0f, 31.999f, 96.0f}) Add(v, v);
  Add(500.0f, 500.0f);
  Add(500.0f, 500.0f);
  Add(1.0e7f, -3.0e6f);
  grid.build(units);
  for (int q = 0; q < 400; ++q) ExpectSameAsWalk(map(random), map(random), radius(random));
  // Ranges that end exactly on a unit: strictly nearer only, or on it too when inclusive.
  ExpectSameAsWalk(500.0f, 400.0f, 100.0f);
  ExpectSameAsWalk(0.0f, 0.0f, 64.0f * std::sqrt(2.0f));
  ExpectSameAsWalk(1.0e7f, -3.0e6f, 0.5f);
}

TEST_P(UnitGridTest, OddRadiiAndPositionsAndAChangingList) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int i = 0; i < 50; ++i) Add(20.0f * static_cast<float>(i), 300.0f);
  Add(nan, 10.0f);
  Add(inf, 10.0f);
  Add(-inf, -inf);
  grid.build(units);
  for (float r : {0.0f, -1.0f, -5.0f, 1.0e-6f, 1.0e30f, inf, nan}) {
    ExpectSameAsWalk(100.0f, 300.0f, r);
    ExpectSameAsWalk(inf, 10.0f, r);
    ExpectSameAsWalk(nan, 300.0f, r);
  }
  // Units that join after the build are found where they stand.
  Add(105.0f, 305.0f);
  Add(9000.0f, 9000.0f);
  ExpectSameAsWalk(100.0f, 300.0f, 30.0f);
  ExpectSameAsWalk(9000.0f, 9000.0f, 1.0f);
  // A shorter list is bucketed anew.
  for (int i = 0; i < 10; ++i) units.erase(units.begin());
  ExpectSameAsWalk(100.0f, 300.0f, 130.0f);
  // An empty list finds nothing.
  units.clear();
  grid.build(units);
  ExpectSameAsWalk(0.0f, 0.0f, 100.0f);
}

TEST_P(UnitGridTest, UnitsWithinAFewRoundingsOfTheEdgeAsTheWalkDecides) {
  // The search settles most distances by their square: those about the edge must still come
  // out as the root's own test does.
  const float cx = 400.0f, cy = 300.0f;
  const float radii[] = {0.75f, 3.0f, 100.0f, 117.3f, 333.3f, 2.0e4f, 1.0e-20f};
  for (float r : radii) {
    for (int k = -60; k <= 60; ++k) {
      const float d = r * (1.0f + 1.0e-6f * static_cast<float>(k));
      const float a = 0.37f * static_cast<float>(k);
      Add(cx + d * std::cos(a), cy + d * std::sin(a));
    }
    Add(cx + r, cy);
    Add(cx, std::nextafter(cy + r, 0.0f));
  }
  grid.build(units);
  for (float r : radii) {
    ExpectSameAsWalk(cx, cy, r);
    ExpectSameAsWalk(cx, cy, std::nextafter(r, 0.0f));
    ExpectSameAsWalk(cx, cy, std::nextafter(r, 1.0e30f));
  }
}

INSTANTIATE_TEST_SUITE_P(PlacesAndTests, UnitGridTest,
                         ::testing::Values(Mode{UnitGrid::Place::kWalked, false}, Mode{UnitGrid::Place::kWalked, true},
                                           Mode{UnitGrid::Place::kDrawn, false}, Mode{UnitGrid::Place::kDrawn, true},
                                           Mode{UnitGrid::Place::kDrawn, true, 32.0f},
                                           Mode{UnitGrid::Place::kWalked, false, 32.0f}));

}  // namespace
