// The SSE kernels: the same formulas in the same order as the plain ones, written with
// scalar SSE instructions so that every step, square root and comparison is single
// precision. Only lane 0 of each register carries a value, except in the face search, which
// runs the ray–triangle steps on four faces, one per lane.
#include <xmmintrin.h>

#include <bit>

#include "core/kernels.h"
#include "core/kernels_local.h"

namespace {

// This version's own constants.
constexpr float kFlatRise = 1e-10f;  // stands in for a zero z difference
constexpr float kFour = 4.0f;
constexpr float kTwo = 2.0f;
constexpr float kOne = 1.0f;
constexpr float kZero = 0.0f;
constexpr float kMinDeterminant = 0.0001f;
constexpr float kSignBit = -0.0f;

__m128 Add(__m128 a, __m128 b) { return _mm_add_ss(a, b); }
__m128 Sub(__m128 a, __m128 b) { return _mm_sub_ss(a, b); }
__m128 Mul(__m128 a, __m128 b) { return _mm_mul_ss(a, b); }
__m128 Div(__m128 a, __m128 b) { return _mm_div_ss(a, b); }
// Flips the sign bit, so −b is exact for zeros too.
__m128 Negate(__m128 a) { return _mm_xor_ps(a, _mm_set_ss(kSignBit)); }
// comiss is false on unordered operands, so "not at least" also catches NaN.
bool NotAtLeast(__m128 a, __m128 b) { return !_mm_comige_ss(a, b); }

struct SseVector {
  __m128 x, y, z;
};

SseVector Load(const Vector3& v) {
  return {_mm_load_ss(&v.x), _mm_load_ss(&v.y), _mm_load_ss(&v.z)};
}
SseVector Sub(const SseVector& a, const SseVector& b) {
  return {Sub(a.x, b.x), Sub(a.y, b.y), Sub(a.z, b.z)};
}
__m128 Dot(const SseVector& a, const SseVector& b) {
  return Add(Add(Mul(a.x, b.x), Mul(a.y, b.y)), Mul(a.z, b.z));
}
SseVector Cross(const SseVector& a, const SseVector& b) {
  return {Sub(Mul(a.y, b.z), Mul(a.z, b.y)), Sub(Mul(a.z, b.x), Mul(a.x, b.z)),
          Sub(Mul(a.x, b.y), Mul(a.y, b.x))};
}

}  // namespace

int SolveQuadraticSse(float a, float b, float c, float& r1, float& r2) {
  const __m128 va = _mm_set_ss(a);
  const __m128 vb = _mm_set_ss(b);
  const __m128 vc = _mm_set_ss(c);
  const __m128 zero = _mm_set_ss(kZero);
  const __m128 d = Sub(Mul(vb, vb), Mul(Mul(_mm_set_ss(kFour), va), vc));
  if (NotAtLeast(d, zero) || _mm_comieq_ss(va, zero)) return kLineMisses;
  const __m128 s = _mm_sqrt_ss(d);
  const __m128 k = Div(_mm_set_ss(kOne), Mul(_mm_set_ss(kTwo), va));
  _mm_store_ss(&r1, Mul(Sub(s, vb), k));
  _mm_store_ss(&r2, Mul(Sub(Negate(vb), s), k));
  return _mm_comieq_ss(s, zero) ? kLineTouches : kLineCrosses;
}

int IntersectLineEllipsoidSse(const Vector3& p0, const Vector3& p1, const Ellipsoid& ellipsoid,
                              PointPair& out) {
  out = {};
  const SseVector start = Load(p0);
  const SseVector end = Load(p1);
  const SseVector centre = Load(ellipsoid.centre);
  const SseVector axes = Load(ellipsoid.semiAxes);

  // x and y as functions of z: x = x1 + w (z − z1), y = y1 + r (z − z1).
  __m128 h = Sub(end.z, start.z);
  if (_mm_comieq_ss(h, _mm_set_ss(kZero))) h = _mm_set_ss(kFlatRise);
  const __m128 w = Div(Sub(end.x, start.x), h);
  const __m128 r = Div(Sub(end.y, start.y), h);
  const __m128 p = Sub(Mul(end.z, w), Sub(end.x, centre.x));
  const __m128 q = Sub(Mul(end.z, r), Sub(end.y, centre.y));

  // The ellipsoid equation times (ax·ay·az)², as a quadratic in z.
  const __m128 yz = Mul(axes.y, axes.z);
  const __m128 xz = Mul(axes.x, axes.z);
  const __m128 xy = Mul(axes.x, axes.y);
  const __m128 yzw = Mul(yz, w);
  const __m128 xzr = Mul(xz, r);
  const __m128 yzp = Mul(yz, p);
  const __m128 xzq = Mul(xz, q);
  const __m128 a = Add(Add(Mul(yzw, yzw), Mul(xzr, xzr)), Mul(xy, xy));
  const __m128 sum = Add(Add(Mul(Mul(Mul(yz, yz), w), p), Mul(Mul(Mul(xz, xz), r), q)),
                         Mul(Mul(xy, xy), centre.z));
  const __m128 b = Negate(Mul(_mm_set_ss(kTwo), sum));
  const __m128 c =
      Add(Add(Mul(Mul(xy, xy), Sub(Mul(centre.z, centre.z), Mul(axes.z, axes.z))), Mul(yzp, yzp)),
          Mul(xzq, xzq));

  float zFirst, zSecond;
  const int result =
      SolveQuadraticSse(_mm_cvtss_f32(a), _mm_cvtss_f32(b), _mm_cvtss_f32(c), zFirst, zSecond);
  if (result == kLineMisses) return result;
  const auto pointAt = [&](float z) {
    const __m128 vz = _mm_set_ss(z);
    const __m128 dz = Sub(vz, end.z);
    return Vector3{_mm_cvtss_f32(Add(end.x, Mul(w, dz))), _mm_cvtss_f32(Add(end.y, Mul(r, dz))), z};
  };
  out.first = pointAt(zFirst);
  out.second = pointAt(zSecond);
  return result;
}

