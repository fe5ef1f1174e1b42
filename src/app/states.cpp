// The game-state machine: what each state updates, draws and does with a key.
#include <array>

#include "app/hiscore_page.h"
#include "app/settings.h"
#include "app/shell_local.h"
#include "input/input.h"

std::int32_t g_GameState = GS_LOADING;
MenuNode* g_pCurrentMenu = nullptr;
MenuNode* g_pMainMenu = nullptr;
MenuNode* g_pInGameMenu = nullptr;
std::int32_t g_bGameInProgress = 0;
Campaign g_Campaign;
MissionOutcome g_MissionResult = MissionOutcome::Running;
std::uint32_t g_ResultColor = 0;
std::int32_t g_bAboutClickNoted = 0;

namespace {

constexpr double kIntroSeconds = 15.0;
constexpr double kMissionTitleSeconds = 2.0;
// Missions per episode; the last one completes the episode.
constexpr std::array<std::int32_t, 5> kEpisodeLength = {0, 10, 10, 10, 5};

enum class Drawing { Nothing, Intro, MenuOrWorld, World, MissionTitle, About };
// By game state; 1 and 4 are never entered.
constexpr std::array<Drawing, 13> kStateDrawing = {
    Drawing::Nothing,       // GS_LOADING: the paint message shows the loading notice
    Drawing::Nothing,       // never entered
    Drawing::Nothing,       // GS_INTRO_START
    Drawing::Intro,         // GS_INTRO
    Drawing::Nothing,       // never entered
    Drawing::MenuOrWorld,   // GS_PLAY
    Drawing::Nothing,       // GS_MISSION_START
    Drawing::MissionTitle,  // GS_MISSION_TITLE
    Drawing::World,         // GS_MISSION_BRIEF: the world behind the briefing
    Drawing::World,         // GS_MISSION_END: the world behind the result
    Drawing::About,         // GS_ABOUT
    Drawing::World,         // GS_EPISODE_END: the world behind the congratulation
    Drawing::MenuOrWorld,   // GS_HISCORE_ENTRY: the high-score page
};

void UpdateWorld() {
  if (g_ShellHooks.updateFrame) g_ShellHooks.updateFrame();
}

void EndMissionWhenDecided() {
  if (!g_ShellHooks.missionOutcome) return;
  const MissionOutcome outcome = g_ShellHooks.missionOutcome();
  if (outcome == MissionOutcome::Running) return;
  StopForceEffects();
  g_MissionResult = outcome;
  g_ResultColor = outcome == MissionOutcome::Won ? kMissionWonColor : kMissionLostColor;
  g_GameState = GS_MISSION_END;
}

bool LastMissionOfEpisode() {
  const std::int32_t episode = g_Campaign.episode;
  if (episode < 1 || episode >= static_cast<std::int32_t>(kEpisodeLength.size())) return false;
  return g_Campaign.mission >= kEpisodeLength[episode];
}

// The intro is over (its time ran out or a key cut it short): on to the main menu.
void EndIntro() {
  g_pCurrentMenu = g_pMainMenu;
  SetActionMap(ACTION_MAP_MENU, false);
  g_GameState = GS_PLAY;
}

// F1 from the menu back to the mission loaded behind it, at the skill the menu now shows.
void ReturnToGame() {
  if (!g_pCurrentMenu || !g_bGameInProgress) return;
  // The menu's skill line is rewritten here ("Skill level: Novice" or "Skill level: Pro").
  g_pCurrentMenu = nullptr;
  SetActionMap(ACTION_MAP_GAME, true);
  g_Campaign.skill = g_Settings.menuSkill;
}

void EndBriefing() {
  // The world queues a radio message from 3 to 7 and sets the F1 hint timer here (4 s
  // after an episode's first mission, else 0).
  SetActionMap(ACTION_MAP_GAME, true);
  g_GameState = GS_PLAY;
}

// A key on the result screen.
void LeaveMissionEnd() {
  if (g_MissionResult == MissionOutcome::Lost) {
    BeginMission(0);
    return;
  }
  // The two continuous gun sounds stop here when they play.
  if (LastMissionOfEpisode()) {
    g_GameState = GS_EPISODE_END;
    g_bGameInProgress = 0;
    SetActionMap(ACTION_MAP_GAME, false);
    return;
  }
  BeginMission(1);
}

void LeaveAbout() {
  // The about scroll goes back to its start and the about music stops on the next beat
  // here.
  SetActionMap(ACTION_MAP_MENU, true);
  g_GameState = GS_PLAY;
}

// The end screen of the episode dismissed: the player's final score goes to the table.
void OpenHiScorePage() {
  // Until the high-score store keeps tables, every table is empty and the final score
  // takes the first row.
  const HiScoreEntry fresh{{}, g_Campaign.score};
  ShowHiScoreTable(g_Campaign.episode, {&fresh, 1}, 0);
  SetActionMap(ACTION_MAP_MENU, false);
  g_GameState = GS_HISCORE_ENTRY;
}

// The tables are written, the menu goes up one level and the menu-back sound plays here.
void LeaveHiScorePage() {
  SetActionMap(ACTION_MAP_MENU, true);
  g_GameState = GS_PLAY;
  g_HiScorePage.title = kHiScoreTitle;
}

void HandleHiScoreKey(WPARAM key) {
  if (key == VK_ESCAPE || key == VK_F12) {
    LeaveHiScorePage();
  } else if (!g_HiScorePage.viewing) {
    if (key == VK_RETURN) {
      CommitHiScoreName();
      SetActionMap(ACTION_MAP_MENU, true);
      g_GameState = GS_PLAY;  // the tables are written here
    }
  } else if (key == VK_RETURN || key == VK_SPACE) {
    ShowNextHiScoreTable();
  }
}

}  // namespace

