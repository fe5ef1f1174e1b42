/*
 * Sorts a land mesh's triangles into a grid by the x and z of their centres, copies their indices
 * cell by cell into a new buffer and keeps a box around each cell. VisibleLandRuns builds this on
 * the first call for a mesh, then tests the boxes against the view and returns the index ranges to
 * draw. The result stays in a map shared between calls, until the mesh's index buffer or counts
 * change or ForgetLandCells empties it.
 */
#include "render/land_cells_local.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>

namespace {

struct Cell {
  // The box includes the height room. startIndex counts indices and faces counts triangles, so a
  // cell covers 3 * faces indices.
  Vector3 lo, hi;
  std::uint32_t startIndex = 0, faces = 0;
};

struct LandCells {
  const IndexBuffer* source = nullptr;  // the drawing copy the cells were made for
  std::uint32_t vertexCount = 0, indexCount = 0;
  std::shared_ptr<IndexBuffer> indices;
  std::vector<Cell> cells;
};

// The key is the mesh's address, which alone does not prove that an entry fits: VisibleLandRuns
// also compares the buffer and the counts.
std::map<const KorvelD3DMesh*, LandCells> g_cells;

// Needs a system copy that agrees with the mesh's counts. On failure out may be half filled; the
// caller resets it.
bool Build(const KorvelD3DMesh& mesh, Device& device, LandCells& out) {
  const SystemMesh* system = mesh.systemMesh.get();
  if (!system || system->indices.size() != mesh.indexCount || system->VertexCount() != mesh.vertexCount ||
      mesh.indexCount < 3 || mesh.vertexCount == 0)
    return false;
  Vector3 lo = system->Position(0), hi = lo;
  for (std::uint32_t i = 1; i < mesh.vertexCount; ++i) {
    const Vector3 p = system->Position(i);
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  constexpr int n = kLandCellsPerSide;
  // Cells per unit of length. With x from -400 to 400, sx is 0.01 and a centre at 150 gives 5.5,
  // column 5. A flat axis gets 0 instead of a division by zero.
  const float sx = hi.x > lo.x ? n / (hi.x - lo.x) : 0.0f, sz = hi.z > lo.z ? n / (hi.z - lo.z) : 0.0f;
  const std::uint32_t faceCount = mesh.indexCount / 3;
  std::vector<int> cellOf(faceCount);
  std::vector<std::uint32_t> counts(n * n, 0);
  for (std::uint32_t f = 0; f < faceCount; ++f) {
    Vector3 c{};
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t v = system->indices[3 * f + k];
      // Checked in this first pass, so the second can read positions without a check.
      if (v >= mesh.vertexCount) return false;
      const Vector3 p = system->Position(v);
      c = {c.x + p.x / 3, c.y + p.y / 3, c.z + p.z / 3};
    }
    // A centre on the far edge gives 8; the clamp keeps it in column 7.
    const int cx = std::clamp(int((c.x - lo.x) * sx), 0, n - 1);
    const int cz = std::clamp(int((c.z - lo.z) * sz), 0, n - 1);
    cellOf[f] = cz * n + cx;
    ++counts[std::size_t(cellOf[f])];
  }
  out.cells.assign(std::size_t(n * n), Cell{});
  std::uint32_t start = 0;
  for (std::size_t c = 0; c < out.cells.size(); ++c) {
    // Running sums: counts of 2, 0 and 3 faces give starts 0, 6 and 6.
    out.cells[c].startIndex = start;
    start += 3 * counts[c];
  }
  std::vector<std::uint16_t> sorted(mesh.indexCount);
  std::vector<bool> touched(out.cells.size(), false);
  for (std::uint32_t f = 0; f < faceCount; ++f) {
    Cell& cell = out.cells[std::size_t(cellOf[f])];
    for (int k = 0; k < 3; ++k) {
      const std::uint16_t v = system->indices[3 * f + k];
      // cell.faces doubles as the write position, growing from 0 to the cell's count.
      sorted[cell.startIndex + 3 * cell.faces + std::uint32_t(k)] = v;
      const Vector3 p = system->Position(v);
      // The first corner starts the box; the zeros of a new Cell would stretch it to the origin.
      if (!touched[std::size_t(cellOf[f])]) {
        cell.lo = cell.hi = p;
        touched[std::size_t(cellOf[f])] = true;
      }
      cell.lo = {std::min(cell.lo.x, p.x), std::min(cell.lo.y, p.y), std::min(cell.lo.z, p.z)};
      cell.hi = {std::max(cell.hi.x, p.x), std::max(cell.hi.y, p.y), std::max(cell.hi.z, p.z)};
    }
    ++cell.faces;
  }
  for (Cell& cell : out.cells) {
    cell.lo.y -= kLandCellHeightRoom;
    cell.hi.y += kLandCellHeightRoom;
  }
  const std::uint32_t bytes = mesh.indexCount * 2;
  if (FAILED(device.CreateIndexBuffer(bytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                      out.indices)))
    return false;
  void* data = nullptr;
  if (FAILED(out.indices->Lock(0, bytes, &data, 0))) return false;
  std::memcpy(data, sorted.data(), bytes);
  out.indices->Unlock();
  out.source = mesh.indexBuffer.get();
  out.vertexCount = mesh.vertexCount;
  out.indexCount = mesh.indexCount;
  return true;
}

// Whether all eight corners of the box lie beyond one of the six planes of the view.
bool OutsideView(const Cell& cell, const Matrix& m) {
  // Counts the corners beyond each plane. A box is dropped when one plane has all eight; one whose
  // corners lie beyond different planes is kept, as it may still cross the view. Comparing with w
  // instead of dividing by it also works for corners behind the eye.
  std::array<int, 6> beyond{};
  for (int corner = 0; corner < 8; ++corner) {
    const float x = corner & 1 ? cell.hi.x : cell.lo.x;
    const float y = corner & 2 ? cell.hi.y : cell.lo.y;
    const float z = corner & 4 ? cell.hi.z : cell.lo.z;
    float clip[4];
    for (int col = 0; col < 4; ++col)
      clip[col] = x * m(0, col) + y * m(1, col) + z * m(2, col) + m(3, col);
    const float w = clip[3];
    beyond[0] += clip[0] < -w;
    beyond[1] += clip[0] > w;
    beyond[2] += clip[1] < -w;
    beyond[3] += clip[1] > w;
    beyond[4] += clip[2] < 0;
    beyond[5] += clip[2] > w;
  }
  return std::find(beyond.begin(), beyond.end(), 8) != beyond.end();
}

}  // namespace

