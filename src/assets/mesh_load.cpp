// The .x loader: Assimp parses the file from memory; everything after that is ours.
//
// Assimp's .x importer hands out a right-handed scene: it negates z of every position and
// normal, conjugates every frame transform by the z mirror, reverses every face's corners
// and flips v. The mirror commutes through the flattened transform (S·M·S · S·p = S·M·p),
// so negating z once at the end, reversing the corners back and flipping v again gives the
// file's own left-handed data and clockwise faces.
#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>
#include <assimp/version.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "assets/mesh.h"
#include "assets/vertex_cache_local.h"
#include "assets/xfile_check_local.h"

namespace {

constexpr std::uint32_t kLayoutBits = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR |
                                      D3DFVF_TEXCOUNT_MASK | 0xFFFF0000u;
constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// A vertex in every field the file can give, before it is laid out in the asked format.
struct FullVertex {
  Vector3 position;
  Vector3 normal;
  float u = 0, v = 0;
  std::uint32_t colour = kOpaqueWhite;

  // Field by field, with -0 and +0 the same (negating z turns one into the other).
  bool operator==(const FullVertex& o) const {
    return position == o.position && normal == o.normal && u == o.u && v == o.v && colour == o.colour;
  }
};

std::uint32_t FloatKey(float f) { return f == 0.0f ? 0u : std::bit_cast<std::uint32_t>(f); }

struct FullVertexHash {
  std::size_t operator()(const FullVertex& x) const {
    const std::uint32_t parts[] = {FloatKey(x.position.x), FloatKey(x.position.y), FloatKey(x.position.z),
                                   FloatKey(x.normal.x),   FloatKey(x.normal.y),   FloatKey(x.normal.z),
                                   FloatKey(x.u),          FloatKey(x.v),          x.colour};
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint32_t p : parts) h = (h ^ p) * 1099511628211ull;
    return std::size_t(h);
  }
};

