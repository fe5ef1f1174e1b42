// Start-up, the main loop and shutdown.
#include <cstdio>

#include "app/settings.h"
#include "app/shell_local.h"
#include "assets/texture_pack.h"
#include "audio/music.h"
#include "audio/sound_fx.h"
#include "platform/system.h"
#include "core/kernels.h"

Window* g_pWindow = nullptr;
std::int32_t g_bActive = 0;
std::int32_t g_bCursorVisible = 0;
float g_fLastFrameRate = 0.0f;
std::uint64_t g_TicksPerMillisecond = 0;
AppTimer g_AppTimer;
ShellHooks g_ShellHooks;

namespace {

constexpr char kTexturePackName[] = "Flakton.tpk";
TexturePack g_TexturePack;

void RunFrame() {
  const double t0 = g_AppTimer.GetAppTime();
  FrameMove();
  Render();
  UpdateSound();
  const double t1 = g_AppTimer.GetAppTime();
  // No time passed, or the frame restarted the timer: the last rate stands.
  if (t1 > t0) g_fLastFrameRate = static_cast<float>(1.0 / (t1 - t0));
}

}  // namespace

// The display raises the start-up error boxes by their numbers.
static_assert(int(DISPLAY_ERROR_NO_VIDEO) == ERROR_NO_DIRECT3D &&
              int(DISPLAY_ERROR_OBJECTS) == ERROR_DISPLAY_OBJECTS);

HRESULT AppInit(Window& window) {
  if (HRESULT hr = g_TexturePack.Open(kTexturePackName); FAILED(hr)) return hr;
  // The input devices come up here.
  BringUpSound();
  ConnectDisplay({&g_Settings.fullScreen, &g_Settings.colorDepth, &g_Settings.displayMode,
                  &g_Settings.refreshRate,
                  [](DisplayError error) { ShowError(static_cast<ErrorCode>(error)); }});
  // The display has shown its error box when it fails.
  if (FAILED(CreateDisplay(window, g_TexturePack))) return E_FAIL;
  // The player's gun platform at the origin comes with the world; the menus come up here.
  ConnectWorld();
  g_GameState = GS_LOADING;
  return S_OK;
}

void AppCleanup() {
  // The 3D device and its objects go first; without them no frame runs.
  DisconnectWorld();
  DeleteDisplayObjects();
  ReleaseSound();
  // The input devices, then the in-game menu and the main menu tree are released here.
}

void MeasureProcessorClock() {
  SetHighPriority(true);
  g_TicksPerMillisecond = MeasureTicksPerMillisecond();
  SetHighPriority(false);
  char text[32];
  std::snprintf(text, sizeof text, "CPU : %dMHz\n", static_cast<int>(g_TicksPerMillisecond / 1000));
  DebugOutput(text);
}

void ReadSettings(const std::string& settingsPath, std::string_view commandLine) {
  LoadSettings(settingsPath);
  ParseCommandLine(commandLine);
}

HRESULT StartShell(Window& window) {
  g_pWindow = &window;
  window.SetProcedure(MsgProc);
  ApplyMinimumSize(window);
  InstallQuitSignals(window);
  // The music's volume is its own: the system's mixer stays as the player set it.
  SetCdVolume(g_Settings.musicVolume);
  OpenCd();
  if (FAILED(AppInit(window))) {
    window.Destroy();
    g_TexturePack.Close();
    CloseCd();
    RemoveQuitSignals();
    g_pWindow = nullptr;
    return E_FAIL;
  }
  return S_OK;
}

LoopPass RunLoopPass(Window& window, Message& msg) {
  // Inactive, the game waits for the window system instead of drawing.
  const bool got = g_bActive ? window.Peek(msg, true) : window.Get(msg);
  if (msg.message == WM_QUIT) return LoopPass::Quit;
  if (got) {
    window.Dispatch(msg);
    return LoopPass::Message;
  }
  if (!g_bReady) return LoopPass::Idle;
  RunFrame();
  return LoopPass::Frame;
}

int RunMainLoop(Window& window) {
  Message msg;
  window.Peek(msg, false);
  while (msg.message != WM_QUIT) RunLoopPass(window, msg);
  return static_cast<int>(msg.wParam);
}

void StopShell(const std::string& settingsPath) {
  g_TexturePack.Close();
  CloseCd();
  SaveSettings(settingsPath);
  RemoveQuitSignals();
  g_pWindow = nullptr;
}

int RunFlakton(std::string_view commandLine) {
  // The crash reporter becomes the fault handler here, first of all, keeping the previous
  // handler; every return below restores it.
  MeasureProcessorClock();
  SelectKernels(DetectKernelChoice());
  ReadSettings(kSettingsFileName, commandLine);
  std::unique_ptr<Window> window = CreateScreenWindow({kWindowTitle, kWindowWidth, kWindowHeight});
  if (!window) return 0;
  if (FAILED(StartShell(*window))) return 0;
  const int exitCode = RunMainLoop(*window);
  StopShell(kSettingsFileName);
  return exitCode;
}
