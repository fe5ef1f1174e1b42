// The menus' frame: the six menu actions, the commands of the items, and the pointer's hover.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "frontend/menu_local.h"
#include "render/display.h"
#include "store/hiscores.h"
#include "store/saves.h"
#include "world/input_values.h"
#include "world/sound_hooks.h"

// The links to the rest of the program, copied in by ConnectMenus. UpdateMenu turns the frame's
// flags into a selection and hands the chosen item to RunCommand, which changes settings through
// the pointers here and starts or leaves games through the callbacks. Either can be unset, so they
// are tested before use.
MenuShell g_MenuShell;
int g_HiScoreTableIndex = 0;

namespace {

// A slider clicked at or right of this fraction of the screen's width steps up.
constexpr float kSliderRightFraction = 0.4274f;
// Float steps of 0.05 do not add up exactly: ends are compared with this much slack.
constexpr float kStepSlack = 0.001f;

bool IsSlider(int command) {
  return command == MC_SOUND_VOLUME || command == MC_MUSIC_VOLUME ||
         command == MC_MOUSE_SENSITIVITY || command == MC_JOYSTICK_SENSITIVITY;
}

// Items that Left and Right step as well as Select: the sliders and the controls page's
// device and map rows.
bool IsStepper(int command) {
  return IsSlider(command) || command == MC_CONTROLS_DEVICE || command == MC_CONTROLS_MAP;
}

// Relies on the controls page's commands being consecutive numbers from MC_CONTROLS_DEVICE to
// MC_CONTROLS_RESET.
bool IsControlsRow(int command) {
  return command >= MC_CONTROLS_DEVICE && command <= MC_CONTROLS_RESET;
}

bool GameRunning(RunningGame& game) {
  return g_MenuShell.runningGame && g_MenuShell.runningGame(game);
}

// The static default lets a reference be returned that outlives the call.
const std::string& SavePath() {
  static const std::string kDefault = kSaveFileName;
  return g_MenuShell.savePath.empty() ? kDefault : g_MenuShell.savePath;
}

const std::string& HiScorePath() {
  static const std::string kDefault = kHiScoreFileName;
  return g_MenuShell.hiScorePath.empty() ? kDefault : g_MenuShell.hiScorePath;
}

// Leaving a game past its first mission keeps it in the save file.
void AutosaveRunningGame() {
  RunningGame game;
  // A game in mission 1 is not stored; from mission 2 on, the score kept is the one the mission
  // began with.
  if (!GameRunning(game) || game.mission <= 1) return;
  SaveProgress(game.episode, game.mission, game.skill, game.missionStartScore, SavePath());
}

void SetActionMap(bool game, bool newSearch) {
  if (g_MenuShell.setActionMap) g_MenuShell.setActionMap(game, newSearch);
}

void CloseMenus() { g_pCurrentMenu = nullptr; }

// Back from the current menu; on a root, rootRule opens its last item (the exit question)
// unless that item is a "Back" (the pause menu's "Continue game"), which closes the menus.
void GoBack(bool rootRule) {
  MenuNode* menu = g_pCurrentMenu;
  if (!menu) return;
  // The page's label doubles as its item's text in the main menu, so the title of the table shown
  // last is replaced by the general one.
  if (menu->label.starts_with("High")) menu->label = kHiScoreTitle;
  if (IsControlsPage(*menu)) {
    LeaveControlsPage();
    // The devices are looked for again as the menus come back.
    SetActionMap(false, true);
  }
  g_pCurrentMenu = menu->parent;
  PlayMenuSound(SEG_BUTTON1);
  // A null parent means a root was left. With rootRule the main menu leads to Exit, while the
  // pause menu, whose last item is MC_BACK, stays closed. Both return before the scores are saved.
  if (!g_pCurrentMenu) {
    if (rootRule && menu->ChildCount() > 0) {
      MenuNode* last = menu->Child(menu->ChildCount() - 1);
      if (last->command != MC_BACK) g_pCurrentMenu = last;
    }
    return;
  }
  if (AnyHighScore()) SaveHighScores(HiScorePath());
}

void StartGame(const RunningGame& game, std::uint32_t score) {
  AutosaveRunningGame();
  CloseMenus();
  if (g_MenuShell.startGame) g_MenuShell.startGame(game, score);
}

// Which way a slider moves: Left/Right, else the pointer's side of the screen.
bool SliderUp(const MenuFlags& flags) {
  if (flags.right) return true;
  if (flags.left) return false;
  // Reached for Select without Left or Right. At a width of 640 the border lies at about 273.5: a
  // pointer at 273 steps down, one at 274 up. A width of 0 counts as down.
  return g_ScreenWidth > 0 && g_PointerX / float(g_ScreenWidth) >= kSliderRightFraction;
}

void Relabel(MenuNode& item, int command) {
  item.label = SliderLabel(command);
}

void StepSlider(MenuNode& item, const MenuFlags& flags) {
  const MenuShell& shell = g_MenuShell;
  const bool up = SliderUp(flags);
  switch (item.command) {
    // Runs from -5000 to 0 in ten steps of 500. The clamp catches values off that grid: -200 goes
    // up to 300 and is cut to 0.
    case MC_SOUND_VOLUME:
      if (!shell.soundVolume) return;
      if (up && *shell.soundVolume < 0) *shell.soundVolume += 500;
      if (!up && *shell.soundVolume > -5000) *shell.soundVolume -= 500;
      *shell.soundVolume = std::clamp(*shell.soundVolume, -5000, 0);
      g_SoundHooks.setSoundVolume(*shell.soundVolume);
      PlayMenuSound(SEG_BUTTON1);
      break;
    case MC_MUSIC_VOLUME:
      if (!shell.musicVolume) return;
      // Ten steps of 6553 make 65530, just short of 65535, so 65530 already counts as the top; min
      // cuts a step from 60000, which would give 66553, to 65535.
      if (up && *shell.musicVolume < 65530) *shell.musicVolume = std::min(*shell.musicVolume + 6553, 65535);
      // At 6553 or less nothing is taken off, so a step cannot go below zero.
      if (!up && *shell.musicVolume > 6553) *shell.musicVolume -= 6553;
      g_SoundHooks.setMusicVolume(*shell.musicVolume);
      break;
    case MC_MOUSE_SENSITIVITY:
      if (!shell.mouseSensitivity) return;
      if (up && *shell.mouseSensitivity < 17.0f) *shell.mouseSensitivity += 1.0f;
      if (!up && *shell.mouseSensitivity > 5.0f) *shell.mouseSensitivity -= 1.0f;
      break;
    case MC_JOYSTICK_SENSITIVITY:
      // Right makes the stick stronger: a smaller dead zone.
      if (!shell.joystickSensitivity) return;
      // Kept on its steps of 0.05, so that repeated steps do not drift past the ends.
      if (up && *shell.joystickSensitivity > 0.05f + kStepSlack) *shell.joystickSensitivity -= 0.05f;
      // From 0.25, Left gives about 0.30; times 20 that rounds to 6, and 6 / 20 puts the value
      // back on its grid. The slack keeps a value a hair below 0.5 from stepping on to 0.55.
      if (!up && *shell.joystickSensitivity < 0.5f - kStepSlack) *shell.joystickSensitivity += 0.05f;
      *shell.joystickSensitivity = std::nearbyint(*shell.joystickSensitivity * 20.0f) / 20.0f;
      break;
    default:
      return;
  }
  Relabel(item, item.command);
}

void Toggle(std::int32_t* flag) {
  if (flag) *flag = !*flag;
}

void Invert(float* value) {
  if (value) *value = *value == 1.0f ? -1.0f : 1.0f;
}

void SwitchMode(int command) {
  MenuShell& shell = g_MenuShell;
  if (!shell.fullScreen || !shell.displayMode || !shell.colorDepth) return;
  const bool windowed = command == MC_WINDOWED;
  // Going to a window keeps the stored mode; a mode item gives its own slot and implies full
  // screen.
  const int slot = windowed ? *shell.displayMode : command - MC_MODE_0;
  // A failed switch returns before the settings are written, so they keep their old values.
  if (FAILED(SwitchDisplayMode(windowed ? 0 : 1, slot, *shell.colorDepth))) return;
  *shell.fullScreen = windowed ? 0 : 1;
  *shell.displayMode = slot;
  RelabelFromSettings();
}

void SwitchDepth() {
  MenuShell& shell = g_MenuShell;
  if (!shell.fullScreen || !shell.displayMode || !shell.colorDepth) return;
  const std::int32_t other = *shell.colorDepth ? 0 : 1;
  // In a window the depth is merely stored. In full screen the display has to take it first, and a
  // failure keeps the old value.
  if (*shell.fullScreen && FAILED(SwitchDisplayMode(1, *shell.displayMode, other))) return;
  *shell.colorDepth = other;
  RelabelFromSettings();
}

void OpenLoadGame(MenuNode& menu) {
  g_pCurrentMenu = &menu;
  for (int slot = 0; slot < kSaveSlots && slot < menu.ChildCount(); ++slot)
    SlotLabel(slot, menu.Child(slot)->label, SavePath());
}

void ShowTable(int index) {
  g_HiScoreTableIndex = index;
  ShowHiScoreRows(index + 1, -1, {}, false);
}

void LoadSlotGame(int slot) {
  SavedGame saved;
  // The slot is read before StartGame, whose autosave may write the same file. When LoadSlot
  // fails, the menu stays open.
  if (!LoadSlot(slot, saved, SavePath())) return;
  StartGame({saved.episode, saved.mission, saved.skill, saved.score}, saved.score);
}

void RunCommand(MenuNode& item, const MenuFlags& flags) {
  MenuShell& shell = g_MenuShell;
  const int command = item.command;
  if (command >= MC_SLOT_0 && command < MC_SLOT_0 + kSaveSlots) {
    LoadSlotGame(command - MC_SLOT_0);
    return;
  }
  if (command >= MC_EPISODE_1 && command < MC_EPISODE_1 + 4) {
    const std::uint32_t skill = std::uint32_t(shell.menuSkill ? *shell.menuSkill : 2);
    StartGame({std::uint32_t(command - MC_EPISODE_1 + 1), 1, skill, 0}, 0);
    return;
  }
  if (command == MC_WINDOWED || (command >= MC_MODE_0 && command < MC_MODE_0 + 6)) {
    SwitchMode(command);
    return;
  }
  if (IsSlider(command)) {
    StepSlider(item, flags);
    return;
  }
  if (IsControlsRow(command)) {
    RunControlsCommand(item, SliderUp(flags));
    return;
  }
  switch (command) {
    case MC_NEW_GAME: case MC_OPTIONS: case MC_SOUND_MENU: case MC_VIDEO_MENU:
    case MC_INPUT_MENU: case MC_EXIT: case MC_ENEMIES_INFO: case MC_WEAPONS_INFO:
      // Items and menus are the same node type: opening one makes the item itself the current
      // menu.
      g_pCurrentMenu = &item;
      break;
    case MC_LOAD_GAME:
      OpenLoadGame(item);
      break;
    case MC_HIGH_SCORES:
      g_pCurrentMenu = &item;
      // Loaded from the file at each opening, before the rows are written from the tables.
      LoadHighScores(HiScorePath());
      ShowTable(0);
      break;
    case MC_SCORE_ROW:
      ShowTable((g_HiScoreTableIndex + 1) % kHiScoreTableCount);
      break;
    case MC_ABOUT:
      if (shell.openAbout) shell.openAbout();
      break;
    case MC_VIEW_DEVICES:
    case MC_CONFIG_DEVICES:
      OpenControlsPage(item);
      break;
    case MC_BACK:
      // False, so that the pause menu's Continue game closes the menus instead of opening a root's
      // last item.
      GoBack(false);
      ReleaseMenuWeaponIcon();
      break;
    case MC_SOUND:
      Toggle(shell.soundOn);
      RelabelFromSettings();
      if (shell.soundOn) g_SoundHooks.soundSwitched(*shell.soundOn != 0);
      break;
    case MC_CD_MUSIC: {
      Toggle(shell.cdMusicOn);
      RelabelFromSettings();
      RunningGame game;
      // The hook is called during a game; otherwise just the setting and its label change.
      if (shell.cdMusicOn && GameRunning(game)) g_SoundHooks.musicSwitched(*shell.cdMusicOn != 0);
      break;
    }
    case MC_EXIT_NOW:
      AutosaveRunningGame();
      CloseMenus();
      if (shell.closeWindow) shell.closeWindow();
      break;
    case MC_INVERT_MOUSE:
      Invert(shell.mouseInvert);
      RelabelFromSettings();
      break;
    case MC_INVERT_JOYSTICK:
      Invert(shell.joystickInvert);
      RelabelFromSettings();
      break;
    case MC_COLOR_DEPTH:
      SwitchDepth();
      break;
    case MC_SKILL:
      // Novice and Pro swap; Ace stays Ace.
      if (shell.menuSkill && *shell.menuSkill != 3) *shell.menuSkill = *shell.menuSkill == 1 ? 2 : 1;
      RelabelFromSettings();
      break;
    case MC_TRACK_ORDER:
      Toggle(shell.randomTrackOrder);
      RelabelFromSettings();
      break;
    case MC_FORCE_FEEDBACK:
      Toggle(shell.forceFeedbackOn);
      RelabelFromSettings();
      break;
    case MC_ENEMY_ROW:
      ReleaseMenuEnemyPreview();
      break;
    case MC_WEAPON_ROW:
      ReleaseMenuWeaponIcon();
      break;
    case MC_TO_MAIN_MENU:
      g_pCurrentMenu = g_pMainMenu;
      PlayMenuSound(SEG_BUTTON1);
      // Leaving in the middle of entering a name restores the page's title and saves the scores
      // before the entry is ended.
      if (shell.inHiScoreEntry && shell.inHiScoreEntry()) {
        if (MenuNode* scores = MainMenuItem(MC_HIGH_SCORES)) scores->label = kHiScoreTitle;
        SaveHighScores(HiScorePath());
        if (shell.leaveHiScoreEntry) shell.leaveHiScoreEntry();
      }
      SetActionMap(false, false);
      break;
    case MC_CONTINUE: {
      RunningGame game;
      if (!GameRunning(game)) break;
      if (shell.continueGame) shell.continueGame();
      break;
    }
    default:
      break;
  }
}

// The pointer of the last hover, so that a pointer at rest changes nothing, and the
// display's count of centred pointers then.
float g_LastHoverX = -1, g_LastHoverY = -1;
std::uint32_t g_LastCentred = 0;

// r is the first row's vertical place and s the step between rows, with q the horizontal place, in
// units where the screen spans 2; bw and bh are pixels of a 640x480 screen.
struct ListLayout {
  float r, q, s, bw, bh;
};

ListLayout LayoutOf(int command) {
  switch (command) {
    case MC_LOAD_GAME: return {1.6f, -0.8f, 0.057f, 570, 30};
    // The controls page: rows as high as their step.
    case MC_VIEW_DEVICES:
    // The step of 0.07 is 0.07 * 480 / 2 = 16.8 pixels, hence the height of 17.
    case MC_CONFIG_DEVICES: return {1.6f, -0.8f, 0.07f, 570, 17};
    case MC_HIGH_SCORES: return {1.6f, -0.9f, 0.11f, 570, 40};
    case MC_ENEMIES_INFO: return {1.5f, -0.9f, 0.07f, 250, 30};
    case MC_WEAPONS_INFO: return {1.5f, -0.9f, 0.09f, 280, 30};
    default: return {1.5f, -0.9f, 0.14f, 330, 50};
  }
}

float Nearest(double v) { return float(std::nearbyint(v)); }

bool HidesContinue(const MenuNode& menu) {
  RunningGame game;
  return menu.command == MC_MAIN_MENU && !GameRunning(game);
}

}  // namespace

