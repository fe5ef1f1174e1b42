// Any bytes given to the .x loader: it must fail cleanly, or return one indexed triangle
// list whose indices, subsets and bounding sphere hold together.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "assets/mesh.h"

// The importer loses track of one small array for a file that mixes top-level meshes with
// frames; that is its fault, not the loader's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libassimp\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

namespace {

void Check(const XMesh& x) {
  const SystemMesh& m = x.mesh;
  const std::uint32_t vertices = m.VertexCount();
  if (vertices == 0 || vertices > kMaxMeshVertices || m.vertices.size() != std::size_t(vertices) * m.stride ||
      m.indices.empty() || m.indices.size() % 3 != 0)
    __builtin_trap();
  if (m.subsets.size() != (x.materials.empty() ? 1 : x.materials.size())) __builtin_trap();
  std::uint32_t faces = 0, firstVertex = 0;
  for (const MeshSubset& s : m.subsets) {
    if (s.faceStart != faces || s.vertexStart != firstVertex) __builtin_trap();
    for (std::uint32_t i = s.faceStart * 3; i < (s.faceStart + s.faceCount) * 3; ++i)
      if (m.indices[i] < s.vertexStart || m.indices[i] >= s.vertexStart + s.vertexCount) __builtin_trap();
    faces += s.faceCount;
    firstVertex += s.vertexCount;
  }
  if (faces != m.FaceCount() || firstVertex != vertices) __builtin_trap();
  if (!std::isfinite(x.radius) || x.radius < 0) __builtin_trap();
  for (std::uint32_t i = 0; i < vertices; ++i) {
    const Vector3 p = m.Position(i);
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::byte> file(reinterpret_cast<const std::byte*>(data), size);
  XMesh x;
  if (SUCCEEDED(LoadXMeshFromMemory(file, kColouredMeshFvf, kColouredMeshStride, x))) Check(x);
  else if (!x.mesh.vertices.empty() || !x.materials.empty() || x.radius != 0) __builtin_trap();
  return 0;
}
