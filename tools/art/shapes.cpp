/*
 * Turns simple descriptions of solids into textured, lit triangles in a Mesh. Flat shapes go
 * through Face, which picks a normal from an outward hint, spreads the texture cell over the
 * polygon and triangulates it; curved ones describe a grid of points to Surface, which works out
 * the normals and emits quads. Tubes, lathes and ellipsoids are all lofts of rings placed in a
 * suitable frame, and lumps and tori feed Surface directly. Texture coordinates depend on the
 * mesh's skin, which must be set before a shape is added. The noise and random helpers hold no
 * shared state, so equal seeds give equal shapes.
 */
#include "shapes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Cells are 64 texels wide; their outer 4 texels are not sampled, so that filtering and
// the smaller mip levels do not pick up the neighbouring cells.
constexpr float kCellMargin = 1.0f / 16.0f;

// Sums over all the edges, so it also works for concave and slightly bent polygons, where a cross
// product of two edges could mislead. The normal points to the side from which the corners run
// counter-clockwise: the unit square (0,0), (1,0), (1,1), (0,1) in the xy plane gives +z. Polygons
// without area sum to zero, which callers detect by the length.
Vector3 NewellNormal(std::span<const Vector3> p) {
  Vector3 n;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Vector3& a = p[i];
    const Vector3& b = p[(i + 1) % p.size()];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
  }
  return Vec3Normalize(n);
}

// Twice the signed area of the triangle o, a, b: positive when it turns counter-clockwise, zero
// when the three are in line.
float Cross2(Vector2 o, Vector2 a, Vector2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Expects a, b, c counter-clockwise. Points on an edge count as inside.
bool InTriangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
  return Cross2(a, b, p) >= 0 && Cross2(b, c, p) >= 0 && Cross2(c, a, p) >= 0;
}

// Ear clipping of a simple polygon; the triangles come as index triples into `pts`.
std::vector<std::array<int, 3>> Triangulate(std::span<const Vector2> pts) {
  std::vector<int> idx(pts.size());
  for (std::size_t i = 0; i < pts.size(); ++i) idx[i] = static_cast<int>(i);
  float area = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const Vector2& a = pts[i];
    const Vector2& b = pts[(i + 1) % pts.size()];
    area += a.x * b.y - b.x * a.y;
  }
  // The ear test below assumes counter-clockwise order, so a clockwise outline is walked
  // backwards. The triangles come out counter-clockwise either way.
  if (area < 0) std::reverse(idx.begin(), idx.end());
  std::vector<std::array<int, 3>> out;
  while (idx.size() > 3) {
    bool clipped = false;
    for (std::size_t i = 0; i < idx.size(); ++i) {
      const int a = idx[(i + idx.size() - 1) % idx.size()], b = idx[i], c = idx[(i + 1) % idx.size()];
      // A corner that bends inwards or lies on a straight line is no ear.
      if (Cross2(pts[a], pts[b], pts[c]) <= 0) continue;
      bool inside = false;
      // Cutting off the corner is allowed only if no other remaining point lies in its triangle;
      // otherwise the cut would cross the outline.
      for (int k : idx)
        if (k != a && k != b && k != c && InTriangle(pts[k], pts[a], pts[b], pts[c])) inside = true;
      if (inside) continue;
      out.push_back({a, b, c});
      idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
      break;
    }
    if (!clipped) break;  // not simple after all: fan the rest rather than loop
  }
  // Normally emits the one triangle that is left, for a total of two fewer than the points. With
  // fewer than three points it emits nothing.
  for (std::size_t i = 1; i + 1 < idx.size(); ++i) out.push_back({idx[0], idx[i], idx[i + 1]});
  return out;
}

// Fills u and v so that u, v and the unit vector n are mutually perpendicular and u x v = n. The
// helper axis changes when n is close to vertical, because a cross product with a nearly parallel
// vector would vanish.
void Basis(Vector3 n, Vector3& u, Vector3& v) {
  const Vector3 helper = std::fabs(n.y) < 0.9f ? Vector3{0, 1, 0} : Vector3{1, 0, 0};
  u = Vec3Normalize(Vec3Cross(helper, n));
  v = Vec3Cross(n, u);
}

