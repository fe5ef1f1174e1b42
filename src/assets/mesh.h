// The mesh pack and the mesh objects. Every model of the game is a DirectX .x file kept as
// one stream of the mesh pack Flakton.mpk (a compound file); MeshRegistry turns a named
// stream into a drawable KorvelD3DMesh and shares it between users by slot index, while
// MaterialTable and TextureTable share the meshes' materials and textures. All three
// tables count references and live for the whole run.
//
// A mesh keeps two copies: the system-memory copy (SystemMesh, on the CPU, read and
// rewritten by the model loading code) and the drawing copy (a vertex and an index buffer
// in the device's default pool, lost and rebuilt around every device reset).
//
// Pack layout: the root storage holds the storage "xdata", which holds one stream per
// mesh named by the mesh's file name ("a6m5.x"; names match in any letter case). A stream
// is a 32-bit little-endian byte count L and then exactly L bytes: a complete .x file in
// text, binary or compressed form.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/texture_create.h"
#include "core/kernels.h"
#include "core/math.h"
#include "core/result.h"
#include "platform/device.h"

class TexturePack;
struct StoreStorage;

inline constexpr const char* kMeshPackName = "Flakton.mpk";
inline constexpr const char* kMeshStorage = "xdata";
constexpr std::size_t kMaxMeshNameLength = 63;  // longer names are cut
constexpr int kMeshSlotCount = 150;
constexpr int kMaterialCount = 150;
constexpr int kTextureSlotCount = 150;

// The two vertex formats the game draws meshes in.
constexpr std::uint32_t kMeshFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;  // 0x112
constexpr std::uint32_t kMeshStride = 32;
constexpr std::uint32_t kColouredMeshFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x152
constexpr std::uint32_t kColouredMeshStride = 36;

// ---------------------------------------------------------------------------------------
// The system-memory copy and the .x loader.

// The faces of one material: faces [faceStart, faceStart + faceCount) use only vertices
// [vertexStart, vertexStart + vertexCount).
struct MeshSubset {
  std::uint32_t faceStart = 0, faceCount = 0;
  std::uint32_t vertexStart = 0, vertexCount = 0;
};

// One indexed triangle list, faces sorted by material and ordered for the vertex cache.
// Vertices are laid out by the flexible vertex format, position first (12 bytes), so code
// that moves or recolours vertices works on the bytes directly (telling the mesh when it
// has moved them).
struct SystemMesh {
  std::uint32_t fvf = 0;
  std::uint32_t stride = 0;
  std::vector<std::byte> vertices;      // VertexCount() × stride bytes
  std::vector<std::uint16_t> indices;   // three per face, clockwise as seen from the front
  std::vector<MeshSubset> subsets;      // one per material, in material order

  std::uint32_t VertexCount() const { return stride ? std::uint32_t(vertices.size() / stride) : 0; }
  std::uint32_t FaceCount() const { return std::uint32_t(indices.size() / 3); }
  std::byte* Vertex(std::uint32_t i) { return vertices.data() + std::size_t(i) * stride; }
  const std::byte* Vertex(std::uint32_t i) const { return vertices.data() + std::size_t(i) * stride; }
  // Inline: the hit tests and ground rays read them in loops over whole meshes. Positions
  // change through SetPosition, or through the bytes followed by PositionsChanged: either
  // tells the face search to prepare the faces again.
  Vector3 Position(std::uint32_t i) const {
    Vector3 p;
    std::memcpy(&p, Vertex(i), sizeof p);
    return p;
  }
  void SetPosition(std::uint32_t i, const Vector3& p) {
    std::memcpy(Vertex(i), &p, sizeof p);
    PositionsChanged();
  }
  void PositionsChanged() { facesPrepared_ = searchedUnchanged_ = false; }
  TriangleList Faces() const { return {vertices.data(), stride, VertexCount(), indices.data(), indices.size()}; }
  // The index offset of the first face at or after offset `from` that the ray–triangle
  // kernel hits (faces with an index out of range skipped), with the point where the ray's
  // line meets it; kNoFace when there is none. A search goes on from the offset returned
  // plus 3.
  std::size_t NextFaceHit(const Vector3& origin, const Vector3& direction, std::size_t from, Vector3& point) const;

 private:
  mutable std::vector<FaceGroup> faceGroups_;
  mutable bool facesPrepared_ = false;
  mutable bool searchedUnchanged_ = false;
};

struct XMaterial {
  // As the game uses it: the file's diffuse colour also stands as the ambient colour.
  D3DMATERIAL8 material;
  std::string textureFile;  // as written in the file; empty for none
};