void BeginMission(int advance) {
  g_GameState = GS_MISSION_START;
  g_AppTimer.Start();
  g_bGameInProgress = 1;
  if (g_ShellHooks.startMission) g_ShellHooks.startMission(advance);
}

void OpenAboutScreen() {
  g_GameState = GS_ABOUT;
  g_bAboutClickNoted = 0;
}

void FrameMove() {
  ReadFrameInput();
  switch (g_GameState) {
    case GS_LOADING:
      g_GameState = GS_INTRO_START;
      break;
    case GS_INTRO_START:
      g_AppTimer.Reset();
      g_GameState = GS_INTRO;
      break;
    case GS_INTRO:
      if (g_AppTimer.GetAppTime() > kIntroSeconds) EndIntro();
      break;
    case GS_PLAY:
      if (g_pCurrentMenu) {
        if (g_ShellHooks.updateMenu) g_ShellHooks.updateMenu();
      } else {
        UpdateWorld();
        EndMissionWhenDecided();
      }
      break;
    case GS_MISSION_START:
      // The mission-start jingle plays here.
      g_AppTimer.Reset();
      g_GameState = GS_MISSION_TITLE;
      break;
    case GS_MISSION_TITLE:
      if (g_AppTimer.GetAppTime() > kMissionTitleSeconds) {
        SetActionMap(ACTION_MAP_GAME, false);
        g_GameState = GS_MISSION_BRIEF;
      }
      break;
    case GS_MISSION_BRIEF:  // the world stays frozen behind the briefing
    case GS_MISSION_END:
    case GS_EPISODE_END:
    case GS_HISCORE_ENTRY:
      UpdateWorld();
      break;
    default:
      break;
  }
}

HRESULT Render() {
  if (!g_pd3dDevice) return E_FAIL;
  // A lost device draws nothing until it can be reset; the reset takes the frame.
  const HRESULT level = g_pd3dDevice->TestCooperativeLevel();
  if (level == D3DERR_DEVICENOTRESET) {
    ResetDevice();
    return S_OK;
  }
  if (FAILED(level)) return level;
  if (g_GameState < 0 || g_GameState >= static_cast<std::int32_t>(kStateDrawing.size()))
    return S_OK;
  Scene scene = Scene::World;
  switch (kStateDrawing[g_GameState]) {
    case Drawing::Nothing: return S_OK;  // and nothing is presented
    case Drawing::Intro: scene = Scene::Intro; break;
    case Drawing::MenuOrWorld:
      scene = g_pCurrentMenu && g_pCurrentMenu != g_pInGameMenu ? Scene::MenuPage : Scene::World;
      break;
    case Drawing::World: scene = Scene::World; break;
    case Drawing::MissionTitle: scene = Scene::MissionTitle; break;
    case Drawing::About: scene = Scene::About; break;
  }
  if (g_ShellHooks.drawScene) g_ShellHooks.drawScene(scene);
  return g_pd3dDevice->Present();
}

void HandleStateKey(WPARAM key, bool click) {
  switch (g_GameState) {
    case GS_INTRO:
      EndIntro();
      break;
    case GS_PLAY:
      if (key == VK_F1) {
        ReturnToGame();
      } else {
        HandleCheatKey(key);
      }
      break;
    case GS_MISSION_BRIEF:
      EndBriefing();
      break;
    case GS_MISSION_END:
      LeaveMissionEnd();
      break;
    case GS_ABOUT:
      if (click && !g_bAboutClickNoted) {
        g_bAboutClickNoted = 1;
      } else {
        LeaveAbout();
      }
      break;
    case GS_EPISODE_END:
      OpenHiScorePage();
      break;
    case GS_HISCORE_ENTRY:
      HandleHiScoreKey(key);
      break;
    default:
      break;
  }
}