void ConnectMenus(const MenuShell& shell) { g_MenuShell = shell; }

void PlayMenuSound(int segment) {
  if (g_SoundHooks.soundUp() && g_SoundHooks.soundOn()) g_SoundHooks.playSegment(segment);
}

// Works out where an item lies on a screen of the given size. At 640x480 with no game running, New
// Game is at x 32, y 120, and Load Game one step of 0.14 lower, at 153.6, rounded to 154. A
// missing child or the hidden Continue Game gets an empty box.
MenuBox MenuHitBox(const MenuNode& menu, int child, std::uint32_t width, std::uint32_t height) {
  const double w = width, h = height;
  if (child < 0 || child >= menu.ChildCount()) return {};
  if (menu.kind == 1) {
    const MenuNode& item = *menu.Child(child);
    const double boxWidth = (menu.command == MC_PAUSE_MENU ? 50 : 25) * w / 160;
    return {Nearest((item.x + 1) * w / 2), Nearest((item.y - 1) * h / 2), float(boxWidth),
            float(50 * h / 480)};
  }
  const ListLayout layout = LayoutOf(menu.command);
  const bool skipFirst = HidesContinue(menu);
  const MenuBox sized{0, 0, float(layout.bw * w / 640), float(layout.bh * h / 480)};
  if (child == 0 && skipFirst) return {};
  if (child == menu.ChildCount() - 1 && MenuBackApart(menu.command))
    return {Nearest(0.45 * w), Nearest(0.9 * h), sized.width, sized.height};
  float r = layout.r;
  // Starting at 1 gives New Game the place Continue Game would have.
  for (int i = skipFirst ? 1 : 0; i < child; ++i) r += layout.s;
  return {Nearest((layout.q + 1) * w / 2), Nearest((r - 1) * h / 2), sized.width, sized.height};
}