// Expects a unit normal and at least two points. The first edge sets the direction of the
// texture's s axis, so the order of the points decides how the picture lies. As u x v = n, the
// counter-clockwise triangles from Triangulate wind around n, and passing -n yields the opposite
// winding.
void FaceWithNormal(Mesh& m, std::span<const Vector3> points, Vector3 n, Cell cell) {
  Vector3 u = Vec3Normalize(points[1] - points[0]);
  u = Vec3Normalize(u - n * Vec3Dot(u, n));
  // The first edge had no length or ran along n. Both outputs go to the same variable, which ends
  // up holding the second vector; either will do, as v is derived from it next.
  if (Vec3Dot(u, u) < 0.5f) Basis(n, u, u);
  const Vector3 v = Vec3Cross(n, u);
  std::vector<Vector2> flat(points.size());
  float u0 = 1e30f, u1 = -1e30f, v0 = 1e30f, v1 = -1e30f;
  for (std::size_t i = 0; i < points.size(); ++i) {
    flat[i] = {Vec3Dot(points[i] - points[0], u), Vec3Dot(points[i] - points[0], v)};
    u0 = std::min(u0, flat[i].x);
    u1 = std::max(u1, flat[i].x);
    v0 = std::min(v0, flat[i].y);
    v1 = std::max(v1, flat[i].y);
  }
  // The polygon's bounding rectangle is stretched over the whole cell whatever its proportions;
  // the lower limit avoids dividing by zero.
  const float du = std::max(u1 - u0, 1e-6f), dv = std::max(v1 - v0, 1e-6f);
  std::vector<std::uint32_t> ids(points.size());
  for (std::size_t i = 0; i < points.size(); ++i)
    ids[i] = m.Add({points[i], n, CellUV(m.skin, cell, (flat[i].x - u0) / du, (flat[i].y - v0) / dv)});
  for (const auto& t : Triangulate(flat)) m.Triangle(ids[t[0]], ids[t[1]], ids[t[2]]);
}

// The mean of the corners, not of the area. The list must not be empty.
Vector3 Centroid(std::span<const Vector3> p) {
  Vector3 c;
  for (const Vector3& q : p) c += q;
  return c * (1.0f / static_cast<float>(p.size()));
}

void LoftImpl(Mesh& m, std::span<const Ring> rings, int segments, Cell top, Cell bottom, bool flat,
              float turn, Caps caps) {
  const int rows = static_cast<int>(rings.size());
  const float z0 = rings.front().z, z1 = rings.back().z;
  // The z range scales the t coordinate; rings all at one z would divide by zero, so 1 stands in.
  const float dz = std::fabs(z1 - z0) > 1e-6f ? z1 - z0 : 1.0f;
  auto angle = [&](float j) { return turn + 2 * kPi * j / static_cast<float>(segments); };
  auto point = [&](int i, float j) {
    const Ring& r = rings[i];
    return Vector3{r.x + r.rx * std::cos(angle(j)), r.y + r.ry * std::sin(angle(j)), r.z};
  };
  float cx = 0, cy = 0;
  for (const Ring& r : rings) {
    cx += r.x;
    cy += r.y;
  }
  cx /= static_cast<float>(rows);
  cy /= static_cast<float>(rows);
  SurfaceSpec s;
  // Each ring is a grid row and each step around it a column; `wrap` joins the last column to the
  // first.
  s.rows = rows;
  s.cols = segments;
  s.wrap = true;
  s.flat = flat;
  s.at = [&](int i, int j) { return point(i, static_cast<float>(j)); };
  // The cell is chosen at the middle of the face, not at the vertex, so a whole face uses one
  // cell: `top` on the +y half, `bottom` on the other. At the seam j equals `segments`, which
  // gives s = 1 where the neighbouring face starts again at 0.
  s.uv = [&](int i, int j, int, int fj) {
    const Cell cell = std::sin(angle(static_cast<float>(fj) + 0.5f)) >= 0 ? top : bottom;
    return CellUV(m.skin, cell, static_cast<float>(j) / static_cast<float>(segments),
                  (rings[i].z - z0) / dz);
  };
  s.outward = [&](Vector3 p) {
    // Away from the loft's axis; a disc-like loft (all rings at one z) faces along z.
    const Vector3 radial{p.x - cx, p.y - cy, 0};
    return Vec3Dot(radial, radial) > 1e-8f ? radial : Vector3{0, 0, 1};
  };
  Surface(m, s);
  auto cap = [&](int i, float sign) {
    // A ring drawn to a point needs no cap.
    if (rings[i].rx <= 0 || rings[i].ry <= 0) return;
    std::vector<Vector3> pts(segments);
    for (int j = 0; j < segments; ++j) pts[j] = point(i, static_cast<float>(j));
    Face(m, pts, {0, 0, sign}, bottom);
  };
  // Rings may run towards -z as well; the caps then swap their facing.
  const float dir = z1 >= z0 ? 1.0f : -1.0f;
  if (caps == Caps::Start || caps == Caps::Both) cap(0, -dir);
  if (caps == Caps::End || caps == Caps::Both) cap(rows - 1, dir);
}

