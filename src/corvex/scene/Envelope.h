#pragma once

#include <cstdint>
#include <vector>

namespace lightwave {

// One key as stored in an animation file (36 bytes, little endian). The shape is that of
// the span ending at this key: 0 TCB, 1 Hermite, 2 Bezier, 3 linear, 4 stepped, 5 2D Bezier.
// Parameters by shape: TCB 0 tension, 1 continuity, 2 bias; Hermite/Bezier 0 incoming and
// 1 outgoing tangent; 2D Bezier 0/1 incoming handle time/value offset, 2/3 outgoing ones.
struct EnvelopeKey {
  float value = 0.0f;
  float time = 0.0f;
  int32_t shape = 0;
  float params[6] = {0, 0, 0, 0, 0, 0};
};
static_assert(sizeof(EnvelopeKey) == 36);

enum KeyShape : int32_t {
  SHAPE_TCB = 0,
  SHAPE_HERMITE = 1,
  SHAPE_BEZIER = 2,
  SHAPE_LINEAR = 3,
  SHAPE_STEPPED = 4,
  SHAPE_BEZIER2D = 5,
};

// Behaviour before the first and after the last key.
enum Behaviour : int32_t {
  BEHAVIOUR_RESET = 0,
  BEHAVIOUR_CONSTANT = 1,
  BEHAVIOUR_REPEAT = 2,
  BEHAVIOUR_OSCILLATE = 3,
  BEHAVIOUR_OFFSET_REPEAT = 4,
  BEHAVIOUR_LINEAR = 5,
};

struct Envelope {
  int32_t preBehaviour = BEHAVIOUR_CONSTANT;
  int32_t postBehaviour = BEHAVIOUR_CONSTANT;
  std::vector<EnvelopeKey> keys;  // expected in ascending time
};

// The channel's value at a time. No keys give 0; no errors are reported (keys sharing a
// time may give infinities or NaN). Walks the keys from the first, allocation-free.
float EvaluateEnvelope(const Envelope& envelope, float time);

// Wraps v into lo..hi; cycles is how many ranges it was moved by (negative before lo).
float WrapTime(float v, float lo, float hi, int32_t& cycles);
// Tangents of the span key0 -> key1; prev / next may be null.
float KeyOutTangent(const EnvelopeKey& key0, const EnvelopeKey& key1, const EnvelopeKey* prev);
float KeyInTangent(const EnvelopeKey& key0, const EnvelopeKey& key1, const EnvelopeKey* next);
// The span as a cubic curve in (time, value), solved for the time by bisection.
float EvaluateBezierSpan(const EnvelopeKey& key0, const EnvelopeKey& key1, float time);
// u in 0..1 with B_x(u) = time within 1e-4; at most 64 halvings, then the last u (a time
// beyond the span or handles that fold the curve back never meet the tolerance).
float SolveBezierParameter(const float x[4], float time);

}  // namespace lightwave