// Colour channels as D3DCOLOR_COLORVALUE makes them: clamped, scaled to 255, truncated.
std::uint32_t ColourToArgb(const aiColor4D& c) {
  auto channel = [](float f) {
    return std::uint32_t(std::clamp(std::isnan(f) ? 0.0f : f, 0.0f, 1.0f) * 255.0f);
  };
  return channel(c.a) << 24 | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

D3DCOLORVALUE ColourValue(const aiMaterial& m, const char* key, unsigned type, unsigned index) {
  aiColor4D c(0, 0, 0, 0);
  if (aiGetMaterialColor(&m, key, type, index, &c) != AI_SUCCESS) return {};
  return {c.r, c.g, c.b, c.a};
}

XMaterial ConvertMaterial(const aiMaterial& m) {
  XMaterial out;
  D3DMATERIAL8& d = out.material;
  d.Diffuse = ColourValue(m, AI_MATKEY_COLOR_DIFFUSE);
  d.Ambient = d.Diffuse;
  d.Specular = ColourValue(m, AI_MATKEY_COLOR_SPECULAR);
  d.Emissive = ColourValue(m, AI_MATKEY_COLOR_EMISSIVE);
  float power = 0;
  if (aiGetMaterialFloat(&m, AI_MATKEY_SHININESS, &power) == AI_SUCCESS) d.Power = power;
  // The file's texture name, whatever kind of map the importer guessed it to be.
  for (unsigned p = 0; p < m.mNumProperties; ++p) {
    const aiMaterialProperty& property = *m.mProperties[p];
    if (std::strcmp(property.mKey.C_Str(), _AI_MATKEY_TEXTURE_BASE) != 0) continue;
    aiString name;
    if (aiGetMaterialString(&m, _AI_MATKEY_TEXTURE_BASE, property.mSemantic, property.mIndex, &name) ==
        AI_SUCCESS)
      out.textureFile.assign(name.C_Str(), name.length);
    break;
  }
  return out;
}

// The importer makes up one unnamed material when the file has none; every material it
// reads from a file gets a name.
bool IsMadeUpMaterial(const aiScene& scene) {
  if (scene.mNumMaterials != 1 || !scene.mMaterials[0]) return false;
  aiString name;
  return aiGetMaterialString(scene.mMaterials[0], AI_MATKEY_NAME, &name) != AI_SUCCESS;
}

struct MeshUse {
  unsigned mesh;
  aiMatrix4x4 transform;  // importer space, frame to root
};

// Every mesh with the accumulated transform of each frame that holds it; meshes outside
// every frame stand at the origin. Where the importer hung those on the one root frame,
// the root's list holds them and the root's own meshes hang nowhere.
std::vector<MeshUse> CollectMeshUses(const aiScene& scene, const XFileLayout& layout) {
  std::vector<MeshUse> uses;
  std::vector<bool> used(scene.mNumMeshes, false);
  struct Pending {
    const aiNode* node;
    aiMatrix4x4 parent;
  };
  std::vector<Pending> stack;
  if (scene.mRootNode) stack.push_back({scene.mRootNode, aiMatrix4x4()});
  while (!stack.empty()) {
    const Pending p = stack.back();
    stack.pop_back();
    const aiMatrix4x4 global = p.parent * p.node->mTransformation;
    const bool topMeshes = p.node == scene.mRootNode && layout.topMeshesOnTheRootFrame;
    for (unsigned i = 0; i < p.node->mNumMeshes; ++i) {
      const unsigned mesh = p.node->mMeshes[i];
      if (mesh >= scene.mNumMeshes) continue;
      uses.push_back({mesh, topMeshes ? aiMatrix4x4() : global});
      used[mesh] = true;
    }
    // Children pushed last to first, so they come off the stack in the file's order.
    for (unsigned c = p.node->mNumChildren; c-- > 0;)
      if (p.node->mChildren[c]) stack.push_back({p.node->mChildren[c], global});
  }
  const aiMatrix4x4 unattached = layout.topMeshesOnTheRootFrame && scene.mRootNode
                                     ? scene.mRootNode->mTransformation
                                     : aiMatrix4x4();
  for (unsigned m = 0; m < scene.mNumMeshes; ++m)
    if (!used[m]) uses.push_back({m, unattached});
  return uses;
}

// Normals go through the cofactor matrix of the transform's 3 × 3 part: the inverse
// transpose up to the determinant, defined even where the transform flattens.
aiMatrix3x3 NormalTransform(const aiMatrix4x4& m) {
  const aiMatrix3x3 a(m);
  aiMatrix3x3 c;
  c.a1 = a.b2 * a.c3 - a.b3 * a.c2, c.a2 = a.b3 * a.c1 - a.b1 * a.c3, c.a3 = a.b1 * a.c2 - a.b2 * a.c1;
  c.b1 = a.a3 * a.c2 - a.a2 * a.c3, c.b2 = a.a1 * a.c3 - a.a3 * a.c1, c.b3 = a.a2 * a.c1 - a.a1 * a.c2;
  c.c1 = a.a2 * a.b3 - a.a3 * a.b2, c.c2 = a.a3 * a.b1 - a.a1 * a.b3, c.c3 = a.a1 * a.b2 - a.a2 * a.b1;
  if (a.Determinant() < 0)
    for (unsigned row = 0; row < 3; ++row)
      for (unsigned col = 0; col < 3; ++col) c[row][col] = -c[row][col];
  return c;
}

// The mesh's vertices in the file's space.
std::vector<FullVertex> FileVertices(const aiMesh& mesh, const aiMatrix4x4& transform) {
  const bool moved = !transform.IsIdentity();
  const aiMatrix3x3 normalTransform = NormalTransform(transform);
  const bool hasUv = mesh.HasTextureCoords(0);
  const bool hasColour = mesh.HasVertexColors(0);
  std::vector<FullVertex> out(mesh.mNumVertices);
  for (unsigned i = 0; i < mesh.mNumVertices; ++i) {
    FullVertex& v = out[i];
    const aiVector3D p = transform * mesh.mVertices[i];
    v.position = {p.x, p.y, -p.z};
    if (mesh.HasNormals()) {
      aiVector3D n = mesh.mNormals[i];
      if (moved) {
        n = normalTransform * n;
        if (const float length = n.Length(); length > 0) n /= length;
      }
      v.normal = {n.x, n.y, -n.z};
    }
    if (hasUv) {
      v.u = mesh.mTextureCoords[0][i].x;
      v.v = 1.0f - mesh.mTextureCoords[0][i].y;
    }
    if (hasColour) v.colour = ColourToArgb(mesh.mColors[0][i]);
  }
  return out;
}

// One material's faces: its own welded vertices and triangles over them.
struct Group {
  std::vector<FullVertex> vertices;
  std::unordered_map<FullVertex, std::uint32_t, FullVertexHash> lookup;
  std::vector<std::uint32_t> indices;

  std::uint32_t Add(const FullVertex& v) {
    auto [it, added] = lookup.try_emplace(v, std::uint32_t(vertices.size()));
    if (added) vertices.push_back(v);
    return it->second;
  }
};

// Splits the scene's faces by material. Polygons become fans around their first corner,
// in the file's corner order.
bool GroupFaces(const aiScene& scene, const XFileLayout& layout, std::size_t groupCount, std::vector<Group>& groups) {
  groups.assign(groupCount, {});
  for (const MeshUse& use : CollectMeshUses(scene, layout)) {
    if (!scene.mMeshes[use.mesh]) continue;
    const aiMesh& mesh = *scene.mMeshes[use.mesh];
    if (mesh.mNumVertices == 0 || !mesh.mVertices) continue;
    const unsigned group = groupCount == 1 ? 0 : mesh.mMaterialIndex;
    if (group >= groupCount) return false;
    const std::vector<FullVertex> vertices = FileVertices(mesh, use.transform);
    Group& g = groups[group];
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
      const aiFace& face = mesh.mFaces[f];
      if (face.mNumIndices < 3) continue;  // points and lines draw nothing
      for (unsigned k = 0; k < face.mNumIndices; ++k)
        if (face.mIndices[k] >= mesh.mNumVertices) return false;
      // The importer reversed the corners: its last corner is the file's first.
      auto corner = [&](unsigned k) { return vertices[face.mIndices[face.mNumIndices - 1 - k]]; };
      const std::uint32_t first = g.Add(corner(0));
      std::uint32_t previous = g.Add(corner(1));
      for (unsigned k = 2; k < face.mNumIndices; ++k) {
        const std::uint32_t current = g.Add(corner(k));
        g.indices.insert(g.indices.end(), {first, previous, current});
        previous = current;
      }
      if (g.vertices.size() > kMaxMeshVertices) return false;
    }
  }
  return true;
}

