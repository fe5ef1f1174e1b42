// The display on OpenGL in a real window: the screen's own modes, the game textures as
// they come out on the screen, switches between a window and full screen, and a
// full-screen game whose window goes away and comes back (the lost-device reset).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/shell.h"
#include "platform/system.h"
#include "platform/window.h"
#include "render/camera.h"
#include "render/display.h"
#include "render/display_fixture.h"
#include "render/render_cache.h"
#include "render/vertex.h"

namespace {

void Pump(Window& window) {
  Message msg;
  while (window.Peek(msg, true)) {}
}

// The colour a screen quad with the texture comes out in, read back from the back buffer.
std::uint32_t DrawnColour(Texture* texture) {
  Device& d = *g_pd3dDevice;
  if (FAILED(d.BeginScene())) return 0;
  d.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f);
  void* data = nullptr;
  if (SUCCEEDED(g_pScreenVB->Lock(0, 4 * sizeof(ScreenVertex), &data, D3DLOCK_DISCARD))) {
    const ScreenVertex quad[4] = {{0, 16, 0, 1, 0xFFFFFFFF, 0, 1},
                                  {0, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                                  {16, 16, 0, 1, 0xFFFFFFFF, 1, 1},
                                  {16, 0, 0, 1, 0xFFFFFFFF, 1, 0}};
    std::memcpy(data, quad, sizeof quad);
    g_pScreenVB->Unlock();
  }
  g_MeshRenderCache.SetTexture(0, texture);
  g_MeshRenderCache.SetVertexShader(ScreenVertex::kFvf);
  g_MeshRenderCache.SetStreamSource(g_pScreenVB.get(), sizeof(ScreenVertex));
  d.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  d.EndScene();

  std::shared_ptr<Surface> back, copy;
  if (FAILED(d.GetBackBuffer(back)) || FAILED(d.CreateImageSurface(16, 16, D3DFMT_A8R8G8B8, copy)))
    return 0;
  const SurfaceRect corner{0, 0, 16, 16};
  d.CopyRects(*back, &corner, *copy, nullptr);
  back.reset();
  LockedRect locked;
  if (FAILED(copy->LockRect(locked, D3DLOCK_READONLY))) return 0;
  std::uint32_t pixel = 0;
  std::memcpy(&pixel, static_cast<const std::byte*>(locked.bits) + 8 * locked.pitch + 8 * 4, 4);
  copy->UnlockRect();
  return pixel;
}

// The SDL window behind the game's window, found the way any SDL program could.
SDL_Window* SdlWindowTitled(const char* title) {
  for (Uint32 id = 1; id < 256; ++id) {
    SDL_Window* w = SDL_GetWindowFromID(id);
    if (w && std::strcmp(SDL_GetWindowTitle(w), title) == 0) return w;
  }
  return nullptr;
}

class GLDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageBoxesToStderr(true);
    window = CreateScreenWindow({"display test", 640, 480});
    ASSERT_NE(window, nullptr);
    handle = SdlWindowTitled("display test");
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(pack.OpenBytes(packBytes), S_OK);
    settings.Connect();
    std::vector<DisplayMode> modes;
    ASSERT_EQ(ListDisplayModes(*window, modes), S_OK);
    BuildModeTable(modes, screenModes);
    // The first mode of the six sizes the screen offers, 32-bit ones first.
    for (int row = kModeRows - 1; row >= 0 && !found; --row)
      for (int slot = 0; slot < kModeSlots && !found; ++slot)
        if (screenModes[row][slot].width != 0) {
          found = true;
          settings.colorDepth = row;
          settings.displayMode = slot;
        }
  }
  void TearDown() override {
    DeleteDisplayObjects();
    ConnectDisplay({});
    if (window) window->Destroy();
  }

  // Within what a 16-bit back buffer keeps of each channel.
  void ExpectTexturesDrawn() {
    for (int texture : {TEX_SPRITES1, TEX_MENU, TEX_REFLECTION}) {
      const std::uint32_t drawn = DrawnColour(g_pGameTextures[texture].get());
      const std::uint32_t wanted = TestTextureColour(texture);
      for (int shift : {0, 8, 16})
        EXPECT_NEAR(int(drawn >> shift & 0xFF), int(wanted >> shift & 0xFF), 8)
            << "texture " << texture << " drawn as " << std::hex << drawn;
    }
  }
  const ModeSlot& Mode() const { return screenModes[settings.colorDepth][settings.displayMode]; }

  std::unique_ptr<Window> window;
  SDL_Window* handle = nullptr;
  std::vector<std::byte> packBytes = MakeTestPack();
  TexturePack pack;
  TestDisplaySettings settings;
  ModeTable screenModes;
  bool found = false;
};

}  // namespace