bool VisibleLandRuns(const KorvelD3DMesh& mesh, Device& device, const Matrix& worldViewProj,
                     MeshRuns& runs) {
  if (!mesh.indexBuffer || !mesh.vertexBuffer) return false;
  LandCells& cells = g_cells[&mesh];
  if (cells.source != mesh.indexBuffer.get() || cells.vertexCount != mesh.vertexCount ||
      cells.indexCount != mesh.indexCount) {
    cells = LandCells{};
    if (!Build(mesh, device, cells)) {
      cells = LandCells{};
      return false;
    }
  }
  // Borrowed from the cache: valid until the cells are rebuilt or forgotten.
  runs.indices = cells.indices.get();
  runs.runs.clear();
  for (const Cell& cell : cells.cells) {
    if (cell.faces == 0 || OutsideView(cell, worldViewProj)) continue;
    // Cells next to each other in the buffer make one draw.
    if (!runs.runs.empty() &&
        runs.runs.back().startIndex + 3 * runs.runs.back().faces == cell.startIndex) {
      // Starts ascend, so looking at the last run is enough. A run of 2 faces from 0 and a cell of
      // 3 from 6 become 5 faces from 0; an empty cell between takes no indices and breaks nothing.
      runs.runs.back().faces += cell.faces;
    } else {
      runs.runs.push_back({cell.startIndex, cell.faces});
    }
  }
  // True with no runs means that nothing of the mesh is in view.
  return true;
}

void ForgetLandCells() { g_cells.clear(); }
