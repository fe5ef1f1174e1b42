// The mesh the art generator builds and writes: one material, unique vertices (position,
// normal, texture coordinate), triangles wound clockwise seen from the side their normals
// face (the front face of a left-handed, counter-clockwise-culling device).
#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/math.h"

// The textures the meshes name. Atlas skins are grids of flat-coloured cells; a mesh has
// one material, so its colours come from the cells its faces map into.
enum class Skin : std::uint8_t {
  Craft,   // skin_craft.tga: aircraft paints
  Alien,   // skin_alien.tga: alien hulls and structures
  Build,   // skin_build.tga: buildings, vehicles, ships, props
  Wreck,   // skin_wreck.tga: burnt and broken versions
  Tree,    // tree_leaf.tga: foliage cut-outs (alpha) and barks
  Rotor,   // fx_rotor.tga: a spinning disc, black where clear
  Grass,   // land_grass.tga and the rest: seamless tiles
  Sand,
  Snow,
  AlienLand,
  Sea,
  Clouds,
  Stars,
  Nebula,
};

struct SkinInfo {
  std::string_view file;
  int columns, rows;  // atlas grid; 0 for tiled textures
};

const SkinInfo& SkinOf(Skin skin);

struct Vertex {
  Vector3 p, n;
  Vector2 uv;
};

struct Material {
  float diffuse[4] = {1, 1, 1, 1};
  float power = 8;
  float specular[3] = {0.15f, 0.15f, 0.15f};
  float emissive[3] = {0, 0, 0};
};

struct Mesh {
  Skin skin = Skin::Build;
  Material material;
  std::vector<Vertex> vertices;
  std::vector<std::array<std::uint32_t, 3>> triangles;

  std::uint32_t Add(const Vertex& v) {
    vertices.push_back(v);
    return static_cast<std::uint32_t>(vertices.size() - 1);
  }
  // Adds the triangle wound so that its face normal agrees with its vertices' normals;
  // triangles without area are dropped.
  void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
  // A quad a-b-c-d around its edge, as two triangles.
  void Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    Triangle(a, b, c);
    Triangle(a, c, d);
  }
  void Append(const Mesh& other);
  // Positions as points, normals as directions (renormalised).
  void Transform(const Matrix& m);
};

// Snaps every value onto a decimal grid that text round-trips exactly, merges vertices that
// are then identical and drops the ones no triangle uses, so that any reader sees the same
// vertex set (which defines the bounding sphere the game scales by).
void Finish(Mesh& mesh);

struct Sphere {
  Vector3 centre;
  float radius = 0;
};
// The mean of the vertex positions and the largest distance from it.
Sphere BoundingSphere(const Mesh& mesh);
