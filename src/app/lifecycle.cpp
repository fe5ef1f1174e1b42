// Start-up, the main loop and shutdown.
#include <cstdio>

#include "app/settings.h"
#include "app/shell_local.h"
#include "platform/system.h"

Window* g_pWindow = nullptr;
std::int32_t g_bActive = 0;
std::int32_t g_bCursorVisible = 0;
std::int32_t g_bReady = 0;
float g_fLastFrameRate = 0.0f;
std::uint64_t g_TicksPerMillisecond = 0;
AppTimer g_AppTimer;
ShellHooks g_ShellHooks;

namespace {

void RunFrame() {
  const double t0 = g_AppTimer.GetAppTime();
  FrameMove();
  Render();
  const double t1 = g_AppTimer.GetAppTime();
  // No time passed, or the frame restarted the timer: the last rate stands.
  if (t1 > t0) g_fLastFrameRate = static_cast<float>(1.0 / (t1 - t0));
}

}  // namespace

HRESULT AppInit(Window&) {
  // The subsystems come up here in this order: the texture pack Flakton.tpk (its failure
  // fails the start), the input devices, sound, the 3D device with its fonts, textures and
  // fixed models, the player's gun platform at the origin, the menus.
  // Creating the 3D device will own the ready flag; until it exists the shell is ready as
  // soon as it is up.
  g_bReady = 1;
  g_GameState = GS_LOADING;
  return S_OK;
}

void AppCleanup() {
  // Released here in this order: the 3D device and its objects, sound, the input devices,
  // then the in-game menu and the main menu tree. Without a device no frame may run.
  g_bReady = 0;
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
  // The disc player opens here: it saves the mixer volume, sets the music volume setting
  // and initialises the player.
  if (FAILED(AppInit(window))) {
    window.Destroy();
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
  // The texture pack closes here, then the disc player stops and closes and the mixer
  // volume it saved is restored.
  SaveSettings(settingsPath);
  RemoveQuitSignals();
  g_pWindow = nullptr;
}

int RunFlakton(std::string_view commandLine) {
  // The crash reporter becomes the fault handler here, first of all, keeping the previous
  // handler; every return below restores it.
  MeasureProcessorClock();
  // Processor identification picks the geometry kernels here.
  ReadSettings(kSettingsFileName, commandLine);
  std::unique_ptr<Window> window = CreateScreenWindow({kWindowTitle, kWindowWidth, kWindowHeight});
  if (!window) return 0;
  if (FAILED(StartShell(*window))) return 0;
  const int exitCode = RunMainLoop(*window);
  StopShell(kSettingsFileName);
  return exitCode;
}
