// Faces grouped for the face search, and the bounds that pass over a group none of whose
// faces either kernel version can hit. Both versions search the same groups.
//
// Why the bounds hold. For a face with corners v0, v1, v2 and a ray (o, d), let E1, E2, T,
// DET, U and W be the kernel's e1, e2, tv, det, weight1 and weight2 computed exactly from
// the same floats. Each computed value differs from its exact one by less than 7 × 2⁻²⁴
// times the sum of the magnitudes of its products: |det − DET| < ε·|d|₁|E1|₁|E2|₁,
// |weight1 − U| < ε·|T|₁|d|₁|E2|₁, |weight2 − W| < ε·|d|₁|T|₁|E1|₁, with ε = 1e-5 kept
// here (the plain version, in extended precision, rounds far less).
// - DET = d · ((v2 − v0) × (v1 − v0)) is linear in the normal, so the box around a group's
//   normals bounds it; a face passes the first test only when DET ≥ 0.0001 − the det error.
// - With DET > 0 the exact weights place the line's meeting with the face's plane at
//   v0 + (U/DET) E1 + (W/DET) E2; a face that passes every test has U/DET and W/DET at
//   least −δ and their sum at most 1 + δ, δ = (the three errors, det's twice) ÷ DET plus
//   rounding, so the line passes within 8 δ × the longer edge of the triangle. When even
//   the group's smallest DET keeps that within reach, a line farther than the group's
//   sphere plus that slack hits none of its faces. Edge-on faces (DET near 0), whose
//   rounding can pass a line from anywhere in their plane, are never passed over this way.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/kernels.h"
#include "core/kernels_local.h"

namespace {

// The triangle kernels' smallest accepted determinant, as both versions hold it.
constexpr float kMinDeterminant = 0.0001f;
constexpr double kEpsilon = 1e-5;

double L1(const double (&v)[3]) { return std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]); }

// The sphere around a group's corners.
void Enclose(FaceGroup& group) {
  double low[3], high[3];
  for (int axis = 0; axis < 3; ++axis) {
    low[axis] = high[axis] = group.corner[0][axis][0];
    for (int k = 0; k < 3; ++k)
      for (int lane = 0; lane < group.count; ++lane) {
        low[axis] = std::min<double>(low[axis], group.corner[k][axis][lane]);
        high[axis] = std::max<double>(high[axis], group.corner[k][axis][lane]);
      }
    group.centre[axis] = (low[axis] + high[axis]) / 2;
  }
  double farthest = 0;
  for (int k = 0; k < 3; ++k)
    for (int lane = 0; lane < group.count; ++lane) {
      double d2 = 0;
      for (int axis = 0; axis < 3; ++axis) {
        const double d = group.corner[k][axis][lane] - group.centre[axis];
        d2 += d * d;
      }
      farthest = std::max(farthest, d2);
    }
  group.radius = std::sqrt(farthest) * (1 + 1e-9);
}

// Faces are grouped by the direction of their normal, so that a group's normal box is
// small: the face of the cube the normal points through, cut into kBinsPerSide² cells.
constexpr int kBinsPerSide = 4;
constexpr int kZeroNormalBin = 6 * kBinsPerSide * kBinsPerSide;
constexpr int kNonFiniteBin = kZeroNormalBin + 1;

int NormalBin(const double (&n)[3]) {
  int axis = 0;
  for (int a = 1; a < 3; ++a)
    if (std::fabs(n[a]) > std::fabs(n[axis])) axis = a;
  const double size = std::fabs(n[axis]);
  if (!(size > 0)) return kZeroNormalBin;
  const auto cell = [&](double c) { return std::clamp(int((c / size + 1) / 2 * kBinsPerSide), 0, kBinsPerSide - 1); };
  const int side = axis * 2 + (n[axis] < 0 ? 1 : 0);
  return (side * kBinsPerSide + cell(n[(axis + 1) % 3])) * kBinsPerSide + cell(n[(axis + 2) % 3]);
}

}  // namespace

