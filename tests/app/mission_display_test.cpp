// A mission in play on real OpenGL, through the shell as the game runs it: full screen on
// an X server of the test's own, with the real packs. The lost-device reset (the window
// hidden and shown) and switches to a window and back bring the world back whole: the
// same frame drawn again afterwards is the picture it was before.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "app/demo.h"
#include "app/settings.h"
#include "app/shell.h"
#include "mission/mission.h"
#include "platform/system.h"
#include "render/screenshot.h"
#include "support/temp_dir.h"
#include "support/x_server.h"

namespace {

using namespace std::chrono_literals;

SDL_Window* GameWindow() {
  for (Uint32 id = 1; id < 256; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id); w && std::strcmp(SDL_GetWindowTitle(w), kWindowTitle) == 0)
      return w;
  return nullptr;
}

// Runs the loop until `done` holds (or a bound for a broken build passes).
template <class Done>
bool RunUntil(Window& window, Message& msg, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (RunLoopPass(window, msg) == LoopPass::Quit) return false;
  }
  return true;
}

void Pump(Window& window) {
  Message m;
  for (int i = 0; i < 20; ++i) {
    while (window.Peek(m, true)) window.Dispatch(m);
    SDL_Delay(10);
  }
}

ScreenImage DrawTheFrameAgain() {
  EXPECT_EQ(Render(), S_OK);
  ScreenImage image;
  EXPECT_TRUE(g_pd3dDevice && ReadBackBuffer(*g_pd3dDevice, image));
  return image;
}

struct Difference {
  std::size_t pixels = 0;  // pixels that differ by more than a step of a 16-bit channel
  std::size_t distinct = 0;  // colours in the picture after
};

Difference Compare(const ScreenImage& before, const ScreenImage& after) {
  Difference d;
  EXPECT_EQ(before.width, after.width);
  EXPECT_EQ(before.height, after.height);
  if (before.pixels.size() != after.pixels.size()) return d;
  std::vector<std::uint32_t> colours;
  for (std::size_t i = 0; i < before.pixels.size(); ++i) {
    for (int shift : {0, 8, 16})
      if (std::abs(int(before.pixels[i] >> shift & 0xFF) - int(after.pixels[i] >> shift & 0xFF)) > 8) {
        ++d.pixels;
        break;
      }
    colours.push_back(after.pixels[i] & 0xFFFFFF);
  }
  std::sort(colours.begin(), colours.end());
  d.distinct = std::size_t(std::unique(colours.begin(), colours.end()) - colours.begin());
  return d;
}

}  // namespace

TEST(MissionDisplay, TheWorldComesBackWholeAfterALostDeviceAndModeSwitches) {
  test_support::PrivateXServer server(1280, 1024);
  ASSERT_TRUE(server.started()) << "no Xvfb";
  SetMessageBoxesToStderr(true);
  test_support::TempDir dir;
  const std::string settingsPath = dir.File(kSettingsFileName);
  g_RunOptions = {};
  g_RunOptions.demo = true;
  g_RunOptions.demoEpisode = 1;
  g_RunOptions.demoMission = 1;
  g_RunOptions.seeded = true;
  g_RunOptions.seed = 3;
  g_RunOptions.demoSeconds = 600;
  // Full screen (the start value) at 640 x 480.
  ReadSettings(settingsPath, "m0");
  ASSERT_EQ(g_Settings.fullScreen, 1);
  auto window = CreateScreenWindow({kWindowTitle, kWindowWidth, kWindowHeight});
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(StartShell(*window), S_OK);
  SDL_Window* handle = GameWindow();
  ASSERT_NE(handle, nullptr);
  StartDemo(*window);
  Message msg;
  window->Peek(msg, false);
  // Into play, and a moment of it, so aircraft, shots and effects are about.
  ASSERT_TRUE(RunUntil(*window, msg, [] { return g_GameState == GS_PLAY; }));
  // The mission's clouds came with it.
  ASSERT_GT(g_MissionInfo.skyLayerCount, 0u);
  for (std::uint32_t i = 0; i < g_MissionInfo.skyLayerCount; ++i) EXPECT_GE(g_MissionInfo.skyLayers[i].mesh, 0) << i;
  int frames = 0;
  ASSERT_TRUE(RunUntil(*window, msg, [&] { return ++frames > 20; }));
  const ScreenImage before = DrawTheFrameAgain();
  ASSERT_EQ(before.width, 640u);
  const Difference itself = Compare(before, DrawTheFrameAgain());
  EXPECT_EQ(itself.pixels, 0u) << "the same frame drawn twice";
  EXPECT_GT(itself.distinct, 1000u) << "a textured, lit world";

  // The window goes away (the player switched away from the full-screen game) and back.
  SDL_HideWindow(handle);
  Pump(*window);
  EXPECT_EQ(Render(), D3DERR_DEVICELOST);
  SDL_ShowWindow(handle);
  Pump(*window);
  EXPECT_EQ(Render(), S_OK) << "the reset";
  EXPECT_EQ(g_bReady, 1);
  Difference d = Compare(before, DrawTheFrameAgain());
  EXPECT_EQ(d.pixels, 0u) << "after the lost device";

  // Alt+Enter in play, twice: into a window and back to full screen. The window has the
  // back buffer's size, so its frames are drawn straight into it, where full screen on
  // this larger screen draws into the device's targets: the rasteriser meets the window's
  // rows the other way up, and a pixel on the edge of a triangle may fall to its
  // neighbour. A handful of such pixels is the same picture.
  for (int fullScreen : {0, 1}) {
    SCOPED_TRACE(fullScreen);
    window->Dispatch({WM_SYSKEYDOWN, VK_RETURN, 0});
    Pump(*window);
    EXPECT_EQ(g_Settings.fullScreen, fullScreen);
    EXPECT_EQ(g_bReady, 1);
    d = Compare(before, DrawTheFrameAgain());
    EXPECT_LE(d.pixels, fullScreen ? 0u : 16u);
  }

  // The play goes on in the world as it was.
  frames = 0;
  ASSERT_TRUE(RunUntil(*window, msg, [&] { return ++frames > 10; }));
  EXPECT_EQ(g_GameState, GS_PLAY);
  EndDemo(*window);
  while (RunLoopPass(*window, msg) != LoopPass::Quit) {}
  StopShell(settingsPath);
  FinishDemo();
  g_RunOptions = {};
}