bool IntersectRayTriangleSse(const Vector3& origin, const Vector3& direction, const Vector3& v0,
                             const Vector3& v1, const Vector3& v2, float& t, float& u, float& v,
                             Vector3& hitPoint) {
  const SseVector o = Load(origin);
  const SseVector d = Load(direction);
  const SseVector corner = Load(v0);
  const SseVector e1 = Sub(Load(v1), corner);
  const SseVector e2 = Sub(Load(v2), corner);
  const SseVector pv = Cross(d, e2);
  const __m128 det = Dot(e1, pv);
  // Back-facing, edge-on and tiny triangles (and NaN anywhere) fail these "at least" tests.
  if (NotAtLeast(det, _mm_set_ss(kMinDeterminant))) return false;

  const __m128 zero = _mm_set_ss(kZero);
  const SseVector tv = Sub(o, corner);
  const __m128 weight1 = Dot(tv, pv);
  if (NotAtLeast(weight1, zero) || _mm_comigt_ss(weight1, det)) return false;
  const SseVector qv = Cross(tv, e1);
  const __m128 weight2 = Dot(d, qv);
  if (NotAtLeast(weight2, zero) || _mm_comigt_ss(Add(weight1, weight2), det)) return false;

  const __m128 inverse = Div(_mm_set_ss(kOne), det);
  const __m128 along = Mul(Dot(e2, qv), inverse);
  _mm_store_ss(&t, along);
  _mm_store_ss(&u, Mul(weight1, inverse));
  _mm_store_ss(&v, Mul(weight2, inverse));
  hitPoint = {_mm_cvtss_f32(Add(o.x, Mul(along, d.x))), _mm_cvtss_f32(Add(o.y, Mul(along, d.y))),
              _mm_cvtss_f32(Add(o.z, Mul(along, d.z)))};
  return true;
}

namespace {

// Four faces side by side, one per lane; each packed step rounds exactly as its scalar twin.
struct Packed {
  __m128 x, y, z;
};

Packed Broadcast(const Vector3& v) { return {_mm_set1_ps(v.x), _mm_set1_ps(v.y), _mm_set1_ps(v.z)}; }
Packed Sub(const Packed& a, const Packed& b) {
  return {_mm_sub_ps(a.x, b.x), _mm_sub_ps(a.y, b.y), _mm_sub_ps(a.z, b.z)};
}
__m128 Dot(const Packed& a, const Packed& b) {
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a.x, b.x), _mm_mul_ps(a.y, b.y)), _mm_mul_ps(a.z, b.z));
}
Packed Cross(const Packed& a, const Packed& b) {
  return {_mm_sub_ps(_mm_mul_ps(a.y, b.z), _mm_mul_ps(a.z, b.y)),
          _mm_sub_ps(_mm_mul_ps(a.z, b.x), _mm_mul_ps(a.x, b.z)),
          _mm_sub_ps(_mm_mul_ps(a.x, b.y), _mm_mul_ps(a.y, b.x))};
}

}  // namespace

std::size_t NextFaceHitSse(const Vector3& origin, const Vector3& direction, std::span<const FaceGroup> groups,
                           std::size_t from) {
  const Packed o = Broadcast(origin);
  const Packed d = Broadcast(direction);
  const __m128 minDeterminant = _mm_set1_ps(kMinDeterminant);
  const __m128 zero = _mm_set1_ps(kZero);
  std::size_t first = kNoFace;
  const FaceRay ray(origin, direction);
  for (const FaceGroup& group : groups) {
    if (ray.OutOfReach(group)) continue;
    for (int base = 0; base < group.count; base += 4) {
      const auto row = [&](int k) {
        return Packed{_mm_load_ps(&group.corner[k][0][base]), _mm_load_ps(&group.corner[k][1][base]),
                      _mm_load_ps(&group.corner[k][2][base])};
      };
      const Packed corner = row(0);
      const Packed e1 = Sub(row(1), corner);
      const Packed e2 = Sub(row(2), corner);
      const Packed pv = Cross(d, e2);
      const __m128 det = Dot(e1, pv);
      // The scalar tests as lane masks; the ordered comparisons fail on NaN as comiss does.
      __m128 hit = _mm_cmpge_ps(det, minDeterminant);
      if (_mm_movemask_ps(hit) == 0) continue;  // all four turned away or edge-on
      const Packed tv = Sub(o, corner);
      const __m128 weight1 = Dot(tv, pv);
      const Packed qv = Cross(tv, e1);
      const __m128 weight2 = Dot(d, qv);
      hit = _mm_and_ps(hit, _mm_cmpge_ps(weight1, zero));
      hit = _mm_andnot_ps(_mm_cmpgt_ps(weight1, det), hit);
      hit = _mm_and_ps(hit, _mm_cmpge_ps(weight2, zero));
      hit = _mm_andnot_ps(_mm_cmpgt_ps(_mm_add_ps(weight1, weight2), det), hit);
      unsigned lanes = unsigned(_mm_movemask_ps(hit));
      if (group.count - base < 4) lanes &= (1u << (group.count - base)) - 1;
      for (; lanes; lanes &= lanes - 1) {
        const std::uint32_t offset = group.offset[base + std::countr_zero(lanes)];
        if (offset >= from && offset < first) first = offset;
      }
    }
  }
  return first;
}
