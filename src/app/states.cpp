// The game-state machine: what each state updates, draws and does with a key, one row of
// functions per state in kStates at the end. FrameMove, Render and the window procedure's
// key handling only look the current state's row up and call it.
#include <array>

#include "app/hiscore_page.h"
#include "app/settings.h"
#include "app/shell_local.h"
#include "audio/sound_fx.h"
#include "input/input.h"
#include "render/display.h"
#include "render/hud.h"
#include "world/game.h"
#include "world/input_values.h"
#include "world/sound_hooks.h"

std::int32_t g_GameState = GS_LOADING;
std::int32_t g_bGameInProgress = 0;
GameFilePaths g_GameFiles;
MissionOutcome g_MissionResult = MissionOutcome::Running;
std::uint32_t g_ResultColor = 0;
std::int32_t g_bAboutClickNoted = 0;

namespace {

constexpr double kIntroSeconds = 15.0;
constexpr double kMissionTitleSeconds = 2.0;
// Missions per episode; the last one completes the episode.
constexpr std::array<std::int32_t, 5> kEpisodeLength = {0, 10, 10, 10, 5};

// ---- shared by several states -----------------------------------------------------------

void UpdateWorld() {
  if (g_ShellHooks.updateFrame) g_ShellHooks.updateFrame();
}

Scene ShowWorld() { return Scene::World; }

// A menu page, except the in-game menu, which is drawn over the world.
Scene ShowMenuOrWorld() {
  return g_pCurrentMenu && g_pCurrentMenu != g_pInGameMenu ? Scene::MenuPage : Scene::World;
}

// ---- GS_LOADING, GS_INTRO_START, GS_INTRO -----------------------------------------------

void UpdateLoading() { g_GameState = GS_INTRO_START; }

void UpdateIntroStart() {
  g_AppTimer.Reset();
  StartIntroSounds();
  g_GameState = GS_INTRO;
}

// The intro is over (its time ran out or a key cut it short): on to the main menu.
void EndIntro() {
  g_pCurrentMenu = g_pMainMenu;
  SetActionMap(ACTION_MAP_MENU, false);
  g_GameState = GS_PLAY;
}

void UpdateIntro() {
  PlayIntroSounds(g_AppTimer.GetAppTime());
  if (g_AppTimer.GetAppTime() > kIntroSeconds) EndIntro();
}

Scene ShowIntro() { return Scene::Intro; }

void IntroKey(WPARAM, bool) { EndIntro(); }

// ---- GS_PLAY ----------------------------------------------------------------------------

void EndMissionWhenDecided() {
  if (!g_ShellHooks.missionOutcome) return;
  const MissionOutcome outcome = g_ShellHooks.missionOutcome();
  if (outcome == MissionOutcome::Running) return;
  StopForceEffects();
  g_MissionResult = outcome;
  g_ResultColor = outcome == MissionOutcome::Won ? kMissionWonColor : kMissionLostColor;
  g_GameState = GS_MISSION_END;
}

void UpdatePlay() {
  if (g_pCurrentMenu) {
    if (g_ShellHooks.updateMenu) g_ShellHooks.updateMenu();
    return;
  }
  UpdateWorld();
  EndMissionWhenDecided();
}

void PlayKey(WPARAM key, bool) {
  if (key == VK_F1) {
    ReturnToGame();
  } else {
    HandleCheatKey(key);
  }
}

// ---- GS_MISSION_START, GS_MISSION_TITLE, GS_MISSION_BRIEF -------------------------------

void UpdateMissionStart() {
  PlaySegment(SEG_BEGINLEVEL);
  g_AppTimer.Reset();
  g_GameState = GS_MISSION_TITLE;
}

void UpdateMissionTitle() {
  if (g_AppTimer.GetAppTime() > kMissionTitleSeconds) {
    SetActionMap(ACTION_MAP_GAME, false);
    g_GameState = GS_MISSION_BRIEF;
  }
}

Scene ShowMissionTitle() { return Scene::MissionTitle; }

void BriefingKey(WPARAM, bool) {
  SetActionMap(ACTION_MAP_GAME, true);
  g_GameState = GS_PLAY;
  EndBriefing();
}

// ---- GS_MISSION_END ---------------------------------------------------------------------

bool LastMissionOfEpisode() {
  const std::int32_t episode = g_Campaign.episode;
  if (episode < 1 || episode >= static_cast<std::int32_t>(kEpisodeLength.size())) return false;
  return g_Campaign.mission >= kEpisodeLength[episode];
}

void MissionEndKey(WPARAM, bool) {
  if (g_MissionResult == MissionOutcome::Lost) {
    BeginMission(0);
    return;
  }
  StopGunLoops();
  if (LastMissionOfEpisode()) {
    g_GameState = GS_EPISODE_END;
    g_bGameInProgress = 0;
    SetActionMap(ACTION_MAP_GAME, false);
    return;
  }
  BeginMission(1);
}

// ---- GS_ABOUT ---------------------------------------------------------------------------

Scene ShowAbout() { return Scene::About; }

void AboutKey(WPARAM, bool click) {
  if (click && !g_bAboutClickNoted) {
    g_bAboutClickNoted = 1;
    return;
  }
  ResetAboutScroll();
  StopAboutMusic();
  SetActionMap(ACTION_MAP_MENU, true);
  g_GameState = GS_PLAY;
}

// ---- GS_EPISODE_END, GS_HISCORE_ENTRY ---------------------------------------------------

// The end screen of the episode dismissed: the player's final score goes to the table.
void EpisodeEndKey(WPARAM, bool) {
  LoadHighScores(g_GameFiles.hiScores);
  const int placed = InsertHighScore(g_Campaign.episode, std::uint32_t(g_Campaign.score));
  if (MenuNode* page = MainMenuItem(MC_HIGH_SCORES)) g_pCurrentMenu = page;
  ShowStoredHiScoreTable(g_Campaign.episode, placed);
  // A score that did not place is dropped: the page only shows the table.
  if (placed < 0) LoadHighScores(g_GameFiles.hiScores);
  SetActionMap(ACTION_MAP_MENU, false);
  g_GameState = GS_HISCORE_ENTRY;
}

// From the name entry back to the menu: the game format without and the menu format with
// a new device search. The first drops what the devices still hold, the Enter or Escape
// that got here among it, and the menu actions the typed name left are forgotten: they
// would pick the next table or leave the page at once.
void BackToTheMenu() {
  SetActionMap(ACTION_MAP_GAME, false);
  SetActionMap(ACTION_MAP_MENU, true);
  g_InputValues.menu = {};
  g_GameState = GS_PLAY;
}

// Escape or F12: the tables are written and the menu goes up one level.
void LeaveHiScorePage() {
  PlaySegment(SEG_BUTTON1);
  BackToTheMenu();
  SaveHighScores(g_GameFiles.hiScores);
  g_HiScorePage.title = kHiScoreTitle;
  if (MenuNode* page = MainMenuItem(MC_HIGH_SCORES)) {
    page->label = kHiScoreTitle;
    if (g_pCurrentMenu == page) g_pCurrentMenu = page->parent;
  }
}

void HiScoreKey(WPARAM key, bool) {
  if (key == VK_ESCAPE || key == VK_F12) {
    LeaveHiScorePage();
  } else if (!g_HiScorePage.viewing) {
    if (key == VK_RETURN) {
      CommitHiScoreName();
      BackToTheMenu();
      SaveHighScores(g_GameFiles.hiScores);
      LoadHighScores(g_GameFiles.hiScores);
    }
  } else if (key == VK_RETURN || key == VK_SPACE) {
    ShowNextHiScoreTable();
  }
}

// ---- the table --------------------------------------------------------------------------

// One state's part of each frame and of each message. An empty entry does nothing: no
// update, no drawing (and nothing presented), keys and characters ignored.
struct GameStateFunctions {
  void (*update)() = nullptr;
  Scene (*draw)() = nullptr;
  // key is 0 when click is set: a left-button release dismisses screens like any key.
  void (*key)(WPARAM key, bool click) = nullptr;
  void (*character)(WPARAM character) = nullptr;
};

// By game state; 1 and 4 are never entered and stay empty.
constexpr std::int32_t kStateCount = GS_HISCORE_ENTRY + 1;
constexpr auto kStates = [] {
  std::array<GameStateFunctions, kStateCount> s{};
  s[GS_LOADING] = {.update = UpdateLoading};  // the paint message shows the loading notice
  s[GS_INTRO_START] = {.update = UpdateIntroStart};
  s[GS_INTRO] = {.update = UpdateIntro, .draw = ShowIntro, .key = IntroKey};
  s[GS_PLAY] = {.update = UpdatePlay, .draw = ShowMenuOrWorld, .key = PlayKey};
  s[GS_MISSION_START] = {.update = UpdateMissionStart};
  s[GS_MISSION_TITLE] = {.update = UpdateMissionTitle, .draw = ShowMissionTitle};
  // The world stays frozen behind the briefing: the update stops early.
  s[GS_MISSION_BRIEF] = {.update = UpdateWorld, .draw = ShowWorld, .key = BriefingKey};
  s[GS_MISSION_END] = {.update = UpdateWorld, .draw = ShowWorld, .key = MissionEndKey};
  s[GS_ABOUT] = {.draw = ShowAbout, .key = AboutKey};
  s[GS_EPISODE_END] = {.update = UpdateWorld, .draw = ShowWorld, .key = EpisodeEndKey};
  s[GS_HISCORE_ENTRY] = {.update = UpdateWorld, .draw = ShowMenuOrWorld, .key = HiScoreKey,
                         .character = TypeHiScoreName};
  return s;
}();

// The still picture is on the screen and nothing has asked for it again since.
bool g_bStillPictureShown = false;

// The current state's row; an unknown state number reads as an empty one.
const GameStateFunctions& CurrentState() {
  static constexpr GameStateFunctions kNone{};
  if (g_GameState < 0 || g_GameState >= kStateCount) return kNone;
  return kStates[static_cast<std::size_t>(g_GameState)];
}

}  // namespace

