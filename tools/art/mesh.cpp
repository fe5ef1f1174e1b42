#include "mesh.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

constexpr SkinInfo kSkins[] = {
    {"skin_craft.tga", 4, 4}, {"skin_alien.tga", 4, 4}, {"skin_build.tga", 8, 4},
    {"skin_wreck.tga", 4, 4}, {"tree_leaf.tga", 4, 2},  {"fx_rotor.tga", 0, 0},
    {"land_grass.tga", 0, 0}, {"land_sand.tga", 0, 0},  {"land_snow.tga", 0, 0},
    {"land_alien.tga", 0, 0}, {"water_sea.tga", 0, 0},  {"sky_clouds.tga", 0, 0},
    {"sky_stars.tga", 0, 0},  {"sky_nebula.tga", 0, 0},
};

// Values are snapped to four decimals (three for positions of the land and the sky, a few
// thousand units across): steps wider than a float's spacing at those magnitudes, so every
// snapped value prints as a short decimal that reads back as exactly that float.
constexpr double kFineStep = 1e-4;
constexpr double kCoarseStep = 1e-3;

struct Key {
  std::array<std::int64_t, 8> q;
  friend bool operator<(const Key& a, const Key& b) { return a.q < b.q; }
};

std::int64_t Steps(float v, double step) { return std::llround(static_cast<double>(v) / step); }
float Snap(std::int64_t steps, double step) { return static_cast<float>(static_cast<double>(steps) * step); }

}  // namespace

const SkinInfo& SkinOf(Skin skin) { return kSkins[static_cast<int>(skin)]; }

void Mesh::Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  const Vector3 face = Vec3Cross(vertices[b].p - vertices[a].p, vertices[c].p - vertices[a].p);
  if (Vec3Dot(face, face) < 1e-14f) return;
  const Vector3 n = vertices[a].n + vertices[b].n + vertices[c].n;
  if (Vec3Dot(face, n) < 0)
    triangles.push_back({a, c, b});
  else
    triangles.push_back({a, b, c});
}

void Mesh::Append(const Mesh& other) {
  const auto base = static_cast<std::uint32_t>(vertices.size());
  vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
  for (const auto& t : other.triangles) triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
}

void Mesh::Transform(const Matrix& m) {
  // Normals go through the inverse transpose so that non-uniform scaling keeps them
  // perpendicular to the surface.
  Matrix inverse;
  float det = 0;
  const Matrix normalMatrix = MatrixInverse(inverse, &det, m) ? MatrixTranspose(inverse) : m;
  for (Vertex& v : vertices) {
    v.p = Vec3TransformCoord(v.p, m);
    v.n = Vec3Normalize(Vec3TransformNormal(v.n, normalMatrix));
  }
  // A mirroring transform turns every face inside out; keep the winding with the normals.
  if (det < 0)
    for (auto& t : triangles) std::swap(t[1], t[2]);
}

void Finish(Mesh& mesh) {
  float extent = 0;
  for (const Vertex& v : mesh.vertices)
    extent = std::max({extent, std::fabs(v.p.x), std::fabs(v.p.y), std::fabs(v.p.z)});
  const double step = extent < 512 ? kFineStep : kCoarseStep;

  std::map<Key, std::uint32_t> seen;
  std::vector<Vertex> unique;
  std::vector<std::uint32_t> remap(mesh.vertices.size());
  std::vector<bool> used(mesh.vertices.size(), false);
  for (const auto& t : mesh.triangles)
    for (std::uint32_t i : t) used[i] = true;
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    if (!used[i]) continue;
    const Vertex& v = mesh.vertices[i];
    const Vector3 n = Vec3Normalize(v.n);
    Key key{{Steps(v.p.x, step), Steps(v.p.y, step), Steps(v.p.z, step), Steps(n.x, kFineStep),
             Steps(n.y, kFineStep), Steps(n.z, kFineStep), Steps(v.uv.x, kFineStep),
             Steps(v.uv.y, kFineStep)}};
    auto [it, inserted] = seen.emplace(key, static_cast<std::uint32_t>(unique.size()));
    if (inserted)
      unique.push_back({{Snap(key.q[0], step), Snap(key.q[1], step), Snap(key.q[2], step)},
                        {Snap(key.q[3], kFineStep), Snap(key.q[4], kFineStep), Snap(key.q[5], kFineStep)},
                        {Snap(key.q[6], kFineStep), Snap(key.q[7], kFineStep)}});
    remap[i] = it->second;
  }
  std::vector<std::array<std::uint32_t, 3>> triangles;
  for (const auto& t : mesh.triangles) {
    const std::array<std::uint32_t, 3> r{remap[t[0]], remap[t[1]], remap[t[2]]};
    // Snapping can collapse a sliver or turn it over; such a face is too thin to see.
    const Vector3 face = Vec3Cross(unique[r[1]].p - unique[r[0]].p, unique[r[2]].p - unique[r[0]].p);
    const Vector3 normals = unique[r[0]].n + unique[r[1]].n + unique[r[2]].n;
    if (r[0] == r[1] || r[1] == r[2] || r[0] == r[2] || Vec3Dot(face, normals) <= 0) continue;
    triangles.push_back(r);
  }
  mesh.vertices = std::move(unique);
  mesh.triangles = std::move(triangles);
  // Vertices only the dropped triangles used are dropped too.
  std::vector<bool> still(mesh.vertices.size(), false);
  for (const auto& t : mesh.triangles)
    for (std::uint32_t i : t) still[i] = true;
  std::vector<std::uint32_t> index(mesh.vertices.size());
  std::vector<Vertex> kept;
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i)
    if (still[i]) {
      index[i] = static_cast<std::uint32_t>(kept.size());
      kept.push_back(mesh.vertices[i]);
    }
  for (auto& t : mesh.triangles)
    for (std::uint32_t& i : t) i = index[i];
  mesh.vertices = std::move(kept);
}

Sphere BoundingSphere(const Mesh& mesh) {
  Sphere s;
  if (mesh.vertices.empty()) return s;
  double x = 0, y = 0, z = 0;
  for (const Vertex& v : mesh.vertices) {
    x += v.p.x;
    y += v.p.y;
    z += v.p.z;
  }
  const double n = static_cast<double>(mesh.vertices.size());
  s.centre = {static_cast<float>(x / n), static_cast<float>(y / n), static_cast<float>(z / n)};
  for (const Vertex& v : mesh.vertices) s.radius = std::max(s.radius, Vec3Length(v.p - s.centre));
  return s;
}
