/*
 * Tests vectors, matrices, lazy transforms, boxes, stepping, random numbers and float conversion,
 * mostly against small numbers worked out by hand. The 2D and 3D transforms keep simple sequences
 * as separate values and switch to a matrix when a sequence no longer fits, so they are compared
 * with reference matrices multiplied out operation by operation, over random sequences from fixed
 * seeds. The multiplication order differs: Matrix3 puts the newest operation on the left, Matrix4
 * on the right. The random number functions share one global seed, so those tests set it or pass
 * their own.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "corvex/foundation/Math.h"

namespace {

using math::Matrix3;
using math::Matrix4;
using math::Point3;

constexpr float kPi = 3.14159265f;

// Point equality allows a small difference per component: 0.0001 passes and 0.001 does not.
// EXPECT_EQ on whole points is therefore approximate throughout these tests, while on single
// floats it is exact.
TEST(Point3, ApproximateEquality) {
  const Point3 a(1.0f, 2.0f, 3.0f);
  EXPECT_TRUE(a == Point3(1.0001f, 2.0f, 2.9999f));
  EXPECT_FALSE(a != Point3(1.0001f, 2.0f, 2.9999f));
  EXPECT_FALSE(a == Point3(1.001f, 2.0f, 3.0f));
  EXPECT_TRUE(a != Point3(1.0f, 2.0f, 3.001f));
  Point3 b = a + Point3(1, 1, 1);
  EXPECT_EQ(b.x, 2.0f);
  b += Point3(0, 0, 1);
  EXPECT_EQ((b - a).z, 2.0f);
}

// Multiplies component by component, for example 0.25 * 4 = 1 for z.
TEST(Point4, Modulate) {
  math::Point4 c;
  c.Modulate(math::Point4(1, 0.5f, 0.25f, 2), math::Point4(2, 2, 4, 0.5f));
  EXPECT_EQ(c.x, 2.0f);
  EXPECT_EQ(c.y, 1.0f);
  EXPECT_EQ(c.z, 1.0f);
  EXPECT_EQ(c.w, 1.0f);
}

// ---------------------------------------------------------------------------------------
// Matrices

TEST(Matrix4, RowVectorsAndProductOrder) {
  // Passing true starts from the identity; the default constructor gives all zeros, as the end of
  // this test checks.
  Matrix4 t(true);
  t.SetTranslation(Point3(10, 20, 30));
  Matrix4 s(true);
  s.SetScale(Point3(2, 3, 4));
  Point3 p(1, 1, 1);
  (t * s).Transform(p);  // translate first, then scale
  EXPECT_EQ(p, Point3(22, 63, 124));
  // The other order scales first: 1 * 2 + 10 = 12, where translating first gives (1 + 10) * 2 =
  // 22.
  Point3 q;
  (s * t).TransformPoint(Point3(1, 1, 1), q);
  EXPECT_EQ(q, Point3(12, 23, 34));
  Matrix4 m = t;
  m *= s;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], (t * s).m[i]);
  Matrix4 z;
  for (float v : z.m) EXPECT_EQ(v, 0.0f);
}

TEST(Matrix4, RotationTurnsByZThenXThenY) {
  const Point3 angles(0.3f, -1.1f, 0.7f);
  Matrix4 full(true);
  full.SetRotation(angles);
  Matrix4 rz(true), rx(true), ry(true);
  rz.SetRotation(Point3(0, 0, angles.z));
  rx.SetRotation(Point3(angles.x, 0, 0));
  ry.SetRotation(Point3(0, angles.y, 0));
  // Row vectors meet the left factor first, so this product turns by z, then x, then y. The single
  // call rounds differently from two products, hence the tolerance.
  const Matrix4 composed = rz * rx * ry;
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(full.m[i], composed.m[i], 1e-6f) << i;
  // Z alone: the x axis turns toward +y by sin z.
  Point3 p(1, 0, 0);
  rz.Transform(p);
  EXPECT_EQ(p, Point3(std::cos(angles.z), std::sin(angles.z), 0));
}

TEST(Matrix4, ScaleTranslateRotateInPlace) {
  Matrix4 m(true);
  m.SetTranslation(Point3(1, 2, 3));
  // The in-place operations multiply on the right, so they act after what the matrix already does.
  // The translation, held in elements 12 to 14, is scaled too: 1 becomes 2, and z goes from 3 to 6
  // and then to 7 with the next translation.
  m.Scale(Point3(2, 2, 2));
  EXPECT_EQ(m.m[12], 2.0f);
  EXPECT_EQ(m.m[15], 1.0f);
  m.Translate(Point3(1, 1, 1));
  EXPECT_EQ(m.m[14], 7.0f);
  Matrix4 r(true);
  r.SetRotation(Point3(0.5f, 0.25f, -0.75f));
  const Matrix4 expected = m * r;
  m.Rotate(Point3(0.5f, 0.25f, -0.75f));
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], expected.m[i], 1e-5f) << i;
}

// ---------------------------------------------------------------------------------------
// Transform2D against an explicit composition: every operation M := Op x M.

Matrix3 Op2(int kind, float a, float b) {
  // Kind 0 translates by (a, b), 1 rotates by a and ignores b, and any other kind scales by (a,
  // b). The offsets sit in the third column, so points are column vectors here, unlike with
  // Matrix4.
  Matrix3 m;
  m.SetIdentity();
  if (kind == 0) {
    m.m[2] = a;
    m.m[5] = b;
  } else if (kind == 1) {
    m.m[0] = std::cos(a);
    m.m[1] = std::sin(a);
    m.m[3] = -std::sin(a);
    m.m[4] = std::cos(a);
  } else {
    m.m[0] = a;
    m.m[4] = b;
  }
  return m;
}

// Evaluates the separate values by hand: add the position, then scale or rotate, then add the post
// offset. Scaling and rotation exclude each other, as the lazy form holds just one of them. Valid
// only while matrixMode is false.
void ApplyLazy2D(const math::Transform2D& t, float x, float y, float& ox, float& oy) {
  float px = x + t.positionX, py = y + t.positionY;
  if (t.scaled) {
    px *= t.scaleX;
    py *= t.scaleY;
  } else if (t.rotated) {
    const float c = std::cos(t.angle), s = std::sin(t.angle);
    const float rx = c * px + s * py, ry = -s * px + c * py;
    px = rx;
    py = ry;
  }
  ox = px + t.postX;
  oy = py + t.postY;
}

struct Op {
  int kind;
  float a, b;
};

std::string Describe(const std::vector<Op>& ops) {
  std::string s;
  for (const Op& o : ops)
    s += (o.kind == 0 ? "T(" : o.kind == 1 ? "R(" : "S(") + std::to_string(o.a) + "," + std::to_string(o.b) + ") ";
  return s;
}

// Runs the same operations on a transform and on a reference matrix, then compares where both send
// a few points.
void Check2D(const std::vector<Op>& ops) {
  math::Transform2D t;
  Matrix3 reference;
  reference.SetIdentity();
  for (const Op& o : ops) {
    if (o.kind == 0) t.Translate(o.a, o.b);
    if (o.kind == 1) t.Rotate(o.a);
    if (o.kind == 2) t.Scale(o.a, o.b);
    // Multiplying on the left makes the newest operation act last on a column vector.
    reference = Op2(o.kind, o.a, o.b) * reference;
  }
  // Read before GetMatrix is called, so the flag reflects the operations alone.
  const bool lazy = !t.matrixMode;
  const Matrix3 m = t.GetMatrix();
  // The origin and the two unit points fix an affine map of the plane; the fourth is an ordinary
  // point off the axes.
  for (const auto& p : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {-7.5f, 3.25f}}) {
    float ex, ey, gx, gy;
    reference.TransformPoint(p.first, p.second, ex, ey);
    m.TransformPoint(p.first, p.second, gx, gy);
    // Rounding errors grow with the coordinates, so the tolerance does too: for an expected (50,
    // 50) it is 0.002 * 101, about 0.2.
    const float tol = 2e-3f * (1.0f + std::fabs(ex) + std::fabs(ey));
    EXPECT_NEAR(gx, ex, tol) << Describe(ops);
    EXPECT_NEAR(gy, ey, tol) << Describe(ops);
    if (lazy) {
      float lx, ly;
      ApplyLazy2D(t, p.first, p.second, lx, ly);
      EXPECT_NEAR(lx, ex, tol) << "lazy " << Describe(ops);
      EXPECT_NEAR(ly, ey, tol) << "lazy " << Describe(ops);
    }
  }
}

// Makes one to six operations. Factors stay between 0.25 and 2 in size, apart from an exact -1, so
// six scalings enlarge by 64 at most and the tolerance stays meaningful.
std::vector<Op> RandomOps(std::mt19937& rng, bool allowMirror) {
  std::uniform_int_distribution<int> length(1, 6), kind(0, 2), sign(0, 3);
  std::uniform_real_distribution<float> offset(-50, 50), angle(-kPi, kPi), factor(0.25f, 2.0f);
  std::vector<Op> ops(static_cast<size_t>(length(rng)));
  for (Op& o : ops) {
    o.kind = kind(rng);
    if (o.kind == 0) {
      o.a = offset(rng);
      o.b = offset(rng);
    } else if (o.kind == 1) {
      o.a = angle(rng);
      o.b = 0;
    } else {
      o.a = factor(rng);
      o.b = factor(rng);
      // A quarter of the scalings get exactly -1 in x, the mirror that the lazy form can hold. The
      // next line draws again, so the y factor may be negated as well.
      if (allowMirror && sign(rng) == 0) o.a = -1.0f;
      if (sign(rng) == 1) o.b = -o.b;
    }
  }
  return ops;
}

TEST(Transform2D, LazyAndMatrixFormsMatchExplicitComposition) {
  // A fixed seed makes a failing sequence come back on the next run.
  std::mt19937 rng(1234);
  for (int i = 0; i < 500; ++i) Check2D(RandomOps(rng, true));
}

TEST(Transform2D, EdgeSequences) {
  // Order matters: rotating takes (1, 0) to (0, -1) and the move ends at (10, -1). Moving first
  // gives (11, 0), which turns to (0, -11).
  Check2D({{1, kPi / 2, 0}, {0, 10, 0}});                // rotate, then translate
  Check2D({{0, 10, 0}, {1, kPi / 2, 0}});                // translate, then rotate
  Check2D({{1, 0.5f, 0}, {0, 10, -4}, {1, -1.25f, 0}});  // rotate, translate, rotate
  Check2D({{2, -1, 1}, {0, 3, 4}, {2, 2, 3}});
}

TEST(Transform2D, RotateTranslateRotateSwitchesToMatrix) {
  math::Transform2D t;
  t.Rotate(0.5f);
  t.Translate(10, 0);
  EXPECT_FALSE(t.matrixMode);
  // One rotation with an offset before and after it fits the separate values. A second rotation
  // would have to turn the later offset as well, so it needs the matrix.
  t.Rotate(0.25f);
  EXPECT_TRUE(t.matrixMode);
}

TEST(Transform2D, MirrorStaysLazyOnce) {
  math::Transform2D t;
  t.Scale(-1, 1);
  EXPECT_FALSE(t.matrixMode);
  EXPECT_EQ(t.GetScaleX(), -1.0f);
  t.Scale(-1, 1);
  EXPECT_TRUE(t.matrixMode);
  math::Transform2D u;
  // Mirroring y is not kept lazily, not even as the first operation.
  u.Scale(1, -1);
  EXPECT_TRUE(u.matrixMode);
  math::Transform2D v;
  v.Translate(1, 0);
  v.Scale(2, 2);  // scaling a moved point needs the matrix
  EXPECT_TRUE(v.matrixMode);
}

TEST(Transform2D, RotateDegreesAndReset) {
  math::Transform2D t;
  t.RotateDegrees(180);
  EXPECT_EQ(t.angle, 3.1415927f);
  // The lazy form cannot hold a rotation and a scale together.
  t.Scale(2, 2);
  EXPECT_TRUE(t.matrixMode);
  t.Reset();
  EXPECT_FALSE(t.matrixMode);
  const Matrix3& m = t.GetMatrix();
  // Of the nine elements, 0, 4 and 8 form the diagonal, and just these divide by 4.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(m.m[i], (i % 4 == 0) ? 1.0f : 0.0f);
}

TEST(Transform2D, CopyCopiesEverything) {
  math::Transform2D a;
  a.Rotate(0.5f);
  a.Translate(1, 2);
  // The second rotation puts the source into matrix mode, so the copy has to carry the matrix and
  // the mode.
  a.Rotate(0.5f);
  math::Transform2D b = a;
  for (int i = 0; i < 9; ++i) EXPECT_EQ(a.GetMatrix().m[i], b.GetMatrix().m[i]);
}

// ---------------------------------------------------------------------------------------
// Transform3D against an explicit composition: every operation M := M x Op.

Matrix4 Op3(int kind, const Point3& v) {
  // For kind 1 the vector holds three angles. The kinds must match those in Apply, or reference
  // and transform would run different operations.
  Matrix4 m(true);
  if (kind == 0) m.SetTranslation(v);
  if (kind == 1) m.SetRotation(v);
  if (kind == 2) m.SetScale(v);
  return m;
}

struct Op3D {
  int kind;
  Point3 v;
};

void Check3D(const std::vector<Op3D>& ops, const math::Transform3D& t, const Matrix4& reference, const char* what) {
  // GetMatrix is called on a copy, which leaves the caller's transform as it was.
  math::Transform3D copy = t;
  const Matrix4 m = copy.GetMatrix();
  // The origin and three unit points fix an affine map of space; the last point is an ordinary
  // one.
  for (const Point3& p : {Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1), Point3(-3, 5.5f, 2)}) {
    Point3 e, g;
    reference.TransformPoint(p, e);
    m.TransformPoint(p, g);
    const float tol = 2e-3f * (1.0f + std::fabs(e.x) + std::fabs(e.y) + std::fabs(e.z));
    // The failure text ends with the number of operations, for example "sequence 4".
    EXPECT_NEAR(g.x, e.x, tol) << what << ops.size();
    EXPECT_NEAR(g.y, e.y, tol) << what << ops.size();
    EXPECT_NEAR(g.z, e.z, tol) << what << ops.size();
  }
}

std::vector<Op3D> RandomOps3D(std::mt19937& rng) {
  std::uniform_int_distribution<int> length(1, 6), kind(0, 2), sign(0, 4);
  std::uniform_real_distribution<float> offset(-50, 50), angle(-kPi, kPi), factor(0.25f, 2.0f);
  std::vector<Op3D> ops(static_cast<size_t>(length(rng)));
  for (Op3D& o : ops) {
    o.kind = kind(rng);
    if (o.kind == 0) o.v = Point3(offset(rng), offset(rng), offset(rng));
    if (o.kind == 1) o.v = Point3(angle(rng), angle(rng), angle(rng));
    if (o.kind == 2) {
      o.v = Point3(factor(rng), factor(rng), factor(rng));
      // One scaling in five mirrors y, so negative factors are covered too.
      if (sign(rng) == 0) o.v.y = -o.v.y;
    }
  }
  return ops;
}

void Apply(math::Transform3D& t, const Op3D& o) {
  if (o.kind == 0) t.Translate(o.v.x, o.v.y, o.v.z);
  if (o.kind == 1) t.Rotate(o.v.x, o.v.y, o.v.z);
  if (o.kind == 2) t.Scale(o.v.x, o.v.y, o.v.z);
}

TEST(Transform3D, LazyAndMatrixFormsMatchExplicitComposition) {
  std::mt19937 rng(99);
  for (int i = 0; i < 500; ++i) {
    const std::vector<Op3D> ops = RandomOps3D(rng);
    math::Transform3D t;
    Matrix4 reference(true);
    for (const Op3D& o : ops) {
      Apply(t, o);
      // Row vectors need the newest operation on the right to make it act last.
      reference = reference * Op3(o.kind, o.v);
    }
    Check3D(ops, t, reference, "sequence ");
  }
}

TEST(Transform3D, CombineAppliesTheOtherAfterThisOne) {
  std::mt19937 rng(7);
  for (int i = 0; i < 300; ++i) {
    const std::vector<Op3D> first = RandomOps3D(rng), second = RandomOps3D(rng);
    math::Transform3D a, b;
    Matrix4 ra(true), rb(true);
    for (const Op3D& o : first) {
      Apply(a, o);
      ra = ra * Op3(o.kind, o.v);
    }
    for (const Op3D& o : second) {
      Apply(b, o);
      rb = rb * Op3(o.kind, o.v);
    }
    // Combining must equal the product ra * rb, so points pass through this transform first and
    // then the other. The random sequences can leave either side lazy or in matrix mode.
    a.Combine(b);
    Check3D(first, a, ra * rb, "combined ");
  }
}

TEST(Transform3D, SecondRotateSwitchesToMatrix) {
  math::Transform3D t;
  EXPECT_EQ(t.GetMatrix().m[0], 1.0f);  // identity at first
  EXPECT_EQ(t.GetMatrix().m[15], 1.0f);
  t.Rotate(0.1f, 0, 0);
  EXPECT_FALSE(t.matrixMode);
  t.Rotate(0, 0.2f, 0);
  EXPECT_TRUE(t.matrixMode);
  t.Reset();
  EXPECT_FALSE(t.matrixMode);
  // Scaling and then translating stays lazy: (1, 1, 1) becomes (2, 2, 2) and moves to (3, 4, 5).
  t.Scale(2, 2, 2);
  t.Translate(1, 2, 3);
  EXPECT_FALSE(t.matrixMode);
  Point3 p(1, 1, 1);
  t.GetMatrix().Transform(p);
  EXPECT_EQ(p, Point3(3, 4, 5));
}

// ---------------------------------------------------------------------------------------
// Boxes

TEST(AABox, CornersAndMerging) {
  // A new box is inside out, with min at the largest float and max at its negative. Any ordinary
  // first point therefore replaces both ends, with no special case for an empty box.
  math::AABox box;
  EXPECT_EQ(box.min.x, FLT_MAX);
  EXPECT_EQ(box.max.z, -FLT_MAX);
  box.AddPoint(Point3(1, 2, 3));
  EXPECT_EQ(box.min, Point3(1, 2, 3));
  EXPECT_EQ(box.max, Point3(1, 2, 3));
  box.AddPoint(Point3(-1, 5, 0));
  // Corners 0 to 3 go round the face at the smallest y, and 4 to 7 repeat that round at the
  // largest y.
  const Point3 expected[8] = {{-1, 2, 0}, {-1, 2, 3}, {1, 2, 3}, {1, 2, 0},
                              {-1, 5, 0}, {-1, 5, 3}, {1, 5, 3}, {1, 5, 0}};
  for (int i = 0; i < 8; ++i) {
    Point3 c;
    box.GetCorner(i, c);
    EXPECT_EQ(c, expected[i]) << i;
    for (int j = 0; j < i; ++j) {
      Point3 d;
      box.GetCorner(j, d);
      EXPECT_NE(c, d);
    }
  }
  // Starts away from zero, so the check proves that a corner index out of range writes the origin
  // and does not leave the argument alone.
  Point3 outside(9, 9, 9);
  box.GetCorner(8, outside);
  EXPECT_EQ(outside, Point3(0, 0, 0));
  box.GetCorner(-1, outside);
  EXPECT_EQ(outside, Point3(0, 0, 0));

  // Merging into an empty box gives the other box unchanged, for the same reason as with a first
  // point.
  math::AABox empty;
  empty.Merge(box);
  EXPECT_EQ(empty.min, box.min);
  EXPECT_EQ(empty.max, box.max);
  math::AABox copy;
  copy = box;
  EXPECT_EQ(copy.max, Point3(1, 5, 3));
}

// ---------------------------------------------------------------------------------------
// Approach and random numbers

TEST(Approach, StepsAndArrival) {
  // Arrival is reported only when the distance is smaller than the step. From 0.5 a step of 0.5
  // lands on 1.0 but still returns false; the next call finds distance 0 and returns true.
  float v = 0.0f;
  EXPECT_FALSE(math::Approach(v, 0.5f, 1.0f));
  EXPECT_EQ(v, 0.5f);
  EXPECT_FALSE(math::Approach(v, 0.5f, 1.0f));  // distance equal to the step
  EXPECT_EQ(v, 1.0f);
  EXPECT_TRUE(math::Approach(v, 0.5f, 1.0f));
  float down = 1.0f;
  EXPECT_TRUE(math::Approach(down, 0.75f, 0.5f));  // closer than a step: snaps
  EXPECT_EQ(down, 0.5f);
  float w = 2.0f;
  EXPECT_FALSE(math::Approach(w, 0.5f, 0.0f));
  EXPECT_EQ(w, 1.5f);
  // A zero, negative or NaN step leaves the value alone and never reports arrival.
  for (float step : {0.0f, -1.0f, std::nanf("")}) {
    float s = 3.0f;
    EXPECT_FALSE(math::Approach(s, step, 4.0f));
    EXPECT_EQ(s, 3.0f);
  }
}

TEST(Random, ReferenceValuesAndSeeds) {
  // An argument of 0 advances the stored seed by one and uses it; any other argument becomes the
  // seed itself. That is why the call after Random01(5) uses seed 6. Each result depends on the
  // seed alone, so asking for 5 twice gives the same number.
  math::SetRandomSeed(0);                              // the start state
  EXPECT_EQ(math::Random01(0), 0.12771166861057281f);  // seed 1
  EXPECT_EQ(math::GetRandomSeed(), 1u);
  EXPECT_EQ(math::Random01(0), 0.44449982047080994f);   // seed 2
  EXPECT_EQ(math::Random01(0), 0.050638679414987564f);  // seed 3
  EXPECT_EQ(math::Random01(5), 0.8516432046890259f);
  EXPECT_EQ(math::Random01(0), 0.18519438803195953f);  // seed 6
  EXPECT_EQ(math::Random01(12345), 0.08874809741973877f);
  EXPECT_EQ(math::Random01(0xFFFFFFFFu), 0.7672086358070374f);
  EXPECT_EQ(math::Random01(5), math::Random01(5));
  EXPECT_EQ(math::GetRandomSeed(), 5u);
}

TEST(Random, NeverReachesTheUpperBound) {
  // This seed hashes to 0xFFFFFFA2, which rounds to 2^32 as a float.
  const uint32_t kTopSeed = 26244664u;
  // The hash is 94 below 2^32, where floats lie 256 apart, so it rounds up and plain scaling would
  // give exactly 1. The result must be the largest float below 1 instead.
  const float top = math::Random01(kTopSeed);
  EXPECT_LT(top, 1.0f);
  EXPECT_EQ(top, std::nextafter(1.0f, 0.0f));
  EXPECT_LT(math::RandomRange(2.0f, 3.0f, kTopSeed), 3.0f);
  // With the bounds swapped, the second one is still never reached. Equal bounds return that
  // bound.
  EXPECT_GT(math::RandomRange(3.0f, 2.0f, kTopSeed), 2.0f);
  EXPECT_EQ(math::RandomRange(4.0f, 4.0f, kTopSeed), 4.0f);
  math::SetRandomSeed(0);
  for (int i = 0; i < 10000; ++i) {
    const float r = math::Random01();
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
  }
}

TEST(Random, RangeFormula) {
  // float(r) * (high - low) * 2^-32 + low for seed 1 (r = 0x20B1B623).
  const float expected = static_cast<float>(0x20B1B623u) * 10.0f * 2.3283064365386963e-10f + -5.0f;
  // The comparison is exact, so the expected value multiplies in the order of the formula; another
  // order could change the last bit. Seed 1 lies about 0.1277 into the range, which gives roughly
  // -3.723.
  EXPECT_EQ(math::RandomRange(-5.0f, 5.0f, 1), expected);
  EXPECT_EQ(math::GetRandomSeed(), 1u);
}

// Damaged data (a level's tower id of 3e9, NaN) must give an int, not undefined behaviour.
TEST(TruncateToInt, ClampsWhatNoIntHolds) {
  // Fractions are cut toward zero and NaN gives 0. Clamping starts at 2147483520, the largest
  // float below 2^31, which already yields INT32_MAX; the next float down, 2147483392, converts
  // unchanged. At the lower end -2^31 is itself a valid int.
  const struct {
    float in;
    int32_t out;
  } cases[] = {
      {2.9f, 2},
      {-2.9f, -2},
      {3e9f, INT32_MAX},
      {-3e9f, INT32_MIN},
      {INFINITY, INT32_MAX},
      {-INFINITY, INT32_MIN},
      {NAN, 0},
      {2147483520.0f, INT32_MAX},
      {2147483392.0f, 2147483392},
      {-2147483648.0f, INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(math::TruncateToInt(c.in), c.out) << c.in;
}

// Calls with and without the f suffix reach the float and the double forms. The inputs have
// results that can be compared exactly.
TEST(MathWrappers, CallTheLibrary) {
  EXPECT_EQ(math::Atan2(1.0f, 1.0f), std::atan2(1.0f, 1.0f));
  EXPECT_EQ(math::Ceil(1.2f), 2.0f);
  EXPECT_EQ(math::Floor(-1.2f), -2.0f);
  EXPECT_EQ(math::Abs(-3.0f), 3.0f);
  EXPECT_EQ(math::Sqrt(9.0f), 3.0f);
  EXPECT_EQ(math::Sin(0.0f), 0.0f);
  EXPECT_EQ(math::Cos(0.0f), 1.0f);
  EXPECT_EQ(math::Cos(0.0), 1.0);
  EXPECT_EQ(math::Sin(0.0), 0.0);
  EXPECT_EQ(math::Floor(2.5), 2.0);
  EXPECT_EQ(math::Log10(1000.0), 3.0);
  EXPECT_EQ(math::Pow(2.0, 10.0), 1024.0);
}

}  // namespace
