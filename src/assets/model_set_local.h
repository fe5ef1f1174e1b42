// What the model loading steps share: acquiring a mesh of the pack and rewriting a loaded
// mesh's vertices. A rewrite changes the system-memory copy and then copies it whole into
// the drawing copy, so what is drawn and what the game tests against (ground rays, hits)
// stay the same shape; a mesh without a drawing copy gets it from the rewritten copy at
// the next restore.
#pragma once
#include <cstdint>
#include <string_view>

#include "assets/mesh.h"

// Acquires the mesh from the game's pack into slot; false when the registry refused it
// (slot is then -1). newlyLoaded tells a first load from a shared slot.
bool AcquireModel(std::string_view meshName, std::uint32_t fvf, std::uint32_t stride, bool privateCopy,
                  std::int32_t& slot, bool* newlyLoaded = nullptr);

// Every vertex position p becomes (p - pivot) * factor.
void ScaleMeshPositions(KorvelD3DMesh& mesh, const Vector3& pivot, float factor);
// Scales the positions by size / the stored radius, which stays as it is. A mesh of radius
// 0 (missing from the pack) has no size to scale from and is left alone.
void RescaleMesh(KorvelD3DMesh& mesh, float size);
// Moves every vertex up by dy and, when the format has a vertex colour, gives it colour.
void LiftAndColourMesh(KorvelD3DMesh& mesh, float dy, std::uint32_t colour);
