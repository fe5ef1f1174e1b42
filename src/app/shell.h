// The application shell: start-up and shutdown, the window procedure, the main loop and the
// game-state machine. Everything hangs off g_GameState; each frame is one FrameMove (the
// update of the current state) followed by one Render (its drawing).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "input/input.h"  // kBindingsFileName
#include "platform/timer.h"
#include "platform/window.h"
#include "render/display.h"  // g_bReady: frames run only while the display is ready
#include "world/campaign.h"

inline constexpr char kWindowTitle[] = "FLAKTON Build: 2.2.464";
// The build as the crash report names it: the same version and build number.
inline constexpr char kVersionText[] = "2.2";
inline constexpr int kBuildNumber = 464;
inline constexpr int kWindowWidth = 640, kWindowHeight = 480;
inline constexpr int kMinTrackWidth = 320, kMinTrackHeight = 200;

// Game states. 1 and 4 are never entered.
enum : std::int32_t {
  GS_LOADING = 0,
  GS_INTRO_START = 2,
  GS_INTRO = 3,
  GS_PLAY = 5,
  GS_MISSION_START = 6,
  GS_MISSION_TITLE = 7,
  GS_MISSION_BRIEF = 8,
  GS_MISSION_END = 9,
  GS_ABOUT = 10,
  GS_EPISODE_END = 11,
  GS_HISCORE_ENTRY = 12,
};
extern std::int32_t g_GameState;

// The menu tree belongs to the front end (g_pCurrentMenu, g_pMainMenu, g_pInGameMenu).
#include "frontend/menu.h"

extern Window* g_pWindow;              // the one game window, while the shell runs
extern std::int32_t g_bActive;         // last activation the window system reported
extern std::int32_t g_bCursorVisible;  // inactive, or an error box is up
extern std::int32_t g_bGameInProgress; // a mission is loaded behind the menu (F1 returns)
extern float g_fLastFrameRate;         // 1 / app time of the last FrameMove plus Render
extern std::uint64_t g_TicksPerMillisecond;  // time-stamp counter rate, measured at start
// App time stops while the window is inactive, so game time stops with it.
extern AppTimer g_AppTimer;


// Where the high scores and the saved games are kept: the working directory, unless a test
// keeps them elsewhere.
struct GameFilePaths {
  std::string hiScores = "hiscore.dat";
  std::string saves = "FlaktonSave.dat";
  std::string controls = kBindingsFileName;
};
extern GameFilePaths g_GameFiles;

// How the last mission ended, and the colour its result title is drawn in.
extern MissionOutcome g_MissionResult;
extern std::uint32_t g_ResultColor;
inline constexpr std::uint32_t kMissionWonColor = 0xFF01FF01;   // ARGB (255, 1, 255, 1)
inline constexpr std::uint32_t kMissionLostColor = 0xFFFF0101;  // ARGB (255, 255, 1, 1)

inline constexpr std::array<std::string_view, CHEAT_COUNT> kCheatCodes = {
    "FKNUKE", "FKALLW", "FKE1W", "FKE2W", "FKE3W"};

struct CheatBuffer {
  std::array<char, 32> text{};
  std::int32_t length = 0;
  std::int32_t armed = 0;  // the first letter of a code was typed
};
extern CheatBuffer g_CheatBuffer;
// The campaign, the cheat switches and the mission outcome are the world's (campaign.h).

// What a frame shows. Render picks it from the game state; the paint message asks for the
// loading notice while loading and for the world otherwise.
enum class Scene : int { LoadingNotice, Intro, MenuPage, World, MissionTitle, About };
inline constexpr int kSceneCount = 6;
inline constexpr char kLoadingNotice[] = "Loading, please wait...";  // at (230, 200), red

// The shell's collaborators in other folders, plugged in as they are built. An empty entry
// is a subsystem that does not exist yet: the shell skips that step.
struct ShellHooks {
  // Builds the next mission of the episode (advance 1) or the current one again (0).
  std::function<HRESULT(int advance)> startMission;
  // One frame of the world: guns, scenery, objects, waiting aircraft, hits. The shell has
  // read input into g_InputValues just before (world/input_values.h).
  std::function<void()> updateFrame;
  // The mission's end rules, asked after each update of play.
  std::function<MissionOutcome()> missionOutcome;
  // One frame of the menu shown, after the shell read input; it clears the menu flags.
  std::function<void()> updateMenu;
  // Draws one whole frame of the scene; the shell presents it.
  std::function<void(Scene)> drawScene;
};
extern ShellHooks g_ShellHooks;

