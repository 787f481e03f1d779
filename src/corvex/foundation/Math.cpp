/*
 * Computes the engine's vector, matrix, box and transform arithmetic, and draws pseudo-random
 * floats from one shared seed. The 2D matrices act on column vectors, so a later operation is
 * multiplied on the left; the 3D ones act on row vectors, so it goes on the right. Both transforms
 * collect calls as separate parts and build their matrix on request, switching to direct matrix
 * products once a call no longer fits those parts. Until Reset they then stay in matrix mode,
 * where the parts are no longer updated. The random functions all go through the same seed step,
 * so a draw by one moves the sequence for the other.
 */
#include "corvex/foundation/Math.h"

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace math {

namespace {

// Pi as a float, as the transforms' degree conversion always used it.
constexpr float kPi = 3.1415927f;

// The tolerance is absolute and inclusive, and a NaN on either side compares as different.
bool Near(float a, float b) { return std::fabs(a - b) <= kPointEpsilon; }

}  // namespace

// Because of the tolerance this is not transitive: x values 0, 0.00015 and 0.0003 match their
// neighbours, but the first and last differ.
bool Point3::operator==(const Point3& o) const { return Near(x, o.x) && Near(y, o.y) && Near(z, o.z); }

void Point4::Modulate(const Point4& a, const Point4& b) {
  x = a.x * b.x;
  y = a.y * b.y;
  z = a.z * b.z;
  w = a.w * b.w;
}

// ---------------------------------------------------------------------------------------
// Matrix3

void Matrix3::SetIdentity() {
  for (float& v : m) v = 0.0f;
  m[0] = m[4] = m[8] = 1.0f;
}

// With column vectors the product applies `o` first and this matrix second. The sum goes into a
// separate result, so both operands may be the same object.
Matrix3 Matrix3::operator*(const Matrix3& o) const {
  Matrix3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 3; ++k) sum += m[i * 3 + k] * o.m[k * 3 + j];
      r.m[i * 3 + j] = sum;
    }
  return r;
}

// The third row is not read and nothing is divided by it, so this suits affine matrices only.
void Matrix3::TransformPoint(float x, float y, float& outX, float& outY) const {
  const float nx = m[0] * x + m[1] * y + m[2];
  const float ny = m[3] * x + m[4] * y + m[5];
  outX = nx;
  outY = ny;
}

// ---------------------------------------------------------------------------------------
// Matrix4

Matrix4::Matrix4(bool identity) {
  if (identity) SetIdentity();
  else std::memset(m, 0, sizeof m);
}

Matrix4::Matrix4(const Matrix4& other) { std::memcpy(m, other.m, sizeof m); }

Matrix4& Matrix4::operator=(const Matrix4& other) {
  if (this != &other) std::memcpy(m, other.m, sizeof m);
  return *this;
}

Matrix4 Matrix4::operator*(const Matrix4& o) const {
  Matrix4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += m[i * 4 + k] * o.m[k * 4 + j];
      r.m[i * 4 + j] = sum;
    }
  return r;
}

Matrix4& Matrix4::operator*=(const Matrix4& o) {
  *this = *this * o;
  return *this;
}

