// The radar's one batch, the darkening, the pointer and the line colours on the recording
// device: which quads go where, drawn with which calls and states.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/display.h"
#include "render/font.h"
#include "render/hud.h"
#include "render/render_cache.h"
#include "render/vertex.h"

namespace {

class HudCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    PresentParameters parameters;
    parameters.backBufferWidth = 1000;
    parameters.backBufferHeight = 800;
    device = CreateRecordingDevice(parameters);
    g_ScreenWidth = 1000;
    g_ScreenHeight = 800;
    g_MeshRenderCache.SetDevice(device.get());
    constexpr std::uint32_t kDynamic = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;
    device->CreateVertexBuffer(kScreenBufferVertices * sizeof(ScreenVertex), kDynamic, ScreenVertex::kFvf,
                               D3DPOOL_DEFAULT, g_pScreenVB);
    device->CreateVertexBuffer(4 * sizeof(ScreenColorVertex), D3DUSAGE_WRITEONLY, ScreenColorVertex::kFvf,
                               D3DPOOL_MANAGED, g_pFullScreenQuadVB);
    device->CreateIndexBuffer(kSpriteArrayIndices * 2, kDynamic, D3DFMT_INDEX16, D3DPOOL_DEFAULT, g_pSpriteArrayIB);
  }
  void TearDown() override {
    g_pScreenVB.reset();
    g_pFullScreenQuadVB.reset();
    g_pSpriteArrayIB.reset();
    g_MeshRenderCache.SetDevice(nullptr);
  }

  template <class Vertex>
  static std::vector<Vertex> Vertices(const RecordingDevice::Draw& draw) {
    std::vector<Vertex> vertices(draw.vertices.size() / sizeof(Vertex));
    std::memcpy(vertices.data(), draw.vertices.data(), vertices.size() * sizeof(Vertex));
    return vertices;
  }

  std::unique_ptr<RecordingDevice> device;
};

struct RadarCase {
  const char* name;
  std::vector<RadarContact> contacts;
  std::int32_t crush;
  std::uint32_t boxes, rest;  // quads drawn by the second and third calls
};

// Boxes only for contacts strictly inside the screen and ahead; blips only within 900
// units; at most 20 contacts; the medal with the blips.
TEST_F(HudCalls, RadarBatch) {
  const std::vector<RadarContact> thirty(30, RadarContact{0, 0, 10, 100, 0});
  const RadarCase cases[] = {
      {"empty", {}, 0, 0, 0},
      {"in view and near", {{0.5f, 0.5f, 10, 100, 200}}, 0, 1, 1},
      {"at the edge", {{1.0f, 0, 10, 0, 900}}, 0, 0, 1},
      {"behind", {{0, 0, 0, 901, 0}}, 0, 0, 0},
      {"thirty", thirty, 0, 20, 20},
      {"medal alone", {}, 5, 0, 1},
  };
  for (const RadarCase& c : cases) {
    SCOPED_TRACE(c.name);
    device->ClearCalls();
    device->BeginScene();
    DrawRadar(*device, c.contacts, 0, c.crush);
    device->EndScene();
    const auto& draws = device->Draws();
    ASSERT_EQ(draws.size(), 1u + (c.boxes > 0) + (c.rest > 0));
    EXPECT_EQ(draws[0].primitiveCount, 2u);
    std::size_t next = 1;
    if (c.boxes > 0) {
      EXPECT_EQ(draws[next].minIndex, 4u);
      EXPECT_EQ(draws[next].startIndex, 6u);
      EXPECT_EQ(draws[next].primitiveCount, 2 * c.boxes);
      EXPECT_EQ(draws[next].renderStates[D3DRS_SRCBLEND], D3DBLEND_ONE);
      ++next;
    }
    if (c.rest > 0) {
      EXPECT_EQ(draws[next].startIndex, 6 * (1 + c.boxes));
      EXPECT_EQ(draws[next].primitiveCount, 2 * c.rest);
      EXPECT_EQ(draws[next].renderStates[D3DRS_ALPHABLENDENABLE], 0u);
      EXPECT_EQ(draws[next].renderStates[D3DRS_ALPHATESTENABLE], 1u);
    }
  }
}

