// The shell's ties to input: the settings and questions input reads, the menus it opens,
// and the reading of the devices at the start of every frame.
#include "app/hiscore_page.h"
#include "app/settings.h"
#include "app/shell_local.h"
#include "audio/sound_fx.h"
#include "world/sound_hooks.h"
#include "input/input.h"
#include "world/guns.h"
#include "world/input_values.h"

namespace {

// "Display game menu": the main menu over whatever was on, from play or from the
// high-score page, which it leaves as Escape would.
void OpenMainMenuFromGame() {
  PlaySegment(SEG_BUTTON1);
  if (g_GameState == GS_HISCORE_ENTRY) {
    g_HiScorePage.title = kHiScoreTitle;
    if (MenuNode* page = MainMenuItem(MC_HIGH_SCORES)) page->label = kHiScoreTitle;
    SaveHighScores(g_GameFiles.hiScores);
  }
  g_pCurrentMenu = g_pMainMenu;
  g_GameState = GS_PLAY;
}

// "Quit game": the pause menu over the mission.
void OpenPauseMenu() {
  PlaySegment(SEG_BUTTON1);
  g_pCurrentMenu = g_pInGameMenu;
}

// The screens that wait for any key; a controller has none, so any of its buttons does.
bool WaitsForAnyKey(std::int32_t state) {
  switch (state) {
    case GS_INTRO:
    case GS_MISSION_BRIEF:
    case GS_MISSION_END:
    case GS_ABOUT:
    case GS_EPISODE_END:
      return true;
    default:
      return false;
  }
}

}  // namespace

void ConnectShellInput() {
  InputShell shell;
  shell.mouseSensitivity = &g_Settings.mouseSensitivity;
  shell.joystickSensitivity = &g_Settings.joystickSensitivity;
  shell.mouseInvert = &g_Settings.mouseInvert;
  shell.joystickInvert = &g_Settings.joystickInvert;
  shell.forceFeedbackOn = &g_Settings.forceFeedbackOn;
  shell.menuShown = [] { return g_pCurrentMenu != nullptr; };
  shell.pointerShown = [] { return g_pCurrentMenu != nullptr || g_GameState == GS_EPISODE_END; };
  shell.playing = [] { return g_GameState == GS_PLAY && !g_pCurrentMenu; };
  shell.gunHidden = [] { return g_pShip && !g_pShip->visible; };
  shell.nextGun = NextGun;
  shell.openMainMenu = OpenMainMenuFromGame;
  shell.openPauseMenu = OpenPauseMenu;
  ConnectInput(shell);
  g_WorldInput.PlayForceEffect = PlayForceEffect;
}

void ReadFrameInput() {
  const std::int32_t state = g_GameState;
  switch (state) {
    case GS_PLAY:
    case GS_MISSION_END:
    case GS_EPISODE_END:
    case GS_HISCORE_ENTRY:
      ReadInput();
      break;
    case GS_INTRO:
    case GS_MISSION_BRIEF:
    case GS_ABOUT:
      ReadButtonPresses();
      break;
    default:
      return;
  }
  if (g_GameState == state && WaitsForAnyKey(state) && PadButtonPressed()) HandleStateKey(0, false);
}
