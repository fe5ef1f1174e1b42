/*
 * Draws a mesh's triangles once for each material the chosen passes accept. The two public calls
 * meet in one routine, which binds vertices, format and indices once through g_MeshRenderCache and
 * then walks the materials, opaque before translucent. A run list swaps in its own index buffer
 * and turns each material's single draw into one draw per run.
 */
#include "render/mesh_draw.h"

#include "render/render_cache.h"

namespace {

const D3DMATERIAL8* MaterialOf(const KorvelD3DMesh& mesh, std::uint32_t material) {
  return mesh.materialTable() ? mesh.materialTable()->Get(mesh.materialIndices[material]) : nullptr;
}

void DrawMaterial(const KorvelD3DMesh& mesh, Device* device, std::uint32_t material,
                  const MeshRuns* runs) {
  if (mesh.useMaterials) {
    const D3DMATERIAL8* m = MaterialOf(mesh, material);
    if (!m) return;  // the material table had no room for it
    g_MeshRenderCache.SetMaterial(*m);
    g_MeshRenderCache.SetTexture(
        0, mesh.textureTable() ? mesh.textureTable()->Get(mesh.textureIndices[material]) : nullptr);
  }
  if (!runs) {
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, mesh.vertexCount, 0, mesh.indexCount / 3);
    return;
  }
  for (const MeshRuns::Run& run : runs->runs)
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, mesh.vertexCount, run.startIndex, run.faces);
}

void Draw(const KorvelD3DMesh& mesh, Device* device, bool opaque, bool translucent,
          const MeshRuns* runs) {
  if (!mesh.vertexBuffer || !mesh.indexBuffer || !device) return;
  g_MeshRenderCache.SetStreamSource(mesh.vertexBuffer.get(), mesh.stride);
  g_MeshRenderCache.SetVertexShader(mesh.fvf);
  g_MeshRenderCache.SetIndices(runs ? runs->indices : mesh.indexBuffer.get());
  // A material that cannot be resolved counts as alpha 1, so it falls to the opaque pass, where
  // DrawMaterial skips it. Alpha 0.5 goes to the translucent pass alone, while 1.5 passes both
  // tests and is drawn twice when both passes are asked for.
  auto alpha = [&](std::uint32_t i) {
    const D3DMATERIAL8* m = MaterialOf(mesh, i);
    return m ? m->Diffuse.a : 1.0f;
  };
  if (opaque)
    for (std::uint32_t i = 0; i < mesh.materialCount; ++i)
      if (!mesh.useMaterials || !(alpha(i) < 1.0f)) DrawMaterial(mesh, device, i, runs);
  if (translucent && mesh.useMaterials)
    for (std::uint32_t i = 0; i < mesh.materialCount; ++i)
      if (alpha(i) != 1.0f) DrawMaterial(mesh, device, i, runs);
}

}  // namespace

void DrawMesh(const KorvelD3DMesh& mesh, Device* device, bool opaque, bool translucent) {
  Draw(mesh, device, opaque, translucent, nullptr);
}

void DrawMeshRuns(const KorvelD3DMesh& mesh, Device* device, bool opaque, bool translucent,
                  const MeshRuns& runs) {
  if (!runs.indices) return;
  Draw(mesh, device, opaque, translucent, &runs);
}