struct FieldOffsets {
  int normal = -1, diffuse = -1;
  std::vector<std::pair<int, std::uint32_t>> texSets;  // offset, components
};

FieldOffsets OffsetsOf(std::uint32_t fvf) {
  FieldOffsets o;
  int offset = 12;
  if (fvf & D3DFVF_NORMAL) o.normal = offset, offset += 12;
  if (fvf & D3DFVF_DIFFUSE) o.diffuse = offset, offset += 4;
  if (fvf & D3DFVF_SPECULAR) offset += 4;  // left zero
  for (std::uint32_t set = 0; set < FvfTexCoordCount(fvf); ++set) {
    const std::uint32_t components = FvfTexCoordComponents(fvf, int(set));
    o.texSets.emplace_back(offset, components);
    offset += int(4 * components);
  }
  return o;
}

// Fields the vertex does not carry stay zero; the first texture set takes u and v.
void WriteVertex(std::byte* out, const FieldOffsets& o, const FullVertex& v) {
  auto put = [&](int offset, const void* data, std::size_t size) { std::memcpy(out + offset, data, size); };
  put(0, &v.position, 12);
  if (o.normal >= 0) put(o.normal, &v.normal, 12);
  if (o.diffuse >= 0) put(o.diffuse, &v.colour, 4);
  if (!o.texSets.empty()) {
    const float uv[2] = {v.u, v.v};
    put(o.texSets[0].first, uv, 4 * std::min<std::uint32_t>(o.texSets[0].second, 2));
  }
}