// F1 from the menu back to the mission loaded behind it, at the skill the menu now shows.
void ReturnToGame() {
  if (!g_pCurrentMenu || !g_bGameInProgress) return;
  g_pCurrentMenu = nullptr;
  SetActionMap(ACTION_MAP_GAME, true);
  g_Campaign.skill = g_Settings.menuSkill;
  RelabelMenus();
}

void BeginMission(int advance) {
  g_GameState = GS_MISSION_START;
  g_AppTimer.Start();
  g_bGameInProgress = 1;
  if (g_ShellHooks.startMission) g_ShellHooks.startMission(advance);
  StartMissionMusic();
}

void OpenAboutScreen() {
  PlayAboutMusic();
  g_GameState = GS_ABOUT;
  g_bAboutClickNoted = 0;
}

void FrameMove() {
  ReadFrameInput();
  if (const auto update = CurrentState().update) update();
}

bool ShowsStillPicture() {
  return g_GameState == GS_PLAY && !g_pCurrentMenu && g_InputValues.paused != 0;
}

void RedrawPicture() { g_bStillPictureShown = false; }

bool CalmScene() {
  const bool menuPage = (g_GameState == GS_PLAY || g_GameState == GS_HISCORE_ENTRY) && g_pCurrentMenu;
  return menuPage || ShowsStillPicture();
}