// The frame whose z axis runs from a towards b, with its origin at a.
Matrix AxisFrame(Vector3 a, Vector3 b) {
  const Vector3 z = Vec3Normalize(b - a);
  Vector3 x, y;
  Basis(z, x, y);
  Matrix xf = MatrixIdentity();
  // The axes are the matrix rows and the origin is the last one, the layout for row vectors. `a`
  // and `b` must differ, which Tube and Facets check first.
  const Vector3 rows[4] = {x, y, z, a};
  for (int r = 0; r < 4; ++r) {
    xf.m[r][0] = rows[r].x;
    xf.m[r][1] = rows[r].y;
    xf.m[r][2] = rows[r].z;
  }
  return xf;
}

// Mixes a lattice point and a seed. The arithmetic is unsigned, so overflow wraps and negative
// coordinates are fine.
std::uint32_t Hash(std::int32_t x, std::int32_t z, std::uint32_t seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8da6b343u ^ static_cast<std::uint32_t>(z) * 0xd8163841u ^
                    seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}

// Uses the low 24 bits, as many as a float holds exactly, so the result is at least 0 and stays
// below 1.
float Unit(std::uint32_t h) { return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0x1000000); }

}  // namespace

Vector2 CellUV(Skin skin, Cell cell, float s, float t) {
  const SkinInfo& info = SkinOf(skin);
  // A skin without a grid takes the coordinates as they are, unclamped, so they may run past 1.
  if (info.columns == 0) return {s, t};
  s = std::clamp(s, 0.0f, 1.0f);
  t = std::clamp(t, 0.0f, 1.0f);
  // Cells are numbered along the rows. With 8 columns, cell 10 is column 2 of row 1, and s = 0
  // gives (2 + 1/16) / 8 = 0.258.
  const int col = cell % info.columns, row = cell / info.columns;
  const float span = 1 - 2 * kCellMargin;
  return {(static_cast<float>(col) + kCellMargin + s * span) / static_cast<float>(info.columns),
          (static_cast<float>(row) + kCellMargin + t * span) / static_cast<float>(info.rows)};
}

// `outward` is only a hint and needs no unit length: it picks the side, while the exact normal
// comes from the points. Fewer than three points, or a polygon without area, add nothing, so
// callers may pass collapsed faces.
void Face(Mesh& m, std::span<const Vector3> points, Vector3 outward, Cell cell) {
  if (points.size() < 3) return;
  Vector3 n = NewellNormal(points);
  if (Vec3Dot(n, outward) < 0) n = -n;
  if (Vec3Dot(n, n) < 0.5f) return;
  FaceWithNormal(m, points, n, cell);
}

// Both sides get their own vertices and normals.
void Card(Mesh& m, std::span<const Vector3> points, Cell cell) {
  const Vector3 n = NewellNormal(points);
  if (Vec3Dot(n, n) < 0.5f) return;
  FaceWithNormal(m, points, n, cell);
  FaceWithNormal(m, points, -n, cell);
}

