// Start-up, the main loop and shutdown.
#include <cstdio>
#include <cstring>

#include "app/demo.h"
#include "app/settings.h"
#include "app/shell_local.h"
#include "assets/texture_pack.h"
#include "audio/music.h"
#include "audio/sound_fx.h"
#include "diag/crash.h"
#include "diag/processor.h"
#include "platform/system.h"
#include "core/kernels.h"
#include "input/input.h"
#include "world/input_values.h"
#include "platform/file.h"
#include "render/menu_draw.h"

Window* g_pWindow = nullptr;
std::int32_t g_bActive = 0;
std::int32_t g_bCursorVisible = 0;
float g_fLastFrameRate = 0.0f;
std::uint64_t g_TicksPerMillisecond = 0;
AppTimer g_AppTimer;
ShellHooks g_ShellHooks;

TexturePack g_TexturePack;

namespace {

constexpr char kTexturePackName[] = "Flakton.tpk";

FrameLimiter g_FrameLimiter;

// What the frame asked of the device, kept for --stats when it presented a picture.
void CountFrame(const Device* device, const DeviceCounters& before) {
  if (!device || device != g_pd3dDevice) return;  // the device was replaced meanwhile
  const DeviceCounters& after = device->Counters();
  if (after.frames == before.frames) return;
  g_FrameCounters.frames += after.frames - before.frames;
  g_FrameCounters.drawCalls += after.drawCalls - before.drawCalls;
  g_FrameCounters.primitives += after.primitives - before.primitives;
  g_FrameCounters.stateChanges += after.stateChanges - before.stateChanges;
}

void RunFrame(Window& window) {
  const Device* device = g_pd3dDevice;
  const DeviceCounters before = device ? device->Counters() : DeviceCounters{};
  const double t0 = g_AppTimer.GetAppTime();
  FrameMove();
  Render();
  UpdateSound();
  const double t1 = g_AppTimer.GetAppTime();
  // No time passed, or the frame restarted the timer: the last rate stands.
  if (t1 > t0) g_fLastFrameRate = static_cast<float>(1.0 / (t1 - t0));
  CountFrame(device, before);
  const double now = SystemClock().Now();
  NoteFrameInput(now);
  g_FrameLimiter.SetRefreshesPerFrame(RefreshesPerFrame(now));
  if (g_pd3dDevice) g_FrameLimiter.FrameDone(g_pd3dDevice->Counters().lastPresentSeconds);
  DemoFrameDone(window);
}

}  // namespace


// The display raises the start-up error boxes by their numbers.
static_assert(int(DISPLAY_ERROR_NO_VIDEO) == ERROR_NO_DIRECT3D &&
              int(DISPLAY_ERROR_OBJECTS) == ERROR_DISPLAY_OBJECTS);

HRESULT AppInit(Window& window) {
  // The box names the file and what is wrong with it: the player can mend that.
  if (std::string problem; FAILED(g_TexturePack.Open(kTexturePackName, &problem))) {
    ShowError("Couldn't load game textures: " + problem + ".");
    return E_FAIL;
  }
  ConnectShellInput();
  if (FAILED(InitInput(g_GameFiles.controls))) {
    ShowError(ERROR_INPUT);
    return E_FAIL;
  }
  BringUpSound();
  ConnectDisplay({&g_Settings.fullScreen, &g_Settings.colorDepth, &g_Settings.displayMode,
                  &g_Settings.refreshRate,
                  [](DisplayError error) { ShowError(static_cast<ErrorCode>(error)); },
                  &g_Settings.paced});
  // The display has shown its error box when it fails.
  if (FAILED(CreateDisplay(window, g_TexturePack))) return E_FAIL;
  // The start-up textures are made; later ones are read from the pack file as they come.
  g_TexturePack.ReleaseImages();
  SetMenuTexturePack(&g_TexturePack);
  // Where the swap does not wait for the display, the limiter keeps to its refresh rate.
  g_FrameLimiter.SetRefreshRate(DisplayRefreshRate());
  g_FrameLimiter.SetEnabled(g_Settings.paced != 0);
  ConnectWorldFrame();
  ConnectShellMenus();
  // The player's gun platform at the origin comes with the world.
  ConnectWorld();
  g_GameState = GS_LOADING;
  return S_OK;
}