bool Finite(const Vector3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

HRESULT BuildMesh(const aiScene& scene, const XFileLayout& layout, std::uint32_t fvf, std::uint32_t stride,
                  XMesh& out) {
  if (!IsMadeUpMaterial(scene))
    for (unsigned m = 0; m < scene.mNumMaterials; ++m) {
      if (!scene.mMaterials[m]) return E_FAIL;
      out.materials.push_back(ConvertMaterial(*scene.mMaterials[m]));
    }

  std::vector<Group> groups;
  if (!GroupFaces(scene, layout, std::max<std::size_t>(out.materials.size(), 1), groups)) return E_FAIL;

  SystemMesh& mesh = out.mesh;
  mesh.fvf = fvf;
  mesh.stride = stride;
  std::vector<FullVertex> vertices;
  for (Group& g : groups) {
    MeshSubset subset;
    subset.faceStart = mesh.FaceCount();
    subset.vertexStart = std::uint32_t(vertices.size());
    // Vertices are renumbered by first use in the cache order, so drawing walks the
    // vertex buffer forwards.
    const std::vector<std::uint32_t> ordered = OrderForVertexCache(g.indices, std::uint32_t(g.vertices.size()));
    std::vector<std::uint32_t> renumbered(g.vertices.size(), UINT32_MAX);
    for (std::uint32_t index : ordered) {
      if (renumbered[index] == UINT32_MAX) {
        renumbered[index] = std::uint32_t(vertices.size());
        vertices.push_back(g.vertices[index]);
      }
      if (vertices.size() > kMaxMeshVertices) return E_FAIL;
      mesh.indices.push_back(std::uint16_t(renumbered[index]));
    }
    subset.faceCount = mesh.FaceCount() - subset.faceStart;
    subset.vertexCount = std::uint32_t(vertices.size()) - subset.vertexStart;
    mesh.subsets.push_back(subset);
  }
  if (mesh.indices.empty()) return E_FAIL;

  double sum[3] = {0, 0, 0};
  for (const FullVertex& v : vertices) {
    if (!Finite(v.position)) return E_FAIL;
    sum[0] += v.position.x, sum[1] += v.position.y, sum[2] += v.position.z;
  }
  const double n = double(vertices.size());
  out.centre = {float(sum[0] / n), float(sum[1] / n), float(sum[2] / n)};
  double farthest = 0;
  for (const FullVertex& v : vertices) {
    const double dx = v.position.x - double(out.centre.x), dy = v.position.y - double(out.centre.y),
                 dz = v.position.z - double(out.centre.z);
    farthest = std::max(farthest, dx * dx + dy * dy + dz * dz);
  }
  out.radius = float(std::sqrt(farthest));

  const FieldOffsets offsets = OffsetsOf(fvf);
  mesh.vertices.assign(vertices.size() * stride, std::byte{0});
  for (std::uint32_t i = 0; i < vertices.size(); ++i) WriteVertex(mesh.Vertex(i), offsets, vertices[i]);
  return S_OK;
}

}  // namespace

std::size_t SystemMesh::NextFaceHit(const Vector3& origin, const Vector3& direction, std::size_t from,
                                    Vector3& point) const {
  const auto hits = [&](std::size_t f) {
    float t = 0, u = 0, v = 0;
    return g_IntersectRayTriangle(origin, direction, Position(indices[f]), Position(indices[f + 1]),
                                  Position(indices[f + 2]), t, u, v, point);
  };
  // A mesh that moves between any two searches (a waving land layer searched once a frame)
  // is walked face by face; one searched again unchanged is prepared for the search.
  if (!facesPrepared_ && !searchedUnchanged_) {
    searchedUnchanged_ = true;
    const std::uint32_t count = VertexCount();
    for (std::size_t f = from; f + 2 < indices.size(); f += 3)
      if (indices[f] < count && indices[f + 1] < count && indices[f + 2] < count && hits(f)) return f;
    return kNoFace;
  }
  if (!facesPrepared_) {
    PrepareFaces(Faces(), faceGroups_);
    facesPrepared_ = true;
  }
  for (std::size_t f = g_NextFaceHit(origin, direction, faceGroups_, from); f != kNoFace;
       f = g_NextFaceHit(origin, direction, faceGroups_, f + 3))
    if (hits(f)) return f;
  return kNoFace;
}

bool IsMeshVertexFormat(std::uint32_t fvf, std::uint32_t stride) {
  return (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZ && (fvf & ~kLayoutBits) == 0 && FvfVertexSize(fvf) != 0 &&
         FvfVertexSize(fvf) == stride;
}

HRESULT LoadXMeshFromMemory(std::span<const std::byte> file, std::uint32_t fvf, std::uint32_t stride,
                            XMesh& mesh) {
  mesh = {};
  if (!IsMeshVertexFormat(fvf, stride)) return E_INVALIDARG;
  // Only .x files the importer reads safely; compressed ones come back inflated.
  std::vector<std::byte> plain;
  XFileLayout layout;
  if (!CheckXFileForImport(file, plain, layout)) return E_FAIL;
  const std::span<const std::byte> bytes = plain.empty() ? file : std::span<const std::byte>(plain);

  HRESULT hr = E_FAIL;
  try {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "x");
    if (scene) hr = BuildMesh(*scene, layout, fvf, stride, mesh);
  } catch (const std::exception&) {
    // A file that asks for more memory than there is: not a mesh the game can show.
    hr = E_FAIL;
  }
  if (FAILED(hr)) mesh = {};
  return hr;
}

std::string AssimpVersion() {
  return std::to_string(aiGetVersionMajor()) + "." + std::to_string(aiGetVersionMinor()) + "." +
         std::to_string(aiGetVersionPatch());
}
