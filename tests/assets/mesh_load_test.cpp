// The .x loader on files written by hand: the three forms give the same mesh; positions,
// winding and texture coordinates stay the file's; frames are applied; one subset per
// material in the file's order; the vertex-cache order keeps every triangle; the bounding
// sphere; damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <set>

#include "assets/mesh.h"
#include "assets/mesh_files.h"

// The importer loses one small array on a file that mixes top-level meshes with a frame
// (MeshesOutsideEveryFrame... below); that leak is its own, and this keeps the test
// program clean without the suppression file.
extern "C" const char* __lsan_default_suppressions() { return "leak:libassimp\n"; }

namespace {

using mesh_files::Bytes;
using mesh_files::Model;

// A triangle and a quad over five positions with z all different, two materials used and
// a third unused, texture coordinates, per-vertex normals.
Model TwoMaterialModel() {
  // The triangle and the quad share corners 1 and 2, which lie in different materials, so loading
  // has to split those corners. The numbers are whole or binary fractions such as 0.25 and
  // therefore survive being written as decimal text, which lets tests compare positions exactly.
  Model m;
  m.positions = {{0, 0, 1}, {0, 1, 2}, {1, 0, 3}, {2, 0, -1}, {2, 1, -2}};
  m.faces = {{0, 1, 2}, {2, 1, 4, 3}};
  m.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {1, 0, 0}, {1, 0, 0}};
  m.uvs = {{0, 0}, {0, 0.25f}, {0.5f, 0}, {0.75f, 1}, {1, 0.5f}};
  // The values of a material are diffuse colour, power, specular, emissive and texture name, in
  // that order. Each one differs between the materials or from its default, so a mixed-up field
  // shows.
  m.materials = {{{1, 0, 0, 1}, 8, {0.5f, 0.5f, 0.5f}, {0.25f, 0, 0}, "Skin.tga"},
                 {{0, 1, 0, 0.5f}, 0, {}, {}, ""},
                 {{0, 0, 1, 0.25f}, 0, {}, {}, ""}};
  // The file's first face uses material 1 and its second uses material 0. Faces sorted by material
  // therefore come out in the opposite order to the file's, which the subset test depends on.
  m.faceMaterials = {1, 0};
  return m;
}

// A failed load is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
// value. The caller then goes on with a mesh that may be empty, so tests assert sizes before they
// index into the result.
XMesh Load(const Bytes& file, std::uint32_t fvf = kMeshFvf, std::uint32_t stride = kMeshStride) {
  XMesh mesh;
  EXPECT_EQ(LoadXMeshFromMemory(file, fvf, stride, mesh), S_OK);
  return mesh;
}

// Mirrors one vertex of the default format byte for byte: position at 0, normal at 12, u at 24 and
// v at 28, 32 bytes in all. A coloured vertex has its colour at 24, so it must not be read through
// this type.
struct Vertex32 {
  Vector3 p, n;
  float u, v;
};

// The mesh hands out raw bytes, so the vertex is copied into a real object rather than reached
// through a cast pointer. The index must be below VertexCount and the mesh must have the 32-byte
// stride.
Vertex32 VertexAt(const SystemMesh& m, std::uint32_t i) {
  Vertex32 v;
  std::memcpy(&v, m.Vertex(i), sizeof v);
  return v;
}

// A triangle as its three positions, turned so the smallest comes first: the same
// triangle with the same winding compares equal wherever the cycle starts.
using Triangle = std::array<std::array<float, 3>, 3>;
// Rotating, unlike sorting, preserves the winding. Corners (b, c, a) become (a, b, c), while the
// reversed triangle (a, c, b) stays as it is and still compares unequal. Corners are ordered by x,
// then y, then z.
Triangle Canonical(Triangle t) {
  const auto first = std::min_element(t.begin(), t.end());
  std::rotate(t.begin(), first, t.end());
  return t;
}

