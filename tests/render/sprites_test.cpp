// The sprite passes on the recording device: which draws, from which part of the buffers,
// with which texture and states, and what the vertices hold.
#include <cstring>

#include "sprite_fixture.h"
#include "world/enemy/ordnance.h"

namespace {

class Sprites : public ::testing::Test {
 protected:
  Sprites() : device(CreateRecordingDevice()), scene(*device) { device->BeginScene(); }
  ~Sprites() override { device->EndScene(); }

  std::unique_ptr<RecordingDevice> device;
  SpriteScene scene;

  std::uint32_t TextureId(int t) const { return g_pGameTextures[std::size_t(t)]->Id(); }
  static SpriteVertex VertexOf(const RecordingDevice::Draw& draw, std::size_t i) {
    SpriteVertex v;
    std::memcpy(&v, draw.vertices.data() + i * sizeof v, sizeof v);
    return v;
  }
  static void ExpectSpritePass(const RecordingDevice::Draw& d, std::uint32_t source, std::uint32_t destination) {
    EXPECT_EQ(d.renderStates[D3DRS_ZENABLE], 1u);
    EXPECT_EQ(d.renderStates[D3DRS_ZWRITEENABLE], 0u);
    EXPECT_EQ(d.renderStates[D3DRS_ALPHABLENDENABLE], 1u);
    EXPECT_EQ(d.renderStates[D3DRS_SRCBLEND], source);
    EXPECT_EQ(d.renderStates[D3DRS_DESTBLEND], destination);
    EXPECT_EQ(d.fvf, SpriteVertex::kFvf);
    EXPECT_EQ(d.stride, 24u);
  }
};

TEST_F(Sprites, ListOneDrawsItsLightBatchThenItsDarkBatch) {
  auto* spark = new CSpark({0, 0, 100}, {}, 1);
  AddToDisplayList(spark, 1);
  auto* puff = new CSmoke({0, 0, 100}, {}, 1, 2);
  puff->age = 5.6f;
  AddToDisplayList(puff, 1);
  AddToDisplayList(new CSmokeTrace({0, 0, 50}, {10, 0, 10}, 0), 1);
  SetSpriteStates(*device);
  DrawSpriteList1(*device);
  const auto& draws = device->Draws();
  ASSERT_EQ(draws.size(), 2u);
  const RecordingDevice::Draw& a = draws[0];
  const RecordingDevice::Draw& b = draws[1];
  ExpectSpritePass(a, D3DBLEND_ONE, D3DBLEND_ONE);
  ExpectSpritePass(b, D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR);
  EXPECT_EQ(a.textureIds[0], TextureId(TEX_SPRITES1));
  // Batch A: the trail (12 indices, both faces) and the spark; B from the buffers' halves.
  EXPECT_EQ(a.minIndex, 0u);
  EXPECT_EQ(a.numVertices, 8u);
  EXPECT_EQ(a.startIndex, 0u);
  EXPECT_EQ(a.primitiveCount, 6u);
  EXPECT_EQ(b.minIndex, 2000u);
  EXPECT_EQ(b.numVertices, 4u);
  EXPECT_EQ(b.startIndex, 3000u);
  EXPECT_EQ(b.primitiveCount, 2u);
  EXPECT_EQ(b.indices, (std::vector<std::uint32_t>{2000, 2001, 2002, 2002, 2001, 2003}));
  // A puff of age 5.6 greys and fades to (9, 68, 68, 68).
  EXPECT_EQ(VertexOf(b, 0).color, 0x09444444u);
  // A quad of half-size 2 facing the camera, cell 5 of four a row (column 1, row 1).
  const SpriteVertex corner = VertexOf(b, 0);
  EXPECT_FLOAT_EQ(corner.x, -2);
  EXPECT_FLOAT_EQ(corner.y, -2);
  EXPECT_FLOAT_EQ(corner.u, 64 / 255.0f);
  EXPECT_FLOAT_EQ(corner.v, 127 / 255.0f);
}

TEST_F(Sprites, ABusyListOneFlushesEachTimeABatchIsFullLightBeforeDark) {
  for (int i = 0; i < 1200; ++i) {
    AddToDisplayList(new CSpark({float(i), 0, 100}, {}, 0), 1);
    if (i % 2 == 0) AddToDisplayList(new CSmoke({float(i), 0, 100}, {}, 1, 1), 1);
  }
  SetSpriteStates(*device);
  DrawSpriteList1(*device);
  std::uint32_t light = 0, dark = 0;
  std::vector<std::uint32_t> order;
  for (const auto& d : device->Draws()) {
    (d.minIndex == 0 ? light : dark) += d.primitiveCount;
    order.push_back(d.minIndex);
    EXPECT_LE(d.numVertices, 2000u);
  }
  EXPECT_EQ(light, 1200u * 2);
  EXPECT_EQ(dark, 600u * 2);
  // Kinds are grouped, the puffs first: the dark batch fills at 500 puffs (a flush of it
  // alone), then the light one at 500 sparks (light before dark), again at 1000, and the
  // rest at the end.
  EXPECT_EQ(order, (std::vector<std::uint32_t>{2000, 0, 2000, 0, 0}));
  EXPECT_EQ(device->CountCalls("SetTexture"), 1u);
}

TEST_F(Sprites, ListsTwoFourAndFiveAreOneAdditiveBatchEachWithTheirTexture) {
  for (int i = 0; i < 1500; ++i) AddToDisplayList(new CFireBang({0, 0, 100}, {}, 0), 2);
  AddToDisplayList(new CFireBang({0, 0, 100}, {}, 1), 4);
  AddToDisplayList(new CFireBang({0, 0, 100}, {}, 2), 5);
  SetSpriteStates(*device);
  for (int n : {2, 4, 5}) DrawSpriteList(*device, n);
  const auto& draws = device->Draws();
  ASSERT_EQ(draws.size(), 4u);
  EXPECT_EQ(draws[0].primitiveCount, 2000u);  // 4000 vertices reached
  EXPECT_EQ(draws[1].primitiveCount, 1000u);
  EXPECT_EQ(draws[0].textureIds[0], TextureId(TEX_SPRITES2));
  EXPECT_EQ(draws[2].textureIds[0], TextureId(TEX_SPRITES4));
  EXPECT_EQ(draws[3].textureIds[0], TextureId(TEX_SPRITES5));
  for (const auto& d : draws) ExpectSpritePass(d, D3DBLEND_ONE, D3DBLEND_ONE);
  EXPECT_EQ(VertexOf(draws[2], 0).color, 0xFFEEC25Eu);
}

TEST_F(Sprites, EmptyListsDrawNothingAndChangeNoState) {
  device->ClearCalls();
  DrawSprites(*device, {});
  EXPECT_TRUE(device->Calls().empty());
}

TEST_F(Sprites, ListThreeDrawsEachKindWithItsGeometryAndAlphaTest) {
  auto* mark = new CBang2({10, -5, 50}, {}, 0, 0);
  AddToDisplayList(mark, 3);
  auto* splash = new CWaterBang({0, 0, 60}, {3, 12, 0}, 0, 4);
  AddToDisplayList(splash, 3);
  AddToDisplayList(new CGunFire({0, 0, 70}, {}, 0), 3);
  auto* flare = new CFlare({}, {}, 1, 0.5f, 0.3f, 0x0F331A0Du);
  AddToDisplayList(flare, 3);
  SetSpriteStates(*device);
  DrawSpriteList3(*device, {});
  const auto& draws = device->Draws();
  // New kinds go after the head: the flare (not drawn without a flare line), the flash,
  // the splash, then the mark twice (its top and its bottom).
  ASSERT_EQ(draws.size(), 4u);
  for (const auto& d : draws) {
    EXPECT_EQ(d.type, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(d.textureIds[0], TextureId(TEX_SPRITES3));
    ExpectSpritePass(d, D3DBLEND_ONE, D3DBLEND_ONE);
  }
  EXPECT_EQ(draws[0].renderStates[D3DRS_ALPHATESTENABLE], 0u);  // the flash turns it off
  EXPECT_EQ(draws[1].renderStates[D3DRS_ALPHATESTENABLE], 1u);  // the splash on
  EXPECT_NEAR(VertexOf(draws[1], 1).x, -2 + 3, 1e-4f);           // its upper corners moved by the jet
  EXPECT_NEAR(VertexOf(draws[1], 1).y, 2 + 12, 1e-4f);
  EXPECT_NEAR(VertexOf(draws[1], 0).y, -2, 1e-4f);
  // The mark lies flat at its height and keeps what the splash left.
  for (int strip : {2, 3}) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(VertexOf(draws[std::size_t(strip)], std::size_t(i)).y, -5.0f);
    EXPECT_EQ(draws[std::size_t(strip)].renderStates[D3DRS_ALPHATESTENABLE], 1u);
  }
  EXPECT_EQ(VertexOf(draws[2], 0).x, 9.0f);
  EXPECT_EQ(VertexOf(draws[2], 1).z, 51.0f);
  EXPECT_EQ(VertexOf(draws[3], 0).x, 11.0f);  // the second strip starts at x + s

  device->ClearCalls();
  DrawSpriteList3(*device, {true, {0, 0, 100}, {0, 10, 0}, 2});
  EXPECT_EQ(flare->pos, (Vector3{0, 5, 100}));
  EXPECT_FLOAT_EQ(flare->size, 0.6f);
  EXPECT_EQ(device->Draws().size(), 5u);
}

TEST_F(Sprites, AnAfterburnerStandsAtTwiceItsOffsetAndATracerShowsBothFaces) {
  struct Parent : DisplayObject {
    Parent() : DisplayObject(30, 0, 0, 0, 0, 0, 0) {}
    const Matrix* WorldMatrix() const override { return &world; }
    Matrix world = MatrixTranslation(0, 0, 100);
  } aircraft;
  auto* flame = new CAfterburning({-3.5f, 0, 2.5f}, {}, 0, 3, &aircraft);
  AddToDisplayList(flame, 3);
  flame->Move(0.01f);
  auto* round = new CTracerRound(KIND_GUNBULLET, 0, 0, 0, 0, 0, 0);
  for (int i = 0; i < 4; ++i) round->tracer[std::size_t(i)] = {float(i), 0, 50, 0xFFFFFFFF, 0, 0};
  AddToDisplayList(round, 3);
  SetSpriteStates(*device);
  DrawSpriteList3(*device, {});
  ASSERT_EQ(device->Draws().size(), 3u);
  // Kinds are grouped: the flame was added first, the round after the head.
  const auto& front = device->Draws()[0];
  const auto& back = device->Draws()[1];
  EXPECT_EQ(VertexOf(front, 0).x, 0.0f);
  EXPECT_EQ(VertexOf(back, 0).x, 2.0f);
  const SpriteVertex c0 = VertexOf(device->Draws()[2], 0), c3 = VertexOf(device->Draws()[2], 3);
  EXPECT_NEAR((c0.x + c3.x) / 2, -7, 1e-3f);
  EXPECT_NEAR((c0.z + c3.z) / 2, 105, 1e-3f);
}

TEST_F(Sprites, TheBoltIsOneAdditiveStripOfTextureSix) {
  g_pLightning = new CLightning({0, 0, 800}, {}, 25600, 51200, 0);
  DrawLightning(*device);
  ASSERT_EQ(device->Draws().size(), 1u);
  const auto& d = device->Draws()[0];
  EXPECT_EQ(d.type, D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(d.primitiveCount, 2u);
  EXPECT_EQ(d.textureIds[0], TextureId(TEX_GROUND_COVER));
  EXPECT_EQ(d.renderStates[D3DRS_ALPHATESTENABLE], 0u);
  EXPECT_EQ(d.renderStates[D3DRS_LIGHTING], 0u);
  ExpectSpritePass(d, D3DBLEND_ONE, D3DBLEND_ONE);
  EXPECT_FLOAT_EQ(VertexOf(d, 0).x, -100);
  EXPECT_FLOAT_EQ(VertexOf(d, 0).y, -200);
}

TEST(SpriteCells, CellsRunAlongRowsOfFrames) {
  CFireBang fire({}, {}, 0);
  fire.age = 6.9f;  // cell 6: column 2, row 1
  const CellCoords c = SpriteCell(fire, 255);
  EXPECT_FLOAT_EQ(c.uL, 128 / 255.0f);
  EXPECT_FLOAT_EQ(c.uR, 191 / 255.0f);
  EXPECT_FLOAT_EQ(c.vT, 64 / 255.0f);
  EXPECT_FLOAT_EQ(c.vB, 127 / 255.0f);
  CSun sun({}, {}, 128, 0);
  EXPECT_FLOAT_EQ(SpriteCell(sun, 128).uR, 127 / 128.0f);
}

}  // namespace