// Corners 0 to 3 go round one end and 4 to 7 round the other, each above its partner. Faces are
// turned away from the centre, so the direction of travel does not matter.
void Hexahedron(Mesh& m, const std::array<Vector3, 8>& c, Cell cell) {
  static constexpr int kFaces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                       {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  const Vector3 centre = Centroid(c);
  for (const auto& f : kFaces) {
    const std::array<Vector3, 4> pts{c[f[0]], c[f[1]], c[f[2]], c[f[3]]};
    Face(m, pts, Centroid(pts) - centre, cell);
  }
}

void Block(Mesh& m, Vector3 lo, Vector3 hi, Cell cell) {
  Hexahedron(m,
             {Vector3{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z},
              {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}},
             cell);
}

void Box(Mesh& m, Vector3 centre, Vector3 half, Cell cell) { Block(m, centre - half, centre + half, cell); }

// The outline lies in the plane of u and v and is swept along `depth`. The ends may be concave,
// but the sides are turned away from the middle of the solid, so each edge of the outline should
// face away from the mean of its corners, as in a convex one.
void Prism(Mesh& m, std::span<const Vector2> outline, Vector3 origin, Vector3 u, Vector3 v, Vector3 depth,
           Cell cell) {
  const std::size_t n = outline.size();
  std::vector<Vector3> a(n), b(n);
  for (std::size_t i = 0; i < n; ++i) {
    a[i] = origin + u * outline[i].x + v * outline[i].y;
    b[i] = a[i] + depth;
  }
  const Vector3 centre = Centroid(a) + depth * 0.5f;
  Face(m, a, -depth, cell);
  Face(m, b, depth, cell);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t k = (i + 1) % n;
    const std::array<Vector3, 4> side{a[i], a[k], b[k], b[i]};
    Face(m, side, Centroid(side) - centre, cell);
  }
}

// `at` is the centre of the first opening and `out` a unit vector. The boxes are aligned to the
// axes, so this suits walls that face along x or z.
void Openings(Mesh& m, Vector3 at, Vector3 step, Vector3 out, int count, float width, float height, Cell cell) {
  const Vector3 along = Vec3Dot(step, step) > 0 ? Vec3Normalize(step) : Vec3Normalize(Vec3Cross({0, 1, 0}, out));
  for (int i = 0; i < count; ++i) {
    // With a half depth of 0.05, the shift of 0.04 puts the panel 0.01 into the wall and 0.09 in
    // front of it: on a wall at z = -4 facing -z it spans -3.99 to -4.09.
    const Vector3 c = at + step * static_cast<float>(i) + out * 0.04f;
    const Vector3 half = along * (width / 2) + Vector3{0, height / 2, 0} + out * 0.05f;
    // `along` and `out` may point in a negative direction, while Box wants positive half sizes.
    Box(m, c, {std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)}, cell);
  }
}

void PrismY(Mesh& m, std::span<const Vector2> outlineXZ, float y0, float y1, Cell cell) {
  Prism(m, outlineXZ, {0, y0, 0}, {1, 0, 0}, {0, 0, 1}, {0, y1 - y0, 0}, cell);
}

// Builds the loft along z from 0 to the length, then places it with z running from a to b. A tube
// without length is dropped, as it has no axis.
void Tube(Mesh& m, Vector3 a, Vector3 b, float ra, float rb, int segments, Cell cell, Caps caps) {
  const float len = Vec3Length(b - a);
  if (len <= 0) return;
  const Ring rings[2] = {{0, ra, ra}, {len, rb, rb}};
  Placed(m, AxisFrame(a, b), [&](Mesh& t) { LoftImpl(t, rings, segments, cell, cell, false, 0, caps); });
}

// Like Tube but with flat sides and both ends closed; `turn` is an angle in radians about the
// axis.
void Facets(Mesh& m, Vector3 a, Vector3 b, float ra, float rb, int sides, Cell cell, float turn) {
  const float len = Vec3Length(b - a);
  if (len <= 0) return;
  const Ring rings[2] = {{0, ra, ra}, {len, rb, rb}};
  Placed(m, AxisFrame(a, b), [&](Mesh& t) { LoftImpl(t, rings, sides, cell, cell, true, turn, Caps::Both); });
}

void Loft(Mesh& m, std::span<const Ring> rings, int segments, Cell top, Cell bottom) {
  LoftImpl(m, rings, segments, top, bottom, false, 0, Caps::Both);
}

// The rings are stacked along z, so the poles are at the two z ends, where the rings shrink to
// nothing.
void Ellipsoid(Mesh& m, Vector3 centre, Vector3 radii, int segments, int stacks, Cell cell) {
  std::vector<Ring> rings(stacks + 1);
  for (int i = 0; i <= stacks; ++i) {
    const float a = kPi * static_cast<float>(i) / static_cast<float>(stacks);
    const float f = std::sin(a);
    // The last two values are the ring's offset, y before x.
    rings[i] = {centre.z - std::cos(a) * radii.z, radii.x * f, radii.y * f, centre.y, centre.x};
  }
  LoftImpl(m, rings, segments, cell, cell, false, 0, Caps::Both);
}