// Collects the triangles by position, so neither the order of faces nor the numbering of vertices
// matters. A multiset also counts repeats, which means that a triangle written twice is noticed as
// well as a lost one.
std::multiset<Triangle> TrianglesOf(const SystemMesh& m) {
  std::multiset<Triangle> out;
  for (std::uint32_t f = 0; f < m.FaceCount(); ++f) {
    Triangle t;
    for (int k = 0; k < 3; ++k) {
      const Vector3 p = m.Position(m.indices[f * 3 + k]);
      t[k] = {p.x, p.y, p.z};
    }
    out.insert(Canonical(t));
  }
  return out;
}

// Builds the expected triangle from file indices in the same canonical form as TrianglesOf, so the
// two can be compared directly. The indices must lie inside the model's positions, as nothing here
// checks them.
Triangle FileTriangle(const Model& m, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  Triangle t;
  const std::uint32_t corners[3] = {a, b, c};
  for (int k = 0; k < 3; ++k) t[k] = {m.positions[corners[k]].x, m.positions[corners[k]].y, m.positions[corners[k]].z};
  return Canonical(t);
}

TEST(MeshLoad, TextBinaryAndCompressedFormsGiveTheSameMesh) {
  const Model model = TwoMaterialModel();
  const Bytes text = mesh_files::ToBytes(mesh_files::TextX(model));
  const Bytes binary = mesh_files::BinaryX(model);
  const XMesh want = Load(text);
  // One triangle plus a quad cut in two makes three. Without this check a loader that failed on
  // every form would compare one empty mesh with another and pass.
  ASSERT_EQ(want.mesh.FaceCount(), 3u);
  struct Case {
    const char* name;
    Bytes file;
  } cases[] = {
      {"binary", binary},
      {"compressed text", mesh_files::Compressed(text)},
      {"compressed binary", mesh_files::Compressed(binary)},
  };
  for (const Case& c : cases) {
    XMesh got = Load(c.file);
    // The whole vertex array is compared as bytes with no tolerance, so the forms must agree on
    // every bit and also on the order of vertices, not just on the shape.
    EXPECT_EQ(got.mesh.vertices, want.mesh.vertices) << c.name;
    EXPECT_EQ(got.mesh.indices, want.mesh.indices) << c.name;
    ASSERT_EQ(got.materials.size(), want.materials.size()) << c.name;
    for (std::size_t i = 0; i < got.materials.size(); ++i) {
      EXPECT_EQ(got.materials[i].material, want.materials[i].material) << c.name;
      EXPECT_EQ(got.materials[i].textureFile, want.materials[i].textureFile) << c.name;
    }
  }
}

TEST(MeshLoad, KeepsTheFilesPositionsWindingAndTextureCoordinates) {
  const Model model = TwoMaterialModel();
  const XMesh x = Load(mesh_files::ToBytes(mesh_files::TextX(model)));
  const SystemMesh& m = x.mesh;
  // Left-handed as written: z keeps its sign, and every triangle keeps its corner cycle
  // (the quad becomes a fan around its first corner).
  const std::multiset<Triangle> want = {FileTriangle(model, 0, 1, 2), FileTriangle(model, 2, 1, 4),
                                        FileTriangle(model, 2, 4, 3)};
  // The quad is {2, 1, 4, 3} in the file, so its fan is (2, 1, 4) and (2, 4, 3). Cutting along the
  // other diagonal would cover the same area but fail here.
  EXPECT_EQ(TrianglesOf(m), want);
  // Each vertex carries its own file normal and texture coordinates, v not flipped.
  for (std::uint32_t i = 0; i < m.VertexCount(); ++i) {
    const Vertex32 v = VertexAt(m, i);
    // The loader may renumber and split vertices, so the file's corner is found again by its
    // position. That works because the five positions are all different.
    const auto file = std::find(model.positions.begin(), model.positions.end(), v.p);
    // This has to stop the test on a miss: k would otherwise be 5, one past the end of the normals
    // and texture coordinates.
    ASSERT_NE(file, model.positions.end());
    const std::size_t k = std::size_t(file - model.positions.begin());
    EXPECT_EQ(v.n, model.normals[k]);
    EXPECT_NEAR(v.u, model.uvs[k].x, 1e-6);
    EXPECT_NEAR(v.v, model.uvs[k].y, 1e-6);
  }
}

