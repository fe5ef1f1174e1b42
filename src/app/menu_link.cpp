// The shell's ties to the menus: the settings and states the menus read and change, the
// menu frame, and the menu pages drawn for the scene.
#include "app/hiscore_page.h"
#include "app/settings.h"
#include "app/shell_local.h"
#include "audio/music.h"
#include "frontend/menu.h"
#include "input/input.h"
#include "render/display.h"
#include "render/font.h"
#include "render/menu_draw.h"
#include "world/game.h"

namespace {

// Returns false and leaves game untouched when no mission is loaded. The score handed out is the
// one the mission began with, not the current one in g_Campaign.score.
bool RunningGameOf(RunningGame& game) {
  if (!g_bGameInProgress) return false;
  game.episode = std::uint32_t(g_Campaign.episode);
  game.mission = std::uint32_t(g_Campaign.mission);
  game.skill = std::uint32_t(g_Campaign.skill);
  game.missionStartScore = std::uint32_t(g_Rules.missionStartScore);
  return true;
}

// Takes the score from its own parameter and never reads game.missionStartScore. The campaign must
// be filled in before BeginMission(0), because advance 0 builds whichever mission g_Campaign names
// at that moment.
void StartGame(const RunningGame& game, std::uint32_t score) {
  g_Campaign.episode = std::int32_t(game.episode);
  g_Campaign.mission = std::int32_t(game.mission);
  g_Campaign.skill = std::int32_t(game.skill);
  g_Campaign.score = std::int32_t(score);
  // New Game and Load Game start with this score also as the mission's start score, which
  // the mission start (advance 0) then keeps.
  g_Rules.missionStartScore = std::int32_t(score);
  BeginMission(0);
}

// "Exit to Windows": the picture goes back to a window (the full-screen choice stays for the
// next start) and the window closes.
void CloseGameWindow() {
  StopCd();
  const std::int32_t fullScreen = g_Settings.fullScreen;
  if (fullScreen) SwitchDisplayMode(0, g_Settings.displayMode, g_Settings.colorDepth);
  // StopShell writes g_Settings to the file after the main loop ends, so the value put back here
  // is the one the next start reads.
  g_Settings.fullScreen = fullScreen;
  // g_pWindow is null before StartShell and after StopShell.
  if (g_pWindow) g_pWindow->Post(WM_CLOSE);
}

// Joins the names of the controls bound to an action on one kind of device: two controls named A
// and B give "A, B", and no controls give an empty string.
std::string ControlsText(int map, int action, int kind) {
  std::string text;
  for (const InputControl& control : ActionControls(ActionMapId(map), action, InputDeviceKind(kind))) {
    if (!text.empty()) text += ", ";
    text += ControlName(InputDeviceKind(kind), control);
  }
  return text;
}

// Translates the input side's capture state into the menu's own enum. kind is written in every
// state, Idle included; a state without a case of its own also reads as Idle.
ControlsCapture CaptureOf(int& kind) {
  const CaptureResult result = CaptureStatus();
  kind = int(result.kind);
  switch (result.state) {
    case CaptureState::Waiting: return ControlsCapture::Waiting;
    case CaptureState::Done: return ControlsCapture::Done;
    case CaptureState::Cancelled: return ControlsCapture::Cancelled;
    case CaptureState::Idle: break;
  }
  return ControlsCapture::Idle;
}

// The controls page reads and changes the bindings of input.
ControlsLink InputControlsLink() {
  // Maps, actions and device kinds cross this link as plain ints, and the casts back to the input
  // enums happen in these callbacks. A renumbered enum therefore needs no change here, as long as
  // the menu passes back numbers of the same enums.
  ControlsLink link;
  link.devices = [] {
    std::vector<ControlsDevice> devices;
    for (const InputDeviceInfo& device : InputDevices()) devices.push_back({device.name, int(device.kind)});
    return devices;
  };
  link.actionCount = [](int map) { return ActionCount(ActionMapId(map)); };
  link.actionName = [](int map, int action) { return std::string(ActionAt(ActionMapId(map), action).name); };
  link.actionControls = ControlsText;
  link.actionFixed = [](int map, int action, int kind) {
    return IsActionFixed(ActionMapId(map), action, InputDeviceKind(kind));
  };
  link.beginCapture = [](int map, int action) { BeginCapture(ActionMapId(map), action, 0); };
  link.cancelCapture = CancelCapture;
  link.captureStatus = CaptureOf;
  link.resetBindings = [] { ResetBindings(); };
  link.saveBindings = [] { SaveBindings(); };
  return link;
}

// Hover is worked out while drawing, from the pointer and screen size of that moment. Both ways of
// showing the pointer, over a menu page and over the world, come through here.
void DrawPointer(Device& device) {
  MenuHover(g_PointerX, g_PointerY, g_ScreenWidth, g_ScreenHeight);
  DrawMenuPointer(device);
}

}  // namespace