// One frame: the update, then the drawing, both by the game state.
void FrameMove();
HRESULT Render();
// A paused mission without a menu over it shows a still picture: Render draws and presents
// it once and then nothing until the picture is asked for again (the window exposed,
// resized or activated, a key, a reset of the device), so a paused game costs no drawing.
bool ShowsStillPicture();
void RedrawPicture();
// Screens that only drift (menus, a still picture) are drawn at half the display's rate.
bool CalmScene();
// The player's hands on the game: a key, a click, a character typed, a menu press, the
// pointer or the gun moved. `now` is in seconds on any steady clock.
void NoteActivity(double now);
// Looks at what this frame's input did (menu presses, pointer, aim, fire) and notes it.
void NoteFrameInput(double now);
// Display refreshes per frame: 1 for play and the screens that move; 2 for a calm scene;
// kQuietRefreshes once nobody has touched the game for kQuietSeconds and kQuietFrames
// (a slow machine shows what a key did before the game calls itself left alone), where
// only the smoke drifts (a menu left alone costs a software rasteriser a fifth of what it
// did).
inline constexpr int kQuietRefreshes = 10;
inline constexpr double kQuietSeconds = 5.0;
inline constexpr int kQuietFrames = 30;
int RefreshesPerFrame(double now);
// The pause menu over the standing world, left alone as long: Render holds its picture as
// it holds a still one (only the highlight's pulse stops), for redrawing the whole world
// for the pulse costs a software rasteriser most of a core.
bool HoldsPauseMenu(double now);

LRESULT MsgProc(Window& window, std::uint32_t message, WPARAM wParam, LPARAM lParam);

// Brings up the game's subsystems on the window; negative on failure.
HRESULT AppInit(Window& window);
// Releases what AppInit brought up. Safe to call more than once.
void AppCleanup();

// The start-up failures, each with its fixed texts.
enum ErrorCode : int {
  ERROR_NO_DIRECT3D = 1,
  ERROR_NO_DEVICE = 2,
  ERROR_TEXTURES = 3,
  ERROR_MODELS = 4,
  ERROR_DISPLAY_OBJECTS = 5,
  ERROR_INPUT = 6,
};
// Releases the devices, shows the cursor and the error in a box titled "Flakor3D".
void ShowError(ErrorCode code);
// The same with a text of the caller's, used for both the debugger and the box.
void ShowError(std::string_view text);

// Starts a mission (advance as for ShellHooks::startMission) through its title card and
// briefing. The menu's New Game and Load Game come here after setting the campaign.
void BeginMission(int advance);
// The menu's About entry.
void OpenAboutScreen();

// The entry point: start-up, the main loop, shutdown. Returns the quit message's code, or
// kExitStartFailed when start-up failed (no window, an error box). commandLine is the
// program's arguments joined with blanks.
inline constexpr int kExitStartFailed = 1;
int RunFlakton(std::string_view commandLine);

// "--help" or "-h" among the arguments asks for the usage text instead of the game; the
// switch letters are read as ever otherwise. PrintUsage writes it to standard output and
// gives the exit code.
bool AsksForUsage(int argc, char** argv);
int PrintUsage();

// The steps of RunFlakton, shared with the headless harness.
void MeasureProcessorClock();
void ReadSettings(const std::string& settingsPath, std::string_view commandLine);
// Takes the window for the game: procedure, minimum size, quit signals, AppInit. On
// failure the window is destroyed and the result is negative.
HRESULT StartShell(Window& window);
enum class LoopPass { Message, Frame, Idle, Quit };
// One pass of the main loop: msg carries the last message taken between passes.
LoopPass RunLoopPass(Window& window, Message& msg);
// Passes until the quit message; returns its code.
int RunMainLoop(Window& window);
// Shutdown after the loop: closes what start-up opened and writes the settings.
void StopShell(const std::string& settingsPath);