TEST(MeshLoad, AppliesNestedFrameTransformsInRowVectorOrder) {
  Model model;
  model.positions = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  model.faces = {{0, 1, 2}};
  model.normals = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const Matrix outer = MatrixRotationY(kPi / 2) * MatrixTranslation(10, 0, 0);
  const Matrix inner = MatrixScaling(2, 2, 2) * MatrixTranslation(0, 5, 0);
  model.frames = {outer, inner};
  const XMesh x = Load(mesh_files::ToBytes(mesh_files::TextX(model)));
  ASSERT_EQ(x.mesh.VertexCount(), 3u);
  // Traced for (0, 1, 0): the inner frame scales it to (0, 2, 0) and moves it to (0, 7, 0), then
  // the outer one turns it about y, which changes nothing, and moves it to (10, 7, 0). The reverse
  // order would end at (20, 7, 0), so the two cannot be confused.
  const Matrix world = inner * outer;  // the inner frame applies first
  for (std::uint32_t i = 0; i < 3; ++i) {
    // Vertices are reached through the index list because their own order may differ from the
    // file's. The comparison with positions[i] also requires the triangle to start at the same
    // corner as in the file.
    const Vertex32 v = VertexAt(x.mesh, x.mesh.indices[i]);
    const Vector3 want = Vec3TransformCoord(model.positions[i], world);
    EXPECT_NEAR(v.p.x, want.x, 1e-5);
    EXPECT_NEAR(v.p.y, want.y, 1e-5);
    EXPECT_NEAR(v.p.z, want.z, 1e-5);
    // Normals turn with the frames and stay unit length despite the scaling.
    const Vector3 n = Vec3Normalize(Vec3TransformNormal(model.normals[i], world));
    EXPECT_NEAR(v.n.x, n.x, 1e-5);
    EXPECT_NEAR(v.n.y, n.y, 1e-5);
    EXPECT_NEAR(v.n.z, n.z, 1e-5);
  }
}

TEST(MeshLoad, MeshesOutsideEveryFrameStayAtTheOriginBesideFramedOnes) {
  const std::string top = "Mesh Top { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; }\n";
  const std::string framed = "Mesh { 3; 5.0;0.0;0.0;, 6.0;0.0;0.0;, 5.0;1.0;0.0;; 1; 3;0,1,2;; }\n";
  // With row vectors the translation stands in the fourth row, so this frame moves its contents by
  // 100 along x and leaves y and z alone.
  const std::string moved = "FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, "
                            "100.0,0.0,0.0,1.0;; }\n";
  struct Case {
    const char* name;
    std::string file;
  } cases[] = {
      {"mesh in a child frame", "xof 0303txt 0032\n" + top + "Frame Moved {\n" + moved + "Frame Inner {\n" +
                                    framed + "}\n}\n"},
      {"mesh in the root frame itself", "xof 0303txt 0032\n" + top + "Frame Moved {\n" + moved + framed + "}\n"},
      {"two root frames", "xof 0303txt 0032\n" + top + "Frame Moved {\n" + moved + framed + "}\nFrame Empty { }\n"},
  };
  for (const Case& c : cases) {
    const XMesh x = Load(mesh_files::ToBytes(c.file));
    std::set<float> xs;
    for (std::uint32_t i = 0; i < x.mesh.VertexCount(); ++i) xs.insert(x.mesh.Position(i).x);
    // The unframed mesh has x values 0 and 1, and the framed one has 5 and 6 moved to 105 and 106.
    // Moving the unframed mesh too would give 100 and 101, and losing the frame would give 5 and
    // 6. The set folds corners with an equal x together.
    EXPECT_EQ(xs, (std::set<float>{0, 1, 105, 106})) << c.name;
  }
}