TEST_F(GLDisplay, WindowShowsTheGameTextures) {
  if (!found) GTEST_SKIP() << "the screen offers none of the game's sizes";
  settings.fullScreen = 0;
  ASSERT_EQ(CreateDisplay(*window, pack), S_OK);
  EXPECT_EQ(g_bReady, 1);
  int width = 0, height = 0;
  window->ClientSize(width, height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  EXPECT_EQ(g_ScreenWidth, 640u);
  EXPECT_EQ(g_ScreenHeight, 480u);
  EXPECT_EQ(g_GameTextureParameters.format, D3DFMT_A4R4G4B4);
  ExpectTexturesDrawn();
}

TEST_F(GLDisplay, SwitchesBetweenWindowAndFullScreen) {
  if (!found) GTEST_SKIP() << "the screen offers none of the game's sizes";
  settings.fullScreen = 0;
  ASSERT_EQ(CreateDisplay(*window, pack), S_OK);
  SDL_SetWindowPosition(handle, -100, -60);
  Pump(*window);

  ASSERT_EQ(SwitchDisplayMode(1, settings.displayMode, settings.colorDepth), S_OK);
  Pump(*window);
  EXPECT_EQ(g_bReady, 1);
  EXPECT_EQ(settings.fullScreen, 1);
  // Full screen by the window manager, or (with none, as under Xvfb) by the window laid
  // over the screen: either way the window covers the screen.
  DisplayMode desktop;
  ASSERT_EQ(GetDesktopMode(*window, desktop), S_OK);
  int coverWidth = 0, coverHeight = 0;
  window->ClientSize(coverWidth, coverHeight);
  EXPECT_EQ(coverWidth, int(desktop.width));
  EXPECT_EQ(coverHeight, int(desktop.height));
  const PresentParameters& full = g_pd3dDevice->GetPresentParameters();
  EXPECT_FALSE(full.windowed);
  EXPECT_EQ(full.backBufferWidth, Mode().width);
  EXPECT_EQ(full.backBufferHeight, Mode().height);
  EXPECT_EQ(g_ScreenWidth, Mode().width);
  ExpectTexturesDrawn();

  ASSERT_EQ(SwitchDisplayMode(0, settings.displayMode, settings.colorDepth), S_OK);
  Pump(*window);
  EXPECT_EQ(settings.fullScreen, 0);
  EXPECT_EQ(SDL_GetWindowFlags(handle) & SDL_WINDOW_FULLSCREEN, 0u);
  int width = 0, height = 0;
  window->ClientSize(width, height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  EXPECT_EQ(g_ScreenWidth, 640u);
  ScreenRect area;
  ASSERT_EQ(GetWorkArea(*window, area), S_OK);
  int x = 0, y = 0, top = 0, left = 0;
  SDL_GetWindowPosition(handle, &x, &y);
  if (SDL_GetWindowBordersSize(handle, &top, &left, nullptr, nullptr) != 0) top = left = 0;
  EXPECT_GE(x - left, area.x);
  EXPECT_GE(y - top, area.y);
  ExpectTexturesDrawn();
}

// A resized window reports its pixel size; the picture follows it with every texture back,
// and the projection keeps the vertical field of view with the view widened to the shape.
TEST_F(GLDisplay, TheWindowsPictureFollowsItsSize) {
  if (!found) GTEST_SKIP() << "the screen offers none of the game's sizes";
  settings.fullScreen = 0;
  ASSERT_EQ(CreateDisplay(*window, pack), S_OK);
  const struct {
    int width, height;
  } sizes[] = {{1280, 720}, {800, 800}, {640, 480}};
  int followed = 0;
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.width);
    SDL_SetWindowSize(handle, size.width, size.height);
    LPARAM reported = 0;
    Message msg;
    for (int tries = 0; tries < 50 && !reported; ++tries) {
      SDL_Delay(20);
      while (window->Peek(msg, true))
        if (msg.message == WM_SIZE) reported = msg.lParam;
    }
    if (!reported) continue;  // this window system kept the old size
    const auto width = std::uint32_t(reported & 0xFFFF), height = std::uint32_t(reported >> 16 & 0xFFFF);
    ASSERT_EQ(ResizeDisplay(width, height), S_OK);
    EXPECT_EQ(g_bReady, 1);
    int kept = 0, keptHeight = 0;
    window->ClientSize(kept, keptHeight);
    EXPECT_EQ(kept, int(width)) << "the window keeps the size the player gave it";
    EXPECT_EQ(keptHeight, int(height));
    EXPECT_EQ(g_ScreenWidth, width);
    EXPECT_EQ(g_ScreenHeight, height);
    EXPECT_FLOAT_EQ(g_Camera.fieldOfView, kPi / 4);
    EXPECT_NEAR(g_Camera.aspect, float(width) / float(height) * 0.75f, 1e-5);
    ExpectTexturesDrawn();
    ++followed;
  }
  EXPECT_GT(followed, 0) << "no resize reached the window";
}

