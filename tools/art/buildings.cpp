// The forty building kinds and their wrecks. Every building stands on its origin (y = 0
// is the ground it is dropped onto) and faces −z; ships float with their waterline at
// y = 0. A wreck is made by the same builder in wreck mode (loose parts thrown down), then
// crushed: squashed to a jagged height, shaken, faceted, repainted in burnt cells and
// surrounded by rubble. Wrecks are drawn at the intact model's scale, so they keep its
// footprint.
#include <algorithm>
#include <cmath>
#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "catalogue.h"
#include "cells.h"

namespace {

using namespace build;

// Builds the intact models of the ground objects and, where a kind has one, a wreck to go with
// each. BuildBuildings walks kBuildings; Make runs a row's builder on a fresh mesh, and the wreck
// flag in Site lets the builder drop or displace loose parts. A wreck is built anew in that mode
// and then goes through Crush, which finds the connected pieces, gives each its own fall and
// writes out a new flat-shaded mesh in the wreck skin. The builders keep no state of their own and
// only add shapes to the mesh that Site refers to.
struct Site {
  Mesh& m;
  bool wreck;
};

// ---- small building blocks ----------------------------------------------------------

// A gable roof over lo..hi (lo.y the eaves), ridge along x or z.
void GableRoof(Mesh& m, Vector3 lo, Vector3 hi, float rise, bool alongX, Cell cell) {
  // The outline is drawn in the plane across the ridge and extruded along it, so its first
  // coordinate is z for a ridge along x and x otherwise. hi.y is not read: the ridge is at lo.y +
  // rise, for the cottage 5 + 4 = 9.
  if (alongX) {
    const Vector2 outline[] = {{lo.z, lo.y}, {hi.z, lo.y}, {(lo.z + hi.z) / 2, lo.y + rise}};
    Prism(m, outline, {lo.x, 0, 0}, {0, 0, 1}, {0, 1, 0}, {hi.x - lo.x, 0, 0}, cell);
  } else {
    const Vector2 outline[] = {{lo.x, lo.y}, {hi.x, lo.y}, {(lo.x + hi.x) / 2, lo.y + rise}};
    Prism(m, outline, {0, 0, lo.z}, {1, 0, 0}, {0, 1, 0}, {0, 0, hi.z - lo.z}, cell);
  }
}

// A hip roof: a ridge shorter than the building, four sloping faces.
void HipRoof(Mesh& m, Vector3 lo, Vector3 hi, float rise, Cell cell) {
  // Drawing the ridge in by half the shorter side gives the end faces the same slope as the long
  // ones. The villa's roof is 17.2 by 11.2, so the inset is 5.6 and the ridge runs from x = -3 to
  // 3.
  const float inset = std::min(hi.x - lo.x, hi.z - lo.z) * 0.5f;
  const float cx = (lo.x + hi.x) / 2;
  // A square plan leaves no ridge, and a plan longer in z would give a negative half length. Both
  // are held at 0.01, which makes the roof a pyramid with a tiny top face instead of a collapsed
  // or crossed one. The ridge can therefore only run along x.
  const float rx = std::max(0.01f, (hi.x - lo.x) / 2 - inset);
  const float y = lo.y + rise, cz = (lo.z + hi.z) / 2;
  Hexahedron(m, {Vector3{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z},
                 {cx - rx, y, cz - 0.01f}, {cx + rx, y, cz - 0.01f}, {cx + rx, y, cz + 0.01f}, {cx - rx, y, cz + 0.01f}},
             cell);
}

// Windows on all four walls of a box building.
void WindowRows(Mesh& m, Vector3 lo, Vector3 hi, float y, int perLong, int perShort, Cell cell) {
  const float w = 1.1f, h = 1.3f;
  // Each wall is cut into equal bays with a window in the middle of each. A 12 wide wall from x =
  // -6 with three windows has bays of 4 and centres at -4, 0 and 4. perLong goes with the walls
  // along x and perShort with those along z, whichever is longer, and both must be above zero. y
  // is the height of the window centres, not an offset from lo.y.
  const float dx = (hi.x - lo.x) / static_cast<float>(perLong), dz = (hi.z - lo.z) / static_cast<float>(perShort);
  Openings(m, {lo.x + dx / 2, y, lo.z}, {dx, 0, 0}, {0, 0, -1}, perLong, w, h, cell);
  Openings(m, {lo.x + dx / 2, y, hi.z}, {dx, 0, 0}, {0, 0, 1}, perLong, w, h, cell);
  Openings(m, {lo.x, y, lo.z + dz / 2}, {0, 0, dz}, {-1, 0, 0}, perShort, w, h, cell);
  Openings(m, {hi.x, y, lo.z + dz / 2}, {0, 0, dz}, {1, 0, 0}, perShort, w, h, cell);
}

// Wheels on an axle across x.
void Wheels(Mesh& m, float halfTrack, float y, std::span<const float> zs, float radius, float width) {
  for (float z : zs)
    for (float side : {1.0f, -1.0f})
      Tube(m, {side * halfTrack, y, z}, {side * (halfTrack + width), y, z}, radius, radius, 10, kRubber);
}

// A parabolic dish facing along `axis` from `centre` (its vertex), shelled so that it
// shows from both sides.
void Dish(Mesh& m, Vector3 centre, Vector3 axis, float radius, float depth, Cell front, Cell back) {
  const Vector3 n = Vec3Normalize(axis);
  // u and v span the plane of the rim. The helper axis must not be parallel to n or the cross
  // product vanishes, so a dish pointing almost straight up or down uses x instead of y.
  Vector3 u = Vec3Normalize(Vec3Cross(std::fabs(n.y) < 0.9f ? Vector3{0, 1, 0} : Vector3{1, 0, 0}, n));
  const Vector3 v = Vec3Cross(n, u);
  constexpr int kRings = 5, kSegments = 16;
  for (int face = 0; face < 2; ++face) {
    // The back sheet is moved slightly against the axis, for a depth of 1.6 by 0.192, so that the
    // two sheets do not lie in the same place.
    const float lift = face == 0 ? 0 : -0.12f * depth;
    SurfaceSpec s;
    s.rows = kRings + 1;
    s.cols = kSegments;
    s.wrap = true;
    // The lambdas hold references to locals of this pass, such as lift and face, so Surface has to
    // use them before the pass ends.
    s.at = [&](int i, int j) {
      // The innermost ring has 2% of the radius instead of zero, which keeps its points apart. For
      // a radius of 4.8 that is 0.096.
      const float r = radius * (0.02f + 0.98f * static_cast<float>(i) / kRings);
      const float a = 2 * kPi * static_cast<float>(j) / kSegments;
      // The offset along the axis grows with the square of the distance from the centre: halfway
      // out it is a quarter of the depth, at the rim the whole of it. The vertex stays at centre
      // and the rim lies ahead of it.
      return centre + (u * std::cos(a) + v * std::sin(a)) * r + n * (depth * (r / radius) * (r / radius) + lift);
    };
    s.uv = [&](int i, int j, int, int) {
      return CellUV(m.skin, face == 0 ? front : back, static_cast<float>(j) / kSegments, static_cast<float>(i) / kRings);
    };
    // The concave side faces along the axis, the convex back away from it.
    s.outward = [&, face](Vector3) { return face == 0 ? n : -n; };
    Surface(m, s);
  }
}

// ---- wrecking -------------------------------------------------------------------------

// Which burnt cell replaces each intact one.
constexpr Cell kBurntBuild[32] = {
    wreck::kScorchedBrick, wreck::kAsh, wreck::kAsh, wreck::kScorchedBrick, wreck::kSoot, wreck::kScorchedWood,
    wreck::kBurntGlass, wreck::kScorchedWood, wreck::kScorchedConcrete, wreck::kAsh, wreck::kAsh, wreck::kBareSteel,
    wreck::kBurntGreen, wreck::kBurntTan, wreck::kBurntGrey, wreck::kScorchedWood, wreck::kBurntRust, wreck::kCharred,
    wreck::kBareSteel, wreck::kBurntRust, wreck::kBurntRust, wreck::kSoot, wreck::kAsh, wreck::kCharred,
    wreck::kBurntGreen, wreck::kBurntTan, wreck::kEmbers, wreck::kRubble, wreck::kRubble, wreck::kCharred,
    wreck::kBurntRust, wreck::kBurntGreen};
// Looked up by the number of the intact cell, row * columns + column, as repaint in Crush works it
// out. The entries therefore have to follow the order of the cells in the intact skin.
constexpr Cell kBurntAlien[16] = {
    wreck::kScorchedAlien, wreck::kBurntGrey, wreck::kBareSteel, wreck::kAsh, wreck::kScorchedAlien, wreck::kBurntGreen,
    wreck::kMoltenGlow, wreck::kEmbers, wreck::kMoltenGlow, wreck::kBurntGlass, wreck::kBurntRust, wreck::kCharred,
    wreck::kBurntGrey, wreck::kScorchedAlien, wreck::kBurntGlass, wreck::kMoltenGlow};

// The presets below fill this by position, so the order of the fields is part of the contract. A
// squash of 1 leaves the height alone and a smaller value pulls the piece down towards y = 0.
struct CrushSpec {
  float squashLow, squashHigh;  // the height kept, varying over the footprint
  float tilt;                   // largest lean of a broken piece, radians
  float shake;                  // vertex jitter, as a fraction of a piece's thinnest side
  int rubble;                   // lumps thrown around the base
};

// The pieces of a mesh: faces joined by shared corner positions.
std::vector<int> Pieces(const Mesh& m, int& count) {
  // Faces are joined with a union-find over corner positions instead of vertex indices, because
  // vertices at one spot may differ in normal or texture position. The result has one piece number
  // per triangle. Shapes that overlap without sharing a corner stay separate pieces, and an empty
  // mesh gives a count of 0.
  std::map<std::array<std::int64_t, 3>, int> ids;
  std::vector<int> parent;
  auto id = [&](Vector3 p) {
    // Positions are rounded to 1/4096 of a unit so that tiny rounding differences still meet in
    // one key: 1.5 becomes 6144. Two points that fall on either side of a rounding step remain
    // different.
    const std::array<std::int64_t, 3> key{std::llround(p.x * 4096.0), std::llround(p.y * 4096.0), std::llround(p.z * 4096.0)};
    // The size of parent is the next free id. emplace keeps an existing entry, so a known position
    // returns its old id, and only a new one adds a node, which starts as its own root.
    auto [it, inserted] = ids.emplace(key, static_cast<int>(parent.size()));
    if (inserted) parent.push_back(it->second);
    return it->second;
  };
  // Follows the parents up to the root and shortens the path on the way, which keeps later lookups
  // quick on large meshes.
  auto find = [&](int a) {
    while (parent[a] != a) a = parent[a] = parent[parent[a]];
    return a;
  };
  std::vector<std::array<int, 3>> corners;
  for (const auto& t : m.triangles) {
    corners.push_back({id(m.vertices[t[0]].p), id(m.vertices[t[1]].p), id(m.vertices[t[2]].p)});
    // a is a root, and the roots of the other two corners are hung under it. If they share that
    // root already, the assignment only points it at itself again.
    const int a = find(corners.back()[0]);
    parent[find(corners.back()[1])] = a;
    parent[find(corners.back()[2])] = a;
  }
  // The roots are final only after the last triangle has been joined, hence this second pass over
  // the stored corners. It turns them into dense numbers from 0 in order of first appearance, so
  // that Crush can use them as array indices.
  std::map<int, int> number;
  std::vector<int> piece;
  for (const auto& c : corners) piece.push_back(number.emplace(find(c[0]), static_cast<int>(number.size())).first->second);
  count = static_cast<int>(number.size());
  return piece;
}

// Knocks a building built in wreck mode down and repaints it burnt. Each piece is squashed
// towards the ground, leaned and shaken on its own: a uniform squash, a turn and a jitter
// smaller than the piece is thick cannot turn it inside out. The faces become flat so that
// the bent surfaces read as broken.
void Crush(Mesh& m, Skin intactSkin, const CrushSpec& c, std::uint32_t seed) {
  // Half the footprint, measured before anything is moved. It sizes the spread of the rubble at
  // the end.
  float extent = 0;
  for (const Vertex& v : m.vertices) extent = std::max({extent, std::fabs(v.p.x), std::fabs(v.p.z)});
  int count = 0;
  const std::vector<int> piece = Pieces(m, count);
  // The bounds start inside out, so the first corner of a piece sets both ends. They are gathered
  // through the triangles because piece numbers belong to triangles, not to vertices.
  std::vector<Vector3> lo(count, Vector3{1e30f, 1e30f, 1e30f}), hi(count, Vector3{-1e30f, -1e30f, -1e30f});
  for (std::size_t t = 0; t < m.triangles.size(); ++t)
    for (std::uint32_t i : m.triangles[t]) {
      const Vector3& p = m.vertices[i].p;
      Vector3& l = lo[piece[t]];
      Vector3& h = hi[piece[t]];
      l = {std::min(l.x, p.x), std::min(l.y, p.y), std::min(l.z, p.z)};
      h = {std::max(h.x, p.x), std::max(h.y, p.y), std::max(h.z, p.z)};
    }
  struct Fall {
    float squash;
    Matrix lean;
    float jitter;
  };
  std::vector<Fall> falls(count);
  for (int k = 0; k < count; ++k) {
    const Vector3 mid = (lo[k] + hi[k]) * 0.5f;
    // The noise is taken at the middle of the piece in plan, so the height kept varies with the
    // place in the footprint. With kFlatten a noise value of 0.5 keeps 0.25 + 0.3 * 0.5 = 0.4 of
    // the height.
    const float n = ValueNoise(mid.x * 0.35f, mid.z * 0.35f, seed);
    const float squash = c.squashLow + (c.squashHigh - c.squashLow) * n;
    // The lean is applied after the squash, so its pivot has to be the middle of the squashed
    // piece. The squash works towards y = 0, not towards the foot of the piece: at 0.4 a roof
    // whose eaves are at 5 comes down to 2.
    const Vector3 pivot{mid.x, mid.y * squash, mid.z};
    // Two independent values, told apart by the last argument, are stretched from 0..1 to -1..1 so
    // that a piece can lean either way. kFlatten allows up to 0.35 radians, about 20 degrees,
    // about each axis.
    const float ax = c.tilt * (2 * Unit01(seed, k, 1) - 1), az = c.tilt * (2 * Unit01(seed, k, 2) - 1);
    const Vector3 size = hi[k] - lo[k];
    // Moves the pivot to the origin, turns, and moves it back. The jitter is measured on the
    // squashed size: a block of 12 by 5 by 8 kept at 0.4 is 2 high, so a shake of 0.3 gives 0.6. A
    // piece without thickness along one axis is not shaken at all.
    falls[k] = {squash, At(-pivot) * MatrixRotationX(ax) * MatrixRotationZ(az) * At(pivot),
                c.shake * std::min({size.x, size.y * squash, size.z})};
  }
  const SkinInfo& from = SkinOf(intactSkin);
  const SkinInfo& to = SkinOf(Skin::Wreck);
  auto repaint = [&](Vector2 uv) {
    // Splits a texture position into its cell and the place inside that cell. On a grid of 8
    // columns 0.3 is 2.4, so column 2 and 0.4 across. The min keeps a coordinate of exactly 1 in
    // the last column, with a fraction of 1, instead of stepping into a column that does not
    // exist.
    const int col = std::min(from.columns - 1, static_cast<int>(uv.x * static_cast<float>(from.columns)));
    const int row = std::min(from.rows - 1, static_cast<int>(uv.y * static_cast<float>(from.rows)));
    const float s = uv.x * static_cast<float>(from.columns) - static_cast<float>(col);
    const float t = uv.y * static_cast<float>(from.rows) - static_cast<float>(row);
    const int cell = row * from.columns + col;
    const Cell burnt = intactSkin == Skin::Alien ? kBurntAlien[cell % 16] : kBurntBuild[cell % 32];
    // The place inside the cell is carried over unchanged and only the cell is exchanged, so the
    // burnt picture lies on the face the same way as the intact one did. The two grids may have
    // different sizes.
    const int bc = burnt % to.columns, br = burnt / to.columns;
    return Vector2{(static_cast<float>(bc) + s) / static_cast<float>(to.columns),
                   (static_cast<float>(br) + t) / static_cast<float>(to.rows)};
  };
  // The result is collected in a second mesh because the old positions and texture coordinates are
  // still read for later triangles.
  Mesh out;
  out.skin = Skin::Wreck;
  out.material = m.material;
  for (std::size_t t = 0; t < m.triangles.size(); ++t) {
    const Fall& f = falls[piece[t]];
    std::array<Vector3, 3> q;
    for (int k = 0; k < 3; ++k) {
      const Vector3 p = m.vertices[m.triangles[t][k]].p;
      // The shake depends only on the original position, the seed and the jitter of the piece.
      // Corners that several triangles of one piece share therefore move together, and no cracks
      // open between its faces. Separate seeds keep the three axes from moving in step.
      const Vector3 shaken{f.jitter * (ValueNoise(p.x * 3, p.y * 3 + p.z * 3, seed + 1) - 0.5f),
                           f.jitter * (ValueNoise(p.z * 3, p.x * 3, seed + 2) - 0.5f),
                           f.jitter * (ValueNoise(p.y * 3 + p.x * 3, p.z * 3, seed + 3) - 0.5f)};
      // Squash, then shake, then lean: the pivot in Fall is given in squashed coordinates, so
      // another order would swing the pieces about the wrong point.
      q[k] = Vec3TransformCoord(Vector3{p.x, p.y * f.squash, p.z} + shaken, f.lean);
    }
    const Vector3 n = Vec3Normalize(Vec3Cross(q[1] - q[0], q[2] - q[0]));
    std::uint32_t id[3];
    // No vertex is shared between triangles here. Each corner carries the normal of its own face,
    // taken from the crushed positions, and that is what makes the faces flat.
    for (int k = 0; k < 3; ++k) id[k] = out.Add({q[k], n, repaint(m.vertices[m.triangles[t][k]].uv)});
    out.Triangle(id[0], id[1], id[2]);
  }
  const Cell debris[] = {wreck::kRubble, wreck::kCharred, wreck::kSoot, wreck::kScorchedConcrete};
  // Spread and lump size both follow the footprint, so a large building gets larger debris. seed +
  // 9 stays clear of seed to seed + 3, which the fall and the shake have used.
  Rubble(out, {}, extent * 0.9f, extent * 0.14f, c.rubble, seed + 9, debris);
  m = std::move(out);
}

// ---- ships, vehicles and trains ------------------------------------------------------

void Ship(Site& s) {
  Mesh& m = s.m;
  const Vector2 deck[] = {{0, -35}, {3.2f, -26}, {5.2f, -14}, {5.6f, 0}, {5.4f, 20}, {4.4f, 30},
                          {2.6f, 34}, {-2.6f, 34}, {-4.4f, 30}, {-5.4f, 20}, {-5.6f, 0}, {-5.2f, -14}, {-3.2f, -26}};
  std::vector<Vector2> below;
  // The deck outline is given as (x, z) with the bow at z = -35. The same points, drawn in a
  // little, make the part under water and the planking, so the three keep one shape when the
  // outline is changed.
  for (Vector2 p : deck) below.push_back({p.x * 0.85f, p.y * 0.97f});
  PrismY(m, below, -3.2f, 0, kHullRed);
  PrismY(m, deck, 0, 2.6f, kNavyGrey);
  std::vector<Vector2> planks;
  for (Vector2 p : deck) planks.push_back({p.x * 0.94f, p.y * 0.97f});
  PrismY(m, planks, 2.6f, 2.7f, kDeck);
  Block(m, {-3.2f, 2.7f, -6}, {3.2f, 6.5f, 6}, kNavyGrey);
  Block(m, {-2.2f, 6.5f, -5}, {2.2f, 9.5f, -1}, kNavyGrey);
  Openings(m, {-1.3f, 8.6f, -5}, {1.3f, 0, 0}, {0, 0, -1}, 3, 0.8f, 0.6f, kWindow);
  Tube(m, {0, 6.5f, 2.5f}, {0, 12.5f, 3.6f}, 1.5f, 1.3f, 12, kNavyGrey);
  Tube(m, {0, 12.5f, 3.6f}, {0, 12.8f, 3.65f}, 1.3f, 1.3f, 12, kRubber);
  Tube(m, {0, 9.5f, -3}, {0, 19, -3}, 0.25f, 0.12f, 6, kGunmetal);
  Tube(m, {-2.8f, 16, -3}, {2.8f, 16, -3}, 0.1f, 0.1f, 4, kGunmetal);
  Tube(m, {0, 2.7f, 14}, {0, 11, 14}, 0.2f, 0.1f, 6, kGunmetal);
  // Turrets: two forward, one aft, their barrels along the ship.
  const float turrets[3][2] = {{-20, -1}, {-13, -1}, {22, 1}};
  for (const auto& t : turrets) {
    const float z = t[0], dir = t[1];
    // The second forward turret stands on a drum, so its barrels pass over the first one. They run
    // at 4.8 to 4.9 as far as z = -21, and the roof of the turret at z = -20 is at 2.7 + 1.5 =
    // 4.2.
    const float deckY = z == -13 ? 4.0f : 2.7f;
    if (z == -13) Tube(m, {0, 2.7f, z}, {0, 4.0f, z}, 2.4f, 2.4f, 12, kNavyGrey);
    Hexahedron(m, {Vector3{-2.2f, deckY, z - 2.2f}, {2.2f, deckY, z - 2.2f}, {2.2f, deckY, z + 2.4f}, {-2.2f, deckY, z + 2.4f},
                   {-1.7f, deckY + 1.5f, z - 1.6f}, {1.7f, deckY + 1.5f, z - 1.6f}, {1.8f, deckY + 1.5f, z + 2.2f},
                   {-1.8f, deckY + 1.5f, z + 2.2f}},
               kNavyGrey);
    for (float x : {-0.7f, 0.7f})
      Tube(m, {x, deckY + 0.8f, z + dir * 1.4f}, {x, deckY + 0.9f, z + dir * 8.0f}, 0.22f, 0.18f, 8, kGunmetal);
  }
  for (float side : {1.0f, -1.0f})
    for (float z : {-4.0f, 0.0f, 4.0f}) Tube(m, {side * 3.4f, 3.2f, z}, {side * 3.4f, 3.4f, z - 2.4f}, 0.12f, 0.1f, 6, kGunmetal);
}

// One builder serves both tank kinds. paint colours the hull, the road wheels and the turret, and
// modern chooses an angular turret whose barrel reaches z = -6.2 instead of a round one reaching
// -4.9. The table wraps it in lambdas because its builders take nothing but a Site.
void Tank(Site& s, Cell paint, bool modern) {
  Mesh& m = s.m;
  Hexahedron(m, {Vector3{-1.5f, 0.45f, -3.3f}, {1.5f, 0.45f, -3.3f}, {1.5f, 0.45f, 3.3f}, {-1.5f, 0.45f, 3.3f},
                 {-1.55f, 1.5f, -2.2f}, {1.55f, 1.5f, -2.2f}, {1.55f, 1.55f, 3.4f}, {-1.55f, 1.55f, 3.4f}},
             paint);
  for (float side : {1.0f, -1.0f}) {
    Hexahedron(m, {Vector3{side * 1.2f, 0, -3.0f}, {side * 1.95f, 0, -3.0f}, {side * 1.95f, 0, 3.0f}, {side * 1.2f, 0, 3.0f},
                   {side * 1.2f, 1.1f, -3.7f}, {side * 1.95f, 1.1f, -3.7f}, {side * 1.95f, 1.1f, 3.6f}, {side * 1.2f, 1.1f, 3.6f}},
               kRubber);
    for (float z : {-2.4f, -1.2f, 0.0f, 1.2f, 2.4f})
      Tube(m, {side * 1.96f, 0.5f, z}, {side * 2.02f, 0.5f, z}, 0.45f, 0.45f, 8, paint);
  }
  // A wrecked tank has lost its turret: it lies on the ground beside the hull.
  const Matrix turretPlace = s.wreck ? Rotation(0.5f, 0.9f, 0.35f) * At({2.8f, -0.6f, 1.5f}) : MatrixIdentity();
  // The turret is modelled in place on the hull, and the identity matrix leaves it there. In a
  // wreck it is turned about the model's origin, not about its own middle, so the shift in the
  // matrix has to be chosen together with the rotation.
  Placed(m, turretPlace, [&](Mesh& t) {
    if (modern) {
      Hexahedron(t, {Vector3{-1.3f, 1.5f, -1.6f}, {1.3f, 1.5f, -1.6f}, {1.4f, 1.5f, 1.9f}, {-1.4f, 1.5f, 1.9f},
                     {-0.9f, 2.3f, -1.2f}, {0.9f, 2.3f, -1.2f}, {1.1f, 2.3f, 1.8f}, {-1.1f, 2.3f, 1.8f}},
                 paint);
      Tube(t, {0, 1.95f, -1.3f}, {0, 2.0f, -6.2f}, 0.13f, 0.11f, 8, kGunmetal);
      Tube(t, {0, 2.0f, -5.0f}, {0, 2.0f, -5.5f}, 0.18f, 0.18f, 8, paint);
    } else {
      Lathe(t, {0, 1.5f, 0.3f}, std::array<Vector2, 3>{{{0, 1.25f}, {0.7f, 1.1f}, {0.9f, 0.7f}}}, 10, paint, true);
      Tube(t, {0, 1.95f, -0.9f}, {0, 2.0f, -4.9f}, 0.14f, 0.12f, 8, kGunmetal);
    }
    Tube(t, {0.4f, 2.2f, 0.6f}, {0.4f, 2.45f, 0.6f}, 0.3f, 0.3f, 8, paint);
  });
}

void Truck(Site& s) {
  Mesh& m = s.m;
  Block(m, {-1.2f, 0.8f, -4.2f}, {1.2f, 1.35f, 3.4f}, kGunmetal);
  Block(m, {-1.1f, 1.35f, -4.4f}, {1.1f, 2.2f, -3.0f}, kArmyGreen);
  Block(m, {-1.2f, 1.35f, -3.0f}, {1.2f, 3.1f, -1.6f}, kArmyGreen);
  // With a single opening there is no next one to step to, so the step is zero and the first
  // argument is simply the centre.
  Openings(m, {0, 2.55f, -3.0f}, {0, 0, 0}, {0, 0, -1}, 1, 2.0f, 0.7f, kWindow);
  Block(m, {-1.25f, 1.35f, -1.4f}, {1.25f, 2.0f, 3.5f}, kArmyGreen);
  const Vector2 tilt[] = {{-1.25f, 0}, {1.25f, 0}, {1.2f, 1.0f}, {0.7f, 1.45f}, {-0.7f, 1.45f}, {-1.2f, 1.0f}};
  Prism(m, tilt, {0, 2.0f, -1.4f}, {1, 0, 0}, {0, 1, 0}, {0, 0, 4.9f}, kCamoNet);
  const float axles[] = {-3.2f, 1.4f, 2.8f};
  Wheels(m, 1.0f, 0.55f, axles, 0.55f, 0.35f);
}

// The running gear shared by the wagons, laid out from both ends. A length of 12 puts the axles at
// -5, -3.4, 3.4 and 5, and the frames at -4.2 and 4.2 between them. The wheels touch y = 0, and
// the floor ends at 1.2, where the wagon bodies begin.
void Bogies(Mesh& m, float length) {
  const float axles[] = {-length / 2 + 1.0f, -length / 2 + 2.6f, length / 2 - 2.6f, length / 2 - 1.0f};
  Wheels(m, 0.7f, 0.5f, axles, 0.5f, 0.2f);
  for (float z : {-length / 2 + 1.8f, length / 2 - 1.8f}) Block(m, {-0.9f, 0.35f, z - 1.3f}, {0.9f, 0.8f, z + 1.3f}, kGunmetal);
  Block(m, {-1.3f, 0.8f, -length / 2}, {1.3f, 1.2f, length / 2}, kGunmetal);
}

void Boxcar(Site& s) {
  Mesh& m = s.m;
  Bogies(m, 12);
  Block(m, {-1.4f, 1.2f, -5.8f}, {1.4f, 4.2f, 5.8f}, kWagonRed);
  const Vector2 roof[] = {{-1.5f, 0}, {1.5f, 0}, {1.1f, 0.35f}, {-1.1f, 0.35f}};
  Prism(m, roof, {0, 4.2f, -5.9f}, {1, 0, 0}, {0, 1, 0}, {0, 0, 11.8f}, kSlate);
  for (float side : {1.0f, -1.0f}) Openings(m, {side * 1.4f, 2.6f, 0}, {0, 0, 0}, {side, 0, 0}, 1, 2.6f, 2.6f, kPlanks);
}

void TankCar(Site& s) {
  Mesh& m = s.m;
  Bogies(m, 12);
  Tube(m, {0, 2.7f, -5.6f}, {0, 2.7f, 5.6f}, 1.45f, 1.45f, 14, kRubber);
  // The flattened ellipsoids share the barrel's radius and are centred on its ends, so they round
  // it off and add 0.5 at either end.
  Ellipsoid(m, {0, 2.7f, -5.6f}, {1.45f, 1.45f, 0.5f}, 14, 4, kRubber);
  Ellipsoid(m, {0, 2.7f, 5.6f}, {1.45f, 1.45f, 0.5f}, 14, 4, kRubber);
  Tube(m, {0, 3.9f, 0}, {0, 4.7f, 0}, 0.6f, 0.6f, 10, kSilver);
  Block(m, {-1.6f, 1.2f, -0.6f}, {1.6f, 1.3f, 0.6f}, kGunmetal);
}

void Locomotive(Site& s) {
  Mesh& m = s.m;
  Block(m, {-1.3f, 0.8f, -6.4f}, {1.3f, 1.3f, 6.2f}, kGunmetal);
  // The driving wheels are larger than the others and so sit higher: centre 1.0 with radius 0.95,
  // against 0.5 and 0.5 for the small ones. That is why the engine has a frame of its own instead
  // of using Bogies.
  for (float z : {-2.6f, -0.6f, 1.4f})
    for (float side : {1.0f, -1.0f}) Tube(m, {side * 0.75f, 1.0f, z}, {side * 0.95f, 1.0f, z}, 0.95f, 0.95f, 12, kWagonRed);
  const float small[] = {-5.2f, 4.4f, 5.6f};
  Wheels(m, 0.75f, 0.5f, small, 0.5f, 0.2f);
  Tube(m, {0, 2.4f, -6.0f}, {0, 2.4f, 2.2f}, 1.15f, 1.15f, 14, kRubber);
  Tube(m, {0, 2.4f, -6.3f}, {0, 2.4f, -6.0f}, 1.2f, 1.2f, 14, kGunmetal);
  Tube(m, {0, 3.4f, -4.9f}, {0, 4.7f, -4.9f}, 0.4f, 0.55f, 10, kRubber);
  Ellipsoid(m, {0, 3.55f, -1.5f}, {0.5f, 0.45f, 0.6f}, 10, 5, kRubber);
  Block(m, {-1.4f, 1.3f, 2.2f}, {1.4f, 4.4f, 6.2f}, kRubber);
  Block(m, {-1.55f, 4.4f, 2.0f}, {1.55f, 4.65f, 6.4f}, kGunmetal);
  for (float side : {1.0f, -1.0f}) Openings(m, {side * 1.4f, 3.3f, 3.8f}, {0, 0, 1.4f}, {side, 0, 0}, 2, 0.9f, 0.9f, kWindow);
  Hexahedron(m, {Vector3{-1.3f, 0.1f, -7.4f}, {1.3f, 0.1f, -7.4f}, {1.3f, 0.1f, -6.4f}, {-1.3f, 0.1f, -6.4f},
                 {-1.3f, 1.0f, -6.5f}, {1.3f, 1.0f, -6.5f}, {1.3f, 1.0f, -6.4f}, {-1.3f, 1.0f, -6.4f}},
             kHazard);
}

// ---- houses and halls ------------------------------------------------------------------

void Cottage(Site& s) {
  Mesh& m = s.m;
  Block(m, {-6, 0, -4}, {6, 5, 4}, kPlaster);
  // The wrecked roof is tilted and dropped by 2.5 into the walls before Crush sees it. It shares
  // no corners with the walls, so it then falls as a piece of its own.
  if (s.wreck)
    Placed(m, Rotation(0.25f, 0, 0.3f) * At({0.5f, -2.5f, 0.5f}), [](Mesh& r) { GableRoof(r, {-6.5f, 5, -4.6f}, {6.5f, 5, 4.6f}, 4, true, kRoofTile); });
  else
    GableRoof(m, {-6.5f, 5, -4.6f}, {6.5f, 5, 4.6f}, 4, true, kRoofTile);
  Block(m, {3, 6, 0.6f}, {4, 9.6f, 1.6f}, kBrick);
  WindowRows(m, {-6, 0, -4}, {6, 5, 4}, 2.8f, 3, 2, kWindow);
  Openings(m, {0, 1.1f, -4}, {0, 0, 0}, {0, 0, -1}, 1, 1.2f, 2.2f, kDoor);
}

void TownHouse(Site& s) {
  Mesh& m = s.m;
  Block(m, {-5, 0, -5}, {5, 9, 5}, kWhitewash);
  HipRoof(m, {-5.5f, 9, -5.5f}, {5.5f, 9, 5.5f}, 3.5f, kSlate);
  WindowRows(m, {-5, 0, -5}, {5, 9, 5}, 2.6f, 3, 3, kWindow);
  WindowRows(m, {-5, 0, -5}, {5, 9, 5}, 6.4f, 3, 3, kLitWindow);
  // The door stands 0.06 in front of the wall because the middle window of the lower row is also
  // at x = 0. That window begins at 2.6 - 0.65 = 1.95 and the door ends at 2.2, so in one plane
  // they would overlap.
  Openings(m, {0, 1.1f, -5.06f}, {0, 0, 0}, {0, 0, -1}, 1, 1.4f, 2.2f, kDoor);
}

void Villa(Site& s) {
  Mesh& m = s.m;
  Block(m, {-8, 0, -5}, {8, 7, 5}, kBrick);
  Block(m, {-3, 0, -8}, {3, 3.5f, -5}, kBrick);
  // Both roofs are left out of a wreck instead of being thrown down, so the burnt villa is open
  // from above.
  if (!s.wreck) {
    HipRoof(m, {-8.6f, 7, -5.6f}, {8.6f, 7, 5.6f}, 4.5f, kRoofTile);
    GableRoof(m, {-3.4f, 3.5f, -8.4f}, {3.4f, 3.5f, -5}, 1.6f, false, kRoofTile);
  }
  WindowRows(m, {-8, 0, -5}, {8, 7, 5}, 4.8f, 4, 3, kWindow);
  Openings(m, {0, 1.1f, -8}, {0, 0, 0}, {0, 0, -1}, 1, 1.4f, 2.2f, kDoor);
  Block(m, {-6, 9, 1}, {-5, 12.5f, 2}, kBrick);
}

void Barracks(Site& s) {
  Mesh& m = s.m;
  Block(m, {-15, 0, -5}, {15, 4.5f, 5}, kPlanks);
  Block(m, {-15.2f, 0, -5.2f}, {15.2f, 0.6f, 5.2f}, kConcrete);
  GableRoof(m, {-15.6f, 4.5f, -5.8f}, {15.6f, 4.5f, 5.8f}, 3, true, kSlate);
  WindowRows(m, {-15, 0, -5}, {15, 4.5f, 5}, 2.6f, 8, 2, kWindow);
  for (float x : {-7.5f, 7.5f}) Openings(m, {x, 1.2f, -5.06f}, {0, 0, 0}, {0, 0, -1}, 1, 1.4f, 2.4f, kDoor);
  Tube(m, {-13, 0, -8}, {-13, 12, -8}, 0.12f, 0.08f, 6, kGunmetal);
  Block(m, {-13, 10, -8.03f}, {-10.6f, 11.5f, -7.97f}, kWagonRed);
}

void Hangar(Site& s) {
  Mesh& m = s.m;
  std::vector<Vector2> arch;
  // Eleven points trace half an ellipse from (12, 0) over (0, 11) to (-12, 0). The outline closes
  // along the ground between the last point and the first.
  for (int i = 0; i <= 10; ++i) {
    const float a = kPi * static_cast<float>(i) / 10;
    arch.push_back({12 * std::cos(a), 11 * std::sin(a)});
  }
  Prism(m, arch, {0, 0, -15}, {1, 0, 0}, {0, 1, 0}, {0, 0, 30}, kCorrugated);
  Block(m, {-8, 0, -15.2f}, {8, 8, -15.05f}, kDoor);
  Block(m, {-0.15f, 0, -15.3f}, {0.15f, 8, -15.1f}, kHazard);
  for (float side : {1.0f, -1.0f})
    Openings(m, {side * 11.3f, 3.3f, -9}, {0, 0, 6}, {side, 0, 0}, 4, 1.6f, 1.0f, kWindow);
}

void Factory(Site& s) {
  Mesh& m = s.m;
  Block(m, {-10, 0, -7}, {10, 6, 7}, kBrick);
  // Each tooth climbs from the eaves at 6 to an upright face 3.5 further back and 9 high. Four
  // teeth of 3.5 cover the 14 of the hall exactly, so the count and the width have to change
  // together.
  for (int i = 0; i < 4; ++i) {
    const float z0 = -7 + 3.5f * static_cast<float>(i);
    const Vector2 tooth[] = {{z0, 6}, {z0 + 3.5f, 6}, {z0 + 3.5f, 9}};
    Prism(m, tooth, {-10, 0, 0}, {0, 0, 1}, {0, 1, 0}, {20, 0, 0}, kSlate);
    Block(m, {-9.5f, 6.6f, z0 + 3.42f}, {9.5f, 8.6f, z0 + 3.5f}, kWindow);
  }
  Tube(m, {7, 0, 4.5f}, {7, 22, 4.5f}, 1.4f, 0.9f, 10, kBrick);
  Tube(m, {7, 21, 4.5f}, {7, 22, 4.5f}, 1.05f, 1.05f, 10, kRubber);
  Tube(m, {-7, 6, 3}, {-7, 10, 3}, 1.6f, 1.6f, 10, kRust);
  WindowRows(m, {-10, 0, -7}, {10, 6, 7}, 3.2f, 6, 4, kWindow);
}

void DesertHouse(Site& s) {
  Mesh& m = s.m;
  Block(m, {-5, 0, -5}, {5, 6, 5}, kAdobe);
  Block(m, {-5.3f, 6, -5.3f}, {5.3f, 6.5f, 5.3f}, kAdobe);
  const Vector2 dome[] = {{0, 3.6f}, {1.6f, 3.3f}, {2.8f, 2.2f}, {3.5f, 0.01f}};
  if (!s.wreck) Lathe(m, {0, 6.5f, 0}, dome, 14, kDishWhite);
  Openings(m, {0, 1.3f, -5}, {0, 0, 0}, {0, 0, -1}, 1, 1.6f, 2.6f, kDoor);
  WindowRows(m, {-5, 0, -5}, {5, 6, 5}, 4.2f, 2, 2, kWindow);
}

void DesertBlock(Site& s) {
  Mesh& m = s.m;
  Block(m, {-9, 0, -6}, {2, 5, 6}, kAdobe);
  Block(m, {2, 0, -4}, {9, 8, 4}, kAdobe);
  Block(m, {-9.3f, 5, -6.3f}, {2.3f, 5.7f, 6.3f}, kAdobe);
  Block(m, {1.7f, 8, -4.3f}, {9.3f, 8.7f, 4.3f}, kAdobe);
  // Shaft and cap get the same eighth turn, which keeps the corners of the two four-sided shapes
  // in line.
  Facets(m, {-6, 5.7f, 3}, {-6, 13, 3}, 1.3f, 1.0f, 4, kAdobe, kPi / 4);
  Facets(m, {-6, 13, 3}, {-6, 14.5f, 3}, 1.2f, 0.01f, 4, kAdobe, kPi / 4);
  WindowRows(m, {-9, 0, -6}, {2, 5, 6}, 3.0f, 3, 3, kWindow);
  WindowRows(m, {2, 0, -4}, {9, 8, 4}, 5.6f, 2, 2, kWindow);
  Openings(m, {-3.5f, 1.2f, -6}, {0, 0, 0}, {0, 0, -1}, 1, 1.4f, 2.4f, kDoor);
  Block(m, {-9, 5.7f, -6}, {-7, 6.3f, -4}, kPlanks);
}

void FlakTower(Site& s) {
  Mesh& m = s.m;
  Block(m, {-10, 0, -10}, {10, 20, 10}, kConcrete);
  Block(m, {-10.6f, 20, -10.6f}, {10.6f, 21.2f, 10.6f}, kConcrete);
  for (float x : {-9.0f, 9.0f})
    for (float z : {-9.0f, 9.0f}) {
      Tube(m, {x, 16, z}, {x, 23.5f, z}, 3.2f, 3.2f, 12, kConcrete);
      Tube(m, {x, 23.5f, z}, {x, 24.5f, z}, 1.5f, 1.3f, 10, kGunmetal);
      for (float dx : {-0.3f, 0.3f}) Tube(m, {x + dx, 24.2f, z}, {x + dx, 28.5f, z - 2.5f}, 0.15f, 0.12f, 6, kGunmetal);
    }
  // Rows at 4.5, 9.5 and 14.5. The top row ends at 15.15, under the corner drums that begin at 16.
  for (int row = 0; row < 3; ++row)
    WindowRows(m, {-10, 0, -10}, {10, 20, 10}, 4.5f + 5 * static_cast<float>(row), 5, 5, kRubber);
}

// ---- defences ---------------------------------------------------------------------------

void Pillbox(Site& s) {
  Mesh& m = s.m;
  const Vector2 profile[] = {{0, 6.2f}, {0.6f, 6.2f}, {2.6f, 5.6f}, {3.3f, 3.8f}, {3.6f, 0.01f}};
  Lathe(m, {}, profile, 6, kConcrete, true);
  for (int i = 0; i < 6; ++i) {
    const float a = kPi / 6 + kPi / 3 * static_cast<float>(i);
    const Vector3 out{std::cos(a), 0, std::sin(a)};
    // The directions have negative components on half of the sides, and a size must not, hence
    // fabs. The slits are as long as the direction needs and are placed by angle, at 30 degrees
    // and every 60 after that.
    Box(m, out * 5.85f + Vector3{0, 1.8f, 0}, {std::fabs(out.x) * 0.3f + 0.5f, 0.22f, std::fabs(out.z) * 0.3f + 0.5f}, kRubber);
  }
  const Vector2 berm[] = {{0, 8.0f}, {0.9f, 7.0f}, {1.0f, 6.3f}};
  Lathe(m, {}, berm, 12, kSandbag);
}

void AaPit(Site& s) {
  Mesh& m = s.m;
  // The blocks stand 30 degrees apart on a circle of 5.2. That leaves about 2.7 between their
  // centres and each is 2.9 long, so neighbours overlap and close the ring. The gap at i = 9 is at
  // 270 degrees, which is the -z side.
  for (int i = 0; i < 12; ++i) {
    const float a = 2 * kPi * static_cast<float>(i) / 12;
    if (i == 9) continue;  // the way in
    // Turning by -a points the block's own x axis outwards along (cos a, 0, sin a), so its long
    // side follows the circle.
    Placed(m, MatrixRotationY(-a) * At({5.2f * std::cos(a), 0, 5.2f * std::sin(a)}),
           [](Mesh& b) { Block(b, {-0.6f, 0, -1.45f}, {0.6f, 1.3f, 1.45f}, kSandbag); });
  }
  Tube(m, {0, 0, 0}, {0, 1.4f, 0}, 0.6f, 0.4f, 10, kArmyGreen);
  const Matrix aim = s.wreck ? Rotation(1.2f, 0.6f, 0.4f) * At({1.5f, 0.3f, 1}) : MatrixIdentity();
  // Mount, barrels and shield are built as one group, so in a wreck they topple together while the
  // pedestal above stays upright until Crush reaches it.
  Placed(m, aim, [](Mesh& g) {
    Block(g, {-0.9f, 1.4f, -0.8f}, {0.9f, 2.3f, 0.9f}, kArmyGreen);
    for (float x : {-0.35f, 0.35f}) Tube(g, {x, 2.0f, -0.4f}, {x, 5.6f, -3.4f}, 0.13f, 0.1f, 8, kGunmetal);
    Block(g, {-1.2f, 1.5f, -1.1f}, {1.2f, 2.9f, -0.95f}, kArmyGreen);
  });
  Block(m, {2.4f, 0, 1.6f}, {3.4f, 0.8f, 2.6f}, kPlanks);
}

void Bunker(Site& s) {
  Mesh& m = s.m;
  Hexahedron(m, {Vector3{-9, 0, -6}, {9, 0, -6}, {9, 0, 6}, {-9, 0, 6}, {-6, 3.6f, -4}, {6, 3.6f, -4}, {6, 3.6f, 3.5f},
                 {-6, 3.6f, 3.5f}},
             kCamoNet);
  Block(m, {-5, 0, -6.6f}, {5, 3.0f, -5.4f}, kConcrete);
  Openings(m, {0, 2.0f, -6.6f}, {0, 0, 0}, {0, 0, -1}, 1, 4.2f, 0.45f, kRubber);
  Block(m, {6.5f, 0, 4}, {8.5f, 2.2f, 8}, kConcrete);
  Openings(m, {7.5f, 1.0f, 8}, {0, 0, 0}, {0, 0, 1}, 1, 1.2f, 1.8f, kDoor);
  Tube(m, {-3, 3.6f, 0}, {-3, 5.0f, 0}, 0.35f, 0.35f, 8, kGunmetal);
}

void WoodTower(Site& s) {
  Mesh& m = s.m;
  for (float x : {-2.0f, 2.0f})
    for (float z : {-2.0f, 2.0f}) Facets(m, {x * 1.3f, 0, z * 1.3f}, {x, 10, z}, 0.22f, 0.2f, 4, kPlanks);
  for (float y : {3.0f, 6.5f}) {
    // The braces follow the splay of the legs, which run from 2.6 at the ground to 2.0 at height
    // 10, or 0.06 less for each unit. At y = 3 this gives 2.42.
    const float w = 2.6f - y * 0.06f;
    Block(m, {-w, y - 0.12f, -w}, {w, y + 0.12f, -w + 0.2f}, kPlanks);
    Block(m, {-w, y - 0.12f, w - 0.2f}, {w, y + 0.12f, w}, kPlanks);
  }
  Block(m, {-2.8f, 10, -2.8f}, {2.8f, 10.4f, 2.8f}, kPlanks);
  for (float side : {1.0f, -1.0f}) {
    Block(m, {-2.8f, 10.4f, side * 2.7f - 0.1f}, {2.8f, 11.5f, side * 2.7f + 0.1f}, kPlanks);
    Block(m, {side * 2.7f - 0.1f, 10.4f, -2.8f}, {side * 2.7f + 0.1f, 11.5f, 2.8f}, kPlanks);
  }
  for (float x : {-2.6f, 2.6f})
    for (float z : {-2.6f, 2.6f}) Tube(m, {x, 10.4f, z}, {x, 13, z}, 0.12f, 0.12f, 4, kPlanks);
  Hexahedron(m, {Vector3{-3.3f, 13, -3.3f}, {3.3f, 13, -3.3f}, {3.3f, 13, 3.3f}, {-3.3f, 13, 3.3f}, {-0.05f, 15, -0.05f},
                 {0.05f, 15, -0.05f}, {0.05f, 15, 0.05f}, {-0.05f, 15, 0.05f}},
             kRoofTile);
}

void SteelTower(Site& s) {
  Mesh& m = s.m;
  for (float x : {-2.4f, 2.4f})
    for (float z : {-2.4f, 2.4f}) Tube(m, {x * 1.4f, 0, z * 1.4f}, {x, 14, z}, 0.2f, 0.15f, 6, kGunmetal);
  for (float y : {4.0f, 9.0f}) {
    // Follows the legs approximately, which narrow from 3.36 at the ground to 2.4 at 14. At y = 4
    // the brace is at 3.04 and the leg at about 3.09, within the leg's thickness.
    const float w = 3.3f - y * 0.065f;
    for (float z : {-w, w}) Tube(m, {-w, y, z}, {w, y, z}, 0.1f, 0.1f, 4, kGunmetal);
    for (float x : {-w, w}) Tube(m, {x, y, -w}, {x, y, w}, 0.1f, 0.1f, 4, kGunmetal);
  }
  Block(m, {-3, 14, -3}, {3, 17, 3}, kArmyGreen);
  WindowRows(m, {-3, 14, -3}, {3, 17, 3}, 15.8f, 2, 2, kWindow);
  Block(m, {-3.4f, 17, -3.4f}, {3.4f, 17.4f, 3.4f}, kGunmetal);
  Tube(m, {0, 17.4f, -2.2f}, {0, 18.0f, -2.2f}, 0.2f, 0.2f, 6, kGunmetal);
  Tube(m, {0, 18.2f, -2.0f}, {0, 18.2f, -2.9f}, 0.55f, 0.5f, 10, kDishWhite);
}

void Crates(Site& s) {
  Mesh& m = s.m;
  Block(m, {-1.6f, 0, -1.2f}, {0.4f, 1.6f, 1.2f}, kPlanks);
  Block(m, {0.5f, 0, -1.0f}, {2.1f, 1.4f, 0.8f}, kPlanks);
  // The third crate is turned about its own middle first and then set at 1.6, the height of the
  // crate under it.
  Placed(m, MatrixRotationY(0.3f) * At({-0.6f, 1.6f, 0.1f}), [](Mesh& b) { Block(b, {-0.8f, 0, -0.7f}, {0.8f, 1.2f, 0.7f}, kPlanks); });
  Block(m, {-1.2f, 0, 1.4f}, {0.2f, 1.0f, 2.4f}, kArmyGreen);
}

void SupplyDump(Site& s) {
  Mesh& m = s.m;
  Block(m, {-5, 0, -2}, {1, 2.4f, 2}, kPlanks);
  Block(m, {-4.5f, 2.4f, -1.6f}, {0, 4.2f, 1.6f}, kPlanks);
  Hexahedron(m, {Vector3{-5.3f, 0, -2.3f}, {1.3f, 0, -2.3f}, {1.3f, 0, 2.3f}, {-5.3f, 0, 2.3f}, {-4.6f, 4.5f, -1.0f},
                 {0.3f, 4.5f, -1.0f}, {0.3f, 4.5f, 1.0f}, {-4.6f, 4.5f, 1.0f}},
             kCamoNet);
  for (int i = 0; i < 5; ++i) {
    // The remainder picks the column and the quotient the row: three barrels at x = 2.2, 3.3 and
    // 4.4, then two more in a row behind them. The spacing of 1.1 leaves 0.1 between barrels of
    // radius 0.5.
    const float x = 2.2f + 1.1f * static_cast<float>(i % 3), z = -1.5f + 1.4f * static_cast<float>(i / 3);
    Tube(m, {x, 0, z}, {x, 1.5f, z}, 0.5f, 0.5f, 10, i % 2 ? kRust : kArmyGreen);
  }
  Block(m, {2, 0, 1.8f}, {5.5f, 1.2f, 3.6f}, kArmyGreen);
}

void OilTank(Site& s) {
  Mesh& m = s.m;
  const Vector2 profile[] = {{0, 8}, {9, 8}, {9.6f, 6.5f}, {10.2f, 3.5f}, {10.4f, 0.01f}};
  Lathe(m, {}, profile, 20, kSilver);
  // A stair winding round the tank, 0.3 radians and 0.9 up for each step. The last one is at 8.1,
  // below the shoulder at 9. The steps start at radius 8.4, just outside the wall at 8.
  for (int i = 0; i < 10; ++i) {
    const float a = 0.3f * static_cast<float>(i), y = 0.9f * static_cast<float>(i);
    Placed(m, MatrixRotationY(-a) * At({8.4f * std::cos(a), y, 8.4f * std::sin(a)}),
           [](Mesh& step) { Block(step, {0, 0, -0.6f}, {0.9f, 0.15f, 0.6f}, kGunmetal); });
  }
  Tube(m, {-6, 0.8f, -8}, {-6, 0.8f, -14}, 0.5f, 0.5f, 8, kRust);
  Block(m, {-6.6f, 0, -14.5f}, {-5.4f, 1.6f, -13.5f}, kRust);
  Block(m, {-0.7f, 10.3f, -0.7f}, {0.7f, 10.6f, 0.7f}, kGunmetal);
}

// ---- radars --------------------------------------------------------------------------------

void BedspringRadar(Site& s) {
  Mesh& m = s.m;
  for (float x : {-1.8f, 1.8f})
    for (float z : {-1.8f, 1.8f}) Facets(m, {x * 1.5f, 0, z * 1.5f}, {x * 0.6f, 12, z * 0.6f}, 0.18f, 0.14f, 4, kGunmetal);
  for (float y : {4.0f, 8.0f}) {
    const float w = 2.7f - y * 0.15f;
    for (float z : {-w, w}) Tube(m, {-w, y, z}, {w, y, z}, 0.08f, 0.08f, 4, kGunmetal);
  }
  Block(m, {-1.4f, 11.6f, -1.4f}, {1.4f, 12.3f, 1.4f}, kGunmetal);
  // A wreck's antenna is turned about the model's origin although it sits 12 to 19 high, so it
  // needs the large shift of -9 to come down near the ground.
  const Matrix array = s.wreck ? Rotation(1.3f, 0.3f, 0.2f) * At({3, -9, -2}) : MatrixIdentity();
  Placed(m, array, [](Mesh& a) {
    Block(a, {-6, 12.3f, -0.3f}, {6, 19.3f, 0.3f}, kDishWhite);
    for (int i = 0; i < 4; ++i)
      Block(a, {-5.6f, 13.1f + 1.6f * static_cast<float>(i), -0.7f}, {5.6f, 13.4f + 1.6f * static_cast<float>(i), -0.3f}, kGunmetal);
  });
  Block(m, {3.5f, 0, 2}, {7.5f, 3, 5}, kArmyGreen);
  Openings(m, {5.5f, 1.8f, 2}, {0, 0, 0}, {0, 0, -1}, 1, 1.2f, 0.8f, kWindow);
}

// Turns about its vertical axis as a whole, so the base is round.
void RotatingRadar(Site& s) {
  Mesh& m = s.m;
  const Vector2 base[] = {{0, 3.2f}, {1.2f, 3.0f}, {1.5f, 1.2f}, {4.0f, 0.9f}, {4.3f, 0.01f}};
  Lathe(m, {}, base, 16, kConcrete);
  Tube(m, {0, 4, 0}, {0, 6.5f, 0}, 0.5f, 0.4f, 10, kGunmetal);
  Block(m, {-1.2f, 6.2f, -0.8f}, {1.2f, 7.4f, 0.8f}, kArmyGreen);
  Dish(m, {0, 8.0f, 0.2f}, Vec3Normalize({0, 0.35f, -1}), 4.8f, 1.6f, kDishWhite, kGunmetal);
  Tube(m, {0, 7.4f, 0}, {0, 8.2f, 0.1f}, 0.3f, 0.3f, 8, kGunmetal);
  Tube(m, {0, 8.3f, -0.1f}, {0, 9.3f, -2.9f}, 0.08f, 0.08f, 6, kGunmetal);
  // The feed sits close to the focus of the dish. A parabola of radius 4.8 and depth 1.6 focuses
  // 4.8 * 4.8 / (4 * 1.6) = 3.6 in front of its vertex, and this point is about 3.5 away.
  Ellipsoid(m, {0, 9.35f, -3.0f}, {0.25f, 0.25f, 0.25f}, 8, 4, kGunmetal);
}

void TrailerRadar(Site& s) {
  Mesh& m = s.m;
  Block(m, {-1.5f, 1.0f, -4}, {1.5f, 3.4f, 4}, kArmyGreen);
  const float axles[] = {-2.5f, 2.5f};
  Wheels(m, 1.3f, 0.6f, axles, 0.6f, 0.35f);
  Openings(m, {1.5f, 2.4f, -2}, {0, 0, 4}, {1, 0, 0}, 2, 1.0f, 0.7f, kWindow);
  Tube(m, {0, 3.4f, 1}, {0, 5.8f, 1}, 0.35f, 0.3f, 8, kGunmetal);
  Dish(m, {0, 6.3f, 1.3f}, Vec3Normalize({0, 0.5f, -1}), 3.6f, 1.1f, kDishWhite, kGunmetal);
  Tube(m, {0, 6.3f, 1.2f}, {0, 7.2f, -1.0f}, 0.07f, 0.07f, 6, kGunmetal);
  Tube(m, {0, 1.0f, -4}, {0, 0.9f, -6.5f}, 0.12f, 0.12f, 6, kGunmetal);
}

// ---- the windmill wheel: it rolls about its own hub, the origin ------------------------

void WindWheel(Site& s) {
  Mesh& m = s.m;
  for (int b = 0; b < 4; ++b) {
    // A broken wheel keeps two blades, one of them hanging.
    if (s.wreck && b % 2) continue;
    // The intact blades stand at 45, 135, 225 and 315 degrees. In a wreck blade 0 keeps its place
    // and blade 2 is turned on by 2 radians, from 225 to about 340 degrees.
    const float a = kPi / 4 + kPi / 2 * static_cast<float>(b) + (s.wreck && b == 2 ? 2.0f : 0);
    const Vector3 dir{std::cos(a), std::sin(a), 0};
    const Vector3 across{-dir.y, dir.x, 0};
    // A blade frame: spar and a lattice sail on one side of it.
    Tube(m, dir * 0.4f, dir * 7.2f, 0.14f, 0.08f, 6, kPlanks);
    const std::array<Vector3, 4> sail{dir * 1.6f + across * 0.1f, dir * 7.0f + across * 0.1f, dir * 7.0f + across * 1.5f,
                                      dir * 1.6f + across * 1.1f};
    // The sail is a flat card, set 0.06 towards -z so that it does not run through the middle of
    // the spar.
    Placed(m, MatrixTranslation(0, 0, -0.06f), [&](Mesh& p) { Card(p, sail, kPlaster); });
  }
  Tube(m, {0, 0, -0.5f}, {0, 0, 1.6f}, 0.55f, 0.45f, 10, kPlanks);
  Tube(m, {0, 0, -0.8f}, {0, 0, -0.5f}, 0.2f, 0.55f, 10, kGunmetal);
}

// ---- alien structures -----------------------------------------------------------------------

void Portal(Site& s) {
  Mesh& m = s.m;
  // Profile points are (height, radius). Two points at the same height make a level tread and two
  // at the same radius an upright riser, which turns the lathe shape into steps.
  const Vector2 steps[] = {{0, 9}, {1.2f, 9}, {1.2f, 7}, {2.4f, 7}, {2.4f, 5.2f}, {3.2f, 5.2f}, {3.2f, 0.01f}};
  Lathe(m, {}, steps, 8, alien::kHexPlate, true);
  Torus(m, {0, 11.5f, 0}, {0, 0, 1}, 7.5f, 1.1f, 24, 8, alien::kChrome);
  // The disc reaches 6.5 and the ring's inner edge is at 7.5 - 1.1 = 6.4, so the edge of the disc
  // is hidden inside the ring and no gap shows.
  Disc(m, {0, 11.5f, 0}, {0, 0, 1}, 6.5f, 24, alien::kGlowCyan);
  for (float x : {-7.8f, 7.8f}) Facets(m, {x * 0.7f, 3.2f, 0}, {x, 8.5f, 0}, 1.0f, 0.7f, 6, alien::kDarkMetal);
}

void Walker(Site& s) {
  Mesh& m = s.m;
  Ellipsoid(m, {0, 7, 0}, {2.6f, 1.8f, 3.2f}, 12, 6, alien::kDarkMetal);
  Ellipsoid(m, {0, 8.2f, -2.4f}, {1.3f, 1.0f, 1.4f}, 10, 5, alien::kCarapace);
  Ellipsoid(m, {0, 8.3f, -3.6f}, {0.7f, 0.35f, 0.3f}, 8, 4, alien::kGlowMagenta);
  for (float side : {1.0f, -1.0f})
    for (float z : {-1.8f, 1.8f}) {
      // Hip, knee and foot are shared by the two leg segments and the pad, so moving one of these
      // points keeps the leg connected. The foot has to stay at y = 0.
      const Vector3 hip{side * 2.0f, 6.5f, z}, knee{side * 4.2f, 7.4f, z * 1.4f}, foot{side * 4.8f, 0, z * 1.6f};
      Facets(m, hip, knee, 0.45f, 0.35f, 5, alien::kHexPlate);
      Facets(m, knee, foot, 0.35f, 0.2f, 5, alien::kHexPlate);
      Tube(m, foot, foot + Vector3{0, 0.3f, 0}, 0.8f, 0.6f, 8, alien::kDarkMetal);
    }
  for (float side : {1.0f, -1.0f}) {
    Tube(m, {side * 2.8f, 7.2f, -0.5f}, {side * 2.8f, 7.2f, -5.5f}, 0.35f, 0.25f, 8, alien::kChrome);
    Tube(m, {side * 2.8f, 7.2f, -5.5f}, {side * 2.8f, 7.2f, -5.8f}, 0.3f, 0.3f, 8, alien::kGlowOrange);
  }
}

void Hive(Site& s) {
  Mesh& m = s.m;
  const Vector2 dome[] = {{0, 9}, {3, 8.5f}, {6, 6.5f}, {8, 3.2f}, {8.6f, 0.01f}};
  Lathe(m, {}, dome, 16, alien::kCarapace);
  for (int i = 0; i < 8; ++i) {
    const float a = 2 * kPi * static_cast<float>(i) / 8;
    const Vector3 out{std::cos(a), 0, std::sin(a)};
    // The two tubes of a rib use the same joint point and the same radius of 0.4 there, so the rib
    // bends over the dome without a step.
    Tube(m, out * 9.2f, out * 6.2f + Vector3{0, 6.8f, 0}, 0.55f, 0.4f, 6, alien::kBone);
    Tube(m, out * 6.2f + Vector3{0, 6.8f, 0}, out * 1.5f + Vector3{0, 9.3f, 0}, 0.4f, 0.3f, 6, alien::kBone);
  }
  for (int i = 0; i < 4; ++i) {
    const float a = kPi / 4 + kPi / 2 * static_cast<float>(i);
    Ellipsoid(m, Vector3{std::cos(a) * 7.7f, 2.2f, std::sin(a) * 7.7f}, {1.3f, 1.5f, 1.3f}, 8, 4, alien::kGlowOrange);
  }
  Tube(m, {0, 8.8f, 0}, {0, 12.5f, 0}, 0.8f, 0.01f, 8, alien::kBone, Caps::Start);
}

void Spire(Site& s) {
  Mesh& m = s.m;
  const Vector2 profile[] = {{0, 5}, {3, 4}, {10, 2.4f}, {18, 1.5f}, {24, 0.8f}, {30, 0.01f}};
  Lathe(m, {}, profile, 6, alien::kDarkMetal, true);
  // The rings shrink as the tower tapers: radius 3.2, 2.5 and 1.8 at the three heights.
  for (float y : {6.0f, 13.0f, 20.0f})
    Torus(m, {0, y, 0}, {0, 1, 0}, 3.8f - y * 0.1f, 0.35f, 16, 5, alien::kGlowCyan);
  for (int i = 0; i < 3; ++i) {
    const float a = 2 * kPi * static_cast<float>(i) / 3;
    const Vector3 out{std::cos(a), 0, std::sin(a)};
    Facets(m, out * 6.5f, out * 2.5f + Vector3{0, 9, 0}, 1.0f, 0.5f, 4, alien::kHexPlate);
  }
}

// Turns about its vertical axis: three curved prongs around a glowing orb.
void AlienRadar(Site& s) {
  Mesh& m = s.m;
  const Vector2 base[] = {{0, 2.6f}, {1.5f, 2.2f}, {2.4f, 1.0f}, {3.0f, 0.01f}};
  Lathe(m, {}, base, 12, alien::kHexPlate);
  Tube(m, {0, 3.0f, 0}, {0, 7.0f, 0}, 0.6f, 0.4f, 8, alien::kDarkMetal);
  Ellipsoid(m, {0, 8.0f, 0}, {1.1f, 1.1f, 1.1f}, 12, 6, alien::kGlowMagenta);
  for (int i = 0; i < 3; ++i) {
    const float a = 2 * kPi * static_cast<float>(i) / 3;
    const Vector3 out{std::cos(a), 0, std::sin(a)};
    // The level tangent to the circle, square to out. It is also square to the prong, which only
    // rises and moves along out, so it can serve as the up vector of the Wing.
    const Vector3 across{-out.z, 0, out.x};
    Wing(m, {out * 0.6f + Vector3{0, 6.5f, 0}, out * 4.8f + Vector3{0, 11.5f, 0}, 1.6f, 0.5f, 0.35f, 0.15f, across,
             alien::kCarapace, alien::kCarapace});
  }
}

void Ziggurat(Site& s) {
  Mesh& m = s.m;
  for (int i = 0; i < 4; ++i) {
    // Each tier is 2.6 high and its half width is 2.2 smaller than the one below: 10, 7.8, 5.6 and
    // 3.4. The top is at 10.4, the height where the crystal starts, so a change here has to be
    // carried over to it.
    const float w = 10 - 2.2f * static_cast<float>(i), y = 2.6f * static_cast<float>(i);
    Block(m, {-w, y, -w}, {w, y + 2.6f, w}, i % 2 ? alien::kHexPlate : alien::kDarkMetal);
  }
  Openings(m, {0, 1.5f, -10}, {0, 0, 0}, {0, 0, -1}, 1, 3.0f, 2.6f, alien::kGlowOrange);
  Facets(m, {0, 10.4f, 0}, {0, 13.4f, 0}, 1.6f, 0.01f, 4, alien::kCrystal, kPi / 4);
  Facets(m, {0, 10.4f, 0}, {0, 9.9f, 0}, 1.6f, 0.5f, 4, alien::kCrystal, kPi / 4);
  Torus(m, {0, 12.0f, 0}, {0, 1, 0}, 2.4f, 0.15f, 16, 4, alien::kGlowCyan);
}

void AlienTurret(Site& s) {
  Mesh& m = s.m;
  const Vector2 base[] = {{0, 4.2f}, {1.2f, 4.0f}, {2.2f, 3.0f}, {2.6f, 0.01f}};
  Lathe(m, {}, base, 14, alien::kHexPlate);
  Ellipsoid(m, {0, 3.4f, 0}, {2.2f, 1.6f, 2.6f}, 12, 6, alien::kCarapace);
  const Matrix aim = s.wreck ? Rotation(1.6f, 0.4f, 0.6f) * At({2.5f, -3.5f, 1}) : MatrixIdentity();
  Placed(m, aim, [](Mesh& b) {
    Tube(b, {0, 3.8f, -1.5f}, {0, 6.2f, -8.5f}, 0.5f, 0.3f, 10, alien::kChrome);
    // The ring's axis is the direction of the barrel, (6.2 - 3.8, -8.5 + 1.5) = (2.4, -7) in y and
    // z. If the barrel is aimed differently, the axis and the centre have to follow.
    Torus(b, {0, 4.35f, -3.2f}, Vec3Normalize({0, 2.4f, -7}), 0.7f, 0.18f, 12, 4, alien::kGlowCyan);
    Ellipsoid(b, {0, 6.25f, -8.6f}, {0.45f, 0.45f, 0.45f}, 8, 4, alien::kGlowOrange);
  });
  Ellipsoid(m, {0, 4.6f, 1.0f}, {0.9f, 0.4f, 0.6f}, 8, 4, alien::kGlowMagenta);
}

void AlienPost(Site& s) {
  Mesh& m = s.m;
  const Vector2 stalk[] = {{0, 1.8f}, {1.0f, 1.0f}, {8, 0.6f}, {13, 0.8f}};
  Lathe(m, {}, stalk, 8, alien::kRibs);
  // The head reaches down to 14.5 - 2.0 = 12.5 and so swallows the end of the stalk at 13.
  Ellipsoid(m, {0, 14.5f, 0}, {2.4f, 2.0f, 2.4f}, 12, 6, alien::kCarapace);
  Ellipsoid(m, {0, 14.6f, -2.0f}, {1.0f, 0.55f, 0.6f}, 8, 4, alien::kGlowCyan);
  for (int i = 0; i < 3; ++i) {
    const float a = 2 * kPi * static_cast<float>(i) / 3;
    const Vector3 out{std::cos(a), 0, std::sin(a)};
    Facets(m, out * 0.6f + Vector3{0, 3, 0}, out * 3.2f, 0.35f, 0.25f, 5, alien::kRibs);
  }
  Tube(m, {0, 16.4f, 0}, {0, 19.5f, 0}, 0.2f, 0.01f, 6, alien::kBone, Caps::Start);
}

void Reactor(Site& s) {
  Mesh& m = s.m;
  const Vector2 stem[] = {{0, 3.5f}, {2, 2.2f}, {8, 1.8f}, {9.5f, 2.6f}};
  Lathe(m, {}, stem, 12, alien::kDarkMetal);
  // The heights do not simply rise: the profile runs out along the underside, from 9.5 down to 9.2
  // at radius 8.5, and then over the top. It begins at radius 2.4, inside the stem's 2.6, so the
  // two overlap.
  const Vector2 cap[] = {{9.5f, 2.4f}, {9.2f, 8.5f}, {10.2f, 9.0f}, {12.0f, 6.5f}, {13.2f, 3.0f}, {13.6f, 0.01f}};
  Lathe(m, {}, cap, 18, alien::kFlesh);
  Torus(m, {0, 9.6f, 0}, {0, 1, 0}, 8.6f, 0.45f, 24, 5, alien::kGlowOrange);
  for (int i = 0; i < 4; ++i) {
    const float a = kPi / 4 + kPi / 2 * static_cast<float>(i);
    const Vector3 out{std::cos(a), 0, std::sin(a)};
    Tube(m, out * 7.0f + Vector3{0, 0.5f, 0}, out * 2.2f + Vector3{0, 6.0f, 0}, 0.55f, 0.45f, 8, alien::kTeal);
    Block(m, out * 7.0f + Vector3{-1, 0, -1}, out * 7.0f + Vector3{1, 1.2f, 1}, alien::kHexPlate);
  }
}

// One row per kind. build is a plain function pointer, so a lambda in the table must not capture
// anything. skin is used twice: as the skin of the mesh being built, and to tell Crush which table
// of burnt cells applies. crush has no effect where wreckName is empty.
struct BuildingModel {
  std::string_view name, wreckName;  // wreckName empty: the kind has no wreck of its own
  void (*build)(Site&);
  Skin skin;
  CrushSpec crush;
};

constexpr CrushSpec kFlatten{0.25f, 0.55f, 0.35f, 0.3f, 14};  // houses, halls, towers: collapsed
constexpr CrushSpec kBurnOut{0.75f, 0.95f, 0.12f, 0.3f, 6};   // vehicles, dishes: burnt and bent
constexpr CrushSpec kBreak{0.45f, 0.8f, 0.22f, 0.3f, 10};     // heavy structures: broken open
// The wheel's origin is its hub, so half of it lies below y = 0. A squash towards y = 0 would
// press it into an oval, hence 1 for both limits. Rubble is laid around a base, which the wheel
// does not have.
constexpr CrushSpec kBent{1, 1, 0.3f, 0.3f, 0};               // the wind wheel hangs on its hub

// The order of the rows matters for the look of the wrecks, because BuildBuildings hands out seeds
// in this order. A new row with a wreck placed in the middle changes the seeds of the wrecks after
// it; at the end it leaves them as they are.
constexpr BuildingModel kBuildings[] = {
    {"boat1.x", "", Ship, Skin::Build, kBurnOut},
    {"Dot1.x", "Dot1Cr.x", Pillbox, Skin::Build, kBreak},
    {"House1.x", "House1cr.x", Cottage, Skin::Build, kFlatten},
    {"Radar1.x", "Radar1Cr.x", BedspringRadar, Skin::Build, kFlatten},
    {"pvo1.x", "pvo1cr.x", AaPit, Skin::Build, kBurnOut},
    {"House2.x", "", TownHouse, Skin::Build, kFlatten},
    {"Box1.x", "Box1Cr.x", Crates, Skin::Build, kFlatten},
    {"Tank1.x", "Tank1cr.x", [](Site& s) { Tank(s, kArmyGreen, false); }, Skin::Build, kBurnOut},
    {"House3.x", "House1crush.x", Villa, Skin::Build, kFlatten},
    {"Kazarma1.x", "Kazarma1Cr.x", Barracks, Skin::Build, kFlatten},
    {"OilTank1.x", "OilTank1Cr.x", OilTank, Skin::Build, kBreak},
    {"Hangar.x", "HangarCrush.x", Hangar, Skin::Build, kFlatten},
    {"Waggon1.x", "Waggon1crush.x", Boxcar, Skin::Build, kBreak},
    {"Waggon2.x", "", TankCar, Skin::Build, kBreak},
    {"Waggon3.x", "Waggon3crush.x", Locomotive, Skin::Build, kBurnOut},
    {"Bunker1.x", "Bunker1crush.x", Bunker, Skin::Build, kBreak},
    // The desert tank has no wreck of its own: the game shows the first tank's.
    {"Tank2.x", "", [](Site& s) { Tank(s, kDesertTan, true); }, Skin::Build, kBurnOut},
    {"Truck2.x", "Truck2crush.x", Truck, Skin::Build, kBurnOut},
    {"WatchT1.x", "WatchT1cr.x", WoodTower, Skin::Build, kFlatten},
    {"BoxGr1.x", "BoxGr1crush.x", SupplyDump, Skin::Build, kFlatten},
    {"Build2.x", "Build2crush.x", DesertHouse, Skin::Build, kFlatten},
    {"Build3.x", "Build3crush.x", DesertBlock, Skin::Build, kFlatten},
    {"Radar2.x", "Radar2cr.x", RotatingRadar, Skin::Build, kBreak},
    {"Radar21.x", "Radar21cr.x", TrailerRadar, Skin::Build, kBurnOut},
    {"FireT.x", "FireTcr.x", FlakTower, Skin::Build, kBreak},
    {"MiniFact.x", "MiniFactCr.x", Factory, Skin::Build, kFlatten},
    {"Teleport.x", "TeleportCr.x", Portal, Skin::Alien, kFlatten},
    {"Robot1.x", "Robot1Cr.x", Walker, Skin::Alien, kFlatten},
    {"Lopost1.x", "Lopost1Cr.x", WindWheel, Skin::Build, kBent},
    {"e3_bld1.x", "e3_bld1cr.x", Hive, Skin::Alien, kBreak},
    {"e3_bld2.x", "e3_bld2cr.x", Spire, Skin::Alien, kFlatten},
    {"Radar3.x", "Radar3cr.x", AlienRadar, Skin::Alien, kBreak},
    {"e3_bld3.x", "e3_bld3cr.x", Ziggurat, Skin::Alien, kBreak},
    {"e3_turret1.x", "e3_turret1cr.x", AlienTurret, Skin::Alien, kBurnOut},
    {"WatchT2.x", "WatchT2Cr.x", SteelTower, Skin::Build, kFlatten},
    {"WatchT3.x", "WatchT3Cr.x", AlienPost, Skin::Alien, kFlatten},
    {"e3_bld4.x", "e3_bld4cr.x", Reactor, Skin::Alien, kBreak},
};

// The skin is set before the builder runs because texture positions are worked out from the mesh's
// skin while shapes are added, as in Dish. The Site only refers to m, which is returned once the
// builder is done.
Mesh Make(const BuildingModel& b, bool wreck) {
  Mesh m;
  m.skin = b.skin;
  Site site{m, wreck};
  b.build(site);
  return m;
}

}  // namespace

void BuildBuildings(const MeshSink& sink) {
  // A fixed starting value makes the wrecks come out the same on every run. It moves on only for
  // kinds that have a wreck.
  std::uint32_t seed = 101;
  for (const BuildingModel& b : kBuildings) {
    sink(b.name, Make(b, false));
    if (b.wreckName.empty()) continue;
    // The wreck is built a second time instead of being copied from the intact mesh, since the
    // flag changes what the builder adds. Crush then replaces the mesh and its skin, so b.skin is
    // passed along to say what the old cells were.
    Mesh wreck = Make(b, true);
    Crush(wreck, b.skin, b.crush, seed++);
    sink(b.wreckName, std::move(wreck));
  }
}
