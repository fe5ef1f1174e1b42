// The world plugged into the shell: its mission start, frame update and end rules behind
// the shell's hooks, and the shell's clock and state behind the world's.
#include "app/shell_local.h"
#include "render/display.h"
#include "render/weather_draw.h"
#include "render/world_frame.h"
#include "world/game.h"
#include "world/hud_state.h"

void ConnectWorld() {
  g_ShellHooks.startMission = [](int advance) {
    const HRESULT hr = StartMission(advance);
    // The suns the mission made get their discs from the texture pack, its grass and snow
    // their buffers.
    if (SUCCEEDED(hr) && g_pd3dDevice) {
      CreateSunTextures(*g_pd3dDevice, g_TexturePack);
      PrepareWeatherBuffers(*g_pd3dDevice);
    }
    return hr;
  };
  g_ShellHooks.updateFrame = [] { UpdateFrame(); };
  ConnectHudState();
  g_ShellHooks.missionOutcome = [] { return CheckMissionEnd(); };
  g_WorldShell.appTime = [] { return g_AppTimer.GetAppTime(); };
  g_WorldShell.briefing = [] { return g_GameState == GS_MISSION_BRIEF; };
  g_WorldShell.closeWindow = [] {
    if (g_pWindow) g_pWindow->Post(WM_CLOSE);
  };
  g_WorldShell.showError = [](int code) { ShowError(static_cast<ErrorCode>(code)); };
}

void DisconnectWorld() {
  ReleaseSunTextures();
  ReleaseWeatherBuffers();
  EndWorld();
  ResetWorldShell();
  g_ShellHooks.startMission = nullptr;
  g_ShellHooks.updateFrame = nullptr;
  g_ShellHooks.missionOutcome = nullptr;
  g_HudHooks = {};
}
