// Envelope evaluation: behaviours outside the keys, the span search and every key shape.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "corvex/scene/Envelope.h"

namespace {

using lightwave::Envelope;
using lightwave::EnvelopeKey;

EnvelopeKey K(float time, float value, int32_t shape = lightwave::SHAPE_LINEAR, std::initializer_list<float> p = {}) {
  EnvelopeKey k;
  k.time = time;
  k.value = value;
  k.shape = shape;
  int i = 0;
  for (float v : p) k.params[i++] = v;
  return k;
}

Envelope E(std::initializer_list<EnvelopeKey> keys, int32_t pre = lightwave::BEHAVIOUR_CONSTANT,
           int32_t post = lightwave::BEHAVIOUR_CONSTANT) {
  Envelope e;
  e.keys = keys;
  e.preBehaviour = pre;
  e.postBehaviour = post;
  return e;
}

struct Case {
  const char* name;
  Envelope env;
  float time;
  float expected;
  float tolerance;
};

constexpr float kExact = 1e-6f;

}  // namespace

TEST(Envelope, EvaluationTable) {
  using namespace lightwave;
  const Envelope line = E({K(0, 0), K(1, 10)});
  const Envelope line2 = E({K(0, 0), K(2, 4)});
  const auto with = [](Envelope e, int32_t pre, int32_t post) {
    e.preBehaviour = pre;
    e.postBehaviour = post;
    return e;
  };
  // Hermite and one-dimensional Bezier: tangents from parameters 0 (in) and 1 (out).
  const Envelope hermite =
      E({K(0, 0, SHAPE_HERMITE, {0, 2}), K(1, 10, SHAPE_HERMITE, {4, 6}), K(3, 0, SHAPE_HERMITE, {8})});
  const Envelope bezier = E({K(0, 0, SHAPE_BEZIER, {0, 2}), K(1, 10, SHAPE_BEZIER, {4})});
  // TCB: tension on the first key, bias on the second; continuity with a previous key.
  const Envelope tcb = E({K(0, 0, SHAPE_TCB, {0.5f}), K(1, 10, SHAPE_TCB, {0, 0, 0.5f})});
  const Envelope tcbPrev = E({K(0, 0), K(1, 10, SHAPE_TCB, {0, 0.5f, 0}), K(2, 0, SHAPE_TCB)});
  const Case cases[] = {
      {"no keys", E({}), 5, 0, kExact},
      {"one key before", E({K(2, 7)}, BEHAVIOUR_RESET, BEHAVIOUR_RESET), -10, 7, kExact},
      {"one key after", E({K(2, 7)}, BEHAVIOUR_LINEAR, BEHAVIOUR_OSCILLATE), 10, 7, kExact},
      {"linear inside", line, 0.25f, 2.5f, kExact},
      {"pre linear", with(line, BEHAVIOUR_LINEAR, BEHAVIOUR_CONSTANT), -1, -10, kExact},
      {"post linear", with(line, BEHAVIOUR_CONSTANT, BEHAVIOUR_LINEAR), 2, 20, kExact},
      {"pre reset", with(line, BEHAVIOUR_RESET, BEHAVIOUR_CONSTANT), -1, 0, kExact},
      {"pre constant", line, -1, 0, kExact},
      {"post constant", line, 3, 10, kExact},
      {"post reset", with(line, BEHAVIOUR_CONSTANT, BEHAVIOUR_RESET), 3, 0, kExact},
      {"post oscillate odd", with(line2, BEHAVIOUR_CONSTANT, BEHAVIOUR_OSCILLATE), 3, 2, kExact},
      {"post oscillate even", with(line2, BEHAVIOUR_CONSTANT, BEHAVIOUR_OSCILLATE), 5, 2, kExact},
      {"post repeat", with(line2, BEHAVIOUR_CONSTANT, BEHAVIOUR_REPEAT), 5, 2, kExact},
      {"post offset repeat", with(line2, BEHAVIOUR_CONSTANT, BEHAVIOUR_OFFSET_REPEAT), 5, 10, kExact},
      {"pre offset repeat", with(line2, BEHAVIOUR_OFFSET_REPEAT, BEHAVIOUR_CONSTANT), -1, -2, kExact},
      {"pre oscillate", with(line2, BEHAVIOUR_OSCILLATE, BEHAVIOUR_CONSTANT), -1, 2, kExact},
      {"oscillate, first key late", E({K(1, 0), K(3, 4)}, BEHAVIOUR_CONSTANT, BEHAVIOUR_OSCILLATE), 4, -2, kExact},
      {"repeat over no time", E({K(1, 5), K(1, 9)}, BEHAVIOUR_CONSTANT, BEHAVIOUR_REPEAT), 3, 5, kExact},
      {"repeat over no time, before", E({K(1, 5), K(1, 9)}, BEHAVIOUR_REPEAT, BEHAVIOUR_CONSTANT), 0, 5, kExact},
      {"just past a key: the span ending there", E({K(0, 0), K(1, 10), K(2, 0)}), 1.0001f, 10.001f, 1e-4f},
      {"beyond the tolerance: the next span", E({K(0, 0), K(1, 10), K(2, 0)}), 1.0003f, 9.997f, 1e-4f},
      {"unknown post code leaves the time", with(line, BEHAVIOUR_CONSTANT, 9), 1.5f, 15, kExact},
      {"unknown pre code leaves the time", with(line, 9, BEHAVIOUR_CONSTANT), -0.5f, -5, kExact},
      {"stepped", E({K(0, 2), K(1, 10, SHAPE_STEPPED)}), 0.5f, 2, kExact},
      {"unknown shape gives the offset", E({K(0, 2), K(1, 10, 7)}), 0.5f, 0, kExact},
      {"unknown shape, offset repeat", E({K(0, 0), K(2, 4, 7)}, BEHAVIOUR_CONSTANT, BEHAVIOUR_OFFSET_REPEAT), 3, 4,
       kExact},
      {"at a key exactly", E({K(0, 0), K(1, 10, SHAPE_TCB), K(2, 0)}), 1, 10, kExact},
      // h1 = h2 = 0.5, h3 = 0.125, h4 = -0.125 at t = 0.5.
      {"hermite, no neighbours", E({K(0, 0, SHAPE_HERMITE, {0, 2}), K(1, 10, SHAPE_HERMITE, {4})}), 0.5f, 4.75f, 1e-5f},
      // in tangent 4 scaled by (1 - 0) / (3 - 0) for the next key.
      {"hermite, next key", hermite, 0.5f, 5.0f + 0.25f - 0.5f / 3.0f, 1e-5f},
      // out tangent 6 scaled by 2/3 for the previous key; t = 0.25.
      {"hermite, previous key", hermite, 1.5f, 8.625f, 1e-5f},
      {"bezier", bezier, 0.5f, 4.75f, 1e-5f},
      // out = 0.5 * 10, in = 1.5 * 10.
      {"tcb, no neighbours", tcb, 0.5f, 3.75f, 1e-5f},
      // out = 0.5 * (1.5 * 10 - 0.5 * 10), in = -10.
      {"tcb, previous key", tcbPrev, 1.5f, 6.875f, 1e-5f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(EvaluateEnvelope(c.env, c.time), c.expected, c.tolerance) << c.name;
  }
}

TEST(Envelope, BezierSpansEndWithinTheirCap) {
  using namespace lightwave;
  // Handles a third of the span along the line: the curve is the line itself.
  const Envelope straight = E({K(0, 0, SHAPE_BEZIER2D, {0, 0, 1.0f / 3, 10.0f / 3}),
                               K(1, 10, SHAPE_BEZIER2D, {-1.0f / 3, -10.0f / 3}), K(2, 0)});
  EXPECT_NEAR(EvaluateEnvelope(straight, 0.3f), 3.0f, 2e-3f);
  EXPECT_NEAR(EvaluateEnvelope(straight, 0.25f), 2.5f, 1e-5f);
  // Flat handles: the midpoint of the curve is hit by the first halving.
  const Envelope ease = E({K(0, 0, SHAPE_BEZIER2D, {0, 0, 0.5f, 0}), K(1, 10, SHAPE_BEZIER2D, {-0.5f, 0})});
  EXPECT_FLOAT_EQ(EvaluateEnvelope(ease, 0.5f), 5.0f);
  // Past the span's end but within the span search's tolerance: the curve never gets there.
  EXPECT_NEAR(EvaluateEnvelope(straight, 1.00015f), 10.0f, 1e-2f);
  // Handles that fold the time back: no exact answer, but an answer.
  const Envelope folded = E({K(0, 0, SHAPE_BEZIER2D, {0, 0, 2, 5}), K(1, 10, SHAPE_BEZIER2D, {-2, -5})});
  for (float t : {0.1f, 0.5f, 0.9f}) EXPECT_TRUE(std::isfinite(EvaluateEnvelope(folded, t))) << t;
  // The tangent of a 2D Bezier key in the Hermite form of its neighbour: tiny handle times
  // use the large factor instead of dividing.
  EXPECT_FLOAT_EQ(KeyOutTangent(K(0, 0, SHAPE_BEZIER2D, {0, 0, 0, 1}), K(2, 0), nullptr), 200000.0f);
  EXPECT_FLOAT_EQ(KeyInTangent(K(0, 0), K(2, 0, SHAPE_BEZIER2D, {0.5f, 1}), nullptr), 4.0f);
}

TEST(Envelope, WrapTimeCountsCycles) {
  struct W {
    float v, lo, hi, wrapped;
    int32_t cycles;
  };
  for (const W& w : {W{5, 0, 2, 1, 2}, W{3, 0, 2, 1, 1}, W{-1, 0, 2, 1, -1}, W{4, 1, 3, 2, 1}, W{7, 1, 1, 1, 0}}) {
    int32_t cycles = 99;
    EXPECT_FLOAT_EQ(lightwave::WrapTime(w.v, w.lo, w.hi, cycles), w.wrapped) << w.v;
    EXPECT_EQ(cycles, w.cycles) << w.v;
  }
  // A count past the int range is clamped, not converted blindly.
  int32_t cycles = 0;
  lightwave::WrapTime(1e30f, 0, 1e-6f, cycles);
  EXPECT_EQ(cycles, INT32_MAX);
  lightwave::WrapTime(-1e30f, 0, 1e-6f, cycles);
  EXPECT_EQ(cycles, INT32_MIN);
  lightwave::WrapTime(std::numeric_limits<float>::infinity(), 0, 1, cycles);
  EXPECT_EQ(cycles, 0);  // NaN
}