// Takes the present pointer place as already seen, so the menu keeps its highlight until the
// pointer moves.
void ResetMenuHover() {
  g_LastHoverX = g_PointerX;
  g_LastHoverY = g_PointerY;
  g_LastCentred = g_PointerCentred;
}

void MenuHover(float mx, float my, std::uint32_t width, std::uint32_t height) {
  MenuNode* menu = g_pCurrentMenu;
  // The display put the pointer in the middle (a mode switch, a resized window): where it
  // stands now is no move of the player's.
  if (g_LastCentred != g_PointerCentred) ResetMenuHover();
  // Without this test a resting pointer would pull the highlight back after Up or Down had moved
  // it.
  if (!menu || (mx == g_LastHoverX && my == g_LastHoverY)) return;
  g_LastHoverX = mx;
  g_LastHoverY = my;
  const std::int32_t before = menu->selected;
  // The loop goes on after a hit, so where boxes overlap the later item wins. List rows 50 high
  // with a step of 33.6 do overlap.
  for (int i = 0; i < menu->ChildCount(); ++i)
    if (MenuHitBox(*menu, i, width, height).Holds(mx, my)) menu->selected = i;
  if (menu->selected != before) PlayMenuSound(SEG_BUTTON2);
}

void UpdateMenu() {
  MenuFlags& flags = g_InputValues.menu;
  // Done before the count is taken, so that the selection is checked against the refreshed rows.
  if (g_pCurrentMenu && IsControlsPage(*g_pCurrentMenu)) RefreshControlsPage();
  MenuNode* menu = g_pCurrentMenu;
  if (menu && menu->ChildCount() > 0) {
    const int count = menu->ChildCount();
    const std::int32_t before = menu->selected;
    if (flags.up) menu->selected = menu->selected <= 0 ? count - 1 : menu->selected - 1;
    if (flags.down) menu->selected = menu->selected >= count - 1 ? 0 : menu->selected + 1;
    menu->selected = std::clamp(menu->selected, 0, count - 1);
    MenuNode& item = *menu->Child(menu->selected);
    // Left and Right become a Select here, but keep their own flags, from which SliderUp reads the
    // direction.
    if (IsStepper(item.command) && (flags.left || flags.right)) flags.select = 1;
    if (menu->selected != before) PlayMenuSound(SEG_BUTTON2);
    if (flags.select) {
      PlayMenuSound(SEG_BUTTON1);
      RunCommand(item, flags);
    }
  }
  // RunCommand may have changed or closed the menu, so the global is read again rather than menu.
  if (flags.back && g_pCurrentMenu) GoBack(true);
  if (!g_pCurrentMenu) SetActionMap(true, false);
  flags = {};
}