struct XMesh {
  SystemMesh mesh;
  std::vector<XMaterial> materials;  // in the file's order; empty when the file has none
  // The mean of the vertex positions, and the largest distance of a vertex from it.
  Vector3 centre;
  float radius = 0;
};

// Whether meshes can be laid out in the format: a position (x, y, z) with any of normal,
// diffuse and specular colour and texture sets, and a stride of the format's size.
bool IsMeshVertexFormat(std::uint32_t fvf, std::uint32_t stride);

// Vertices a mesh may have: its indices are 16 bits.
constexpr std::uint32_t kMaxMeshVertices = 0xFFFF;
// A .x file of that many vertices, even in text form, stays well below this: larger files
// are refused before they are read.
constexpr std::uint64_t kMaxMeshFileBytes = std::uint64_t{64} << 20;

// Parses a complete .x file (text, binary, or either compressed) from memory, flattens its
// frame hierarchy with every frame's transform applied, and lays the result out in the
// vertex format. Coordinates and winding stay the file's: left-handed, clockwise front
// faces; v of the texture coordinates runs down the image. Vertex fields the file lacks are
// zero, except a missing vertex colour, which is opaque white. On failure the mesh is left
// empty: E_INVALIDARG when !IsMeshVertexFormat(fvf, stride); E_FAIL for a file that does
// not parse, that the importer could not read safely, or that holds no face, more than
// kMaxMeshVertices vertices or a position that is not a finite number.
HRESULT LoadXMeshFromMemory(std::span<const std::byte> file, std::uint32_t fvf, std::uint32_t stride,
                            XMesh& mesh);

// The version of Assimp the loader runs on, as the library reports it ("5.2.5").
std::string AssimpVersion();

// ---------------------------------------------------------------------------------------
// The pack.

// The .x bytes of the named stream of an open pack. E_NOTFOUND when "xdata" or the stream
// is missing, E_FAIL when the stream is shorter than its count says.
HRESULT ReadMeshPackFile(StoreStorage* root, std::string_view name, std::vector<std::byte>& file);
// Opens the pack from the working directory, else from the data folder (OpenDataFile: a
// damaged one in the working directory is reported and passed over), on demand: only its
// directory is read now, each mesh's bytes when it is read, so the pack is never resident
// whole; no lock is kept on it. Null when no usable pack was found; path (when given) gets
// the file used. Close it with StoreCloseStorage.
StoreStorage* OpenMeshPack(const std::string& packName, std::string* path = nullptr);
// The stream names in the pack's order.
HRESULT ListMeshPack(const std::string& packPath, std::vector<std::string>& names);

struct MeshPackFile {
  std::string name;  // stream name: 1 to 31 printable characters, no / \ : !
  std::span<const std::byte> bytes;
};
// Writes a new pack (replacing any) and reads it back. E_INVALIDARG for a bad name, two
// names that differ only in letter case or a file of 4 GiB or more; E_FAIL when writing
// failed.
HRESULT BuildMeshPack(const std::string& packPath, std::span<const MeshPackFile> files);

// ---------------------------------------------------------------------------------------
// The tables.

// Materials shared by value: equal 68-byte records share one entry. Entries are appended;
// when all are taken, the lowest entry no mesh refers to any more is reused.
class MaterialTable {
 public:
  MaterialTable();
  // index is -1 (E_OUTOFMEMORY) when every entry is in use.
  HRESULT Add(const D3DMATERIAL8& material, int& index);
  void Release(int index);
  // Null outside the table.
  const D3DMATERIAL8* Get(int index) const;
  int Count() const { return count_; }
  int References(int index) const;

 private:
  std::array<D3DMATERIAL8, kMaterialCount> materials_{};
  std::array<int, kMaterialCount> references_{};
  int count_ = 0;
};

// Textures shared by upper-case file name. Slot 0 is reserved for "no texture"; a texture
// missing from the pack or that cannot be made still takes its slot, without a texture.
// Names are kept whole, however long.
class TextureTable {
 public:
  TextureTable();
  // The pack textures are looked up in; null: none is found.
  void SetTexturePack(const TexturePack* pack) { pack_ = pack; }
  // index is 0 (E_OUTOFMEMORY) when all slots are in use, or for an empty name (S_OK).
  HRESULT Acquire(std::string_view name, Device* device, const TextureParameters& parameters, int& index);
  // Ignores 0 and indices outside the table.
  void Release(int index);
  // Null for slot 0, a slot without a texture and indices outside the table.
  Texture* Get(int index) const;
  const std::string& Name(int index) const;
  int Count() const { return count_; }
  int References(int index) const;

 private:
  struct Slot {
    std::shared_ptr<Texture> texture;
    std::string name;
    int references = 0;
  };
  const TexturePack* pack_ = nullptr;
  std::array<Slot, kTextureSlotCount> slots_;
  int count_ = 0;
};

