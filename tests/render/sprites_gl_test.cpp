// The sprite passes on OpenGL: an additive fire at the middle of the frame, a ground mark
// lying flat below the horizon, and list 1's light batch drawn before its dark one.
#include <cstring>

#include "sprite_fixture.h"
#include "support/back_buffer.h"

namespace {

constexpr std::uint32_t kSide = 128;

class SpritesGL : public ::testing::Test {
 protected:
  void SetUp() override {
    PresentParameters p;
    p.backBufferWidth = p.backBufferHeight = kSide;
    HRESULT hr = E_FAIL;
    device = CreateOffscreenGLDevice(p, &hr);
    ASSERT_NE(device, nullptr) << "no OpenGL device: 0x" << std::hex << hr;
    scene = std::make_unique<SpriteScene>(*device);
  }
  void TearDown() override {
    scene.reset();
    device.reset();
  }

  void Frame(const std::function<void()>& draw) {
    ASSERT_EQ(device->BeginScene(), S_OK);
    device->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f);
    SetSpriteStates(*device);
    draw();
    device->EndScene();
  }

  // 0x00RRGGBB of a pixel, y from the top.
  std::uint32_t Pixel(std::uint32_t x, std::uint32_t y) {
    return test_support::BackBufferPixel(*device, kSide, x, y);
  }
  static int Channel(std::uint32_t rgb, int shift) { return int(rgb >> shift & 0xFF); }

  std::unique_ptr<Device> device;
  std::unique_ptr<SpriteScene> scene;
};

TEST_F(SpritesGL, AFireAddsItsColourWhereItStands) {
  AddToDisplayList(new CFireBang({0, 0, 100}, {}, 0), 2);
  Frame([&] { DrawSpriteList(*device, 2); });
  const std::uint32_t middle = Pixel(kSide / 2, kSide / 2);
  EXPECT_NEAR(Channel(middle, 16), 0xEE, 3);
  EXPECT_NEAR(Channel(middle, 8), 0xC2, 3);
  EXPECT_NEAR(Channel(middle, 0), 0x5E, 3);
  EXPECT_EQ(Pixel(4, 4), 0u);  // a 10-unit fire 100 ahead stays near the middle
  // A second fire on the first adds up.
  AddToDisplayList(new CFireBang({0, 0, 100}, {}, 0), 2);
  Frame([&] { DrawSpriteList(*device, 2); });
  EXPECT_EQ(Channel(Pixel(kSide / 2, kSide / 2), 16), 0xFF);
}

TEST_F(SpritesGL, AGroundMarkLiesFlatBelowTheEye) {
  auto* mark = new CBang2({0, -10, 60}, {}, 1, 0);
  mark->size = 20;
  mark->color = 0xFF00FF00u;
  AddToDisplayList(mark, 3);
  Frame([&] { DrawSpriteList3(*device, {}); });
  // Seen from above its plane: below the middle of the frame only.
  EXPECT_GT(Channel(Pixel(kSide / 2, kSide * 3 / 4), 8), 0xF0);
  EXPECT_EQ(Pixel(kSide / 2, kSide / 4), 0u);
  // From below, the second strip shows it all the same.
  mark->pos.y = 10;
  Frame([&] { DrawSpriteList3(*device, {}); });
  EXPECT_GT(Channel(Pixel(kSide / 2, kSide / 4), 8), 0xF0);
  EXPECT_EQ(Pixel(kSide / 2, kSide * 3 / 4), 0u);
}

TEST_F(SpritesGL, ListOneAddsItsLightSpritesBeforeItDarkensWithSmoke) {
  auto* glow = new CSpark({0, 0, 100}, {}, 0);
  glow->color = 0xFF404040u;
  glow->size = 10;
  AddToDisplayList(glow, 1);
  AddToDisplayList(new CSmoke({0, 0, 100}, {}, 1, 10), 1);  // (15, 80, 80, 80) at age 0
  Frame([&] { DrawSpriteList1(*device); });
  // Light first: 0x40, then the dark blend: c·c + 0x40·(1 − c) with c = 80/255 ≈ 69;
  // the other order would give 25 + 64 = 89.
  EXPECT_NEAR(Channel(Pixel(kSide / 2, kSide / 2), 16), 69, 4);
}

}  // namespace
