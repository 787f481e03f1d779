#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

class ParamSet;

namespace tinyxml2 {
class XMLElement;
}

// A 2D point or direction in design pixels (single precision throughout the path code).
struct BrimVec2 {
  float x = 0.0f;
  float y = 0.0f;
};

// One numbered point of the path network. "spawn" = 1 marks an entry, "goal" = 1 the goal.
class BrimPoint {
 public:
  // Reads "id", "x" and "y" (coordinates times scale) and the element's parameters.
  BrimPoint(const tinyxml2::XMLElement* element, float scale);
  ~BrimPoint();
  BrimPoint(const BrimPoint&) = delete;
  BrimPoint& operator=(const BrimPoint&) = delete;

  int32_t id = 0;
  float x = 0.0f;
  float y = 0.0f;
  std::unique_ptr<ParamSet> params;
};

// A quadratic Bezier link from point sid to point eid, bent by its anchor.
class BrimLink {
 public:
  BrimLink(const tinyxml2::XMLElement* element, float scale);

  int32_t sid = 0;
  int32_t eid = 0;
  float anchor_x = 0.0f;
  float anchor_y = 0.0f;
};

// Where a unit walks: the route of point ids from its spawn to the goal, the link it is on
// (from the point at routeIndex) and how far along it, its spawn point, position and layer.
struct BrimRoutePlace {
  std::vector<int32_t> route;
  int32_t routeIndex = 0;
  float progress = 0.0f;
  BrimPoint* spawnPoint = nullptr;
  float linkLength = 0.0f;
  float linkTime = 0.0f;
  float x = 0.0f;
  float y = 0.0f;
  float layer = 0.0f;
};

// One sample of a lane trajectory: the curve normal there and the shifted position. The tag
// travels with cached samples only; computed ones hold 0.
struct BrimTrajectorySample {
  float nx = 0.0f;
  float ny = 0.0f;
  float x = 0.0f;
  float y = 0.0f;
  int32_t tag = 0;
};

// The three control points of a link's curve.
struct BrimCurve {
  BrimVec2 p0;
  BrimVec2 anchor;
  BrimVec2 p2;
};

// Inline: every range test of the combat asks it.
inline float pointDistance(float x1, float y1, float x2, float y2) {
  const float dx = x2 - x1;
  const float dy = y2 - y1;
  return std::sqrt(dx * dx + dy * dy);
}

// B(t) = (1-t)^2 P0 + 2t(1-t) A + t^2 P2, also for t above 1.
BrimVec2 curvePoint(const BrimCurve& curve, float t);

// Unit normal for trajectories: near the end the difference runs backwards so the normal
// keeps to the same side of the direction of travel.
BrimVec2 curveNormal(const BrimCurve& curve, float t);

// Unit normal used when advancing on a link: always a forward difference.
BrimVec2 linkCurveNormal(const BrimCurve& curve, float t);

// The curve shifted sideways by offset along curveNormal.
BrimVec2 offsetCurvePoint(const BrimCurve& curve, float t, float offset);

float offsetCurveLength(const BrimCurve& curve, float offset);

// Parameter reached after walking distance along the shifted curve from t0. The walk gives
// up once t passes 2, so a curve that never covers the distance cannot hold it forever.
float advanceOnOffsetCurve(const BrimCurve& curve, float t0, float distance, float offset);

// Appends count equally spaced samples of the shifted curve (see the note in the source on
// why the far end is normally not sampled). A curve on which an advance cannot move gives
// one sample.
void buildTrajectory(const BrimCurve& curve, float offset, int32_t count, std::vector<BrimTrajectorySample>& out);
