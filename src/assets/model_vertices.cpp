// Acquiring the model set's meshes and rewriting their vertices in both copies.
#include <algorithm>
#include <cstring>

#include "assets/model_set_local.h"

namespace {

// Callers finish every vertex change first, because this uploads the whole system copy in one
// lock.
void CopyToDrawingCopy(KorvelD3DMesh& mesh) {
  if (!mesh.vertexBuffer || !mesh.systemMesh) return;
  const std::vector<std::byte>& vertices = mesh.systemMesh->vertices;
  void* data = nullptr;
  if (FAILED(mesh.vertexBuffer->Lock(0, 0, &data, 0))) return;
  // Copying the shorter of the two lengths keeps the copy inside both buffers when their sizes
  // differ.
  std::memcpy(data, vertices.data(), std::min<std::size_t>(vertices.size(), mesh.vertexBuffer->Length()));
  mesh.vertexBuffer->Unlock();
}

}  // namespace

bool AcquireModel(std::string_view meshName, std::uint32_t fvf, std::uint32_t stride, bool privateCopy,
                  std::int32_t& slot, bool* newlyLoaded) {
  int acquired = -1;
  const int result = g_MeshRegistry.Acquire(meshName, kMeshPackName, fvf, stride, privateCopy, acquired);
  slot = result == MESH_ACQUIRE_FAILED ? -1 : acquired;
  // Only a first load counts as new, so LoadFixedModels does not scale a shared slot's vertices
  // twice.
  if (newlyLoaded) *newlyLoaded = result == MESH_ACQUIRE_LOADED;
  return result != MESH_ACQUIRE_FAILED;
}

void ScaleMeshPositions(KorvelD3DMesh& mesh, const Vector3& pivot, float factor) {
  if (!mesh.systemMesh) return;
  SystemMesh& m = *mesh.systemMesh;
  // The pivot lands on the origin: with pivot y 3 and factor 2, a vertex at y 5 moves to 4.
  for (std::uint32_t i = 0; i < m.VertexCount(); ++i) m.SetPosition(i, (m.Position(i) - pivot) * factor);
  CopyToDrawingCopy(mesh);
}

void RescaleMesh(KorvelD3DMesh& mesh, float size) {
  // Stored radius 2 and size 3 give factor 1.5. The radius is not updated, so a second call would
  // scale by 1.5 again.
  if (mesh.radius > 0) ScaleMeshPositions(mesh, {}, size / mesh.radius);
}

void LiftAndColourMesh(KorvelD3DMesh& mesh, float dy, std::uint32_t colour) {
  if (!mesh.systemMesh) return;
  SystemMesh& m = *mesh.systemMesh;
  // The colour follows the position and, when there is one, the normal.
  const std::size_t colourOffset = 12 + ((m.fvf & D3DFVF_NORMAL) ? 12 : 0);
  // The colour starts at byte 12, or 24 after a normal; the stride test keeps the write inside its
  // vertex.
  const bool coloured = (m.fvf & D3DFVF_DIFFUSE) && colourOffset + sizeof colour <= m.stride;
  for (std::uint32_t i = 0; i < m.VertexCount(); ++i) {
    Vector3 p = m.Position(i);
    p.y += dy;
    m.SetPosition(i, p);
    if (coloured) std::memcpy(m.Vertex(i) + colourOffset, &colour, sizeof colour);
  }
  CopyToDrawingCopy(mesh);
}