void Matrix4::SetIdentity() {
  std::memset(m, 0, sizeof m);
  m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void Matrix4::SetScale(const Point3& s) {
  m[0] = s.x;
  m[5] = s.y;
  m[10] = s.z;
}

void Matrix4::SetTranslation(const Point3& t) {
  m[12] = t.x;
  m[13] = t.y;
  m[14] = t.z;
}

// The product Rz x Rx x Ry for row vectors, so roll acts first, then pitch, then yaw. With angles
// (0, 0, pi/2), m1 is 1 and m0 about 0, taking (1, 0, 0) to (0, 1, 0). The fourth row and column
// keep their old values, so the caller must have set them.
void Matrix4::SetRotation(const Point3& a) {
  const double cx = std::cos(static_cast<double>(a.x)), sx = std::sin(static_cast<double>(a.x));
  const double cy = std::cos(static_cast<double>(a.y)), sy = std::sin(static_cast<double>(a.y));
  const double cz = std::cos(static_cast<double>(a.z)), sz = std::sin(static_cast<double>(a.z));
  m[0] = static_cast<float>(cz * cy + sz * sx * sy);
  m[1] = static_cast<float>(sz * cx);
  m[2] = static_cast<float>(sz * sx * cy - cz * sy);
  m[4] = static_cast<float>(cz * sx * sy - sz * cy);
  m[5] = static_cast<float>(cz * cx);
  m[6] = static_cast<float>(sz * sy + cz * sx * cy);
  m[8] = static_cast<float>(cx * sy);
  m[9] = static_cast<float>(-sx);
  m[10] = static_cast<float>(cx * cy);
}

void Matrix4::Scale(const Point3& s) {
  // All four rows are scaled, including the translation row: a translation of 10 followed by a
  // scale of 2 ends as 20.
  for (int i = 0; i < 4; ++i) {
    m[i * 4 + 0] *= s.x;
    m[i * 4 + 1] *= s.y;
    m[i * 4 + 2] *= s.z;
  }
}

// Equals a product with a translation matrix only while the fourth column is (0, 0, 0, 1), which
// the other in-place operations preserve.
void Matrix4::Translate(const Point3& t) {
  m[12] += t.x;
  m[13] += t.y;
  m[14] += t.z;
}

void Matrix4::Rotate(const Point3& angles) {
  Matrix4 r(true);
  r.SetRotation(angles);
  for (int i = 0; i < 4; ++i) {
    // The new row is gathered here first, because each of its elements needs all three old values
    // of the row. The last row is turned too, so an earlier translation rotates about the origin.
    float row[3];
    for (int j = 0; j < 3; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 3; ++k) sum += m[i * 4 + k] * r.m[k * 4 + j];
      row[j] = sum;
    }
    for (int j = 0; j < 3; ++j) m[i * 4 + j] = row[j];
  }
}

void Matrix4::TransformPoint(const Point3& in, Point3& out) const {
  // All three results are computed before `out` is written, so `in` and `out` may be the same
  // point, as Transform relies on. No w is computed or divided by.
  const float x = in.x * m[0] + in.y * m[4] + in.z * m[8] + m[12];
  const float y = in.x * m[1] + in.y * m[5] + in.z * m[9] + m[13];
  const float z = in.x * m[2] + in.y * m[6] + in.z * m[10] + m[14];
  out = Point3(x, y, z);
}

void Matrix4::Transform(Point3& p) const { TransformPoint(p, p); }

// ---------------------------------------------------------------------------------------
// AABox

void AABox::Reset() {
  // The inverted limits make the first added point become both min and max, and make merging an
  // empty box change nothing.
  min = Point3(FLT_MAX, FLT_MAX, FLT_MAX);
  max = Point3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
}

void AABox::AddPoint(const Point3& p) {
  // fmin and fmax return the other operand when one is NaN, so a NaN component does not spread
  // into the box.
  min = Point3(std::fmin(min.x, p.x), std::fmin(min.y, p.y), std::fmin(min.z, p.z));
  max = Point3(std::fmax(max.x, p.x), std::fmax(max.y, p.y), std::fmax(max.z, p.z));
}

void AABox::Merge(const AABox& o) {
  min = Point3(std::fmin(min.x, o.min.x), std::fmin(min.y, o.min.y), std::fmin(min.z, o.min.z));
  max = Point3(std::fmax(max.x, o.max.x), std::fmax(max.y, o.max.y), std::fmax(max.z, o.max.z));
}