// The menus get pointers into g_Settings, so a change made there takes effect in place and is what
// StopShell later saves.
void ConnectShellMenus() {
  MenuShell shell;
  Settings& s = g_Settings;
  shell.fullScreen = &s.fullScreen;
  shell.colorDepth = &s.colorDepth;
  shell.displayMode = &s.displayMode;
  shell.soundOn = &s.soundOn;
  shell.soundVolume = &s.soundVolume;
  shell.cdMusicOn = &s.cdMusicOn;
  shell.musicVolume = &s.musicVolume;
  shell.randomTrackOrder = &s.randomTrackOrder;
  shell.menuSkill = &s.menuSkill;
  shell.mouseSensitivity = &s.mouseSensitivity;
  shell.mouseInvert = &s.mouseInvert;
  shell.joystickSensitivity = &s.joystickSensitivity;
  shell.forceFeedbackOn = &s.forceFeedbackOn;
  shell.joystickInvert = &s.joystickInvert;
  shell.runningGame = RunningGameOf;
  shell.startGame = StartGame;
  // "Continue Game" keeps the running game's skill: the menu's choice goes back to it.
  shell.continueGame = [] {
    g_Settings.menuSkill = g_Campaign.skill;
    ReturnToGame();
  };
  shell.setActionMap = [](bool game, bool newSearch) {
    SetActionMap(game ? ACTION_MAP_GAME : ACTION_MAP_MENU, newSearch);
  };
  shell.openAbout = OpenAboutScreen;
  shell.controls = InputControlsLink();
  shell.closeWindow = CloseGameWindow;
  shell.inHiScoreEntry = [] { return g_GameState == GS_HISCORE_ENTRY; };
  shell.leaveHiScoreEntry = [] { g_GameState = GS_PLAY; };
  shell.hiScorePath = g_GameFiles.hiScores;
  shell.savePath = g_GameFiles.saves;
  ConnectMenus(shell);
  BuildMenus();
  // A hook that was plugged in earlier is kept.
  if (!g_ShellHooks.updateMenu) g_ShellHooks.updateMenu = UpdateMenu;
}

void DisconnectShellMenus() {
  using Update = void (*)();
  // target gives null unless the hook holds a plain function pointer, so a lambda or an already
  // empty hook is left alone. Only the UpdateMenu set by ConnectShellMenus is cleared, which also
  // makes a second call harmless at this step.
  if (const Update* update = g_ShellHooks.updateMenu.target<Update>(); update && *update == UpdateMenu)
    g_ShellHooks.updateMenu = nullptr;
  ReleaseMenuPreviews();
  DestroyMenus();
}

void DrawCurrentMenuPage() {
  if (!g_pCurrentMenu) return;
  // ViewOfMenu is lent this vector, which has to stay alive until the drawing call returns.
  std::vector<MenuItemView> items;
  DrawMenuPage(ViewOfMenu(*g_pCurrentMenu, items), g_AppTimer.GetAppTime(), DrawPointer);
}

void DrawPauseOverlay(Device& device) {
  // The null test is needed beside the comparison: with both pointers null they would compare
  // equal, and the dereference below would fail.
  if (!g_pCurrentMenu || g_pCurrentMenu != g_pInGameMenu) return;
  std::vector<MenuItemView> items;
  DrawMenuOverlay(&device, g_pFontTitle.get(), g_pFontBody.get(),
                  ViewOfMenu(*g_pCurrentMenu, items), g_AppTimer.GetAppTime());
  FlushText();
}

void DrawMenuPointerOverWorld(Device& device) {
  // Unlike DrawPauseOverlay, this accepts whichever menu is current, not just the in-game one.
  if (g_pCurrentMenu) DrawPointer(device);
}