void Lathe(Mesh& m, Vector3 base, std::span<const Vector2> profile, int segments, Cell cell, bool flat) {
  std::vector<Ring> rings(profile.size());
  for (std::size_t i = 0; i < profile.size(); ++i) rings[i] = {profile[i].x, profile[i].y, profile[i].y};
  // The quarter turn about x brings the loft's z axis to +y, so profile heights become world
  // heights above `base`. Flat shapes turn by half a side, which centres a side on +x where an
  // edge would be.
  Placed(m, MatrixRotationX(-kPi / 2) * At(base),
         [&](Mesh& t) { LoftImpl(t, rings, segments, cell, cell, flat, flat ? kPi / segments : 0, Caps::Both); });
}

// The chord runs along +z from `root` and `tip`, which are the leading edge points. The section
// reaches 0.6 of the thickness above the chord line and 0.4 below it at 22% of the chord, so the
// thickness given is the full depth there.
void Wing(Mesh& m, const WingSpec& w) {
  // Section corners as (fraction of chord, fraction of thickness): a flat-bottomed,
  // cambered hexagon.
  static constexpr float kSection[6][2] = {{0, 0},    {0.22f, 0.6f},   {0.65f, 0.32f},
                                           {1, 0},    {0.65f, -0.18f}, {0.22f, -0.4f}};
  const Vector3 chord{0, 0, 1};
  const Vector3 up = Vec3Normalize(w.up);
  std::array<Vector3, 6> r, t;
  std::array<Vector3, 6> rm, tm;  // the chord-line points the corners stand on
  for (int k = 0; k < 6; ++k) {
    rm[k] = w.root + chord * (kSection[k][0] * w.rootChord);
    tm[k] = w.tip + chord * (kSection[k][0] * w.tipChord);
    r[k] = rm[k] + up * (kSection[k][1] * w.rootThick);
    t[k] = tm[k] + up * (kSection[k][1] * w.tipThick);
  }
  for (int k = 0; k < 6; ++k) {
    const int n = (k + 1) % 6;
    const std::array<Vector3, 4> side{r[k], r[n], t[n], t[k]};
    // The matching point on the chord surface; the panel's offset from it tells whether the panel
    // faces up or down.
    const Vector3 mid = (rm[k] + rm[n] + tm[n] + tm[k]) * 0.25f;
    const Cell cell = kSection[k][1] + kSection[n][1] > 0 ? w.top : w.bottom;
    Vector3 hint = Centroid(side) - mid;
    // Without thickness the panel lies on the chord surface and gives no direction, so it is made
    // to face up.
    if (Vec3Dot(hint, hint) < 1e-10f) hint = up;
    Face(m, side, hint, cell);
  }
  const Vector3 span = w.tip - w.root;
  Face(m, r, -span, w.bottom);
  Face(m, t, span, w.bottom);
}

void Disc(Mesh& m, Vector3 centre, Vector3 normal, float radius, int segments, Cell cell) {
  Vector3 n = Vec3Normalize(normal), u, v;
  Basis(n, u, v);
  for (float side : {1.0f, -1.0f}) {
    const std::uint32_t c = m.Add({centre, n * side, CellUV(m.skin, cell, 0.5f, 0.5f)});
    std::vector<std::uint32_t> rim(segments);
    for (int j = 0; j < segments; ++j) {
      const float a = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
      const float x = std::cos(a), y = std::sin(a);
      // The y term is subtracted because t runs down the picture.
      rim[j] = m.Add({centre + (u * x + v * y) * radius, n * side, CellUV(m.skin, cell, 0.5f + 0.5f * x, 0.5f - 0.5f * y)});
    }
    for (int j = 0; j < segments; ++j) m.Triangle(c, rim[j], rim[(j + 1) % segments]);
  }
}

void Torus(Mesh& m, Vector3 centre, Vector3 axis, float R, float r, int segments, int sides, Cell cell) {
  Vector3 n = Vec3Normalize(axis), u, v;
  Basis(n, u, v);
  SurfaceSpec s;
  s.rows = sides + 1;  // the last row repeats the first, closing the tube
  s.cols = segments;
  s.wrap = true;
  auto ringDir = [&](int j) {
    const float a = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
    return u * std::cos(a) + v * std::sin(a);
  };
  s.at = [&](int i, int j) {
    // The modulo makes the repeated row land on exactly the same points as row 0, so the tube
    // closes without a crack, while the uv callback still sees i = `sides` and gets t = 1.
    const float b = 2 * kPi * static_cast<float>(i % sides) / static_cast<float>(sides);
    const Vector3 d = ringDir(j);
    return centre + d * (R + r * std::cos(b)) + n * (r * std::sin(b));
  };
  s.uv = [&](int i, int j, int, int) {
    return CellUV(m.skin, cell, static_cast<float>(j) / static_cast<float>(segments),
                  static_cast<float>(i) / static_cast<float>(sides));
  };
  s.outward = [&](Vector3 p) {
    const Vector3 q = p - centre;
    const Vector3 inPlane = q - n * Vec3Dot(q, n);
    // The vector from the nearest point of the centre circle to p. Pointing away from the torus's
    // centre instead would be wrong on the inner half.
    return q - Vec3Normalize(inPlane) * R;
  };
  Surface(m, s);
}

