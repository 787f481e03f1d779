/*
 * Evaluates a keyframed channel at a given time. EvaluateEnvelope first treats a time outside the
 * keys by the pre or post behaviour, which either answers at once or wraps the time, then finds
 * the span of two neighbouring keys and interpolates by the shape of the span's end key.
 * Hermite-style spans take their end slopes from KeyOutTangent and KeyInTangent, which may look
 * one key beyond the span; 2D Bezier spans are solved for the time numerically. Nothing is stored
 * between calls, and the span search relies on keys in ascending time.
 */
#include "corvex/scene/Envelope.h"

#include <cmath>
#include <cstdint>

namespace lightwave {

namespace {

// Slack in time units when choosing a span: with a key at 1.0, time 1.0001 still belongs to the
// span ending there, with t slightly above 1.
constexpr float kSpanTolerance = 2e-4f;
constexpr float kBezierTolerance = 1e-4f;
constexpr int kMaxHalvings = 64;

// Cubic Bezier in power form: u = 0 gives p[0], and u = 1 gives p[3] because a + b + c equals p[3]
// - p[0].
float Cubic(const float p[4], float u) {
  const float c = 3.0f * (p[1] - p[0]);
  const float b = 3.0f * (p[2] - p[1]) - c;
  const float a = p[3] - p[0] - c - b;
  return a * u * u * u + b * u * u + c * u + p[0];
}

}  // namespace

float WrapTime(float v, float lo, float hi, int32_t& cycles) {
  const float r = hi - lo;
  // An empty range would divide by zero below, so every time collapses to lo.
  if (r == 0.0f) {
    cycles = 0;
    return lo;
  }
  const float w = v - std::floor((v - lo) / r) * r;
  // Half a cycle is added away from zero before truncating, so a quotient just short of a whole
  // number still counts fully. In the range 0 to 10, v = 25 gives w = 5 and 2 cycles, and v = -3
  // gives w = 7 and -1.
  const float c = -std::trunc((w - v) / r + (w > v ? 0.5f : -0.5f));
  // Times far outside a tiny range give counts past the int range (or NaN): clamped.
  if (!(c == c)) cycles = 0;
  else if (c >= 2147483520.0f) cycles = INT32_MAX;
  else if (c <= -2147483648.0f) cycles = INT32_MIN;
  else cycles = static_cast<int32_t>(c);
  return w;
}

float KeyOutTangent(const EnvelopeKey& key0, const EnvelopeKey& key1, const EnvelopeKey* prev) {
  const float d = key1.value - key0.value;
  // Corrects for uneven key spacing: this span's share of the time from prev to key1. Keys at 0, 1
  // and 4 give 3/4 for the span from 1 to 4.
  const float s = prev != nullptr ? (key1.time - key0.time) / (key1.time - prev->time) : 0.0f;
  // The outgoing slope belongs to the key being left, so key0's shape decides here, although
  // key1's shape decides how the span is interpolated.
  switch (key0.shape) {
    case SHAPE_TCB: {
      const float ten = key0.params[0], con = key0.params[1], bias = key0.params[2];
      const float b = (1.0f - ten) * (1.0f - con) * (1.0f - bias) * d;
      if (prev == nullptr) return b;
      return s * ((1.0f - ten) * (1.0f + con) * (1.0f + bias) * (key0.value - prev->value) + b);
    }
    case SHAPE_HERMITE:
    case SHAPE_BEZIER:
      return prev != nullptr ? key0.params[1] * s : key0.params[1];
    case SHAPE_LINEAR:
      return prev != nullptr ? s * (key0.value - prev->value + d) : d;
    case SHAPE_BEZIER2D: {
      const float span = key0.params[3] * (key1.time - key0.time);
      // A nearly upright handle would divide by almost zero; the factor 100000 is the quotient at
      // the 1e-5 limit.
      return std::fabs(key0.params[2]) > 1e-5f ? span / key0.params[2] : span * 100000.0f;
    }
    default:
      return 0.0f;
  }
}

float KeyInTangent(const EnvelopeKey& key0, const EnvelopeKey& key1, const EnvelopeKey* next) {
  const float d = key1.value - key0.value;
  const float s = next != nullptr ? (key1.time - key0.time) / (next->time - key0.time) : 0.0f;
  // Mirror of KeyOutTangent: key1's shape decides, the neighbour is the key after the span, and
  // bias enters with the opposite sign.
  switch (key1.shape) {
    case SHAPE_TCB: {
      const float ten = key1.params[0], con = key1.params[1], bias = key1.params[2];
      const float a = (1.0f - ten) * (1.0f - con) * (1.0f + bias) * d;
      if (next == nullptr) return a;
      return s * ((1.0f - ten) * (1.0f + con) * (1.0f - bias) * (next->value - key1.value) + a);
    }
    case SHAPE_HERMITE:
    case SHAPE_BEZIER:
      return next != nullptr ? key1.params[0] * s : key1.params[0];
    case SHAPE_LINEAR:
      return next != nullptr ? s * (next->value - key1.value + d) : d;
    case SHAPE_BEZIER2D: {
      const float span = key1.params[1] * (key1.time - key0.time);
      return std::fabs(key1.params[0]) > 1e-5f ? span / key1.params[0] : span * 100000.0f;
    }
    default:
      return 0.0f;
  }
}

float SolveBezierParameter(const float x[4], float time) {
  float lo = 0.0f, hi = 1.0f, u = 0.5f;
  for (int i = 0; i < kMaxHalvings; ++i) {
    u = lo + (hi - lo) * 0.5f;
    const float bx = Cubic(x, u);
    if (std::fabs(time - bx) <= kBezierTolerance) return u;
    // Correct only while the curve's time rises with u. For x = 0, 1, 2, 3 and time 0.75, u = 0.5
    // gives 1.5, so hi drops and u = 0.25 hits.
    if (bx > time) hi = u;
    else lo = u;
  }
  return u;
}

float EvaluateBezierSpan(const EnvelopeKey& key0, const EnvelopeKey& key1, float time) {
  const bool out2d = key0.shape == SHAPE_BEZIER2D;
  // Without a 2D handle on key0, its inner point lies a third of the way along the span, raised by
  // a third of params[1], read as the outgoing tangent. Spans from time 0 to 3 put it at 1.
  const float x[4] = {key0.time, key0.time + (out2d ? key0.params[2] : (key1.time - key0.time) / 3.0f),
                      key1.time + key1.params[0], key1.time};
  const float y[4] = {key0.value, key0.value + (out2d ? key0.params[3] : key0.params[1] / 3.0f),
                      key1.value + key1.params[1], key1.value};
  return Cubic(y, SolveBezierParameter(x, time));
}

float EvaluateEnvelope(const Envelope& env, float time) {
  const std::vector<EnvelopeKey>& k = env.keys;
  const size_t n = k.size();
  if (n == 0) return 0.0f;
  // A single key has no span, so its value holds at every time and the behaviours are not
  // consulted.
  if (n == 1) return k[0].value;
  const EnvelopeKey& first = k[0];
  const EnvelopeKey& last = k[n - 1];
  float offset = 0.0f;
  int32_t cycles = 0;

  // Outside the keys: the behaviour either gives the value or moves the time inside.
  auto wrap = [&](int32_t behaviour) {
    switch (behaviour) {
      case BEHAVIOUR_REPEAT:
        time = WrapTime(time, first.time, last.time, cycles);
        break;
      case BEHAVIOUR_OSCILLATE:
        // Odd cycles run backwards: with keys from 0 to 10, time 13 wraps to 3 in cycle 1 and
        // becomes 7.
        time = WrapTime(time, first.time, last.time, cycles);
        // Literally as authored: with a first key later than 0 this may leave the keys.
        if (cycles % 2 != 0) time = last.time - first.time - time;
        break;
      case BEHAVIOUR_OFFSET_REPEAT:
        time = WrapTime(time, first.time, last.time, cycles);
        // Each cycle continues from where the last one ended: keys from 0 to 10 with values 2 to 5
        // turn time 25 into 5 and add 2 * 3 = 6.
        offset = static_cast<float>(cycles) * (last.value - first.value);
        break;
      default:
        break;  // unknown codes leave the time alone
    }
  };
  if (time < first.time) {
    switch (env.preBehaviour) {
      case BEHAVIOUR_RESET:
        return 0.0f;
      case BEHAVIOUR_CONSTANT:
        return first.value;
      case BEHAVIOUR_LINEAR:
        // Tangents are value changes over a whole span, so dividing by the span's length gives the
        // slope per time unit.
        return KeyOutTangent(first, k[1], nullptr) / (k[1].time - first.time) * (time - first.time) + first.value;
      default:
        wrap(env.preBehaviour);
    }
  } else if (time > last.time) {
    switch (env.postBehaviour) {
      case BEHAVIOUR_RESET:
        return 0.0f;
      case BEHAVIOUR_CONSTANT:
        return last.value;
      case BEHAVIOUR_LINEAR:
        return KeyInTangent(k[n - 2], last, nullptr) / (last.time - k[n - 2].time) * (time - last.time) + last.value;
      default:
        wrap(env.postBehaviour);
    }
  }

  // The span: the first key0 whose successor is not clearly before the time.
  size_t i = 0;
  bool found = false;
  for (; i + 1 < n; ++i) {
    if (time <= k[i + 1].time + kSpanTolerance) {
      found = true;
      break;
    }
  }
  const EnvelopeKey* prev = nullptr;
  const EnvelopeKey* next = nullptr;
  if (!found) {
    // The time is still past the last key, as after an unknown behaviour code: the last span is
    // extended with t above 1, and both neighbours stay null.
    i = n - 2;
  } else {
    if (i > 0) prev = &k[i - 1];
    if (i + 2 < n) next = &k[i + 2];
  }
  const EnvelopeKey& key0 = k[i];
  const EnvelopeKey& key1 = k[i + 1];

  // Exact hits return the stored value. A stepped span depends on the second test, since it
  // otherwise holds key0's value up to its end.
  if (time == key0.time) return key0.value + offset;
  if (time == key1.time) return key1.value + offset;
  const float t = (time - key0.time) / (key1.time - key0.time);
  switch (key1.shape) {
    case SHAPE_TCB:
    case SHAPE_HERMITE:
    case SHAPE_BEZIER: {
      const float out = KeyOutTangent(key0, key1, prev);
      const float in = KeyInTangent(key0, key1, next);
      // Hermite weights: h1 and h2 blend the values, h3 and h4 the tangents. At t = 0.5 they are
      // 0.5, 0.5, 0.125 and -0.125.
      const float h2 = 3.0f * t * t - 2.0f * t * t * t;
      const float h1 = 1.0f - h2;
      const float h4 = t * t * t - t * t;
      const float h3 = h4 - t * t + t;
      return h1 * key0.value + h2 * key1.value + h3 * out + h4 * in + offset;
    }
    case SHAPE_LINEAR:
      return key0.value + t * (key1.value - key0.value) + offset;
    case SHAPE_STEPPED:
      return key0.value + offset;
    case SHAPE_BEZIER2D:
      return EvaluateBezierSpan(key0, key1, time) + offset;
    default:
      return offset;
  }
}

}  // namespace lightwave