void AABox::GetCorner(int index, Point3& out) const {
  // Bits: x from max, y from max, z from max.
  static constexpr unsigned char kCorners[8][3] = {
      {0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0},
  };
  if (index < 0 || index > 7) {
    out = Point3();
    return;
  }
  // Corners 0-3 go round the min.y face and 4-7 round the max.y face in the same order, so index +
  // 4 is the corner straight across in y. Index 5 gives (min.x, max.y, max.z).
  const unsigned char* c = kCorners[index];
  out = Point3(c[0] ? max.x : min.x, c[1] ? max.y : min.y, c[2] ? max.z : min.z);
}

// ---------------------------------------------------------------------------------------
// Transform2D

namespace {

Matrix3 Translation2D(float dx, float dy) {
  Matrix3 t;
  t.SetIdentity();
  t.m[2] = dx;
  t.m[5] = dy;
  return t;
}

Matrix3 Scale2D(float sx, float sy) {
  Matrix3 s;
  s.SetIdentity();
  s.m[0] = sx;
  s.m[4] = sy;
  return s;
}

// For column vectors this takes (1, 0) at pi/2 to (0, -1), the opposite sense to a positive z
// angle in Matrix4::SetRotation.
Matrix3 Rotation2D(float a) {
  Matrix3 r;
  r.SetIdentity();
  const float c = std::cos(a);
  const float s = std::sin(a);
  r.m[0] = c;
  r.m[1] = s;
  r.m[3] = -s;
  r.m[4] = c;
  return r;
}

}  // namespace

Transform2D::Transform2D() { Reset(); }

void Transform2D::Reset() {
  dirty = true;
  matrixMode = rotated = scaled = false;
  positionX = positionY = postX = postY = 0.0f;
  scaleX = scaleY = 1.0f;
  angle = 0.0f;
}

bool Transform2D::PostIsZero() const { return Near(postX, 0.0f) && Near(postY, 0.0f); }

// Multiplying the rotation on the left turns the position as well: position (10, 0) at pi/2 ends
// at (0, -10). The scale is written straight into the diagonal without touching the position,
// which works because Scale stays lazy only while the position is near zero.
void Transform2D::Rebuild() {
  matrix.SetIdentity();
  matrix.m[2] = positionX;
  matrix.m[5] = positionY;
  if (scaled) {
    matrix.m[0] = scaleX;
    matrix.m[4] = scaleY;
  } else if (rotated) {
    matrix = Rotation2D(angle) * matrix;
  }
  if (!PostIsZero()) matrix = Translation2D(postX, postY) * matrix;
  dirty = false;
}

// Folds the collected parts into the matrix, so it must run before the new operation is multiplied
// in. Afterwards dirty must stay false until Reset, or GetMatrix would rebuild from the old parts
// and lose later products.
void Transform2D::SwitchToMatrix() {
  matrixMode = true;
  Rebuild();
}

void Transform2D::Translate(float dx, float dy) {
  if (matrixMode) {
    matrix = Translation2D(dx, dy) * matrix;
    return;
  }
  dirty = true;
  // A move made after a rotation or scale must not be affected by it, so it is kept apart from the
  // position.
  if (rotated || scaled) {
    postX += dx;
    postY += dy;
  } else {
    positionX += dx;
    positionY += dy;
  }
}

void Transform2D::Rotate(float radians) {
  if (matrixMode) {
    matrix = Rotation2D(radians) * matrix;
    return;
  }
  // Plane rotations add up, so repeated ones can share a single angle. A post-translation would
  // have to be turned as well, which the lazy form cannot express.
  if (!scaled && PostIsZero()) {
    dirty = true;
    rotated = true;
    angle += radians;
    return;
  }
  SwitchToMatrix();
  matrix = Rotation2D(radians) * matrix;
}

void Transform2D::RotateDegrees(float degrees) {
  const float radians = degrees * kPi / 180.0f;
  Rotate(radians);
}