// Samples the grid once, finds all face normals, then emits the quads. The normals need separate
// passes because the overall sign and the smoothed sums depend on every kept face. Vertices are
// not shared between faces, since s.uv may give a different result for each face at the same
// point.
void Surface(Mesh& m, const SurfaceSpec& s) {
  const int rows = s.rows, cols = s.cols;
  const int faceCols = s.wrap ? cols : cols - 1;
  std::vector<Vector3> p(static_cast<std::size_t>(rows) * cols);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) p[i * cols + j] = s.at(i, j);
  auto P = [&](int i, int j) -> const Vector3& { return p[i * cols + (j % cols)]; };
  auto kept = [&](int fi, int fj) { return !s.keep || s.keep(fi, fj); };
  std::vector<Vector3> faceNormal(static_cast<std::size_t>(rows) * cols);
  float facing = 0;
  for (int fi = 0; fi + 1 < rows; ++fi)
    for (int fj = 0; fj < faceCols; ++fj) {
      if (!kept(fi, fj)) continue;
      // The cross product of the diagonals stays valid when one edge has collapsed, as at a pole.
      // Its length grows with the area, so larger faces weigh more in the smoothing below.
      const Vector3 n = Vec3Cross(P(fi + 1, fj + 1) - P(fi, fj), P(fi + 1, fj) - P(fi, fj + 1));
      faceNormal[fi * cols + fj] = n;
      const Vector3 centre = (P(fi, fj) + P(fi, fj + 1) + P(fi + 1, fj) + P(fi + 1, fj + 1)) * 0.25f;
      if (s.outward) facing += Vec3Dot(Vec3Normalize(n), s.outward(centre));
    }
  // One sign serves the whole surface, by majority over the faces, so a poor hint at a single face
  // cannot turn it against its neighbours. Without `outward` the grid's own order decides.
  const float sign = facing < 0 ? -1.0f : 1.0f;
  std::vector<Vector3> smooth(p.size());
  for (int fi = 0; fi + 1 < rows; ++fi)
    for (int fj = 0; fj < faceCols; ++fj) {
      if (!kept(fi, fj)) continue;
      const Vector3& n = faceNormal[fi * cols + fj];
      for (int di = 0; di < 2; ++di)
        for (int dj = 0; dj < 2; ++dj) smooth[(fi + di) * cols + (fj + dj) % cols] += n;
    }
  for (int fi = 0; fi + 1 < rows; ++fi)
    for (int fj = 0; fj < faceCols; ++fj) {
      if (!kept(fi, fj)) continue;
      const Vector3 fn = Vec3Normalize(faceNormal[fi * cols + fj]) * sign;
      std::uint32_t id[4];
      static constexpr int kCorner[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
      for (int c = 0; c < 4; ++c) {
        const int i = fi + kCorner[c][0], j = fj + kCorner[c][1];
        Vector3 n = s.flat ? fn : Vec3Normalize(smooth[i * cols + j % cols]) * sign;
        // Opposed face normals can cancel at a vertex, or the surface may pinch there; the face's
        // own normal is used then.
        if (Vec3Dot(n, n) < 0.5f) n = fn;
        id[c] = m.Add({P(i, j), n, s.uv(i, j, fi, fj)});
      }
      m.Quad(id[0], id[1], id[2], id[3]);
    }
}

