// The land drawn in cells: the faces a view may show are drawn, the rest are not.
#include "render/land_cells_local.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "core/math.h"
#include "platform/device.h"

namespace {

using Face = std::array<std::uint16_t, 3>;

constexpr int kSide = 33;  // vertices per side: 32 × 32 squares, two faces each
constexpr float kHalf = 3000.0f;

class LandCells : public ::testing::Test {
 protected:
  LandCells() : device(CreateRecordingDevice()) {
    auto system = std::make_unique<SystemMesh>();
    system->fvf = kMeshFvf;
    system->stride = kMeshStride;
    system->vertices.resize(std::size_t(kSide * kSide) * kMeshStride);
    for (int z = 0; z < kSide; ++z)
      for (int x = 0; x < kSide; ++x)
        system->SetPosition(std::uint32_t(z * kSide + x),
                            {-kHalf + 2 * kHalf * x / (kSide - 1), -20.0f,
                             -kHalf + 2 * kHalf * z / (kSide - 1)});
    for (int z = 0; z + 1 < kSide; ++z)
      for (int x = 0; x + 1 < kSide; ++x) {
        const auto v = std::uint16_t(z * kSide + x);
        faces.push_back({v, std::uint16_t(v + kSide), std::uint16_t(v + 1)});
        faces.push_back({std::uint16_t(v + 1), std::uint16_t(v + kSide), std::uint16_t(v + kSide + 1)});
      }
    for (const Face& f : faces) system->indices.insert(system->indices.end(), f.begin(), f.end());
    mesh.vertexCount = system->VertexCount();
    mesh.indexCount = std::uint32_t(system->indices.size());
    mesh.fvf = kMeshFvf;
    mesh.stride = kMeshStride;
    EXPECT_EQ(device->CreateVertexBuffer(std::uint32_t(system->vertices.size()), 0, kMeshFvf,
                                         D3DPOOL_MANAGED, mesh.vertexBuffer),
              S_OK);
    mesh.indexBuffer = IndicesOf(system->indices);
    mesh.systemMesh = std::move(system);
  }
  ~LandCells() override { ForgetLandCells(); }

  std::shared_ptr<IndexBuffer> IndicesOf(const std::vector<std::uint16_t>& indices) {
    std::shared_ptr<IndexBuffer> buffer;
    const auto bytes = std::uint32_t(indices.size() * 2);
    EXPECT_EQ(device->CreateIndexBuffer(bytes, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, buffer), S_OK);
    void* data = nullptr;
    EXPECT_EQ(buffer->Lock(0, bytes, &data, 0), S_OK);
    std::memcpy(data, indices.data(), bytes);
    buffer->Unlock();
    return buffer;
  }

  // The faces the runs draw, as the buffer they are drawn from holds them.
  static std::vector<Face> FacesOf(const MeshRuns& runs) {
    std::vector<Face> drawn;
    void* data = nullptr;
    EXPECT_EQ(runs.indices->Lock(0, 0, &data, D3DLOCK_READONLY), S_OK);
    const auto* indices = static_cast<const std::uint16_t*>(data);
    for (const MeshRuns::Run& run : runs.runs)
      for (std::uint32_t f = 0; f < run.faces; ++f) {
        const std::uint16_t* i = indices + run.startIndex + 3 * f;
        drawn.push_back({i[0], i[1], i[2]});
      }
    runs.indices->Unlock();
    std::sort(drawn.begin(), drawn.end());
    return drawn;
  }

  bool Seen(const Face& face, const Matrix& m) const {
    for (std::uint16_t v : face) {
      const Vector3 p = mesh.systemMesh->Position(v);
      float c[4];
      for (int col = 0; col < 4; ++col) c[col] = p.x * m(0, col) + p.y * m(1, col) + p.z * m(2, col) + m(3, col);
      if (c[3] > 0 && c[0] >= -c[3] && c[0] <= c[3] && c[1] >= -c[3] && c[1] <= c[3] && c[2] >= 0 && c[2] <= c[3])
        return true;
    }
    return false;
  }

  std::unique_ptr<RecordingDevice> device;
  KorvelD3DMesh mesh;
  std::vector<Face> faces;
};

Matrix ViewFrom(const Vector3& eye, const Vector3& at) {
  return MatrixMultiply(MatrixLookAtLH(eye, at, {0, 1, 0}),
                        MatrixPerspectiveFovLH(kPi / 4, 4.0f / 3.0f, 1.0f, 3000.0f));
}

TEST_F(LandCells, EveryFaceInViewIsDrawnAndTheFacesBehindAreNot) {
  const struct {
    Vector3 eye, at;
  } views[] = {
      {{0, 10, 0}, {0, 10, 1}},       // ahead, along the ground
      {{0, 10, 0}, {-1, 9.5f, -1}},   // behind and to the left, a little down
      {{0, 10, 0}, {0.3f, 30, 0.2f}}, // up into the sky: hardly any ground
      {{0, 10, 0}, {0.01f, -30, 0}},  // straight down at the gun's feet
  };
  for (const auto& v : views) {
    SCOPED_TRACE(testing::Message() << v.at.x << " " << v.at.y << " " << v.at.z);
    const Matrix m = ViewFrom(v.eye, v.at);
    MeshRuns runs;
    ASSERT_TRUE(VisibleLandRuns(mesh, *device, m, runs));
    const std::vector<Face> drawn = FacesOf(runs);
    std::size_t seen = 0;
    for (const Face& f : faces) {
      if (!Seen(f, m)) continue;
      ++seen;
      EXPECT_TRUE(std::binary_search(drawn.begin(), drawn.end(), f)) << f[0] << " " << f[1] << " " << f[2];
    }
    // The cells of a view along the ground hold a fraction of the grid.
    EXPECT_LT(drawn.size(), faces.size() / 2);
    EXPECT_GE(drawn.size(), seen);
  }
}

TEST_F(LandCells, CellsHoldEveryFaceOnceAndFollowANewDrawingCopy) {
  MeshRuns runs;
  // A view that sees everything: the grid from high above.
  const Matrix above = MatrixMultiply(MatrixLookAtLH({0, 9000, 0}, {0, 0, 0}, {0, 0, 1}),
                                      MatrixPerspectiveFovLH(kPi / 2, 1.0f, 1.0f, 20000.0f));
  ASSERT_TRUE(VisibleLandRuns(mesh, *device, above, runs));
  std::vector<Face> all = faces;
  std::sort(all.begin(), all.end());
  EXPECT_EQ(FacesOf(runs), all);
  ASSERT_EQ(runs.runs.size(), 1u);  // neighbouring cells make one draw

  // After a device reset the mesh has a new drawing copy: the cells are made again.
  IndexBuffer* before = runs.indices;
  mesh.indexBuffer = IndicesOf(mesh.systemMesh->indices);
  ASSERT_TRUE(VisibleLandRuns(mesh, *device, above, runs));
  EXPECT_NE(runs.indices, before);
  EXPECT_EQ(FacesOf(runs), all);

  // A mesh without its system-memory copy, or whose copy is not the drawn one, is drawn whole.
  mesh.indexCount -= 3;
  EXPECT_FALSE(VisibleLandRuns(mesh, *device, above, runs));
  mesh.indexCount += 3;
  mesh.systemMesh.reset();
  mesh.indexBuffer = IndicesOf(std::vector<std::uint16_t>(faces.size() * 3, 0));
  EXPECT_FALSE(VisibleLandRuns(mesh, *device, above, runs));
}

}  // namespace
