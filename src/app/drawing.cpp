// What each scene draws: the world through the game's world frame with the HUD over it (and
// the frame rates when F5 has switched them on); the intro, the mission title card and the
// about screen as screens of their own; the menu pages through the menu drawing.
#include "app/settings.h"
#include "app/shell_local.h"
#include "assets/model_set.h"
#include "render/camera.h"
#include "render/hud.h"
#include "render/weather_draw.h"
#include "render/world_frame.h"
#include "world/guns.h"
#include "world/input_values.h"

namespace {

void DrawBlank() {
  if (FAILED(g_pd3dDevice->BeginScene())) return;
  g_pd3dDevice->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f);
  g_pd3dDevice->EndScene();
}

void DrawGameScene(Scene scene) {
  if (!g_pd3dDevice) return;
  switch (scene) {
    case Scene::World:
      g_WorldFrame.frameRateLinesOn = g_Settings.showFrameRate != 0;
      // The camera the player's views made this frame.
      if (g_pShip) g_Camera.SetView(g_Gun.eye, g_Gun.target, g_Gun.up);
      DrawDisplayList();
      break;
    case Scene::MenuPage: DrawCurrentMenuPage(); break;
    case Scene::Intro: DrawTitle(*g_pd3dDevice, g_AppTimer.GetAppTime()); break;
    case Scene::MissionTitle:
      DrawMissionTitle(*g_pd3dDevice, g_Campaign.mission, g_Campaign.episode, g_MissionInfo.name,
                       g_AppTimer.GetAppTime());
      break;
    case Scene::About: DrawAbout(*g_pd3dDevice, g_AppTimer.GetAppTime()); break;
    default: DrawBlank(); break;
  }
}

// The player's gun platform as the world frame draws it.
bool ReadGunPlatform(GunPlatformView& view) {
  if (!g_pShip) return false;
  static bool recoil = false;
  view.visible = g_pShip->visible != 0 && !g_Gun.gunModelHidden;
  view.gun = g_Gun.current;
  view.mesh = g_GunModel;
  view.gunMatrix = g_pShip->gunMatrix;
  view.yaw = g_pShip->yaw;
  view.barrelAngle = &g_pShip->barrelAngle;
  view.trigger = g_InputValues.fire != 0;
  // The volley's recoil passes to the frame, which clears it once drawn.
  recoil = recoil || g_Gun.recoil != 0;
  g_Gun.recoil = 0;
  view.recoil = &recoil;
  return true;
}

// What the HUD needs of the shell this frame.
HudScene CurrentHudScene() {
  HudScene scene;
  switch (g_GameState) {
    case GS_MISSION_BRIEF: scene.phase = HudPhase::Briefing; break;
    case GS_MISSION_END: scene.phase = HudPhase::MissionEnd; break;
    case GS_EPISODE_END: scene.phase = HudPhase::EpisodeEnd; break;
    default: break;
  }
  scene.paused = g_InputValues.paused != 0;
  scene.missionWon = g_MissionResult == MissionOutcome::Won;
  scene.resultColor = g_ResultColor;
  scene.pointerShown = g_pCurrentMenu != nullptr;
  if (g_pCurrentMenu && g_pCurrentMenu == g_pInGameMenu) scene.menuOverlay = DrawPauseOverlay;
  return scene;
}

}  // namespace

void ConnectWorldFrame() {
  if (!g_ShellHooks.drawScene) g_ShellHooks.drawScene = DrawGameScene;
  g_WorldFrameHooks.now = [] { return g_AppTimer.GetAbsoluteTime(); };
  g_WorldFrameHooks.episode = [] { return g_bGameInProgress ? g_Campaign.episode : 0; };
  g_WorldFrameHooks.gunPlatform = ReadGunPlatform;
  g_WorldFrameHooks.grassAndSnow = DrawGrassAndSnow;
  g_WorldFrameHooks.rain = DrawRain;
  ConnectHud(CurrentHudScene);
  g_WorldFrameHooks.frameRate = [](Device& device) {
    DrawFrameRates(device, g_WorldFrame.lastRenderRate, g_fLastFrameRate, g_WorldFrame.averageRate);
  };
}

void DisconnectWorldFrame() {
  g_WorldFrameHooks = {};
  using Draw = void (*)(Scene);
  if (const Draw* draw = g_ShellHooks.drawScene.target<Draw>(); draw && *draw == DrawGameScene)
    g_ShellHooks.drawScene = nullptr;
}