float ValueNoise(float x, float z, std::uint32_t seed) {
  // floor, not a plain cast, so that cells stay one unit wide across zero.
  const float fx = std::floor(x), fz = std::floor(z);
  const auto ix = static_cast<std::int32_t>(fx), iz = static_cast<std::int32_t>(fz);
  float tx = x - fx, tz = z - fz;
  // Eases the blend so the slope is zero at lattice points and no creases show: 0.25 becomes
  // 0.156, while 0, 0.5 and 1 stay put.
  tx = tx * tx * (3 - 2 * tx);
  tz = tz * tz * (3 - 2 * tz);
  const float a = Unit(Hash(ix, iz, seed)), b = Unit(Hash(ix + 1, iz, seed));
  const float c = Unit(Hash(ix, iz + 1, seed)), d = Unit(Hash(ix + 1, iz + 1, seed));
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * tz;
}

// Adds octaves of halved strength and divides by the summed strengths, 1.75 for three, so the
// result stays within -1 to 1. `octaves` must be at least 1.
float Fbm(float x, float z, int octaves, std::uint32_t seed) {
  float sum = 0, amp = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * (ValueNoise(x, z, seed + static_cast<std::uint32_t>(o) * 101u) * 2 - 1);
    norm += amp;
    amp *= 0.5f;
    // Slightly off 2, so the lattices of successive octaves do not line up.
    x *= 2.03f;
    z *= 2.03f;
  }
  return sum / norm;
}

// A value from 0 up to but not including 1 that depends on its arguments alone, so it can be asked
// for in any order, unlike Rng.
float Unit01(std::uint32_t seed, int a, int b) { return Unit(Hash(a, b, seed)); }

float Rng::Next() {
  state = state * 1664525u + 1013904223u;
  // Unit keeps the low 24 bits; the shift feeds it the high ones, as the low bits of such a
  // generator repeat after short cycles.
  return Unit(state >> 8);
}

void Lump(Mesh& m, Vector3 centre, Vector3 radii, std::uint32_t seed, Cell cell) {
  constexpr int kSegments = 7, kStacks = 5;
  SurfaceSpec s;
  s.rows = kStacks + 1;
  s.cols = kSegments;
  s.wrap = true;
  s.flat = true;
  s.at = [&](int i, int j) {
    const float a = kPi * static_cast<float>(i) / kStacks;
    const float b = 2 * kPi * static_cast<float>(j) / kSegments;
    // All columns of a pole row must share one jitter, or the single point would split into seven
    // and tear the stone open.
    const bool pole = i == 0 || i == kStacks;
    // Between 0.7 and 1.2, so a radius of 3.2 yields points from 2.24 to 3.84 away.
    const float jitter = 0.7f + 0.5f * Unit(Hash(i, pole ? 0 : j, seed));
    const Vector3 dir{std::sin(a) * std::cos(b), -std::cos(a), std::sin(a) * std::sin(b)};
    return centre + Vector3{dir.x * radii.x, dir.y * radii.y, dir.z * radii.z} * jitter;
  };
  s.uv = [&](int i, int j, int, int) {
    return CellUV(m.skin, cell, static_cast<float>(j) / kSegments, static_cast<float>(i) / kStacks);
  };
  s.outward = [&](Vector3 p) { return p - centre; };
  Surface(m, s);
}

void Rubble(Mesh& m, Vector3 centre, float spread, float size, int count, std::uint32_t seed,
            std::span<const Cell> cells) {
  Rng rng{seed};
  for (int i = 0; i < count; ++i) {
    // The square root spreads the pieces evenly over the disc; without it they would crowd at the
    // centre.
    const float a = rng.Range(0, 2 * kPi), d = spread * std::sqrt(rng.Next());
    const float r = size * rng.Range(0.4f, 1.0f);
    const Vector3 at = centre + Vector3{std::cos(a) * d, r * 0.35f, std::sin(a) * d};
    // With four cells a draw of 0.6 picks index 2. The modulo guards against rounding up to the
    // size; the list must not be empty.
    const Cell cell = cells[static_cast<std::size_t>(rng.Next() * static_cast<float>(cells.size())) % cells.size()];
    Lump(m, at, {r, r * rng.Range(0.4f, 0.8f), r * rng.Range(0.6f, 1.0f)}, seed * 31u + static_cast<std::uint32_t>(i), cell);
  }
}

// With row vectors the leftmost matrix acts first: pitch, then yaw, then roll. Multiply by At on
// the right to turn a shape about its own origin before moving it.
Matrix Rotation(float pitch, float yaw, float roll) {
  return MatrixRotationX(pitch) * MatrixRotationY(yaw) * MatrixRotationZ(roll);
}

Matrix At(Vector3 p) { return MatrixTranslation(p.x, p.y, p.z); }
