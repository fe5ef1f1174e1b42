// The world frame on OpenGL, read back as pixels: the sky colour behind an empty frame, a
// building fogged by its depth, a blended sky layer added over the scene after it, and the
// gun drawn in front of the world.
#include <gtest/gtest.h>

#include <cstring>

#include "assets/mesh.h"
#include "assets/mesh_files.h"
#include "mission/mission.h"
#include "render/camera.h"
#include "render/display.h"
#include "render/render_cache.h"
#include "render/world_frame.h"
#include "support/temp_dir.h"
#include "world/effects.h"
#include "world/objects.h"
#include "support/back_buffer.h"

namespace {

using test_support::TempDir;

constexpr std::uint32_t kSide = 64;
constexpr std::uint32_t kLayerFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// A square of side 2 × half facing the camera from z, drawn from both sides.
mesh_files::Model Square(float half, float z, mesh_files::Colour colour) {
  mesh_files::Model m;
  m.positions = {{-half, -half, z}, {-half, half, z}, {half, half, z}, {half, -half, z}};
  m.faces = {{0, 1, 2, 3}, {3, 2, 1, 0}};
  m.materials = {{colour, 0, {}, {}, ""}};
  m.faceMaterials = {0, 0};
  m.colours.assign(4, colour);
  return m;
}

class WorldFrameGL : public ::testing::Test {
 protected:
  void SetUp() override {
    packPath = dir.File("Flakton.mpk");
    ASSERT_EQ(mesh_files::WriteModelPack(packPath, {{"House.x", Square(30, 0, {1, 1, 1, 1})},
                                                    {"Haze.x", Square(200, 50, {0, 0, 0.25f, 1})},
                                                    {"Gun.x", Square(0.5f, 0, {0, 1, 0, 1})}}),
              S_OK);

    PresentParameters p;
    p.backBufferWidth = p.backBufferHeight = kSide;
    HRESULT hr = E_FAIL;
    device = CreateOffscreenGLDevice(p, &hr);
    ASSERT_NE(device, nullptr) << "no OpenGL device: 0x" << std::hex << hr;
    g_pd3dDevice = device.get();
    g_MeshRegistry.SetDevice(device.get(), {});
    g_MeshRenderCache.SetDevice(device.get());
    ClearDisplayLists();
    CreateListStubs();
    g_MissionInfo = MissionInfo{};
    g_MissionInfo.skyColor = 0xFF000000u;
    g_MissionInfo.ambientColor = 0xFFFFFFFFu;
    D3DMATERIAL8 white;
    white.Diffuse = white.Ambient = {1, 1, 1, 1};
    g_MeshRenderCache.SetMaterial(white);
    g_Camera.SetView({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    g_Camera.SetProjection(kPi / 4, 1, 1, 3000);
    device->SetTransform(D3DTS_PROJECTION, g_Camera.projection);
    g_WorldFrameHooks = {};
  }
  void TearDown() override {
    g_WorldFrameHooks = {};
    ClearDisplayLists();
    FreeMission();
    g_MissionInfo = MissionInfo{};
    g_MeshRegistry.DestroyAll();
    g_MeshRegistry.SetDevice(nullptr, {});
    g_MeshRenderCache.SetDevice(nullptr);
    g_pd3dDevice = nullptr;
    device.reset();
  }

  std::int32_t Mesh(const char* name, std::uint32_t fvf = kMeshFvf, std::uint32_t stride = kMeshStride) {
    int slot = -1;
    EXPECT_NE(g_MeshRegistry.Acquire(name, packPath, fvf, stride, false, slot), MESH_ACQUIRE_FAILED);
    return slot;
  }
  // One building of the mesh standing at depth z ahead of the camera.
  void AddBuilding(std::int32_t mesh, float z) {
    BuildingDesc b;
    b.type = 0;
    b.life = 100;
    b.pos = {0, 0, z};
    b.world = MatrixTranslation(0, 0, z);
    b.mesh = mesh;
    g_MissionInfo.buildings.push_back(b);
    g_MissionInfo.buildingCount = std::uint32_t(g_MissionInfo.buildings.size());
  }

  // 0x00RRGGBB, y from the top.
  std::uint32_t Pixel(std::uint32_t x, std::uint32_t y) {
    return test_support::BackBufferPixel(*device, kSide, x, y);
  }
  std::uint32_t Middle() { return Pixel(kSide / 2, kSide / 2); }
  static int Channel(std::uint32_t rgb, int shift) { return int(rgb >> shift & 0xFF); }

  TempDir dir;
  std::string packPath;
  std::unique_ptr<Device> device;
};

TEST_F(WorldFrameGL, AnEmptyFrameShowsTheSkyColour) {
  g_MissionInfo.skyColor = 0xFF336699u;
  DrawDisplayList();
  EXPECT_EQ(Middle(), 0x336699u);
  EXPECT_EQ(Pixel(0, 0), 0x336699u);
}

// Linear fog by depth: a white house halfway between fog start and end is half fog colour;
// past the end it is all fog.
TEST_F(WorldFrameGL, ABuildingIsFoggedByItsDepth) {
  const struct {
    float depth;
    int green;  // of white fogged towards red
  } cases[] = {{50, 0xFF}, {150, 0x80}, {260, 0x00}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    g_MissionInfo.buildings.clear();
    g_MissionInfo.fogOn = 1;
    g_MissionInfo.fogStart = 50;
    g_MissionInfo.fogEnd = 250;
    g_MissionInfo.fogColor = 0xFFFF0000u;
    AddBuilding(Mesh("House.x"), c.depth);
    DrawDisplayList();
    const std::uint32_t middle = Middle();
    EXPECT_EQ(Channel(middle, 16), 0xFF);
    EXPECT_NEAR(Channel(middle, 8), c.green, 3);
    EXPECT_NEAR(Channel(middle, 0), c.green, 3);
    if (c.depth > 100) {
      EXPECT_EQ(Pixel(0, 0), 0u);  // the sky round it is never fogged
    }
  }
}

// A blended sky layer drawn last adds its colour over the house in front of it and over the
// sky; one drawn first is hidden by the house.
TEST_F(WorldFrameGL, ATranslucentLayerIsAddedAfterTheScene) {
  g_MissionInfo.ambientColor = 0xFF808080u;
  AddBuilding(Mesh("House.x"), 100);
  SkyLayer& layer = g_MissionInfo.skyLayers[0];
  layer.mesh = Mesh("Haze.x", kLayerFvf, 36);
  layer.blend = 1;
  layer.drawBefore = 0;
  g_MissionInfo.skyLayerCount = 1;
  DrawDisplayList();
  EXPECT_NEAR(Channel(Middle(), 16), 0x80, 2);
  EXPECT_NEAR(Channel(Middle(), 0), 0x80 + 0x40, 2);
  EXPECT_NEAR(Channel(Pixel(0, 0), 0), 0x40, 2);

  layer.drawBefore = 1;
  DrawDisplayList();
  EXPECT_NEAR(Channel(Middle(), 0), 0x80, 2);
  EXPECT_NEAR(Channel(Pixel(0, 0), 0), 0x40, 2);
}

// The gun 5 units ahead stands in front of a house behind it, where the gun matrix puts it.
TEST_F(WorldFrameGL, TheGunIsDrawnOverTheWorld) {
  AddBuilding(Mesh("House.x"), 100);
  const std::int32_t gunMesh = Mesh("Gun.x");
  float angle = 0;
  bool recoil = false;
  bool visible = true;
  g_WorldFrameHooks.gunPlatform = [&](GunPlatformView& gun) {
    gun.visible = visible;
    gun.gun = 0;
    gun.mesh = gunMesh;
    gun.gunMatrix = MatrixTranslation(0, 0, 5);
    gun.barrelAngle = &angle;
    gun.recoil = &recoil;
    return true;
  };
  DrawDisplayList();
  EXPECT_EQ(Middle(), 0x00FF00u);
  EXPECT_EQ(Pixel(kSide / 2, kSide / 4), 0xFFFFFFu);  // the house round it
  Vector3 at = Vec3TransformCoord({}, g_WorldFrame.gunWorld);
  EXPECT_NEAR(at.z, 5, 1e-4);

  visible = false;  // the hide-gun rule
  DrawDisplayList();
  EXPECT_EQ(Middle(), 0xFFFFFFu);
}

}  // namespace
