// The rain on the recording device: lines through the sprite buffers, 1000 a call.
#include <cstring>

#include "render/weather_draw.h"
#include "sprite_fixture.h"

namespace {

// The device is declared before the scene because members are built in that order and destroyed in
// reverse: the scene's destructor lets go of its buffers and the cache's device while the device
// still exists.
class Rain : public ::testing::Test {
 protected:
  Rain() : device(CreateRecordingDevice()), scene(*device) { device->BeginScene(); }
  ~Rain() override {
    device->EndScene();
    // The mission data is global and the scene resets it only when constructed, so the drops are
    // cleared here for whatever test runs next.
    g_MissionInfo = MissionInfo{};
  }
  std::unique_ptr<RecordingDevice> device;
  SpriteScene scene;
};

}  // namespace

TEST_F(Rain, EachDropIsALineOneUnitLongAndABatchHoldsAThousand) {
  g_MissionInfo.rainCount = 1500;
  g_MissionInfo.rainPositions.assign(1500, Vector3{});
  // Each drop's x is its own number, so a vertex read back tells which drop it came from.
  for (std::size_t i = 0; i < 1500; ++i) g_MissionInfo.rainPositions[i] = {float(i), 30, -2};
  DrawRain(*device);
  const auto& draws = device->Draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].primitiveCount, 1000u);
  EXPECT_EQ(draws[1].primitiveCount, 500u);
  for (const auto& d : draws) {
    EXPECT_EQ(d.type, D3DPT_LINELIST);
    EXPECT_TRUE(d.indexed);
    EXPECT_EQ(d.textureIds[0], g_pGameTextures[TEX_SPRITES3]->Id());
    EXPECT_EQ(d.renderStates[D3DRS_SRCBLEND], D3DBLEND_ONE);
    EXPECT_EQ(d.renderStates[D3DRS_DESTBLEND], D3DBLEND_ONE);
    EXPECT_EQ(d.fvf, SpriteVertex::kFvf);
    // Both draws index from 0, so the second batch's vertices also start at the front of its
    // range.
    EXPECT_EQ(d.indices[0], 0u);
    EXPECT_EQ(d.indices[1], 1u);
  }
  // The second batch starts with drop 1000: dark at its top, grey one unit lower.
  SpriteVertex top, bottom;
  // A drop takes two vertices, top then bottom, so the second draw opens with drop 1000 at x =
  // 1000, its line running from y = 30 to 29.
  std::memcpy(&top, draws[1].vertices.data(), sizeof top);
  std::memcpy(&bottom, draws[1].vertices.data() + sizeof top, sizeof bottom);
  EXPECT_FLOAT_EQ(top.x, 1000);
  EXPECT_FLOAT_EQ(top.y, 30);
  EXPECT_FLOAT_EQ(bottom.y, 29);
  EXPECT_FLOAT_EQ(bottom.z, -2);
  EXPECT_EQ(top.color, 0x0F010101u);
  EXPECT_EQ(bottom.color, 0xFF202020u);
  EXPECT_FLOAT_EQ(top.u, 0.999f);
  EXPECT_FLOAT_EQ(bottom.v, 0.08f);

  device->ClearCalls();
  g_MissionInfo.rainCount = 0;
  g_MissionInfo.rainPositions.clear();
  DrawRain(*device);
  EXPECT_TRUE(device->Draws().empty()) << "no rain, no draw";
}
