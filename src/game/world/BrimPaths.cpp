#include "game/world/BrimPaths.h"

#include <cmath>

namespace {

// Parameter steps of the integrations; sample counts and lengths depend on them exactly.
constexpr float kOffsetStep = 0.0001f;
constexpr float kNormalDelta = 0.01f;
constexpr float kNormalBackwards = 0.98f;
// An advance that has not covered its distance by here never will on a sane curve.
constexpr float kAdvanceLimit = 2.0f;

BrimVec2 normalised(float dx, float dy) {
  const float length = std::sqrt(dx * dx + dy * dy);
  if (length == 0.0f) return {};
  return {dx / length, dy / length};
}

}  // namespace

BrimVec2 curvePoint(const BrimCurve& c, float t) {
  const float u = 1.0f - t;
  const float w0 = u * u;
  const float w1 = 2.0f * t * u;
  const float w2 = t * t;
  return {w0 * c.p0.x + w1 * c.anchor.x + w2 * c.p2.x, w0 * c.p0.y + w1 * c.anchor.y + w2 * c.p2.y};
}

BrimVec2 curveNormal(const BrimCurve& c, float t) {
  if (t > 1.0f) t = 1.0f;
  float h = t + kNormalDelta;
  bool backwards = false;
  if (h >= 1.0f) {
    h = kNormalBackwards;
    backwards = true;
  }
  const BrimVec2 a = curvePoint(c, t);
  const BrimVec2 b = curvePoint(c, h);
  const BrimVec2 d = normalised(b.x - a.x, b.y - a.y);
  if (backwards) return {d.y, -d.x};
  return {-d.y, d.x};
}

BrimVec2 linkCurveNormal(const BrimCurve& c, float t) {
  if (t > 1.0f) t = 1.0f;
  const BrimVec2 a = curvePoint(c, t);
  const BrimVec2 b = curvePoint(c, t + kNormalDelta);
  const BrimVec2 d = normalised(b.x - a.x, b.y - a.y);
  return {-d.y, d.x};
}

BrimVec2 offsetCurvePoint(const BrimCurve& c, float t, float offset) {
  const BrimVec2 p = curvePoint(c, t);
  const BrimVec2 n = curveNormal(c, t);
  return {p.x + offset * n.x, p.y + offset * n.y};
}

float offsetCurveLength(const BrimCurve& c, float offset) {
  BrimVec2 previous = offsetCurvePoint(c, 0.0f, offset);
  float length = 0.0f;
  for (float t = 0.0f; t <= 1.0f; t += kOffsetStep) {
    const BrimVec2 p = offsetCurvePoint(c, t, offset);
    length += pointDistance(previous.x, previous.y, p.x, p.y);
    previous = p;
  }
  return length;
}

float advanceOnOffsetCurve(const BrimCurve& c, float t0, float distance, float offset) {
  float t = t0;
  BrimVec2 previous = offsetCurvePoint(c, t, offset);
  float sum = 0.0f;
  for (;;) {
    const BrimVec2 p = offsetCurvePoint(c, t, offset);
    sum += pointDistance(previous.x, previous.y, p.x, p.y);
    if (sum >= distance) return t;
    previous = p;
    t += kOffsetStep;
    if (t > kAdvanceLimit) return t;
  }
}

// Every advance overshoots by up to one parameter step, so the sample at the far end is
// normally not reached: a trajectory holds count samples at 0/count .. (count-1)/count of
// the length. Positions on a trajectory rely on that.
void buildTrajectory(const BrimCurve& c, float offset, int32_t count, std::vector<BrimTrajectorySample>& out) {
  const float length = offsetCurveLength(c, offset);
  const float step = length / static_cast<float>(count);
  float t = 0.0f;
  while (t <= 1.0f) {
    const BrimVec2 n = curveNormal(c, t);
    const BrimVec2 p = offsetCurvePoint(c, t, offset);
    out.push_back({n.x, n.y, p.x, p.y, 0});
    const float next = advanceOnOffsetCurve(c, t, step, offset);
    // A degenerate curve (zero length, zero step) would repeat this sample for ever.
    if (!(next > t)) break;
    t = next;
  }
}