namespace {
// Far in the past at start: the first menu is quiet until the player does something.
double g_LastActivity = -1e9;
int g_FramesSinceActivity = kQuietFrames;
float g_LastPointerX = 0, g_LastPointerY = 0;
const MenuNode* g_LastMenu = nullptr;
std::int32_t g_LastState = -1;

bool Quiet(double now) {
  return now - g_LastActivity >= kQuietSeconds && g_FramesSinceActivity >= kQuietFrames;
}
}  // namespace

void NoteActivity(double now) {
  g_LastActivity = now;
  g_FramesSinceActivity = 0;
}

void NoteFrameInput(double now) {
  const InputValues& in = g_InputValues;
  const MenuFlags& m = in.menu;
  const bool pointerMoved = g_PointerX != g_LastPointerX || g_PointerY != g_LastPointerY;
  g_LastPointerX = g_PointerX, g_LastPointerY = g_PointerY;
  // A key the input devices took (the pause menu's key, a bound button) shows as the
  // screen it opened.
  const bool newScreen = g_pCurrentMenu != g_LastMenu || g_GameState != g_LastState;
  g_LastMenu = g_pCurrentMenu, g_LastState = g_GameState;
  const bool menuPress = m.up || m.down || m.left || m.right || m.select || m.back;
  const bool gunMoved = in.fire || in.aimX != 0 || in.aimY != 0 || in.joystickX != 0 || in.joystickY != 0;
  if (menuPress || pointerMoved || newScreen || gunMoved) {
    NoteActivity(now);
  } else if (g_FramesSinceActivity < kQuietFrames) {
    ++g_FramesSinceActivity;
  }
}

bool HoldsPauseMenu(double now) {
  return g_GameState == GS_PLAY && g_pCurrentMenu && g_pCurrentMenu == g_pInGameMenu &&
         Quiet(now);
}

int RefreshesPerFrame(double now) {
  if (!CalmScene()) return 1;
  // The enemies page turns its aircraft: that stays smooth, watched or not.
  const bool turning = g_pCurrentMenu && g_pCurrentMenu->command == MC_ENEMIES_INFO;
  return !turning && Quiet(now) ? kQuietRefreshes : 2;
}

HRESULT Render() {
  if (!g_pd3dDevice) return E_FAIL;
  // A lost device draws nothing until it can be reset; the reset takes the frame.
  const HRESULT level = g_pd3dDevice->TestCooperativeLevel();
  if (level == D3DERR_DEVICENOTRESET) {
    RedrawPicture();
    ResetDevice();
    return S_OK;
  }
  if (FAILED(level)) return level;
  const auto draw = CurrentState().draw;
  if (!draw) return S_OK;
  const bool still = ShowsStillPicture() || HoldsPauseMenu(SystemClock().Now());
  if (still && g_bStillPictureShown) return S_OK;
  const Scene scene = draw();
  if (g_ShellHooks.drawScene) g_ShellHooks.drawScene(scene);
  const HRESULT presented = g_pd3dDevice->Present();
  g_bStillPictureShown = still && SUCCEEDED(presented);
  return presented;
}

void HandleStateKey(WPARAM key, bool click) {
  if (const auto handle = CurrentState().key) handle(key, click);
}

void HandleStateCharacter(WPARAM character) {
  if (const auto handle = CurrentState().character) handle(character);
}
