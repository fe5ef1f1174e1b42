// Shape helpers: each appends one primitive to a mesh with outward normals and texture
// coordinates inside one cell of the mesh's atlas skin. Curved surfaces are smooth,
// boxes, panels and wings are flat-shaded.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "mesh.h"

using Cell = int;

// (s, t) in 0..1 mapped into the cell, a little inside its border so that filtering does
// not pick up the neighbours; tiled skins take (s, t) unchanged.
Vector2 CellUV(Skin skin, Cell cell, float s, float t);

// A flat convex or simple polygon; its normal is turned to agree with `outward`.
void Face(Mesh& m, std::span<const Vector3> points, Vector3 outward, Cell cell);
// The same face seen from both sides.
void Card(Mesh& m, std::span<const Vector3> points, Cell cell);

void Block(Mesh& m, Vector3 lo, Vector3 hi, Cell cell);
void Box(Mesh& m, Vector3 centre, Vector3 half, Cell cell);
// Eight corners: bottom -x-z, +x-z, +x+z, -x+z, then the top ones in the same order.
void Hexahedron(Mesh& m, const std::array<Vector3, 8>& c, Cell cell);
// A closed, flat-shaded solid: `outline` (a simple polygon in the plane spanned by u and
// v, placed at `origin`) pushed along `depth`.
void Prism(Mesh& m, std::span<const Vector2> outline, Vector3 origin, Vector3 u, Vector3 v,
           Vector3 depth, Cell cell);
// Outline in x-z pushed from y0 up to y1.
void PrismY(Mesh& m, std::span<const Vector2> outlineXZ, float y0, float y1, Cell cell);

// Thin panels standing proud of a wall (windows, doors, slits): `at` is the centre of the
// first, `step` the spacing along the wall, `out` the wall's outward normal.
void Openings(Mesh& m, Vector3 at, Vector3 step, Vector3 out, int count, float width, float height, Cell cell);

enum class Caps : std::uint8_t { None, Start, End, Both };
// A frustum from a (radius ra) to b (radius rb); a radius of 0 makes a cone.
void Tube(Mesh& m, Vector3 a, Vector3 b, float ra, float rb, int segments, Cell cell,
          Caps caps = Caps::Both);
// A flat-shaded frustum, for faceted posts and prisms of few sides.
void Facets(Mesh& m, Vector3 a, Vector3 b, float ra, float rb, int sides, Cell cell,
            float turn = 0);

// One elliptic section of a loft along z: centre (x, y), half-width rx, half-height ry.
struct Ring {
  float z, rx, ry, y = 0, x = 0;
};
// A smooth body through the rings; the upper half of its skin takes `top`, the lower
// half `bottom`; ends with a radius are capped.
void Loft(Mesh& m, std::span<const Ring> rings, int segments, Cell top, Cell bottom);
void Ellipsoid(Mesh& m, Vector3 centre, Vector3 radii, int segments, int stacks, Cell cell);
// A section of revolution around the vertical line through `base`: (height, radius) pairs
// from bottom to top.
void Lathe(Mesh& m, Vector3 base, std::span<const Vector2> profile, int segments, Cell cell,
           bool flat = false);

// A wing panel: leading-edge points of root and tip, chords along +z, thickness measured
// along `up`. The upper faces take `top`, the lower ones `bottom`.
struct WingSpec {
  Vector3 root, tip;
  float rootChord, tipChord;
  float rootThick, tipThick;
  Vector3 up{0, 1, 0};
  Cell top, bottom;
};
void Wing(Mesh& m, const WingSpec& w);

// A ring of tube radius r around `axis` through `centre`, the ring's radius R.
void Torus(Mesh& m, Vector3 centre, Vector3 axis, float R, float r, int segments, int sides, Cell cell);

// A disc seen from both sides, texture mapped across it as a whole.
void Disc(Mesh& m, Vector3 centre, Vector3 normal, float radius, int segments, Cell cell);

// A grid of rows × cols vertices. `wrap` joins the last column to the first. Normals are
// smooth (or per face with `flat`) and point to the side `outward` names for a point.
struct SurfaceSpec {
  int rows = 0, cols = 0;
  bool wrap = false, flat = false;
  std::function<Vector3(int, int)> at;
  // Texture coordinate of vertex (i, j) as used by face (fi, fj); j may equal cols on a
  // wrapped seam.
  std::function<Vector2(int i, int j, int fi, int fj)> uv;
  std::function<bool(int fi, int fj)> keep;  // faces to leave out; all kept when empty
  std::function<Vector3(Vector3)> outward;
};
void Surface(Mesh& m, const SurfaceSpec& s);

// Places whatever `build` makes through `xf`.
template <class Build>
void Placed(Mesh& m, const Matrix& xf, Build&& build) {
  Mesh part;
  part.skin = m.skin;
  build(part);
  part.Transform(xf);
  m.Append(part);
}

// Deterministic noise and scatter.
float ValueNoise(float x, float z, std::uint32_t seed);
// Octaves of value noise, roughly -1..1.
float Fbm(float x, float z, int octaves, std::uint32_t seed);

// A uniform value in 0..1 for a seed and two integers, the same on every run.
float Unit01(std::uint32_t seed, int a, int b);

struct Rng {
  std::uint32_t state;
  float Next();  // 0..1
  float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
};

// Irregular flat-shaded lumps (stones, rubble, debris) around `centre`.
void Lump(Mesh& m, Vector3 centre, Vector3 radii, std::uint32_t seed, Cell cell);
void Rubble(Mesh& m, Vector3 centre, float spread, float size, int count, std::uint32_t seed,
            std::span<const Cell> cells);

// Transforms around the axes, angles in radians.
Matrix Rotation(float pitch, float yaw, float roll);
Matrix At(Vector3 p);
