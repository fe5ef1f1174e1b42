// KorvelD3DMesh: loading from the pack, the drawing copy, drawing and emptying.
#include <cstring>

#include "assets/mesh.h"
#include "platform/system.h"

// Turns one stream of the mesh pack into a mesh held twice: a system-memory copy, and vertex and
// index buffers on the device filled from it. Loading parses the stream, keeps the system copy,
// builds the buffers and then takes references in the shared material and texture tables. The
// buffers can be dropped and rebuilt from the system copy at any time, while emptying also gives
// the references back.
KorvelD3DMesh::KorvelD3DMesh() : name("KorvelD3DMesh") {}

KorvelD3DMesh::~KorvelD3DMesh() { Clear(); }

HRESULT KorvelD3DMesh::LoadFromPack(Device* device, const std::string& upperName, StoreStorage* pack,
                                    const TextureParameters& parameters, std::uint32_t meshFvf,
                                    std::uint32_t meshStride, MaterialTable& materials, TextureTable& textures) {
  // Refused before any member changes; the later early exits return S_OK with loaded still false.
  if (!IsMeshVertexFormat(meshFvf, meshStride)) return E_INVALIDARG;
  materialTable_ = &materials;
  textureTable_ = &textures;

  std::vector<std::byte> file;
  if (!pack) return S_OK;  // no pack: every mesh is invisible
  if (const HRESULT read = ReadMeshPackFile(pack, upperName, file); FAILED(read)) {
    if (read == E_FAIL) DebugOutput("the mesh pack's stream " + upperName + " is damaged\n");
    return S_OK;
  }

  XMesh x;
  if (FAILED(LoadXMeshFromMemory(file, meshFvf, meshStride, x))) {
    DebugOutput(upperName + ": not a mesh the game can load\n");
    return S_OK;
  }

  // Read before the move below, which takes the vertices and indices out of x.mesh.
  vertexCount = x.mesh.VertexCount();
  indexCount = std::uint32_t(x.mesh.indices.size());
  centre = x.centre;
  radius = x.radius;
  systemMesh = std::make_unique<SystemMesh>(std::move(x.mesh));
  fvf = meshFvf;
  stride = meshStride;
  // The result is not checked: if the buffers cannot be made, the mesh still counts as loaded and
  // a later call can build them from systemMesh.
  RestoreDrawingCopy(device);
  loaded = true;

  materialCount = std::uint32_t(x.materials.size());
  materialIndices.assign(materialCount, -1);
  // Slot 0 means no texture, so a material without a texture file keeps it and Clear can pass it
  // to Release harmlessly.
  textureIndices.assign(materialCount, 0);
  for (std::uint32_t i = 0; i < materialCount; ++i) {
    materials.Add(x.materials[i].material, materialIndices[i]);
    if (!x.materials[i].textureFile.empty())
      textures.Acquire(x.materials[i].textureFile, device, parameters, textureIndices[i]);
  }
  return S_OK;
}

void KorvelD3DMesh::Clear() {
  ReleaseDrawingCopy();
  name.clear();
  // Must run before the index lists and materialCount are reset. With the count at 0 afterwards, a
  // second Clear, such as the destructor's, releases nothing twice.
  for (std::uint32_t i = 0; i < materialCount; ++i) {
    if (textureTable_) textureTable_->Release(textureIndices[i]);
    if (materialTable_) materialTable_->Release(materialIndices[i]);
  }
  materialIndices.clear();
  textureIndices.clear();
  systemMesh.reset();
  materialCount = 0;
  loaded = false;
  vertexCount = indexCount = 0;
  centre = {};
  radius = 0;
}

void KorvelD3DMesh::ReleaseDrawingCopy() {
  vertexBuffer.reset();
  indexBuffer.reset();
}

HRESULT KorvelD3DMesh::RestoreDrawingCopy(Device* device) {
  ReleaseDrawingCopy();
  if (!systemMesh || !device) return E_FAIL;
  const SystemMesh& m = *systemMesh;
  std::shared_ptr<VertexBuffer> vb;
  std::shared_ptr<IndexBuffer> ib;
  const auto vertexBytes = std::uint32_t(m.vertices.size());
  // Lengths are in bytes: 100 faces give 300 indices and 600 bytes.
  const auto indexBytes = std::uint32_t(m.indices.size() * sizeof(std::uint16_t));
  if (HRESULT hr = device->CreateVertexBuffer(vertexBytes, D3DUSAGE_WRITEONLY, m.fvf, D3DPOOL_DEFAULT, vb); FAILED(hr))
    return hr;
  if (HRESULT hr = device->CreateIndexBuffer(indexBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, ib);
      FAILED(hr))
    return hr;
  void* data = nullptr;
  if (HRESULT hr = vb->Lock(0, 0, &data, 0); FAILED(hr)) return hr;
  std::memcpy(data, m.vertices.data(), vertexBytes);
  if (HRESULT hr = vb->Unlock(); FAILED(hr)) return hr;
  if (HRESULT hr = ib->Lock(0, 0, &data, 0); FAILED(hr)) return hr;
  std::memcpy(data, m.indices.data(), indexBytes);
  if (HRESULT hr = ib->Unlock(); FAILED(hr)) return hr;
  // Members are set only once both buffers are filled, so a failure above leaves both null, never
  // one without the other.
  vertexBuffer = std::move(vb);
  indexBuffer = std::move(ib);
  return S_OK;
}
