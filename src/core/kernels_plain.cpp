// The plain kernels with their face search, and the choice between them and the SSE ones.
// Plain is also what the pointers hold until SelectKernels runs.
#include <array>
#include <cmath>

#include "core/kernels.h"
#include "core/kernels_local.h"

namespace {

// This version's own constants; they are widened to long double where they are used.
constexpr float kFlatRise = 1e-10f;  // stands in for a zero z difference
constexpr float kFour = 4.0f;
constexpr float kTwo = 2.0f;
constexpr float kOne = 1.0f;
constexpr float kZero = 0.0f;
constexpr float kMinDeterminant = 0.0001f;

// On x86-64 long double is the x87 80-bit format, so every intermediate below keeps a
// 64-bit mantissa until it is stored.
using Real = long double;

struct RealVector {
  Real x, y, z;
};

RealVector Widen(const Vector3& v) { return {v.x, v.y, v.z}; }
RealVector Sub(const RealVector& a, const RealVector& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Real Dot(const RealVector& a, const RealVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
RealVector Cross(const RealVector& a, const RealVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

int SolveQuadraticPlain(float a, float b, float c, float& r1, float& r2) {
  const float d = static_cast<float>(Real(b) * b - Real(kFour) * a * c);
  // Written as "not at least zero" so that a NaN discriminant is no root either.
  if (!(d >= kZero) || a == kZero) return kLineMisses;
  const Real s = std::sqrt(Real(d));
  const Real k = Real(kOne) / (Real(kTwo) * a);
  r1 = static_cast<float>((s - b) * k);
  r2 = static_cast<float>((-Real(b) - s) * k);
  return s == kZero ? kLineTouches : kLineCrosses;
}

int IntersectLineEllipsoidPlain(const Vector3& p0, const Vector3& p1, const Ellipsoid& ellipsoid,
                                PointPair& out) {
  out = {};
  const RealVector centre = Widen(ellipsoid.centre);
  const RealVector axes = Widen(ellipsoid.semiAxes);

  // x and y as functions of z: x = x1 + w (z − z1), y = y1 + r (z − z1).
  Real h = Real(p1.z) - p0.z;
  if (h == kZero) h = kFlatRise;
  const Real w = (Real(p1.x) - p0.x) / h;
  const Real r = (Real(p1.y) - p0.y) / h;
  const Real p = p1.z * w - (p1.x - centre.x);
  const Real q = p1.z * r - (p1.y - centre.y);

  // The ellipsoid equation times (ax·ay·az)², as a quadratic in z.
  const Real yz = axes.y * axes.z;
  const Real xz = axes.x * axes.z;
  const Real xy = axes.x * axes.y;
  const Real yzw = yz * w;
  const Real xzr = xz * r;
  const Real yzp = yz * p;
  const Real xzq = xz * q;
  const float a = static_cast<float>(yzw * yzw + xzr * xzr + xy * xy);
  const float b =
      static_cast<float>(-Real(kTwo) * (yz * yz * w * p + xz * xz * r * q + xy * xy * centre.z));
  const float c =
      static_cast<float>(xy * xy * (centre.z * centre.z - axes.z * axes.z) + yzp * yzp + xzq * xzq);

  float zFirst, zSecond;
  const int result = SolveQuadraticPlain(a, b, c, zFirst, zSecond);
  if (result == kLineMisses) return result;
  const auto pointAt = [&](float z) {
    const Real dz = Real(z) - p1.z;
    return Vector3{static_cast<float>(p1.x + w * dz), static_cast<float>(p1.y + r * dz), z};
  };
  out.first = pointAt(zFirst);
  out.second = pointAt(zSecond);
  return result;
}

bool IntersectRayTrianglePlain(const Vector3& origin, const Vector3& direction, const Vector3& v0,
                               const Vector3& v1, const Vector3& v2, float& t, float& u, float& v,
                               Vector3& hitPoint) {
  const RealVector o = Widen(origin);
  const RealVector d = Widen(direction);
  const RealVector corner = Widen(v0);
  const RealVector e1 = Sub(Widen(v1), corner);
  const RealVector e2 = Sub(Widen(v2), corner);
  const RealVector pv = Cross(d, e2);
  const Real det = Dot(e1, pv);
  // Back-facing, edge-on and tiny triangles (and NaN anywhere) fail these "at least" tests.
  if (!(det >= kMinDeterminant)) return false;

  const RealVector tv = Sub(o, corner);
  const Real weight1 = Dot(tv, pv);
  if (!(weight1 >= kZero) || weight1 > det) return false;
  const RealVector qv = Cross(tv, e1);
  const Real weight2 = Dot(d, qv);
  if (!(weight2 >= kZero) || weight1 + weight2 > det) return false;

  const Real inverse = Real(kOne) / det;
  const Real along = Dot(e2, qv) * inverse;
  t = static_cast<float>(along);
  u = static_cast<float>(weight1 * inverse);
  v = static_cast<float>(weight2 * inverse);
  hitPoint = {static_cast<float>(o.x + along * d.x), static_cast<float>(o.y + along * d.y),
              static_cast<float>(o.z + along * d.z)};
  return true;
}

std::size_t NextFaceHitPlain(const Vector3& origin, const Vector3& direction, std::span<const FaceGroup> groups,
                             std::size_t from) {
  std::size_t first = kNoFace;
  const FaceRay ray(origin, direction);
  for (const FaceGroup& group : groups) {
    if (ray.OutOfReach(group)) continue;
    for (int lane = 0; lane < group.count; ++lane) {
      if (group.offset[lane] < from || group.offset[lane] >= first) continue;
      Vector3 c[3];
      for (int k = 0; k < 3; ++k) c[k] = {group.corner[k][0][lane], group.corner[k][1][lane], group.corner[k][2][lane]};
      float t, u, v;
      Vector3 point;
      if (IntersectRayTrianglePlain(origin, direction, c[0], c[1], c[2], t, u, v, point)) first = group.offset[lane];
    }
  }
  return first;
}

IntersectLineEllipsoidFn g_IntersectLineEllipsoid = IntersectLineEllipsoidPlain;
IntersectRayTriangleFn g_IntersectRayTriangle = IntersectRayTrianglePlain;
NextFaceHitFn g_NextFaceHit = NextFaceHitPlain;

namespace {

struct KernelSet {
  IntersectLineEllipsoidFn lineEllipsoid;
  IntersectRayTriangleFn rayTriangle;
  NextFaceHitFn faceSearch;
};

// Indexed by KernelChoice.
constexpr std::array<KernelSet, 3> kKernelSets = {{
    {IntersectLineEllipsoidPlain, IntersectRayTrianglePlain, NextFaceHitPlain},
    {IntersectLineEllipsoidSse, IntersectRayTriangleSse, NextFaceHitSse},
    // the SSE code serves SSE2 as well
    {IntersectLineEllipsoidSse, IntersectRayTriangleSse, NextFaceHitSse},
}};

}  // namespace

KernelChoice KernelChoiceFor(bool hasSse2, bool hasSse) {
  if (hasSse2) return KernelChoice::Sse2;
  if (hasSse) return KernelChoice::Sse;
  return KernelChoice::Plain;
}

void SelectKernels(KernelChoice choice) {
  const KernelSet& set = kKernelSets[static_cast<std::size_t>(choice)];
  g_IntersectLineEllipsoid = set.lineEllipsoid;
  g_IntersectRayTriangle = set.rayTriangle;
  g_NextFaceHit = set.faceSearch;
}