void Transform2D::Scale(float sx, float sy) {
  if (matrixMode) {
    matrix = Scale2D(sx, sy) * matrix;
    return;
  }
  const bool positionZero = Near(positionX, 0.0f) && Near(positionY, 0.0f);
  // A negative x factor stays lazy only when the resulting scaleX is exactly -1. On a fresh
  // transform Scale(-1, 1) qualifies, while Scale(-2, 1) or a second Scale(-1, 1), which would
  // give +1, goes to the matrix.
  if (!rotated && positionZero && PostIsZero() && sy >= 0.0f && (sx >= 0.0f || scaleX * sx == -1.0f)) {
    dirty = true;
    scaled = true;
    scaleX *= sx;
    scaleY *= sy;
    return;
  }
  SwitchToMatrix();
  matrix = Scale2D(sx, sy) * matrix;
}

const Matrix3& Transform2D::GetMatrix() {
  if (dirty) Rebuild();
  return matrix;
}

// ---------------------------------------------------------------------------------------
// Transform3D

Transform3D::Transform3D() { Reset(); }

void Transform3D::Reset() {
  dirty = true;
  matrixMode = rotated = scaled = false;
  position = Point3();
  postTranslation = Point3();
  scale = Point3(1.0f, 1.0f, 1.0f);
  angles = Point3();
}

// Unlike the 2D rebuild, the scale here multiplies the position too: position 3, scale 2 and
// post-translation 1 give 7.
Matrix4 Transform3D::BuildLazy() const {
  Matrix4 m(true);
  m.SetTranslation(position);
  if (scaled) m.Scale(scale);
  else if (rotated) m.Rotate(angles);
  if (!postTranslation.IsZero()) m.Translate(postTranslation);
  return m;
}

void Transform3D::SwitchToMatrix() {
  // Callers invoke this unconditionally; the guard keeps a second call from overwriting the
  // accumulated matrix with the old parts.
  if (!matrixMode) {
    matrix = BuildLazy();
    dirty = false;
    matrixMode = true;
  }
}

void Transform3D::Translate(float x, float y, float z) {
  const Point3 d(x, y, z);
  if (matrixMode) {
    matrix.Translate(d);
    return;
  }
  dirty = true;
  if (rotated || scaled) postTranslation += d;
  else position += d;
}

void Transform3D::Rotate(float x, float y, float z) {
  const Point3 a(x, y, z);
  // Only the first rotation is lazy, since angles about three axes do not simply add. No
  // post-translation test is needed: Translate fills it only after a rotation or scale.
  if (!matrixMode && !rotated && !scaled) {
    dirty = true;
    rotated = true;
    angles += a;
    return;
  }
  SwitchToMatrix();
  matrix.Rotate(a);
}

void Transform3D::Scale(float x, float y, float z) {
  // A non-zero position is allowed, because BuildLazy scales it along with the rest.
  if (!matrixMode && !rotated && postTranslation.IsZero() && x >= 0.0f && y >= 0.0f && z >= 0.0f) {
    dirty = true;
    scaled = true;
    scale = Point3(scale.x * x, scale.y * y, scale.z * z);
    return;
  }
  SwitchToMatrix();
  matrix.Scale(Point3(x, y, z));
}

void Transform3D::Combine(const Transform3D& other) {
  // In matrix mode the other's matrix is current even if GetMatrix was not called on it, so it can
  // be used as is.
  if (other.matrixMode) {
    SwitchToMatrix();
    matrix *= other.matrix;
    return;
  }
  // Replays the parts in the order BuildLazy applies them, which lets this transform stay lazy
  // where its own rules allow.
  if (!other.position.IsZero()) Translate(other.position.x, other.position.y, other.position.z);
  if (other.scaled) Scale(other.scale.x, other.scale.y, other.scale.z);
  if (other.rotated) Rotate(other.angles.x, other.angles.y, other.angles.z);
  if (!other.postTranslation.IsZero())
    Translate(other.postTranslation.x, other.postTranslation.y, other.postTranslation.z);
}

const Matrix4& Transform3D::GetMatrix() {
  if (!matrixMode && dirty) {
    matrix = BuildLazy();
    dirty = false;
  }
  return matrix;
}

