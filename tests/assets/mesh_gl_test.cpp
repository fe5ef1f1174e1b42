// Meshes from a pack drawn on the real OpenGL device, read back as pixels: the file's
// clockwise faces face the camera and its left-handed depth order holds.
#include <gtest/gtest.h>

#include <cstring>

#include "assets/mesh.h"
#include "assets/mesh_files.h"
#include "render/mesh_draw.h"
#include "render/render_cache.h"
#include "support/temp_dir.h"
#include "support/back_buffer.h"

namespace {

using test_support::TempDir;

constexpr int kSize = 32;

mesh_files::Model Square(float z, mesh_files::Colour colour, bool clockwise) {
  mesh_files::Model m;
  m.positions = {{-1, -1, z}, {-1, 1, z}, {1, 1, z}, {1, -1, z}};
  m.faces = {clockwise ? std::vector<std::uint32_t>{0, 1, 2, 3} : std::vector<std::uint32_t>{3, 2, 1, 0}};
  m.materials = {{colour, 0, {}, {}, ""}};
  m.faceMaterials = {0};
  return m;
}

class MeshGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    packPath = dir.File("Flakton.mpk");
    ASSERT_EQ(mesh_files::WriteModelPack(packPath, {{"Near.x", Square(-1, {1, 0, 0, 1}, true)},
                                                    {"Far.x", Square(1, {0, 1, 0, 1}, true)},
                                                    {"Backwards.x", Square(0, {0, 0, 1, 1}, false)}}),
              S_OK);

    PresentParameters p;
    p.backBufferWidth = p.backBufferHeight = kSize;
    HRESULT hr = E_FAIL;
    device = CreateOffscreenGLDevice(p, &hr);
    ASSERT_EQ(hr, S_OK);
    registry.SetDevice(device.get(), {});
    g_MeshRenderCache.SetDevice(device.get());

    // The camera 5 units in front of the origin looking along +z; lit by ambient white
    // alone, so each mesh shows its material's ambient colour, which is its diffuse one.
    device->SetTransform(D3DTS_VIEW, MatrixLookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0}));
    device->SetTransform(D3DTS_PROJECTION, MatrixPerspectiveFovLH(kPi / 4, 1, 1, 100));
    g_MeshRenderCache.SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
  }

  void TearDown() override {
    registry.DestroyAll();
    g_MeshRenderCache.SetDevice(nullptr);
  }

  void DrawMeshes(std::initializer_list<const char*> names) {
    ASSERT_EQ(device->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f), S_OK);
    ASSERT_EQ(device->BeginScene(), S_OK);
    for (const char* name : names) {
      int slot = -1;
      ASSERT_NE(registry.Acquire(name, packPath, kMeshFvf, kMeshStride, false, slot), MESH_ACQUIRE_FAILED);
      DrawMesh(registry[slot], device.get(), true, true);
    }
    ASSERT_EQ(device->EndScene(), S_OK);
  }

  std::uint32_t CentrePixel() {
    return test_support::BackBufferPixel(*device, kSize, kSize / 2, kSize / 2);
  }

  TempDir dir;
  std::string packPath;
  std::unique_ptr<Device> device;
  MaterialTable materials;
  TextureTable textures;
  MeshRegistry registry{materials, textures};
};

TEST_F(MeshGLTest, ClockwiseFacesOfTheFileFaceTheCamera) {
  DrawMeshes({"Near.x"});
  EXPECT_EQ(CentrePixel(), 0xFF0000u);
  // The same square wound the other way is culled as a back face.
  DrawMeshes({"Backwards.x"});
  EXPECT_EQ(CentrePixel(), 0x000000u);
}

TEST_F(MeshGLTest, LargerZIsFartherFromACameraLookingAlongPlusZ) {
  DrawMeshes({"Near.x", "Far.x"});
  EXPECT_EQ(CentrePixel(), 0xFF0000u);
  DrawMeshes({"Far.x", "Near.x"});
  EXPECT_EQ(CentrePixel(), 0xFF0000u);
}

}  // namespace