// ---------------------------------------------------------------------------------------
// A drawable mesh.

class KorvelD3DMesh {
 public:
  KorvelD3DMesh();
  virtual ~KorvelD3DMesh();
  KorvelD3DMesh(const KorvelD3DMesh&) = delete;
  KorvelD3DMesh& operator=(const KorvelD3DMesh&) = delete;

  // Reads the named mesh from the open pack (null: no pack) into this (empty) object. A
  // mesh missing from the pack or that does not parse leaves the object invisible (no
  // buffers, radius 0) and still succeeds; E_INVALIDARG for a vertex format the loader
  // cannot lay out.
  HRESULT LoadFromPack(Device* device, const std::string& upperName, StoreStorage* pack,
                       const TextureParameters& parameters, std::uint32_t fvf, std::uint32_t stride,
                       MaterialTable& materials, TextureTable& textures);
  // Empties the object: buffers, copies, name, and its references into both tables.
  void Clear();

  void SetUseMaterials(bool use) { useMaterials = use; }
  // The tables the mesh's materials and textures live in (null before loading).
  const MaterialTable* materialTable() const { return materialTable_; }
  const TextureTable* textureTable() const { return textureTable_; }

  // The drawing copy, released before a device reset and rebuilt from the system-memory
  // copy after it (a no-op without one).
  void ReleaseDrawingCopy();
  HRESULT RestoreDrawingCopy(Device* device);

  bool loaded = false;
  bool useMaterials = true;
  std::unique_ptr<SystemMesh> systemMesh;  // null while invisible
  std::shared_ptr<VertexBuffer> vertexBuffer;
  std::shared_ptr<IndexBuffer> indexBuffer;
  std::uint32_t materialCount = 0;
  std::vector<int> materialIndices;  // into the MaterialTable, one per material
  std::vector<int> textureIndices;   // into the TextureTable, one per material; 0 none
  std::uint32_t vertexCount = 0;
  std::uint32_t indexCount = 0;  // three per face
  Vector3 centre;
  float radius = 0;
  std::uint32_t fvf = 0;
  std::uint32_t stride = 0;
  std::string name;

 private:
  MaterialTable* materialTable_ = nullptr;
  TextureTable* textureTable_ = nullptr;
};

// ---------------------------------------------------------------------------------------
// The registry.

constexpr int MESH_ACQUIRE_FAILED = 0;  // the registry is full, or the format is unusable
constexpr int MESH_ACQUIRE_LOADED = 1;
constexpr int MESH_ACQUIRE_SHARED = 2;

class MeshRegistry {
 public:
  MeshRegistry(MaterialTable& materials, TextureTable& textures);
  ~MeshRegistry();
  MeshRegistry(const MeshRegistry&) = delete;
  MeshRegistry& operator=(const MeshRegistry&) = delete;

  // The device meshes are made on and the parameters of their textures.
  void SetDevice(Device* device, const TextureParameters& parameters);

  // Shares a loaded slot of the same upper-case name, vertex format and stride unless a
  // private copy is asked for; otherwise loads the mesh into the lowest free slot. A
  // private copy is never shared with a later user, since its owner rewrites it. slot is
  // -1 on failure. The pack is read once and kept in memory until DestroyAll, since
  // opening a compound file reads all of it.
  int Acquire(std::string_view meshName, const std::string& packName, std::uint32_t fvf,
              std::uint32_t stride, bool privateCopy, int& slot);
  // Drops one reference; the slot is emptied when none is left. Ignores free slots and
  // indices outside the table.
  void Release(int slot);

  void InvalidateAll();
  void RestoreAll(Device* device);
  // Empties every slot used so far, whatever its references, and lets go of the pack.
  void DestroyAll();

  // Slots 0 .. kMeshSlotCount - 1.
  KorvelD3DMesh& operator[](int slot) { return slots_[std::size_t(slot)]; }
  const KorvelD3DMesh& operator[](int slot) const { return slots_[std::size_t(slot)]; }
  int Count() const { return count_; }
  int References(int slot) const;

 private:
  StoreStorage* Pack(const std::string& packName);

  MaterialTable& materials_;
  TextureTable& textures_;
  Device* device_ = nullptr;
  TextureParameters parameters_;
  std::array<KorvelD3DMesh, kMeshSlotCount> slots_;
  std::array<int, kMeshSlotCount> references_{};
  std::array<bool, kMeshSlotCount> private_{};
  int count_ = 0;
  StoreStorage* pack_ = nullptr;  // the pack named packName_, read into memory
  std::string packName_;
};

extern MaterialTable g_MaterialTable;
extern TextureTable g_TextureTable;
extern MeshRegistry g_MeshRegistry;