// ---------------------------------------------------------------------------------------
// Approach and random numbers

bool Approach(float& value, float step, float target) {
  if (value == target) return true;
  // Written as a negation so that a NaN step is refused too.
  if (!(step > 0.0f)) return false;
  const float distance = std::fabs(value - target);
  // A distance equal to the step is not a snap: from 0 to 1 by 1, value becomes 1 but this call
  // returns false and the next returns true.
  if (distance < step) {
    value = target;
    return true;
  }
  if (value > target) value -= step;
  else value += step;
  return false;
}

namespace {

// Holds the last seed used, not the last hash result.
std::atomic<uint32_t> gSeed{0};

// Depends on the seed alone, so equal seeds repeat equal draws. The unsigned arithmetic wraps
// modulo 2^32 by definition.
uint32_t Hash(uint32_t seed) {
  uint32_t h = (seed ^ 0xBC602Fu) * 0x9E3779B9u;
  h = h ^ (h >> 26) ^ (h << 6);
  h = h * 0x9E3779B9u;
  return h + ((h >> 12) ^ (h << 5));
}

uint32_t NextSeed(uint32_t seed) {
  // With 41 stored, the next unseeded draw uses 42. At the largest value the sum wraps to 0, which
  // is hashed like any other seed.
  if (seed == 0) seed = gSeed.load(std::memory_order_relaxed) + 1;
  gSeed.store(seed, std::memory_order_relaxed);
  return seed;
}

constexpr float kTwoToMinus32 = 2.3283064365386963e-10f;

}  // namespace

float Random01(uint32_t seed) {
  const uint32_t r = Hash(NextSeed(seed));
  const float value = static_cast<float>(r) * kTwoToMinus32;
  // r from 2^32 - 128 up rounds to 1.0; callers rely on [0, 1).
  return value < 1.0f ? value : std::nextafter(1.0f, 0.0f);
}

float RandomRange(float low, float high, uint32_t seed) {
  const uint32_t r = Hash(NextSeed(seed));
  const float span = high - low;
  // Scales the hash over the span and then down by 2^32: for 2 to 6 and r = 2^31 this gives 2, and
  // adding low gives 4. Equal bounds return that bound.
  float value = static_cast<float>(r) * span;
  value = value * kTwoToMinus32;
  value = value + low;
  // Keep the upper bound out, whichever way the range runs.
  if (high > low && value >= high) value = std::nextafter(high, low);
  // Rounding can land on the bound, so the value is moved one float back toward low.
  if (high < low && value <= high) value = std::nextafter(high, low);
  return value;
}

int32_t TruncateToInt(float v) {
  // NaN fails both range tests below, so it must be caught before the cast.
  if (std::isnan(v)) return 0;
  if (v >= 2147483520.0f) return INT32_MAX;  // the largest float below 2^31
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Passing this value back to SetRandomSeed later resumes the sequence at the same next draw.
uint32_t GetRandomSeed() { return gSeed.load(std::memory_order_relaxed); }
void SetRandomSeed(uint32_t seed) { gSeed.store(seed, std::memory_order_relaxed); }

// ---------------------------------------------------------------------------------------
// C library wrappers

float Atan2(float y, float x) { return std::atan2(y, x); }
float Ceil(float v) { return std::ceil(v); }
float Cos(float v) { return std::cos(v); }
float Sin(float v) { return std::sin(v); }
float Abs(float v) { return std::fabs(v); }
float Floor(float v) { return std::floor(v); }
float Sqrt(float v) { return std::sqrt(v); }
// The argument's type picks the precision; an int matches the float and double forms equally and
// does not compile without a cast.
double Cos(double v) { return std::cos(v); }
double Sin(double v) { return std::sin(v); }
double Floor(double v) { return std::floor(v); }
double Log10(double v) { return std::log10(v); }
double Pow(double base, double exponent) { return std::pow(base, exponent); }

}  // namespace math