TEST_F(GLDisplay, FullScreenWindowThatGoesAwayIsResetWhenItComesBack) {
  if (!found) GTEST_SKIP() << "the screen offers none of the game's sizes";
  settings.fullScreen = 1;
  ASSERT_EQ(CreateDisplay(*window, pack), S_OK);
  g_GameState = GS_INTRO;
  int drawn = 0;
  g_ShellHooks.drawScene = [&](Scene) { ++drawn; };
  const Texture* menu = g_pGameTextures[TEX_MENU].get();
  const std::uint32_t spritesBefore = g_pSpriteArrayVB->Id(), screenBefore = g_pScreenVB->Id();

  SDL_MinimizeWindow(handle);
  Pump(*window);
  // Without a window manager nothing iconifies the window; hiding it is what iconifying
  // does to it.
  const bool minimised = (SDL_GetWindowFlags(handle) & SDL_WINDOW_MINIMIZED) != 0;
  if (!minimised) {
    SDL_HideWindow(handle);
    Pump(*window);
  }
  EXPECT_EQ(g_pd3dDevice->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(Render(), D3DERR_DEVICELOST);
  EXPECT_EQ(drawn, 0);

  if (minimised) {
    SDL_RestoreWindow(handle);
  } else {
    SDL_ShowWindow(handle);
  }
  Pump(*window);
  EXPECT_EQ(g_pd3dDevice->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(Render(), S_OK);
  EXPECT_EQ(drawn, 0);
  EXPECT_EQ(g_bReady, 1);
  EXPECT_EQ(g_pd3dDevice->TestCooperativeLevel(), S_OK);
  EXPECT_EQ(g_pGameTextures[TEX_MENU].get(), menu);
  EXPECT_NE(g_pSpriteArrayVB->Id(), spritesBefore);
  EXPECT_NE(g_pScreenVB->Id(), screenBefore);
  ExpectTexturesDrawn();
  EXPECT_EQ(Render(), S_OK);
  EXPECT_EQ(drawn, 1);
  g_ShellHooks = {};
  g_GameState = GS_LOADING;
}

TEST_F(GLDisplay, EveryGameSizeIsOfferedInBothDepthsAtTheDesktopRate) {
  // The device scales its own back buffer over the screen, so the monitor's own mode list
  // (no 16-bit modes on today's screens, seldom the old sizes) does not limit the game.
  std::vector<DisplayMode> modes;
  ASSERT_EQ(ListDisplayModes(*window, modes), S_OK);
  DisplayMode desktop;
  ASSERT_EQ(GetDesktopMode(*window, desktop), S_OK);
  SDL_DisplayMode sdlDesktop{};
  ASSERT_EQ(SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(handle), &sdlDesktop), 0);
  EXPECT_EQ(desktop.width, std::uint32_t(sdlDesktop.w));
  for (const DisplayMode& mode : modes) EXPECT_EQ(mode.refreshRate, desktop.refreshRate);
  for (int row = 0; row < kModeRows; ++row)
    for (int slot = 0; slot < int(kResolutions.size()); ++slot) {
      SCOPED_TRACE(testing::Message() << "row " << row << " slot " << slot);
      EXPECT_EQ(screenModes[row][slot].width, kResolutions[slot].width);
      EXPECT_EQ(screenModes[row][slot].height, kResolutions[slot].height);
    }
}

TEST_F(GLDisplay, StartsFullScreenInSixteenBitsAndLargerThanTheScreen) {
  // The defaults ask for 800 x 600 in 32 bits; a 16-bit game and one larger than the
  // 1280 x 1024 test screen must start as well.
  for (auto [depth, slot] : {std::pair{1, 1}, std::pair{0, 1}, std::pair{1, 5}}) {
    SCOPED_TRACE(testing::Message() << "depth " << depth << " slot " << slot);
    settings.fullScreen = 1;
    settings.colorDepth = depth;
    settings.displayMode = slot;
    settings.errors.clear();
    ASSERT_EQ(CreateDisplay(*window, pack), S_OK);
    EXPECT_TRUE(settings.errors.empty());
    EXPECT_EQ(settings.colorDepth, depth);
    EXPECT_EQ(settings.displayMode, slot);
    EXPECT_EQ(g_ScreenWidth, kResolutions[slot].width);
    ExpectTexturesDrawn();
    DeleteDisplayObjects();
  }
}