void AppCleanup() {
  // The 3D device and its objects go first; without them no frame runs.
  DisconnectWorld();
  DisconnectWorldFrame();
  DeleteDisplayObjects();
  ReleaseSound();
  ShutdownInput();
  ResetWorldInput();
  DisconnectShellMenus();
}

void MeasureProcessorClock() {
  g_TicksPerMillisecond = std::uint64_t(g_ProcessorInfo.MeasureFrequency(50) / 1000);
  char text[32];
  std::snprintf(text, sizeof text, "CPU : %dMHz\n", static_cast<int>(g_TicksPerMillisecond / 1000));
  DebugOutput(text);
}

void ReadSettings(const std::string& settingsPath, std::string_view commandLine) {
  LoadSettings(settingsPath);
  ParseCommandLine(commandLine);
  // A demo run is a benchmark too: it draws as fast as it can.
  g_Settings.paced = g_RunOptions.unpaced || g_RunOptions.demo ? 0 : 1;
  // Nobody sits at a demo run to click a box away: its messages go to standard error only.
  if (g_RunOptions.demo) SetMessageBoxesToStderr(true);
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

bool AsksForUsage(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  return false;
}

int PrintUsage() {
  std::fputs(
      "usage: flakton [m<mode>] [b16|b32] [r<rate>]\n"
      "       [--stats] [--no-pacing]\n"
      "       [--demo LEVELeMM [--seconds N] [--seed N] [--view V] [--shot T:FILE]...]\n"
      "  m<mode>   display mode, one digit: 0 640x480, 1 800x600, 2 1024x768, 3 1152x864,\n"
      "            4 1280x1024, 5 1600x1200\n"
      "  b16, b32  colour depth in full screen\n"
      "  r<rate>   full-screen refresh rate in Hz, 0 for the display's own\n"
      "  --stats     at exit, the draw calls, state changes and primitives per frame\n"
      "  --no-pacing frames as fast as they are drawn, not at the display's refresh\n"
      "  --demo LEVELeMM  plays mission MM of episode e at once, unpaced, and prints\n"
      "            frames, seconds, fps (average, slowest frame, slowest 1 %) and peak RSS;\n"
      "            a key or a click ends it\n"
      "  --seconds N  the demo ends after N seconds (60), or at the mission's end\n"
      "  --seed N  the demo's random numbers start from N\n"
      "  --view V  the demo is watched through view V: 1 the gun sight (the start),\n"
      "            2 the level sight without the gun, 3 beside the gun\n"
      "  --shot T:FILE  a PNG of the picture once the demo is T seconds old\n"
      "  -h, --help  this text\n"
      "The switches are kept in FlaktonSetting.dat for later runs.\n",
      stdout);
  return FinishStandardOutput(nullptr) ? 0 : 1;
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
  RunFrame(window);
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
  if (std::string problem; FAILED(SaveSettings(settingsPath, &problem)))
    DebugOutput("The settings could not be saved: " + problem + "\n");
  RemoveQuitSignals();
  g_pWindow = nullptr;
}

int RunFlakton(std::string_view commandLine) {
  // main has made the crash reporter the fault handler before this, and restores the
  // previous handler after every return below.
  // A request to quit that comes while the window opens and the game loads is kept for the
  // window, so it still ends through the normal shutdown that saves the settings.
  InstallQuitSignals();
  MeasureProcessorClock();
  SelectKernels(KernelsForThisProcessor());
  ReadSettings(kSettingsFileName, commandLine);
  std::string why;
  std::unique_ptr<Window> window = CreateScreenWindow({kWindowTitle, kWindowWidth, kWindowHeight}, &why);
  if (!window) {
    DebugOutput("FLAKTON cannot open its window: " + why + "\n");
    RemoveQuitSignals();
    return kExitStartFailed;
  }
  if (FAILED(StartShell(*window))) return kExitStartFailed;
  RefreshCrashReport();  // the display exists now: the report can name its driver
  g_FrameCounters = {};
  if (g_RunOptions.demo) StartDemo(*window);
  const int exitCode = RunMainLoop(*window);
  StopShell(kSettingsFileName);
  FinishDemo();
  if (g_RunOptions.stats) std::fputs(FormatStatsLine(g_FrameCounters).c_str(), stdout);
  if (!FinishStandardOutput(nullptr)) return exitCode ? exitCode : 1;
  return exitCode;
}
