#include "core/kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/expect_near.h"

namespace {

using test_support::ExpectNear;

// Taken during static initialisation, before anything can have called SelectKernels.
const IntersectLineEllipsoidFn kLineKernelAtStart = g_IntersectLineEllipsoid;
const IntersectRayTriangleFn kRayKernelAtStart = g_IntersectRayTriangle;
const NextFaceHitFn kFaceSearchAtStart = g_NextFaceHit;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Version {
  const char* name;
  KernelChoice choice;
  SolveQuadraticFn solveQuadratic;  // the quadratic routine the choice's line test uses
};

constexpr Version kVersions[] = {
    {"Plain", KernelChoice::Plain, SolveQuadraticPlain},
    {"Sse", KernelChoice::Sse, SolveQuadraticSse},
    {"Sse2", KernelChoice::Sse2, SolveQuadraticSse},
};

void PrintTo(const Version& version, std::ostream* os) { *os << version.name; }

// Each case runs on the kernels a processor of that kind is given, through the pointers.
class Kernels : public testing::TestWithParam<Version> {
 protected:
  void SetUp() override { SelectKernels(GetParam().choice); }
};

INSTANTIATE_TEST_SUITE_P(Versions, Kernels, testing::ValuesIn(kVersions),
                         [](const testing::TestParamInfo<Version>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

TEST(KernelSelection, StartsPlainAndFollowsTheChoice) {
  EXPECT_EQ(kLineKernelAtStart, &IntersectLineEllipsoidPlain);
  EXPECT_EQ(kRayKernelAtStart, &IntersectRayTrianglePlain);
  EXPECT_EQ(kFaceSearchAtStart, &NextFaceHitPlain);

  EXPECT_EQ(KernelChoiceFor(true, true), KernelChoice::Sse2);
  EXPECT_EQ(KernelChoiceFor(true, false), KernelChoice::Sse2);
  EXPECT_EQ(KernelChoiceFor(false, true), KernelChoice::Sse);
  EXPECT_EQ(KernelChoiceFor(false, false), KernelChoice::Plain);

  const struct {
    KernelChoice choice;
    IntersectLineEllipsoidFn line;
    IntersectRayTriangleFn ray;
    NextFaceHitFn faceSearch;
  } cases[] = {
      {KernelChoice::Sse2, IntersectLineEllipsoidSse, IntersectRayTriangleSse, NextFaceHitSse},
      {KernelChoice::Plain, IntersectLineEllipsoidPlain, IntersectRayTrianglePlain, NextFaceHitPlain},
      {KernelChoice::Sse, IntersectLineEllipsoidSse, IntersectRayTriangleSse, NextFaceHitSse},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.choice));
    SelectKernels(c.choice);
    EXPECT_EQ(g_IntersectLineEllipsoid, c.line);
    EXPECT_EQ(g_IntersectRayTriangle, c.ray);
    EXPECT_EQ(g_NextFaceHit, c.faceSearch);
  }
}

TEST_P(Kernels, SolveQuadraticRootsAndRefusals) {
  constexpr float kUntouched = 12345.0f;
  const struct {
    const char* name;
    float a, b, c;
    int result;
    float r1, r2;  // kUntouched when nothing may be written
  } cases[] = {
      {"two roots, larger first", 1, -3, 2, kLineCrosses, 2, 1},
      {"negative a turns the order", -1, 0, 4, kLineCrosses, -2, 2},
      {"double root", 1, 2, 1, kLineTouches, -1, -1},
      {"signed zeros make a zero discriminant", 1, -0.0f, -0.0f, kLineTouches, 0, 0},
      {"no real root", 1, 0, 1, kLineMisses, kUntouched, kUntouched},
      {"discriminant just below zero", 1, 1, 0.25000003f, kLineMisses, kUntouched, kUntouched},
      {"zero a", 0, 2, 1, kLineMisses, kUntouched, kUntouched},
      {"negative zero a", -0.0f, 2, -1, kLineMisses, kUntouched, kUntouched},
      {"NaN coefficient", 1, kNaN, 0, kLineMisses, kUntouched, kUntouched},
      {"NaN a", kNaN, 1, 1, kLineMisses, kUntouched, kUntouched},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    float r1 = kUntouched, r2 = kUntouched;
    EXPECT_EQ(GetParam().solveQuadratic(c.a, c.b, c.c, r1, r2), c.result);
    EXPECT_EQ(r1, c.r1);
    EXPECT_EQ(r2, c.r2);
  }
}

TEST_P(Kernels, LineAgainstEllipsoid) {
  const float kExact = 0;
  const Ellipsoid sphere{{10, 20, 30}, {2, 2, 2}};
  const Ellipsoid egg{{5, -3, 7}, {2, 3, 4}};
  const struct {
    const char* name;
    Vector3 p0, p1;
    Ellipsoid ellipsoid;
    int result;
    PointPair points;  // the crossing with the larger z comes first
    float tolerance;
  } cases[] = {
      {"through a sphere's centre along z", {10, 20, 0}, {10, 20, 100}, sphere, kLineCrosses,
       {{10, 20, 32}, {10, 20, 28}}, kExact},
      {"the same line run backwards", {10, 20, 100}, {10, 20, 0}, sphere, kLineCrosses,
       {{10, 20, 32}, {10, 20, 28}}, kExact},
      {"touching the side", {7, -3, -10}, {7, -3, 10}, egg, kLineTouches,
       {{7, -3, 7}, {7, -3, 7}}, kExact},
      {"passing beside", {7.5f, -3, -10}, {7.5f, -3, 10}, egg, kLineMisses, {}, kExact},
      // Along the diagonal of axes (1, 2, 3): crossings at centre ± (1, 2, 3) ÷ √3.
      {"oblique through the centre", {-1, -5, -9}, {9, 15, 21}, {{4, 5, 6}, {1, 2, 3}},
       kLineCrosses, {{4.577350f, 6.154701f, 7.732051f}, {3.422650f, 3.845299f, 4.267949f}},
       1e-4f},
      // Level lines are taken as rising 1e-10, so the crossings come out at z ≈ 0.
      {"level line", {-5, 1, 0}, {6, 1, 0}, {{3, 1, 0}, {2, 2, 2}}, kLineCrosses,
       {{5, 1, 0}, {1, 1, 0}}, 1e-3f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PointPair out{{9, 9, 9}, {9, 9, 9}};
    EXPECT_EQ(g_IntersectLineEllipsoid(c.p0, c.p1, c.ellipsoid, out), c.result);
    ExpectNear(out.first, c.points.first, c.tolerance);
    ExpectNear(out.second, c.points.second, c.tolerance);
  }
}

TEST_P(Kernels, RayAgainstTriangle) {
  struct Triangle {
    Vector3 v0, v1, v2;
  };
  // A piece of level land, corners clockwise seen from above: (v1 − v0) × (v2 − v0) points up.
  const Triangle land{{0, 0, 0}, {0, 0, 10}, {10, 0, 0}};
  // So small that its determinant only reaches 0.0001 with a long direction.
  const Triangle speck{{0, 0, 0}, {0, 0, 0.001f}, {0.001f, 0, 0}};
  const Vector3 down{0, -300, 0};
  const struct {
    const char* name;
    Triangle triangle;
    Vector3 origin, direction;
    bool hit;
    float t = 0, u = 0, v = 0;  // only for hits
    Vector3 point = {};
  } cases[] = {
      {"from 100 above", land, {2, 100, 3}, down, true, 1 / 3.0f, 0.3f, 0.2f, {2, 0, 3}},
      {"from just above", land, {2, 1, 3}, down, true, 1 / 300.0f, 0.3f, 0.2f, {2, 0, 3}},
      {"from 299 above", land, {2, 299, 3}, down, true, 299 / 300.0f, 0.3f, 0.2f, {2, 0, 3}},
      {"behind the origin", land, {2, -50, 3}, down, true, -1 / 6.0f, 0.3f, 0.2f, {2, 0, 3}},
      {"corner v0", land, {0, 100, 0}, down, true, 1 / 3.0f, 0, 0, {0, 0, 0}},
      {"corner v1", land, {0, 100, 10}, down, true, 1 / 3.0f, 1, 0, {0, 0, 10}},
      {"corner v2", land, {10, 100, 0}, down, true, 1 / 3.0f, 0, 1, {10, 0, 0}},
      {"edge v0-v1", land, {0, 100, 5}, down, true, 1 / 3.0f, 0.5f, 0, {0, 0, 5}},
      {"edge v0-v2", land, {5, 100, 0}, down, true, 1 / 3.0f, 0, 0.5f, {5, 0, 0}},
      {"edge v1-v2", land, {5, 100, 5}, down, true, 1 / 3.0f, 0.5f, 0.5f, {5, 0, 5}},
      // These zeros make the first weight come out as −0, which still counts as zero.
      {"corner v0, signed zeros", land, {-0.0f, 100, -0.0f}, {0, -300, -0.0f}, true, 1 / 3.0f,
       0, 0, {0, 0, 0}},
      {"from below", land, {2, -100, 3}, {0, 300, 0}, false},
      {"past the far edge", land, {8, 100, 8}, down, false},
      {"past the v0-v1 edge", land, {-1, 100, 3}, down, false},
      {"past the v0-v2 edge", land, {2, 100, -1}, down, false},
      {"edge-on", land, {2, 0, -5}, {0, 0, 300}, false},
      {"NaN origin", land, {kNaN, 100, 3}, down, false},
      {"speck, short direction", speck, {0.0002f, 1, 0.0003f}, {0, -1, 0}, false},
      {"speck, long direction", speck, {0.0002f, 1, 0.0003f}, down, true, 1 / 300.0f, 0.3f,
       0.2f, {0.0002f, 0, 0.0003f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    float t = 0, u = 0, v = 0;
    Vector3 point;
    const Triangle& tri = c.triangle;
    ASSERT_EQ(g_IntersectRayTriangle(c.origin, c.direction, tri.v0, tri.v1, tri.v2, t, u, v, point),
              c.hit);
    if (!c.hit) continue;
    EXPECT_NEAR(t, c.t, 1e-6f);
    EXPECT_NEAR(u, c.u, 1e-6f);
    EXPECT_NEAR(v, c.v, 1e-6f);
    ExpectNear(point, c.point, 1e-4f);
  }
}

namespace {

// A value worked out in double together with a running bound on how far a single-precision
// evaluation of the same expression can stray from it: the errors carried in by the operands
// plus one rounding of the result per operation (FLT_EPSILON is twice the unit roundoff, so
// this already allows for the two roundings of a multiplication by a reciprocal). The plain
// version rounds less often and stays inside the same bound. kSlack covers what first-order
// bookkeeping leaves out; a formula slip in one version is off by far more than that.
struct Bounded {
  double value = 0;
  double error = 0;
};

constexpr double kSlack = 2;

double ErrorOf(const Bounded& x) { return kSlack * x.error; }
bool NearThreshold(const Bounded& x, double threshold) {
  return std::fabs(x.value - threshold) <= ErrorOf(x);
}

double Rounding(double value) { return FLT_EPSILON * std::fabs(value); }
Bounded Exact(float f) { return {f, 0}; }
Bounded operator+(const Bounded& a, const Bounded& b) {
  const double sum = a.value + b.value;
  return {sum, a.error + b.error + Rounding(sum)};
}
Bounded operator-(const Bounded& a) { return {-a.value, a.error}; }
Bounded operator-(const Bounded& a, const Bounded& b) { return a + -b; }
Bounded operator*(const Bounded& a, const Bounded& b) {
  const double product = a.value * b.value;
  return {product, a.error * std::fabs(b.value) + b.error * std::fabs(a.value) + a.error * b.error +
                       Rounding(product)};
}
// Only for divisors well clear of their own error.
Bounded operator/(const Bounded& a, const Bounded& b) {
  const double quotient = a.value / b.value;
  return {quotient,
          (a.error + std::fabs(quotient) * b.error) / std::fabs(b.value) + Rounding(quotient)};
}
// Only for arguments well clear of their own error.
Bounded Sqrt(const Bounded& x) {
  const double root = std::sqrt(x.value);
  return {root, x.error / (2 * root) + Rounding(root)};
}

struct BoundedVector {
  Bounded x, y, z;
};
BoundedVector Exact(const Vector3& v) { return {Exact(v.x), Exact(v.y), Exact(v.z)}; }
BoundedVector operator-(const BoundedVector& a, const BoundedVector& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Bounded Dot(const BoundedVector& a, const BoundedVector& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
BoundedVector Cross(const BoundedVector& a, const BoundedVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Two versions' results for the same expression may differ by each one's error.
testing::AssertionResult Agree(const char* what, float plain, float sse, const Bounded& reference) {
  const double allowed = 2 * ErrorOf(reference);
  if (std::fabs(double(plain) - sse) <= allowed) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << what << ": plain " << plain << ", SSE " << sse << ", allowed " << allowed;
}

constexpr int kRandomCases = 20000;

class RandomGeometry {
 public:
  float Uniform(float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(engine_);
  }
  Vector3 InBox(float half) {
    return {Uniform(-half, half), Uniform(-half, half), Uniform(-half, half)};
  }

 private:
  std::mt19937 engine_{1942};
};

}  // namespace

// Away from thresholds the two versions must decide alike and compute nearly the same values.
TEST(KernelAgreement, RandomLinesAgainstEllipsoids) {
  RandomGeometry random;
  int skipped = 0, crossings = 0;
  for (int i = 0; i < kRandomCases; ++i) {
    SCOPED_TRACE(i);
    Ellipsoid e{random.InBox(300),
                {random.Uniform(1, 50), random.Uniform(1, 50), random.Uniform(1, 50)}};
    const Vector3 p0 =
        e.centre + random.InBox(std::max({e.semiAxes.x, e.semiAxes.y, e.semiAxes.z}));
    // Not close to level: the z parametrisation loses precision there in both versions alike
    // (the level-line case above covers that).
    Vector3 direction = random.InBox(1);
    direction.z = std::copysign(random.Uniform(0.2f, 1), direction.z);
    const Vector3 p1 = p0 + direction * random.Uniform(1, 100);

    const BoundedVector start = Exact(p0), end = Exact(p1);
    const BoundedVector centre = Exact(e.centre), axes = Exact(e.semiAxes);
    const Bounded h = end.z - start.z;
    const Bounded w = (end.x - start.x) / h, r = (end.y - start.y) / h;
    const Bounded p = end.z * w - (end.x - centre.x), q = end.z * r - (end.y - centre.y);
    const Bounded yz = axes.y * axes.z, xz = axes.x * axes.z, xy = axes.x * axes.y;
    const Bounded a = yz * w * (yz * w) + xz * r * (xz * r) + xy * xy;
    const Bounded b = -(Exact(2) * (yz * yz * w * p + xz * xz * r * q + xy * xy * centre.z));
    const Bounded c =
        xy * xy * (centre.z * centre.z - axes.z * axes.z) + yz * p * (yz * p) + xz * q * (xz * q);
    const Bounded d = b * b - Exact(4) * a * c;
    if (NearThreshold(d, 0)) {
      ++skipped;
      continue;
    }

    PointPair plain, sse;
    const int plainResult = IntersectLineEllipsoidPlain(p0, p1, e, plain);
    ASSERT_EQ(IntersectLineEllipsoidSse(p0, p1, e, sse), plainResult);
    ASSERT_EQ(plainResult, d.value > 0 ? kLineCrosses : kLineMisses);
    if (plainResult != kLineCrosses) continue;
    ++crossings;

    const Bounded s = Sqrt(d);
    const Bounded k = Exact(1) / (Exact(2) * a);
    const Bounded roots[] = {(s - b) * k, (-b - s) * k};
    const Vector3* plainPoints[] = {&plain.first, &plain.second};
    const Vector3* ssePoints[] = {&sse.first, &sse.second};
    for (int n = 0; n < 2; ++n) {
      const Bounded dz = roots[n] - end.z;
      ASSERT_TRUE(Agree("x", plainPoints[n]->x, ssePoints[n]->x, end.x + w * dz));
      ASSERT_TRUE(Agree("y", plainPoints[n]->y, ssePoints[n]->y, end.y + r * dz));
      ASSERT_TRUE(Agree("z", plainPoints[n]->z, ssePoints[n]->z, roots[n]));
    }
  }
  // The comparison means something only if it seldom skips and sees both outcomes often.
  // Skips come mostly from thin ellipsoids far from z = 0, where p and q cancel badly.
  EXPECT_LT(skipped, kRandomCases / 20);
  EXPECT_GT(crossings, kRandomCases / 10);
  EXPECT_LT(crossings, kRandomCases * 9 / 10);
}

TEST(KernelAgreement, RandomRaysAgainstTriangles) {
  RandomGeometry random;
  int skipped = 0, hits = 0;
  for (int i = 0; i < kRandomCases; ++i) {
    SCOPED_TRACE(i);
    const Vector3 v0 = random.InBox(1000);
    const Vector3 v1 = v0 + random.InBox(50), v2 = v0 + random.InBox(50);
    // Aim near the triangle, from either side, sometimes pointing away from it.
    const Vector3 target =
        v0 + (v1 - v0) * random.Uniform(-0.1f, 1.1f) + (v2 - v0) * random.Uniform(-0.1f, 1.1f);
    const Vector3 origin = target + random.InBox(300);
    const Vector3 direction = (target - origin) * random.Uniform(-2, 3);

    const BoundedVector o = Exact(origin), dir = Exact(direction), corner = Exact(v0);
    const BoundedVector e1 = Exact(v1) - corner, e2 = Exact(v2) - corner;
    const BoundedVector pv = Cross(dir, e2);
    const Bounded det = Dot(e1, pv);
    const BoundedVector tv = o - corner;
    const Bounded weight1 = Dot(tv, pv);
    const BoundedVector qv = Cross(tv, e1);
    const Bounded weight2 = Dot(dir, qv);
    if (NearThreshold(det, 0.0001f) || NearThreshold(weight1, 0) ||
        NearThreshold(weight1 - det, 0) || NearThreshold(weight2, 0) ||
        NearThreshold(weight1 + weight2 - det, 0)) {
      ++skipped;
      continue;
    }

    float plainT = 0, plainU = 0, plainV = 0, sseT = 0, sseU = 0, sseV = 0;
    Vector3 plainPoint, ssePoint;
    const bool plainHit = IntersectRayTrianglePlain(origin, direction, v0, v1, v2, plainT, plainU,
                                                    plainV, plainPoint);
    ASSERT_EQ(IntersectRayTriangleSse(origin, direction, v0, v1, v2, sseT, sseU, sseV, ssePoint),
              plainHit);
    const bool expected = det.value >= 0.0001f && weight1.value >= 0 &&
                          weight1.value <= det.value && weight2.value >= 0 &&
                          weight1.value + weight2.value <= det.value;
    ASSERT_EQ(plainHit, expected);
    if (!plainHit) continue;
    ++hits;

    const Bounded t = Dot(e2, qv) / det;
    ASSERT_TRUE(Agree("t", plainT, sseT, t));
    ASSERT_TRUE(Agree("u", plainU, sseU, weight1 / det));
    ASSERT_TRUE(Agree("v", plainV, sseV, weight2 / det));
    ASSERT_TRUE(Agree("hit x", plainPoint.x, ssePoint.x, o.x + t * dir.x));
    ASSERT_TRUE(Agree("hit y", plainPoint.y, ssePoint.y, o.y + t * dir.y));
    ASSERT_TRUE(Agree("hit z", plainPoint.z, ssePoint.z, o.z + t * dir.z));
  }
  EXPECT_LT(skipped, kRandomCases / 20);
  EXPECT_GT(hits, kRandomCases / 10);
  EXPECT_LT(hits, kRandomCases * 9 / 10);
}

namespace {

// A mesh in the layout the face search reads: 32-byte vertices, position first.
struct TestMesh {
  static constexpr std::uint32_t kStride = 32;
  std::vector<std::byte> vertices;
  std::vector<std::uint16_t> indices;

  std::uint16_t Add(const Vector3& p) {
    const auto at = vertices.size();
    vertices.resize(at + kStride);
    std::memcpy(vertices.data() + at, &p, sizeof p);
    return std::uint16_t(at / kStride);
  }
  Vector3 At(std::uint16_t i) const {
    Vector3 p;
    std::memcpy(&p, vertices.data() + std::size_t(i) * kStride, sizeof p);
    return p;
  }
  TriangleList Faces() const {
    return {vertices.data(), kStride, std::uint32_t(vertices.size() / kStride), indices.data(), indices.size()};
  }
};

// A lumpy closed ball (an aircraft's kind of mesh: normals every way) and a rolling land of
// small faces, with a few faces of no area, one edge-on face standing up from the land,
// one face whose index is out of range and, in the ball, one face with a huge corner.
TestMesh Ball(RandomGeometry& random, float radius) {
  TestMesh mesh;
  constexpr int kRings = 12, kSectors = 16;
  for (int i = 0; i <= kRings; ++i)
    for (int j = 0; j < kSectors; ++j) {
      const float a = kPi * float(i) / kRings, b = 2 * kPi * float(j) / kSectors;
      const float r = radius * random.Uniform(0.8f, 1.2f);
      mesh.Add({r * std::sin(a) * std::cos(b), r * std::cos(a), r * std::sin(a) * std::sin(b)});
    }
  for (int i = 0; i < kRings; ++i)
    for (int j = 0; j < kSectors; ++j) {
      const auto at = [&](int ii, int jj) { return std::uint16_t(ii * kSectors + jj % kSectors); };
      mesh.indices.insert(mesh.indices.end(), {at(i, j), at(i + 1, j), at(i, j + 1)});
      mesh.indices.insert(mesh.indices.end(), {at(i, j + 1), at(i + 1, j), at(i + 1, j + 1)});
    }
  mesh.indices.insert(mesh.indices.end(), {0, 0, 0});  // the pole, no area
  mesh.indices.insert(mesh.indices.end(), {0, 1, 60000});
  const std::uint16_t far = mesh.Add({3e38f, 0, 0});
  mesh.indices.insert(mesh.indices.end(), {far, 20, 21});
  return mesh;
}

TestMesh Land(RandomGeometry& random) {
  TestMesh mesh;
  constexpr int kSide = 30;
  for (int i = 0; i < kSide; ++i)
    for (int j = 0; j < kSide; ++j) mesh.Add({float(i) * 20 - 300, random.Uniform(-5, 5), float(j) * 20 - 300});
  for (int i = 0; i + 1 < kSide; ++i)
    for (int j = 0; j + 1 < kSide; ++j) {
      const auto at = [&](int ii, int jj) { return std::uint16_t(ii * kSide + jj); };
      // Clockwise seen from above, so that the land faces up.
      mesh.indices.insert(mesh.indices.end(), {at(i, j), at(i, j + 1), at(i + 1, j)});
      mesh.indices.insert(mesh.indices.end(), {at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
    }
  const std::uint16_t top = mesh.Add({0, 40, 0}), foot = mesh.Add({0, 0, 0}), side = mesh.Add({0, 0, 40});
  mesh.indices.insert(mesh.indices.end(), {top, side, foot});  // standing in the plane x = 0
  return mesh;
}

// What the search must find: the kernel asked face after face in index order.
std::size_t FirstByKernel(const TestMesh& mesh, const Vector3& origin, const Vector3& direction, std::size_t from) {
  const TriangleList faces = mesh.Faces();
  for (std::size_t f = from; f + 2 < mesh.indices.size(); f += 3) {
    const std::uint16_t* index = &mesh.indices[f];
    if (index[0] >= faces.vertexCount || index[1] >= faces.vertexCount || index[2] >= faces.vertexCount) continue;
    float t, u, v;
    Vector3 point;
    if (g_IntersectRayTriangle(origin, direction, mesh.At(index[0]), mesh.At(index[1]), mesh.At(index[2]), t, u, v,
                               point))
      return f;
  }
  return kNoFace;
}

}  // namespace

// The search must find exactly the faces the kernel finds, on every ray, including those
// that only rounding lets through: lines in the plane of a face (the edge-on face, the
// land's own faces seen flat), grazing lines, rays from far away with long directions.
// And its bounds must pass over most groups, or the test would not be testing them.
TEST_P(Kernels, FaceSearchFindsWhatTheKernelFindsFaceByFace) {
  RandomGeometry random;
  const TestMesh meshes[] = {Ball(random, 10), Land(random)};
  int hits = 0, passedOver = 0, groupsSeen = 0;
  for (const TestMesh& mesh : meshes) {
    std::vector<FaceGroup> groups;
    PrepareFaces(mesh.Faces(), groups);
    for (int i = 0; i < 1000; ++i) {
      SCOPED_TRACE(i);
      const auto corner = std::uint16_t(random.Uniform(0, 1) * float(mesh.vertices.size() / TestMesh::kStride - 2));
      const Vector3 target = mesh.At(corner) + random.InBox(random.Uniform(0, 1) < 0.5f ? 0.01f : 15);
      Vector3 origin = target + random.InBox(random.Uniform(0, 1) < 0.5f ? 30 : 3000);
      Vector3 direction = (target - origin) * random.Uniform(-3, 3);
      switch (i % 6) {
        case 0:  // in the plane of the standing face, or of the land
          origin.x = 0;
          direction.x = 0;
          break;
        case 1:
          origin.y = mesh.At(corner).y;
          direction.y = 0;
          break;
        case 2:
          direction = direction * 1e-4f;
          break;
        default:
          break;
      }
      for (std::size_t from = 0;; from += 3) {
        const std::size_t expected = FirstByKernel(mesh, origin, direction, from);
        ASSERT_EQ(g_NextFaceHit(origin, direction, groups, from), expected);
        if (expected == kNoFace) break;
        ++hits;
        from = expected;
      }
      for (const FaceGroup& group : groups) passedOver += FacesOutOfReach(origin, direction, group);
      groupsSeen += int(groups.size());
    }
  }
  EXPECT_GT(hits, 200);
  EXPECT_GT(passedOver, groupsSeen / 2);
}

TEST(FaceGroups, HoldEveryFaceInRangeOnceAndNeverPassOverNonFiniteCorners) {
  RandomGeometry random;
  const TestMesh ball = Ball(random, 10);
  std::vector<FaceGroup> groups;
  PrepareFaces(ball.Faces(), groups);
  std::vector<std::uint32_t> offsets;
  for (const FaceGroup& group : groups) {
    ASSERT_GT(group.count, 0);
    ASSERT_LE(group.count, kFaceGroupSize);
    for (int lane = 0; lane < group.count; ++lane) {
      offsets.push_back(group.offset[lane]);
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ((Vector3{group.corner[k][0][lane], group.corner[k][1][lane], group.corner[k][2][lane]}),
                  ball.At(ball.indices[group.offset[lane] + std::uint32_t(k)]));
    }
    bool finite = true;
    for (int lane = 0; lane < group.count; ++lane)
      for (int k = 0; k < 3; ++k) finite = finite && std::isfinite(group.corner[k][0][lane]);
    EXPECT_EQ(group.finite, finite);
    if (!group.finite) {
      EXPECT_FALSE(FacesOutOfReach({0, 0, 1e6f}, {0, 0, 1}, group));
    }
  }
  std::sort(offsets.begin(), offsets.end());
  std::vector<std::uint32_t> inRange;
  for (std::size_t f = 0; f + 2 < ball.indices.size(); f += 3)
    if (ball.indices[f] < 60000 && ball.indices[f + 1] < 60000 && ball.indices[f + 2] < 60000)
      inRange.push_back(std::uint32_t(f));
  EXPECT_EQ(offsets, inRange);
}
