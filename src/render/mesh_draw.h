// Drawing a mesh of the registry. Every state goes through g_MeshRenderCache, whose device
// must be the one given here.
#pragma once
#include <vector>

#include "assets/mesh.h"
#include "platform/device.h"

// Draws the whole mesh once per material the pass takes. Opaque: materials whose diffuse
// alpha is 1 or more; translucent: alpha other than exactly 1, and only while materials
// are used. While they are not, the opaque pass draws once per material with whatever
// material and texture the device holds. A mesh without a drawing copy draws nothing.
void DrawMesh(const KorvelD3DMesh& mesh, Device* device, bool opaque, bool translucent);

// Parts of a mesh drawn instead of the whole: runs of faces in an index buffer of the same
// vertices (the mesh's own faces in another order).
struct MeshRuns {
  IndexBuffer* indices = nullptr;
  struct Run {
    std::uint32_t startIndex, faces;
  };
  std::vector<Run> runs;
};
// As DrawMesh, with each material's draw made of the runs (none: nothing is drawn).
void DrawMeshRuns(const KorvelD3DMesh& mesh, Device* device, bool opaque, bool translucent,
                  const MeshRuns& runs);
