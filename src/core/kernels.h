// The two geometric tests of the inner loops: a line against an axis-aligned ellipsoid (the
// cheap pre-test of projectile hits, used with three equal radii as a line–sphere test) and
// a ray against a triangle (ground rays, exact hits on an aircraft's faces, dropping things
// onto the land).
//
// Each exists as a plain version, whose intermediates are kept in extended precision, and a
// version written with scalar SSE instructions, every step in single precision. The two
// compute the same formulas in the same order, so their results differ only in the last
// bits and their decisions only where a value lies within rounding of a threshold.
// SelectKernels points g_IntersectLineEllipsoid, g_IntersectRayTriangle and the face search
// g_NextFaceHit at one version once, at start-up; callers always go through the pointers.
// Nothing here allocates but the preparing of faces for the search.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/math.h"

struct Ellipsoid {
  Vector3 centre;
  Vector3 semiAxes;  // along x, y and z
};

// The two crossings of a line with an ellipsoid.
struct PointPair {
  Vector3 first;
  Vector3 second;
};

// Results of the line test and of SolveQuadratic. Callers count only kLineCrosses as a hit.
constexpr int kLineTouches = 0;  // one double root: both points are the same
constexpr int kLineCrosses = 1;  // two distinct roots
constexpr int kLineMisses = 2;   // no real root; nothing is written

// Roots of a·x² + b·x + c with the discriminant rounded to single precision:
// r1 = (√D − b) ÷ 2a, r2 = (−b − √D) ÷ 2a. A negative (or NaN) discriminant or a zero a
// gives kLineMisses and leaves r1 and r2 untouched; −0 counts as zero.
using SolveQuadraticFn = int (*)(float a, float b, float c, float& r1, float& r2);

// The infinite line through p0 and p1 against the ellipsoid. The line is parametrised by z,
// so a line with p0.z == p1.z is treated as rising 1e-10 over its length and comes out
// approximate. Clears out first; on kLineMisses it stays all zero.
using IntersectLineEllipsoidFn = int (*)(const Vector3& p0, const Vector3& p1,
                                         const Ellipsoid& ellipsoid, PointPair& out);

// Möller–Trumbore with one-sided culling: only triangles whose normal (v1 − v0) × (v2 − v0)
// faces against the direction are hit, and only when −normal · direction reaches 0.0001
// (so the threshold depends on the lengths of the edges and of the direction). Corners and edges count as hits. On a hit,
// hitPoint = origin + t × direction with t of either sign (points behind the origin are
// reported too), and u, v are the weights of v1 and v2. On a miss the outputs are
// partly written and meaningless.
using IntersectRayTriangleFn = bool (*)(const Vector3& origin, const Vector3& direction,
                                        const Vector3& v0, const Vector3& v1, const Vector3& v2,
                                        float& t, float& u, float& v, Vector3& hitPoint);

// Plain version: x87 arithmetic in long double, each result stored as a float.
int SolveQuadraticPlain(float a, float b, float c, float& r1, float& r2);
int IntersectLineEllipsoidPlain(const Vector3& p0, const Vector3& p1, const Ellipsoid& ellipsoid,
                                PointPair& out);
bool IntersectRayTrianglePlain(const Vector3& origin, const Vector3& direction, const Vector3& v0,
                               const Vector3& v1, const Vector3& v2, float& t, float& u, float& v,
                               Vector3& hitPoint);

// SSE version: scalar single-precision SSE throughout. SSE2 processors run it too.
int SolveQuadraticSse(float a, float b, float c, float& r1, float& r2);
int IntersectLineEllipsoidSse(const Vector3& p0, const Vector3& p1, const Ellipsoid& ellipsoid,
                              PointPair& out);
bool IntersectRayTriangleSse(const Vector3& origin, const Vector3& direction, const Vector3& v0,
                             const Vector3& v1, const Vector3& v2, float& t, float& u, float& v,
                             Vector3& hitPoint);

// A mesh's faces as they are kept: the position in the first three floats of each
// stride-byte vertex, three 16-bit indices per face.
struct TriangleList {
  const std::byte* vertices = nullptr;
  std::uint32_t stride = 0;
  std::uint32_t vertexCount = 0;
  const std::uint16_t* indices = nullptr;
  std::size_t indexCount = 0;
};

// The same faces prepared for the face search: groups of up to kFaceGroupSize faces whose
// normals point much the same way, with their corners as rows of x, y and z and the index
// offset of each, and in double precision the bounds that let a search pass over the
// whole group: the box around the faces' normals (v2 − v0) × (v1 − v0), the largest
// product of the L1 lengths of a face's two edges and the longest such edge, and the
// sphere around the corners. A group holding a corner that is not finite is never passed
// over.
constexpr int kFaceGroupSize = 16;
struct FaceGroup {
  alignas(16) float corner[3][3][kFaceGroupSize] = {};  // corner, axis, face; unused faces zero
  std::uint32_t offset[kFaceGroupSize] = {};
  int count = 0;
  bool finite = true;
  double normalLow[3] = {}, normalHigh[3] = {};
  double edgeProduct = 0, longestEdge = 0;
  double centre[3] = {};
  double radius = 0;
};

// Groups the faces, leaving out those with an index at or beyond vertexCount. Allocates;
// a mesh does it again only after its positions have changed.
void PrepareFaces(const TriangleList& faces, std::vector<FaceGroup>& groups);

// Whether surely no face of the group passes the triangle kernel (either version) for the
// ray, however the kernel rounds: every face turns away from it by more than rounding, or
// the faces all face it well enough that its line, passing far from the group's sphere,
// cannot come within rounding of any of them. kernels_faces.cpp shows why.
bool FacesOutOfReach(const Vector3& origin, const Vector3& direction, const FaceGroup& group);

constexpr std::size_t kNoFace = SIZE_MAX;

// The index offset of the first face, at or after offset `from`, that the chosen
// ray–triangle kernel hits, or kNoFace. It decides exactly as calling
// g_IntersectRayTriangle face after face in index order would (the caller asks the kernel
// itself for t, u, v and the point): groups out of reach are passed over, and the SSE
// version runs the kernel's single-precision steps on four faces at once.
using NextFaceHitFn = std::size_t (*)(const Vector3& origin, const Vector3& direction,
                                      std::span<const FaceGroup> groups, std::size_t from);

std::size_t NextFaceHitPlain(const Vector3& origin, const Vector3& direction,
                             std::span<const FaceGroup> groups, std::size_t from);
std::size_t NextFaceHitSse(const Vector3& origin, const Vector3& direction,
                           std::span<const FaceGroup> groups, std::size_t from);

enum class KernelChoice { Plain, Sse, Sse2 };

// Sse2 when the processor reports SSE2, else Sse when it reports SSE, else Plain. The
// shell asks the processor identification (diag/processor.h) for the two flags; a processor
// that cannot be identified has neither.
KernelChoice KernelChoiceFor(bool hasSse2, bool hasSse);

// Points the three pointers at the version for choice. Called once at start-up, before any
// caller runs; until then the pointers hold the plain versions.
void SelectKernels(KernelChoice choice);

extern IntersectLineEllipsoidFn g_IntersectLineEllipsoid;
extern IntersectRayTriangleFn g_IntersectRayTriangle;
extern NextFaceHitFn g_NextFaceHit;
