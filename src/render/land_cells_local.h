// Inside the render layer only: the land layers drawn in cells. A land mesh is a grid of
// thousands of faces around the gun of which the view shows a wedge; a software
// rasteriser transforms, clips and culls every face it is given on the thread that draws.
// The faces are grouped by where they lie (an 8 × 8 grid of cells over the mesh) in an
// index buffer of their own, and only the cells that may show are drawn.
#pragma once
#include "assets/mesh.h"
#include "core/math.h"
#include "platform/device.h"
#include "render/mesh_draw.h"

// The runs of the mesh's faces whose cells may be seen through worldViewProj (row
// vectors, clip z from 0 to w). False when the mesh cannot be drawn in cells: then it is
// drawn whole.
bool VisibleLandRuns(const KorvelD3DMesh& mesh, Device& device, const Matrix& worldViewProj,
                     MeshRuns& runs);
// Drops the cells of every mesh (the device they were made on is going).
void ForgetLandCells();

// Heights of water and waves move under the cells: their boxes reach this far above and
// below the faces they were made from.
inline constexpr float kLandCellHeightRoom = 1000.0f;
inline constexpr int kLandCellsPerSide = 8;
