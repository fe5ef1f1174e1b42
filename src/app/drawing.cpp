// What each scene draws: the world through the game's world frame, with the frame rates over
// it when F5 has switched them on. The intro, the mission title card, the about screen and the
// menu pages are screens of their own; until they are drawn, their frame is a black screen.
#include <cstdio>

#include "app/settings.h"
#include "app/shell_local.h"
#include "render/font.h"
#include "render/world_frame.h"

namespace {

constexpr float kFrameRateScale = 0.025f;

// "Last render FPS" and "Last FPS" once a sample was taken, and always "Avr FPS".
void DrawFrameRates(Device&) {
  if (!g_pFontSmall) return;
  char text[64];
  const WorldFrameState& frame = g_WorldFrame;
  if (frame.averageRate > 0) {
    std::snprintf(text, sizeof text, "Last render FPS: %0.02f", double(frame.lastRenderRate));
    g_pFontSmall->DrawTextAt(-1.0f, 1.09f, 0, kFrameRateScale, kFrameRateScale, 0xFFFF0000u, text);
    std::snprintf(text, sizeof text, "Last FPS: %0.02f", double(g_fLastFrameRate));
    g_pFontSmall->DrawTextAt(-1.0f, 1.045f, 0, kFrameRateScale, kFrameRateScale, 0xFFFF0000u, text);
  }
  std::snprintf(text, sizeof text, "Avr FPS: %0.02f", double(frame.averageRate));
  g_pFontSmall->DrawTextAt(-1.0f, 1.0f, 0, kFrameRateScale, kFrameRateScale, 0xFFFFFFFFu, text);
  FlushText();
}

void DrawBlank() {
  if (FAILED(g_pd3dDevice->BeginScene())) return;
  g_pd3dDevice->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f);
  g_pd3dDevice->EndScene();
}

void DrawGameScene(Scene scene) {
  if (!g_pd3dDevice) return;
  if (scene == Scene::World) {
    g_WorldFrame.frameRateLinesOn = g_Settings.showFrameRate != 0;
    DrawDisplayList();
  } else if (scene == Scene::MenuPage) {
    DrawCurrentMenuPage();
  } else {
    DrawBlank();
  }
}

}  // namespace

void ConnectWorldFrame() {
  if (!g_ShellHooks.drawScene) g_ShellHooks.drawScene = DrawGameScene;
  g_WorldFrameHooks.now = [] { return g_AppTimer.GetAbsoluteTime(); };
  g_WorldFrameHooks.episode = [] { return g_bGameInProgress ? g_Campaign.episode : 0; };
  g_WorldFrameHooks.frameRate = DrawFrameRates;
  if (!g_WorldFrameHooks.hud) g_WorldFrameHooks.hud = DrawPauseOverlay;
  g_WorldFrameHooks.menuPointer = DrawMenuPointerOverWorld;
}

void DisconnectWorldFrame() {
  g_WorldFrameHooks = {};
  using Draw = void (*)(Scene);
  if (const Draw* draw = g_ShellHooks.drawScene.target<Draw>(); draw && *draw == DrawGameScene)
    g_ShellHooks.drawScene = nullptr;
}