TEST(MeshLoad, OneSubsetPerMaterialInFileOrderWithFacesSortedByMaterial) {
  const Model model = TwoMaterialModel();
  const XMesh x = Load(mesh_files::ToBytes(mesh_files::TextX(model)));
  const SystemMesh& m = x.mesh;
  ASSERT_EQ(x.materials.size(), 3u);
  ASSERT_EQ(m.subsets.size(), 3u);
  // Material 0 holds the quad (two triangles), material 1 the triangle, 2 nothing.
  EXPECT_EQ(m.subsets[0].faceStart, 0u);
  EXPECT_EQ(m.subsets[0].faceCount, 2u);
  // Subset starts count triangles, not indices: material 1 begins at triangle 2, which is index 6
  // of the list.
  EXPECT_EQ(m.subsets[1].faceStart, 2u);
  EXPECT_EQ(m.subsets[1].faceCount, 1u);
  // An unused material keeps an empty subset, so that a subset's number remains equal to its
  // material's number.
  EXPECT_EQ(m.subsets[2].faceCount, 0u);
  EXPECT_EQ(m.subsets[0].vertexCount, 4u);
  // The quad owns vertices 0 to 3 and the triangle 4 to 6, seven in all from five file positions,
  // because corners 1 and 2 exist once for each material.
  EXPECT_EQ(m.subsets[1].vertexStart, 4u);
  EXPECT_EQ(m.subsets[1].vertexCount, 3u);  // shared corners are split between materials
  for (const MeshSubset& s : m.subsets)
    for (std::uint32_t i = s.faceStart * 3; i < (s.faceStart + s.faceCount) * 3; ++i) {
      // Each subset may refer only to its own vertex range. For material 1, indices 6 to 8 of the
      // list must hold values from 4 to 6.
      EXPECT_GE(m.indices[i], s.vertexStart);
      EXPECT_LT(m.indices[i], s.vertexStart + s.vertexCount);
    }
  std::multiset<Triangle> material1;
  // Material 1 has the single triangle number 2, so the loop runs once. It ties the subset to the
  // right face, which the counts above would not do by themselves.
  for (std::uint32_t f = 2; f < 3; ++f) {
    Triangle t;
    for (int k = 0; k < 3; ++k) {
      const Vector3 p = m.Position(m.indices[f * 3 + k]);
      t[k] = {p.x, p.y, p.z};
    }
    material1.insert(Canonical(t));
  }
  EXPECT_EQ(material1, (std::multiset<Triangle>{FileTriangle(model, 0, 1, 2)}));

  // As the game uses them: diffuse copied over ambient; the rest as written.
  const D3DMATERIAL8& red = x.materials[0].material;
  EXPECT_EQ(red.Diffuse, (D3DCOLORVALUE{1, 0, 0, 1}));
  EXPECT_EQ(red.Ambient, red.Diffuse);
  // The model gives only three components for specular and emissive; the loaded colours carry an
  // alpha of 1.
  EXPECT_EQ(red.Specular, (D3DCOLORVALUE{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(red.Emissive, (D3DCOLORVALUE{0.25f, 0, 0, 1}));
  EXPECT_EQ(red.Power, 8.0f);
  EXPECT_EQ(x.materials[0].textureFile, "Skin.tga");
  EXPECT_EQ(x.materials[1].material.Diffuse.a, 0.5f);
  EXPECT_EQ(x.materials[1].textureFile, "");
  EXPECT_EQ(x.materials[2].material.Diffuse, (D3DCOLORVALUE{0, 0, 1, 0.25f}));
}

TEST(MeshLoad, AFileWithoutMaterialsHasNoneAndOneSubset) {
  Model model;
  model.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
  model.faces = {{0, 1, 2}};
  const XMesh x = Load(mesh_files::ToBytes(mesh_files::TextX(model)));
  EXPECT_TRUE(x.materials.empty());
  // This is the case where there are more subsets than materials, so code that walks the subsets
  // cannot assume a material for each.
  ASSERT_EQ(x.mesh.subsets.size(), 1u);
  EXPECT_EQ(x.mesh.subsets[0].faceCount, 1u);
}

// Misses of a first-in first-out cache of 16 entries, per triangle.
double MissesPerTriangle(const std::vector<std::uint16_t>& indices) {
  // Holds the cached indices with the oldest at the front.
  std::deque<std::uint16_t> cache;
  int misses = 0;
  for (std::uint16_t i : indices) {
    // A hit leaves the entry where it is. Moving it to the back would turn this into a
    // least-recently-used cache and give other numbers.
    if (std::find(cache.begin(), cache.end(), i) != cache.end()) continue;
    ++misses;
    cache.push_back(i);
    if (cache.size() > 16) cache.pop_front();
  }
  // The result is 3 when no corner is ever found in the cache and falls as corners are reused. The
  // list must hold at least one whole triangle, or this divides zero by zero.
  return double(misses) / double(indices.size() / 3);
}

TEST(MeshLoad, VertexCacheOrderKeepsEveryTriangleAndSharesVertices) {
  // A 24 × 24 grid of quads written in a scattered order.
  constexpr int n = 24;
  Model model;
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x) model.positions.push_back({float(x), float(y), float((x * 7 + y * 3) % 5)});
  for (int q = 0; q < n * n; ++q) {
    // Successive quads lie far apart: q = 1 gives cell 97, which is row 4, column 1, and q = 2
    // gives cell 194, row 8, column 2. Neighbours thus never follow each other closely enough to
    // find their corners still cached.
    const int cell = (q * 97) % (n * n);  // 97 is prime to 576: every cell once
    const auto x = std::uint32_t(cell % n), y = std::uint32_t(cell / n);
    // A row has 25 positions but only 24 cells, hence n + 1. Cell 97 starts at position 4 * 25 + 1
    // = 101, and its other corners are 102, 126 and 127.
    const std::uint32_t a = y * (n + 1) + x;
    model.faces.push_back({a, a + n + 1, a + n + 2});
    model.faces.push_back({a, a + n + 2, a + 1});
  }
  const XMesh x = Load(mesh_files::BinaryX(model));
  std::multiset<Triangle> want;
  for (const auto& f : model.faces) want.insert(FileTriangle(model, f[0], f[1], f[2]));
  EXPECT_EQ(TrianglesOf(x.mesh), want);
  EXPECT_EQ(x.mesh.VertexCount(), std::uint32_t((n + 1) * (n + 1)));  // corners are shared

  // Vertices come in the order the faces first use them, and the order reuses the cache
  // far better than the file's.
  std::uint32_t next = 0;
  // An index may repeat an earlier vertex or introduce exactly the next new one. The list 0, 1, 2,
  // 0, 2, 3 passes, while 0, 2 fails because vertex 1 was skipped.
  for (std::uint16_t i : x.mesh.indices) {
    ASSERT_LE(i, next);
    if (i == next) ++next;
  }
  std::vector<std::uint16_t> fileOrder;
  // The file's 32-bit indices are narrowed to 16 bits here, which loses nothing since the grid has
  // 625 positions.
  for (const auto& f : model.faces) fileOrder.insert(fileOrder.end(), f.begin(), f.end());
  // Each of the 625 vertices must miss at least once over 1152 triangles, so about 0.54 is the
  // lowest possible value. The scattered file order misses all four corners of every quad, which
  // is 2 per triangle. Both limits leave room on either side.
  EXPECT_LT(MissesPerTriangle(x.mesh.indices), 0.8);
  EXPECT_GT(MissesPerTriangle(fileOrder), 1.2);
}

TEST(MeshLoad, BoundingSphereIsTheMeanOfTheVerticesAndTheFarthestOne) {
  Model model;
  model.positions = {{0, 0, 0}, {4, 0, 0}, {0, 2, 0}, {0, 0, 6}};
  model.faces = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
  const XMesh x = Load(mesh_files::ToBytes(mesh_files::TextX(model)));
  // The expected centre counts each position once: 4/4, 2/4 and 6/4 give (1, 0.5, 1.5). A corner
  // stored twice would weigh double and pull the mean towards itself.
  EXPECT_EQ(x.mesh.VertexCount(), 4u);
  EXPECT_NEAR(x.centre.x, 1.0f, 1e-6);
  EXPECT_NEAR(x.centre.y, 0.5f, 1e-6);
  EXPECT_NEAR(x.centre.z, 1.5f, 1e-6);
  // The squared distance is 1 + 0.25 + 20.25 = 21.5. The next farthest vertex, (4, 0, 0), has only
  // 9 + 0.25 + 2.25 = 11.5.
  EXPECT_NEAR(x.radius, std::sqrt(21.5f), 1e-5);  // to (0, 0, 6)
}

TEST(MeshLoad, LaysVerticesOutInBothGameFormats) {
  Model model;
  model.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
  model.faces = {{0, 1, 2}};
  model.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
  // All three vertices share one normal and one pair of texture coordinates, so these can be
  // checked without knowing which file corner a vertex came from. Only the colours differ.
  model.uvs = {{0.25f, 0.5f}, {0.25f, 0.5f}, {0.25f, 0.5f}};
  Model coloured = model;
  coloured.colours = {{1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0, 0, 1, 0}};
  struct Case {
    const char* name;
    const Model& model;
    std::uint32_t fvf, stride;
    // Colours are packed with alpha in the top byte, then red, green and blue. A component of 0.5
    // becomes 127.5 of 255 and is cut to 0x7F, so half-transparent green is 0x7F00FF00. A mesh
    // without colours gets opaque white.
    std::array<std::uint32_t, 3> colours;  // per file position, in the 0x152 layout
  } cases[] = {
      {"0x112", model, kMeshFvf, kMeshStride, {}},
      {"0x152 without colours", model, kColouredMeshFvf, kColouredMeshStride,
       {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
      {"0x152 with colours", coloured, kColouredMeshFvf, kColouredMeshStride,
       {0xFFFF0000, 0x7F00FF00, 0x000000FF}},
  };
  for (const Case& c : cases) {
    const XMesh x = Load(mesh_files::ToBytes(mesh_files::TextX(c.model)), c.fvf, c.stride);
    ASSERT_EQ(x.mesh.stride, c.stride) << c.name;
    ASSERT_EQ(x.mesh.vertices.size(), 3u * c.stride) << c.name;
    for (std::uint32_t i = 0; i < 3; ++i) {
      const std::byte* v = x.mesh.Vertex(i);
      Vector3 p, n;
      float uv[2];
      std::memcpy(&p, v, 12);
      std::memcpy(&n, v + 12, 12);
      // Texture coordinates are the last 8 bytes in both layouts, at offset 24 of 32 or 28 of 36,
      // so counting back from the stride serves both.
      std::memcpy(uv, v + c.stride - 8, 8);
      EXPECT_EQ(n, (Vector3{0, 0, -1})) << c.name;
      EXPECT_NEAR(uv[0], 0.25f, 1e-6) << c.name;
      EXPECT_NEAR(uv[1], 0.5f, 1e-6) << c.name;
      // Only the coloured layout has a colour at offset 24; in the other one those bytes are u.
      if (c.fvf == kColouredMeshFvf) {
        std::uint32_t colour;
        std::memcpy(&colour, v + 24, 4);
        const std::size_t k = std::size_t(std::find(model.positions.begin(), model.positions.end(), p) -
                                          model.positions.begin());
        ASSERT_LT(k, 3u);
        EXPECT_EQ(colour, c.colours[k]) << c.name << " vertex " << k;
      }
    }
  }
}

TEST(MeshLoad, RefusesDamagedFilesAndUnusableFormats) {
  Model model;
  model.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
  model.faces = {{0, 1, 2}};
  const std::string good = mesh_files::TextX(model);
  Model badIndex = model;
  badIndex.faces = {{0, 1, 3}};
  Model noFaces = model;
  noFaces.faces.clear();
  // Half the text ends inside the file's structure rather than after a complete mesh.
  std::string truncated = good.substr(0, good.size() / 2);
  Bytes binaryCut = mesh_files::BinaryX(model);
  binaryCut.resize(binaryCut.size() - 20);
  Bytes garbage(300);
  // The bytes come from a fixed formula, so a failure can be repeated.
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = std::byte((i * 37 + 11) & 0xFF);
  std::string notFinite = good;
  // 1e39 is valid text but exceeds the largest float, about 3.4e38. The replaced text is 12
  // characters long and must match how TextX prints the second position; if it were not found,
  // replace would throw.
  notFinite.replace(notFinite.find("0.0;1.0;0.0;"), 12, "0.0;1e39;0.0;");

  struct Case {
    const char* name;
    Bytes file;
    // The two refused formats are paired with a good file, so the format alone causes the refusal.
    // The screen-space stride of 24 is right for that format (16 bytes of position and 8 of
    // texture coordinates), so it is the format and not the size that is turned down.
    std::uint32_t fvf, stride;
    HRESULT want;
  } cases[] = {
      {"empty", {}, kMeshFvf, kMeshStride, E_FAIL},
      {"garbage", garbage, kMeshFvf, kMeshStride, E_FAIL},
      {"header only", mesh_files::ToBytes("xof 0303txt 0032\n"), kMeshFvf, kMeshStride, E_FAIL},
      {"truncated text", mesh_files::ToBytes(truncated), kMeshFvf, kMeshStride, E_FAIL},
      {"truncated binary", binaryCut, kMeshFvf, kMeshStride, E_FAIL},
      {"face index past the vertices", mesh_files::ToBytes(mesh_files::TextX(badIndex)), kMeshFvf, kMeshStride,
       E_FAIL},
      {"no faces", mesh_files::ToBytes(mesh_files::TextX(noFaces)), kMeshFvf, kMeshStride, E_FAIL},
      {"position beyond a float", mesh_files::ToBytes(notFinite), kMeshFvf, kMeshStride, E_FAIL},
      {"another model format", mesh_files::ToBytes("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"), kMeshFvf,
       kMeshStride, E_FAIL},
      {"stride not the format's", mesh_files::ToBytes(good), kMeshFvf, 36, E_INVALIDARG},
      {"screen-space format", mesh_files::ToBytes(good), D3DFVF_XYZRHW | D3DFVF_TEX1, 24, E_INVALIDARG},
  };
  for (const Case& c : cases) {
    XMesh x;
    EXPECT_EQ(LoadXMeshFromMemory(c.file, c.fvf, c.stride, x), c.want) << c.name;
    // The mesh starts out empty, so this catches a refused load that leaves part of its work
    // behind.
    EXPECT_TRUE(x.mesh.vertices.empty() && x.mesh.indices.empty() && x.materials.empty()) << c.name;
    EXPECT_EQ(x.radius, 0.0f) << c.name;
  }
}

// Files the importer itself would take but read or write outside its arrays for (most of
// these crash it), or read differently from what they say.
TEST(MeshLoad, RefusesFilesTheImporterWouldReadOutOfBounds) {
  // Places a fragment inside a mesh that is otherwise a valid triangle, so that only the fragment
  // can be the reason for a refusal.
  auto mesh = [](const std::string& inside) {
    return mesh_files::ToBytes("xof 0303txt 0032\nMesh {\n3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;\n" +
                               std::string("1; 3;0,1,2;;\n") + inside + "\n}\n");
  };
  const std::string material = "Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }";
  std::string deepFrames = "xof 0303txt 0032\n";
  for (int i = 0; i < 65; ++i) deepFrames += "Frame {\n";
  deepFrames += "Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; }\n";
  for (int i = 0; i < 65; ++i) deepFrames += "}\n";

  Model model;
  model.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
  model.faces = {{0, 1, 2}};
  const Bytes binary = mesh_files::BinaryX(model);
  // The position list (9 floats) claims far more than the file holds.
  Bytes longList = binary;
  // In binary .x files a list of floats starts with the 16-bit token 7 and a 32-bit count, both
  // little-endian. These are the token and the low half of the count 9.
  const std::byte floatList[] = {std::byte(7), std::byte(0), std::byte(9), std::byte(0)};
  const auto at = std::search(longList.begin(), longList.end(), std::begin(floatList), std::end(floatList));
  ASSERT_NE(at, longList.end());
  // Byte 5 is the top byte of the count, which turns 9 into 0x40000009, over a thousand million
  // floats.
  at[5] = std::byte(0x40);

  struct Case {
    const char* name;
    Bytes file;
  } cases[] = {
      {"face index equal to the vertex count",
       mesh_files::ToBytes("xof 0303txt 0032\nMesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,3;; }\n")},
      {"normal index past the normals", mesh("MeshNormals { 1; 0.0;0.0;1.0;; 1; 3;0,0,100000;; }")},
      {"material list without its material", mesh("MeshMaterialList { 1; 1; 0;; }")},
      {"face material past the materials", mesh("MeshMaterialList { 1; 1; 1;; " + material + " }")},
      {"two material lists", mesh("MeshMaterialList { 1; 1; 0;; " + material + " } MeshMaterialList { 1; 1; 0;; " +
                                  material + " }")},
      {"skin weight past the vertices",
       mesh("SkinWeights { \"bone\"; 1; 3; 1.0; 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, "
            "0.0,0.0,0.0,1.0;; }")},
      {"vertex colour past the vertices", mesh("MeshVertexColors { 3; 0;1.0;1.0;1.0;1.0;;, 1;1.0;1.0;1.0;1.0;;, "
                                               "3;1.0;1.0;1.0;1.0;;; }")},
      {"frames nested past the importer's recursion", mesh_files::ToBytes(deepFrames)},
      {"comma read as a decimal point",
       mesh_files::ToBytes("xof 0303txt 0032\nMesh { 3; 0,0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; }\n")},
      {"binary list past the end of the file", longList},
      {"binary file cut inside a list", Bytes(binary.begin(), binary.begin() + 40)},
  };
  for (const Case& c : cases) {
    XMesh x;
    EXPECT_EQ(LoadXMeshFromMemory(c.file, kMeshFvf, kMeshStride, x), E_FAIL) << c.name;
  }
  // The same pieces, well formed, load.
  XMesh x;
  // Acts as the control for the cases above: the same kinds of block with indices in range are
  // accepted, so the refusals come from the bad numbers and not from the blocks being unknown. The
  // skin weight here names vertex 2, the last one.
  EXPECT_EQ(LoadXMeshFromMemory(mesh("MeshNormals { 1; 0.0;0.0;1.0;; 1; 3;0,0,0;; } MeshMaterialList { 1; 1; 0;; " +
                                     material + " } SkinWeights { \"bone\"; 1; 2; 1.0; 1.0,0.0,0.0,0.0, "
                                     "0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; }"),
                                kMeshFvf, kMeshStride, x),
            S_OK);
  EXPECT_EQ(x.materials.size(), 1u);
}

TEST(MeshLoad, RefusesMoreVerticesThanSixteenBitIndicesReach) {
  Model model;
  // No two triangles share a position, so corners cannot be merged and the vertex count stays at
  // three times the triangle count. The last vertex would need index 65537, above the 16-bit limit
  // of 65535.
  for (std::uint32_t t = 0; t < 21846; ++t) {  // 65538 distinct corners
    const float f = float(t);
    model.positions.insert(model.positions.end(), {{f, 0, 0}, {f, 1, 0}, {f, 0, 1}});
    model.faces.push_back({3 * t, 3 * t + 1, 3 * t + 2});
  }
  XMesh x;
  EXPECT_EQ(LoadXMeshFromMemory(mesh_files::BinaryX(model), kMeshFvf, kMeshStride, x), E_FAIL);
  // Removes exactly the last triangle, leaving 21845 * 3 = 65535 vertices with 65534 as the
  // highest index. Positions and faces must be cut together, or the last face would point past the
  // positions and be refused for that instead.
  model.positions.resize(65535);
  model.faces.resize(21845);
  EXPECT_EQ(LoadXMeshFromMemory(mesh_files::BinaryX(model), kMeshFvf, kMeshStride, x), S_OK);
  EXPECT_EQ(x.mesh.VertexCount(), 65535u);
}

}  // namespace