void PrepareFaces(const TriangleList& faces, std::vector<FaceGroup>& groups) {
  struct Face {
    std::uint32_t offset;
    int bin;
    std::uint32_t place;  // Morton code
    float corner[3][3];
    double normal[3];
    double edge1, edge2;  // L1 lengths
    bool finite;
  };
  std::vector<Face> valid;
  valid.reserve(faces.indexCount / 3);
  for (std::size_t f = 0; f + 2 < faces.indexCount; f += 3) {
    const std::uint16_t* index = faces.indices + f;
    if (index[0] >= faces.vertexCount || index[1] >= faces.vertexCount || index[2] >= faces.vertexCount) continue;
    Face& face = valid.emplace_back();
    face.offset = std::uint32_t(f);
    face.finite = true;
    for (int k = 0; k < 3; ++k) {
      std::memcpy(face.corner[k], faces.vertices + std::size_t(index[k]) * faces.stride, sizeof face.corner[k]);
      for (float c : face.corner[k]) face.finite = face.finite && std::isfinite(c);
    }
    double e1[3], e2[3];
    for (int axis = 0; axis < 3; ++axis) {
      e1[axis] = double(face.corner[1][axis]) - face.corner[0][axis];
      e2[axis] = double(face.corner[2][axis]) - face.corner[0][axis];
    }
    face.normal[0] = e2[1] * e1[2] - e2[2] * e1[1];
    face.normal[1] = e2[2] * e1[0] - e2[0] * e1[2];
    face.normal[2] = e2[0] * e1[1] - e2[1] * e1[0];
    face.edge1 = L1(e1);
    face.edge2 = L1(e2);
    face.bin = face.finite ? NormalBin(face.normal) : kNonFiniteBin;
  }
  // Within a bin, faces close together go together: by the Morton code of their first
  // corner in the box around all of them.
  float low[3], high[3];
  for (int axis = 0; axis < 3; ++axis) {
    low[axis] = std::numeric_limits<float>::max();
    high[axis] = std::numeric_limits<float>::lowest();
  }
  for (const Face& face : valid)
    if (face.finite)
      for (int axis = 0; axis < 3; ++axis) {
        low[axis] = std::min(low[axis], face.corner[0][axis]);
        high[axis] = std::max(high[axis], face.corner[0][axis]);
      }
  for (Face& face : valid) {
    face.place = 0;
    if (!face.finite) continue;
    for (int axis = 0; axis < 3; ++axis) {
      const double span = double(high[axis]) - low[axis];
      const double at = span > 0 ? (double(face.corner[0][axis]) - low[axis]) / span : 0;
      const auto cell = std::uint32_t(std::clamp(at * 1023, 0.0, 1023.0));
      for (int bit = 0; bit < 10; ++bit) face.place |= ((cell >> bit) & 1u) << (bit * 3 + axis);
    }
  }
  std::sort(valid.begin(), valid.end(), [](const Face& a, const Face& b) {
    return a.bin != b.bin ? a.bin < b.bin : a.place != b.place ? a.place < b.place : a.offset < b.offset;
  });

  groups.clear();
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  int bin = -1;
  for (const Face& face : valid) {
    if (groups.empty() || groups.back().count == kFaceGroupSize || face.bin != bin) {
      FaceGroup& fresh = groups.emplace_back();
      std::fill(std::begin(fresh.normalLow), std::end(fresh.normalLow), kInfinity);
      std::fill(std::begin(fresh.normalHigh), std::end(fresh.normalHigh), -kInfinity);
      fresh.finite = face.finite;
      bin = face.bin;
    }
    FaceGroup& group = groups.back();
    const int lane = group.count++;
    group.offset[lane] = face.offset;
    for (int k = 0; k < 3; ++k)
      for (int axis = 0; axis < 3; ++axis) group.corner[k][axis][lane] = face.corner[k][axis];
    for (int axis = 0; axis < 3; ++axis) {
      group.normalLow[axis] = std::min(group.normalLow[axis], face.normal[axis]);
      group.normalHigh[axis] = std::max(group.normalHigh[axis], face.normal[axis]);
    }
    group.edgeProduct = std::max(group.edgeProduct, face.edge1 * face.edge2);
    group.longestEdge = std::max({group.longestEdge, face.edge1, face.edge2});
  }
  for (FaceGroup& group : groups) Enclose(group);
}

FaceRay::FaceRay(const Vector3& o, const Vector3& d)
    : origin{o.x, o.y, o.z}, direction{d.x, d.y, d.z}, length1(L1(direction)),
      length2Squared(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]) {}

bool FaceRay::OutOfReach(const FaceGroup& group) const {
  if (!group.finite) return false;
  const double(&d)[3] = direction;
  double largest = 0, smallest = 0;
  for (int axis = 0; axis < 3; ++axis) {
    const double a = d[axis] * group.normalLow[axis], b = d[axis] * group.normalHigh[axis];
    largest += std::max(a, b);
    smallest += std::min(a, b);
  }
  const double detError = kEpsilon * length1 * group.edgeProduct;
  if (largest + detError < double(kMinDeterminant)) return true;  // every face turned away
  // Less the doubles' own rounding of the box.
  const double detLeast = std::max(smallest - 1e-12 * length1 * group.edgeProduct, double(kMinDeterminant) - detError);
  if (!(detLeast > 0)) return false;
  const double toCentre[3] = {group.centre[0] - origin[0], group.centre[1] - origin[1], group.centre[2] - origin[2]};
  const double cornerDistance = L1(toCentre) + std::sqrt(3.0) * group.radius;  // bounds |T|₁
  const double errors = kEpsilon * length1 * (2 * cornerDistance * group.longestEdge + 2 * group.edgeProduct);
  const double delta = errors / detLeast + kEpsilon;
  const double reach = group.radius + 8 * delta * group.longestEdge;
  const double cross[3] = {toCentre[1] * d[2] - toCentre[2] * d[1], toCentre[2] * d[0] - toCentre[0] * d[2],
                           toCentre[0] * d[1] - toCentre[1] * d[0]};
  // The line's distance from the centre is |toCentre × d| ÷ |d|.
  const double cc = cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2];
  return cc > reach * reach * length2Squared * (1 + 1e-9);
}

bool FacesOutOfReach(const Vector3& origin, const Vector3& direction, const FaceGroup& group) {
  return FaceRay(origin, direction).OutOfReach(group);
}
