#pragma once

#include <cstdint>

// Single-precision math of the engine: points, colours, matrices, boxes, rectangles, the
// lazily built 2D and 3D transforms, a move-toward step, the hashed random generator and
// float wrappers of the C library. Angles are radians unless a name says degrees.
namespace math {

// Components closer than this count as equal; the same tolerance decides whether a
// transform component is applied at all.
constexpr float kPointEpsilon = 2e-4f;

struct Point3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Point3() = default;
  constexpr Point3(float px, float py, float pz) : x(px), y(py), z(pz) {}

  bool operator==(const Point3& o) const;
  bool operator!=(const Point3& o) const { return !(*this == o); }
  Point3 operator+(const Point3& o) const { return Point3(x + o.x, y + o.y, z + o.z); }
  Point3 operator-(const Point3& o) const { return Point3(x - o.x, y - o.y, z - o.z); }
  Point3& operator+=(const Point3& o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  bool IsZero() const { return *this == Point3(); }
};

// Colours (r, g, b, a) and shader constants.
struct Point4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  constexpr Point4() = default;
  constexpr Point4(float px, float py, float pz, float pw) : x(px), y(py), z(pz), w(pw) {}

  // Each component becomes the product of the two points' components.
  void Modulate(const Point4& a, const Point4& b);
};

struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  constexpr Rect() = default;
  constexpr Rect(float px, float py, float w, float h) : x(px), y(py), width(w), height(h) {}
};

// 3 x 3 by rows, applied to column vectors: (x, y) -> (m0 x + m1 y + m2, m3 x + m4 y + m5).
struct Matrix3 {
  float m[9] = {};

  void SetIdentity();
  // this x other.
  Matrix3 operator*(const Matrix3& other) const;
  void TransformPoint(float x, float y, float& outX, float& outY) const;
};

// 4 x 4 by rows, applied to row vectors: p' = p x M, translation in m12, m13, m14.
// A product A x B applies A first, then B.
struct Matrix4 {
  float m[16];

  // The identity when asked; otherwise all zeros.
  explicit Matrix4(bool identity = false);
  Matrix4(const Matrix4& other);
  Matrix4& operator=(const Matrix4& other);

  Matrix4 operator*(const Matrix4& other) const;
  Matrix4& operator*=(const Matrix4& other);

  void SetIdentity();
  void SetScale(const Point3& s);          // m0, m5, m10 only
  void SetTranslation(const Point3& t);    // m12, m13, m14 only
  void SetRotation(const Point3& angles);  // the 3 x 3 part: roll (z), pitch (x), yaw (y)
  void Scale(const Point3& s);             // this := this x diag(s)
  void Translate(const Point3& t);         // m12.. += t
  void Rotate(const Point3& angles);       // this := this x R(angles), 3 x 3 part only

  void Transform(Point3& p) const;
  void TransformPoint(const Point3& in, Point3& out) const;
};

struct AABox {
  Point3 min;
  Point3 max;

  AABox() { Reset(); }
  void Reset();  // the empty box: min = +max float, max = -max float
  void AddPoint(const Point3& p);
  void Merge(const AABox& other);
  // Corners 0-7 (see the table in the .cpp); any other index gives (0, 0, 0).
  void GetCorner(int index, Point3& out) const;
  bool IsEmpty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
};

// The 2D transform of draw commands. Operations compose in call order. It stays in a lazy
// form (position, one rotation or one scale, post-translation: p -> post + X(p + position))
// while it can, and switches to a full matrix otherwise. Draw commands may read the lazy
// parts directly while matrixMode is off.
class Transform2D {
 public:
  Transform2D();

  void Reset();
  void Translate(float dx, float dy);
  void Rotate(float radians);
  void RotateDegrees(float degrees);
  void Scale(float sx, float sy);
  const Matrix3& GetMatrix();

  float GetScaleX() const { return scaleX; }
  float GetScaleY() const { return scaleY; }

  Matrix3 matrix;
  bool dirty = true;
  bool matrixMode = false;
  bool rotated = false;
  bool scaled = false;
  float positionX = 0.0f;
  float positionY = 0.0f;
  float postX = 0.0f;
  float postY = 0.0f;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  float angle = 0.0f;

 private:
  bool PostIsZero() const;
  void Rebuild();
  void SwitchToMatrix();
};

// The layers' 3D transform, row vectors (M := M x Op); lazy form p -> (p + position) X + post.
class Transform3D {
 public:
  Transform3D();

  void Reset();
  void Translate(float x, float y, float z);
  void Rotate(float x, float y, float z);
  void Scale(float x, float y, float z);
  // Applies the other transform after this one.
  void Combine(const Transform3D& other);
  const Matrix4& GetMatrix();

  bool matrixMode = false;
  bool rotated = false;
  bool scaled = false;
  Point3 position;
  Point3 postTranslation;
  Point3 scale{1.0f, 1.0f, 1.0f};
  Point3 angles;
  Matrix4 matrix;
  bool dirty = true;

 private:
  Matrix4 BuildLazy() const;
  void SwitchToMatrix();
};

// Moves value toward target by step; true once it is there. A distance smaller than the
// step snaps to the target. A step <= 0 leaves the value.
bool Approach(float& value, float step, float target);

// Hashed generator over one global seed. Seed 0 continues the sequence (stored seed + 1);
// any other seed is used and stored. Random01 lies in [0, 1); RandomRange below high.
float Random01(uint32_t seed = 0);
float RandomRange(float low, float high, uint32_t seed = 0);
uint32_t GetRandomSeed();
void SetRandomSeed(uint32_t seed);

// Toward zero like a cast, but a value past the int range (damaged data) is clamped and
// NaN gives 0 instead of undefined behaviour.
int32_t TruncateToInt(float v);

float Atan2(float y, float x);
float Ceil(float v);
float Cos(float v);
float Sin(float v);
float Abs(float v);
float Floor(float v);
float Sqrt(float v);
double Cos(double v);
double Sin(double v);
double Floor(double v);
double Log10(double v);
double Pow(double base, double exponent);

}  // namespace math
