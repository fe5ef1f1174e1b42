// Grass and snow on the recording device: one draw each from the buffers made at mission
// start, the snow's refilled from the falling flakes at every frame.
#include <gtest/gtest.h>

#include <cstring>

#include "render/display.h"
#include "render/render_cache.h"
#include "render/weather_draw.h"
#include "world/weather.h"

namespace {

// Builds small grass and snow quad lists, draws them on a recording device and checks the captured
// draw calls instead of pixels. The fixture puts its device into the global render cache and a
// texture into the ground cover slot; a test then fills the global lists, calls
// PrepareWeatherBuffers and after it DrawGrassAndSnow. Lists, cache and texture slot are globals,
// so the fixture's destructor resets them for the next test.
WeatherQuads Quads(int count, float y) {
  WeatherQuads q;
  for (int i = 0; i < count; ++i) {
    const auto first = std::uint16_t(q.vertices.size());
    for (int k = 0; k < 4; ++k) q.vertices.push_back({{float(i), y + float(k), 5}, {0, 0, -1}, 0, 1});
    // The two triangles share the edge between corners 1 and 2. For the second quad first is 4,
    // which gives 4, 5, 6, 6, 5, 7.
    for (int k : {0, 1, 2, 2, 1, 3}) q.indices.push_back(std::uint16_t(first + k));
  }
  return q;
}

class GroundCover : public ::testing::Test {
 protected:
  GroundCover() : device(CreateRecordingDevice()) {
    g_MeshRenderCache.SetDevice(device.get());
    device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, g_pGameTextures[TEX_GROUND_COVER]);
    device->BeginScene();
  }
  // The buffers and the texture are let go while the device still exists: the device member is
  // destroyed only after this body has run.
  ~GroundCover() override {
    device->EndScene();
    ReleaseWeatherBuffers();
    g_Grass = {};
    g_Snow = {};
    g_pGameTextures[TEX_GROUND_COVER].reset();
    g_MeshRenderCache.SetDevice(nullptr);
  }
  std::unique_ptr<RecordingDevice> device;
};

}  // namespace

TEST_F(GroundCover, GrassThenTheFallingSnowEachInOneDraw) {
  g_Grass = Quads(3, 0);
  g_Snow = Quads(2, 40);
  PrepareWeatherBuffers(*device);
  // The flakes fall after the buffers were made; the draw shows where they are now.
  for (WeatherVertex& v : g_Snow.vertices) v.pos.y -= 10;
  DrawGrassAndSnow(*device);
  const auto& draws = device->Draws();
  ASSERT_EQ(draws.size(), 2u);
  const auto& grass = draws[0];
  const auto& snow = draws[1];
  EXPECT_EQ(grass.primitiveCount, 6u);
  EXPECT_EQ(snow.primitiveCount, 4u);
  for (const auto& d : draws) {
    EXPECT_EQ(d.type, D3DPT_TRIANGLELIST);
    EXPECT_EQ(d.fvf, std::uint32_t(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
    EXPECT_EQ(d.stride, 32u);
    EXPECT_EQ(d.textureIds[0], g_pGameTextures[TEX_GROUND_COVER]->Id());
    EXPECT_EQ(d.renderStates[D3DRS_SRCBLEND], D3DBLEND_ONE);
    EXPECT_EQ(d.renderStates[D3DRS_DESTBLEND], D3DBLEND_ONE);
    EXPECT_EQ(d.renderStates[D3DRS_ALPHABLENDENABLE], 1u);
    EXPECT_EQ(d.renderStates[D3DRS_LIGHTING], 0u);
  }
  EXPECT_EQ(grass.renderStates[D3DRS_ZWRITEENABLE], 1u);
  EXPECT_EQ(snow.renderStates[D3DRS_ZWRITEENABLE], 0u);
  EXPECT_EQ(snow.renderStates[D3DRS_ALPHATESTENABLE], 1u);
  EXPECT_EQ(snow.renderStates[D3DRS_ALPHAREF], 32u);
  EXPECT_EQ(snow.renderStates[D3DRS_ALPHAFUNC], std::uint32_t(D3DCMP_GREATER));
  WeatherVertex flake;
  std::memcpy(&flake, snow.vertices.data(), sizeof flake);
  // The first flake was made at y 40 and moved down by 10 after the buffers were prepared;
  // vertices left over from that moment would still say 40.
  EXPECT_FLOAT_EQ(flake.pos.y, 30);
  EXPECT_EQ(snow.indices.size(), 12u);
  EXPECT_EQ(snow.indices[5], 3u);
}

TEST_F(GroundCover, AMissionWithoutThemDrawsNothing) {
  PrepareWeatherBuffers(*device);
  DrawGrassAndSnow(*device);
  EXPECT_TRUE(device->Draws().empty());
}
