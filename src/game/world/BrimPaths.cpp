#include "game/world/BrimPaths.h"

#include <cmath>
#include <cstddef>
#include <memory>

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

// One definition each, for the public functions and the trajectory walk alike, so a point
// the walk reuses has the very bits a fresh evaluation gives. The curve is taken by value so
// that a walk keeps its six numbers in registers.
[[gnu::always_inline]] inline BrimVec2 pointOf(const BrimCurve c, float t) {
  const float u = 1.0f - t;
  const float w0 = u * u;
  const float w1 = 2.0f * t * u;
  const float w2 = t * t;
  return {w0 * c.p0.x + w1 * c.anchor.x + w2 * c.p2.x, w0 * c.p0.y + w1 * c.anchor.y + w2 * c.p2.y};
}

// at: pointOf(c, t) when t <= 1, which the normal starts from.
[[gnu::always_inline]] inline BrimVec2 normalOf(const BrimCurve c, float t, const BrimVec2* at) {
  const bool clamped = t > 1.0f;
  if (clamped) t = 1.0f;
  float h = t + kNormalDelta;
  bool backwards = false;
  if (h >= 1.0f) {
    h = kNormalBackwards;
    backwards = true;
  }
  const BrimVec2 a = at != nullptr && !clamped ? *at : pointOf(c, t);
  const BrimVec2 b = pointOf(c, h);
  const BrimVec2 d = normalised(b.x - a.x, b.y - a.y);
  if (backwards) return {d.y, -d.x};
  return {-d.y, d.x};
}

[[gnu::always_inline]] inline BrimVec2 offsetPointOf(const BrimCurve c, float t, float offset) {
  const BrimVec2 p = pointOf(c, t);
  const BrimVec2 n = normalOf(c, t, &p);
  return {p.x + offset * n.x, p.y + offset * n.y};
}

}  // namespace

BrimVec2 curvePoint(const BrimCurve& c, float t) { return pointOf(c, t); }

BrimVec2 curveNormal(const BrimCurve& c, float t) { return normalOf(c, t, nullptr); }

BrimVec2 linkCurveNormal(const BrimCurve& c, float t) {
  if (t > 1.0f) t = 1.0f;
  const BrimVec2 a = curvePoint(c, t);
  const BrimVec2 b = curvePoint(c, t + kNormalDelta);
  const BrimVec2 d = normalised(b.x - a.x, b.y - a.y);
  return {-d.y, d.x};
}

BrimVec2 offsetCurvePoint(const BrimCurve& c, float t, float offset) { return offsetPointOf(c, t, offset); }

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
//
// This is offsetCurveLength followed by one advanceOnOffsetCurve per sample, walked once:
// each advance goes on from the parameter the last one stopped at, by the same step, so the
// length and the advances meet the same points. The length keeps each point's distance from
// the one before and the advances sum those, in the order advanceOnOffsetCurve sums them,
// instead of measuring again. An advance that walks past the end of the curve ends the
// trajectory wherever it stops, so it is not followed further. (The loops are steered by the
// parameter, a float, and walk a pointer: the fuzz builds trace every integer comparison.)
void buildTrajectory(const BrimCurve& c, float offset, int32_t count, std::vector<BrimTrajectorySample>& out) {
  static const size_t kSteps = [] {
    size_t n = 0;
    for (float t = 0.0f; t <= 1.0f; t += kOffsetStep) ++n;
    return n;
  }();
  const BrimCurve curve = c;
  // gone[i]: the distance of the point at step i from the one before (the first: from itself).
  const std::unique_ptr<float[]> gone = std::make_unique_for_overwrite<float[]>(kSteps);
  BrimVec2 previous = offsetPointOf(curve, 0.0f, offset);
  float length = 0.0f;
  float* g = gone.get();
  for (float t = 0.0f; t <= 1.0f; t += kOffsetStep) {
    const BrimVec2 p = offsetPointOf(curve, t, offset);
    *g = pointDistance(previous.x, previous.y, p.x, p.y);
    length += *g++;
    previous = p;
  }
  const float step = length / static_cast<float>(count);
  const float* here = gone.get();  // the step of t
  float t = 0.0f;
  while (t <= 1.0f) {
    const BrimVec2 n = normalOf(curve, t, nullptr);
    const BrimVec2 p = offsetPointOf(curve, t, offset);
    out.push_back({n.x, n.y, p.x, p.y, 0});
    // The advance from here starts with the point's distance from itself.
    float sum = 0.0f;
    sum += pointDistance(p.x, p.y, p.x, p.y);
    float next = t;
    while (!(sum >= step)) {
      next += kOffsetStep;
      if (!(next <= 1.0f)) break;
      sum += *++here;
    }
    // A degenerate curve (zero length, zero step) would repeat this sample for ever.
    if (!(next > t)) break;
    t = next;
  }
}