void ShowHiScoreRows(int episode, int cursorRow, std::string_view typedName, bool cursor) {
  MenuNode* page = MainMenuItem(MC_HIGH_SCORES);
  if (!page || episode < 1 || episode > kHiScoreTableCount) return;
  page->label = HiScoreTitle(episode);
  const std::vector<HiScore>& table = g_HiScores.tables[std::size_t(episode - 1)];
  for (int row = 0; row < kHiScoreRows && row < page->ChildCount(); ++row) {
    const bool filled = std::size_t(row) < table.size();
    std::string text;
    // The row being typed shows the stored score, or 0, with typedName in place of the stored
    // name.
    if (row == cursorRow) {
      HiScore typed{filled ? table[std::size_t(row)].score : 0, 1, std::string(typedName)};
      text = HiScoreRow(row + 1, &typed);
      // Overwrites the character just after the name, so typedName has to be short enough for that
      // column to lie within the row.
      if (cursor) text[kHiScoreNameColumn + typed.name.size()] = '|';
    } else {
      text = HiScoreRow(row + 1, filled ? &table[std::size_t(row)] : nullptr);
    }
    page->Child(row)->label = std::move(text);
  }
  // Moves the highlight to the typed row; a cursorRow of -1 leaves it where it was.
  if (cursorRow >= 0 && cursorRow < page->ChildCount()) page->selected = cursorRow;
}

void ReleaseMenuPreviews() {
  ReleaseMenuWeaponIcon();
  ReleaseMenuEnemyPreview();
}