// The radar fills the right 14 % of the width; a blip is turned by the gun's yaw and
// scaled so 900 units reach 0.93 of the radius.
TEST_F(HudCalls, RadarGeometry) {
  const std::vector<RadarContact> contacts = {{2, 0, -1, 0, 900}};  // straight ahead, 900 away
  device->BeginScene();
    DrawRadar(*device, contacts, kPi / 2, 0);
    device->EndScene();
  const auto& draws = device->Draws();
  ASSERT_EQ(draws.size(), 2u);
  const auto vertices = Vertices<ScreenVertex>(draws[0]);
  const auto blip = Vertices<ScreenVertex>(draws[1]);
  ASSERT_EQ(vertices.size(), 4u);
  ASSERT_EQ(blip.size(), 4u);
  // Background: L = 860, S = 140.
  EXPECT_FLOAT_EQ(vertices[0].x, 860);
  EXPECT_FLOAT_EQ(vertices[0].y, 140);
  EXPECT_FLOAT_EQ(vertices[3].x, 1000);
  EXPECT_FLOAT_EQ(vertices[3].y, 0);
  EXPECT_FLOAT_EQ(vertices[0].v, 0.90625f);
  // Turned a quarter: (0, 900) goes to u = -900, v = 0; centre (930, 70), k = 70 × 0.93 / 900.
  const float bx = (blip[0].x + blip[3].x) / 2, by = (blip[0].y + blip[3].y) / 2;
  EXPECT_NEAR(bx, 930 - 70 * 0.93f, 1e-3);
  EXPECT_NEAR(by, 70, 1e-3);
  EXPECT_EQ(blip[0].color, 0x7FFFFFFFu);
}

// The darkening: opaque from 1 up, else the alpha truncated; the 20-pixel frame stays.
TEST_F(HudCalls, FadeAlphaAndFrame) {
  const std::pair<float, std::uint32_t> cases[] = {{1.5f, 0xFF000000u}, {1.0f, 0xFF000000u}, {0.5f, 0x7F000000u},
                                                   {0.1f, 0x19000000u}, {0.0f, 0u}};
  for (auto [a, colour] : cases) {
    device->ClearCalls();
    device->BeginScene();
    DrawFade(*device, a);
    device->EndScene();
    ASSERT_EQ(device->Draws().size(), 1u);
    const auto vertices = Vertices<ScreenColorVertex>(device->Draws()[0]);
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_EQ(vertices[0].color, colour) << a;
    EXPECT_FLOAT_EQ(vertices[0].x, 20);
    EXPECT_FLOAT_EQ(vertices[0].y, 780);
    EXPECT_FLOAT_EQ(vertices[3].x, 980);
    EXPECT_FLOAT_EQ(vertices[3].y, 20);
    EXPECT_EQ(device->Draws()[0].renderStates[D3DRS_SRCBLEND], D3DBLEND_SRCALPHA);
  }
}

// The pointer's left half normally, its right half while hovering.
TEST_F(HudCalls, PointerHalves) {
  for (bool hover : {false, true}) {
    device->ClearCalls();
    device->BeginScene();
    DrawMenuPointer(*device, 100, 50, hover);
    device->EndScene();
    ASSERT_EQ(device->Draws().size(), 1u);
    const auto vertices = Vertices<ScreenVertex>(device->Draws()[0]);
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_FLOAT_EQ(vertices[0].u, hover ? 0.5f : 0.0f);
    EXPECT_FLOAT_EQ(vertices[3].u, hover ? 1.0f : 0.5f);
    EXPECT_FLOAT_EQ(vertices[0].y, 88);
    EXPECT_FLOAT_EQ(vertices[3].x, 138);
  }
}

TEST(HudColours, FadeRule) {
  EXPECT_EQ(FadeColour(0xF0FF0000u, 2.0f), 0xF0FF0000u);
  EXPECT_EQ(FadeColour(0xF0FF0000u, 1.0f), 0xF0FF0000u);  // 16 × 15
  EXPECT_EQ(FadeColour(0xF0FF0000u, 0.5f), 0x78FF0000u);
  EXPECT_EQ(FadeColour(0x80123456u, 0.25f), 0x20123456u);
  EXPECT_EQ(FadeColour(0xFFFFFFFFu, 0.0f), 0x00FFFFFFu);
}

}  // namespace

namespace {

// A frame of play with every line over the world queued costs one text draw per font:
// the body font's message lines, the small font's countdown, score and frame rates.
TEST_F(HudCalls, PlayTextsOneDrawPerFont) {
  ASSERT_EQ(CreateFonts(*device), S_OK);
  RestoreFonts();
  HudState state;
  state.radioText = "Enemy planes incoming!!";
  state.radioAge = 1;
  state.hintTimer = 3;
  state.countdownShown = true;
  state.timeLeft = 65;
  state.score = 1234;
  device->BeginScene();
  device->ClearCalls();
  DrawHud(*device, HudScene{}, state, HudStatistics{});
  DrawFrameRates(*device, 100, 90, 95);
  EXPECT_EQ(device->Draws().size(), 0u);  // queued until the frame's end
  FlushText();
  device->EndScene();
  EXPECT_EQ(device->Draws().size(), 2u);
  DeleteFonts();
}

}  // namespace
