// The front end: one tree of menu nodes (the main menu with its sub-menus, and the pause
// menu), built once at start-up from the constant tree in menu_tree.cpp, and the commands
// its items run. After the build the menus only rewrite labels (toggles, sliders, the
// display-mode marks, save and score rows) and move g_pCurrentMenu around.
//
// The shell owns the game's states and devices; the menus reach them through MenuShell,
// the sounds through world's g_SoundHooks, the menu actions through g_InputValues.menu
// (which UpdateMenu clears at its end) and the pointer through the display's g_PointerX/Y.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "render/menu_draw.h"

inline constexpr int kMenuMaxChildren = 25;
inline constexpr std::size_t kMenuMaxLabel = 127;

// Menu and item commands; a menu node carries the command of the item that opens it.
enum MenuCommand : int {
  MC_MAIN_MENU = 1,
  MC_NEW_GAME = 2,
  MC_LOAD_GAME = 3,
  MC_OPTIONS = 5,
  MC_HIGH_SCORES = 6,
  MC_ABOUT = 7,
  MC_SOUND_MENU = 8,
  MC_VIDEO_MENU = 9,
  MC_INPUT_MENU = 10,
  MC_VIEW_DEVICES = 11,
  MC_CONFIG_DEVICES = 12,
  MC_EPISODE_1 = 13,  // .. 16 the Xmas pack
  MC_WINDOWED = 17,
  MC_MODE_0 = 18,     // .. 23: the six full-screen sizes
  MC_BACK = 24,
  MC_SOUND = 25,
  MC_CD_MUSIC = 26,
  MC_EXIT_NOW = 29,
  MC_EXIT = 30,
  MC_INVERT_MOUSE = 31,
  MC_SLOT_0 = 32,     // .. 51: the twenty save slots
  MC_SCORE_ROW = 53,
  MC_COLOR_DEPTH = 54,
  MC_SKILL = 55,
  MC_SOUND_VOLUME = 56,
  MC_MUSIC_VOLUME = 57,
  MC_TRACK_ORDER = 58,
  MC_MOUSE_SENSITIVITY = 59,
  MC_ENEMIES_INFO = 60,
  MC_WEAPONS_INFO = 61,
  MC_ENEMY_ROW = 62,
  MC_WEAPON_ROW = 63,
  MC_PAUSE_MENU = 64,
  MC_TO_MAIN_MENU = 65,
  MC_CONTINUE = 66,
  MC_JOYSTICK_SENSITIVITY = 67,
  MC_FORCE_FEEDBACK = 68,
  MC_INVERT_JOYSTICK = 69,
  // The rows of the controls page ("View Devices", "Config Devices").
  MC_CONTROLS_DEVICE = 70,
  MC_CONTROLS_MAP = 71,
  MC_CONTROLS_ACTION = 72,
  MC_CONTROLS_RESET = 73,
};

struct MenuNode {
  std::string label;
  std::string detail;  // a second column: the controls of an action on the controls page
  std::int32_t command = 0;
  std::int32_t kind = 0;  // 0 a list, 1 each child at its own x, y
  // Normalised screen units: x −1 left .. +1 right, y 1 top .. 3 bottom. The title of a
  // list menu, the item of a placed one.
  float x = 0, y = 0;
  MenuNode* parent = nullptr;
  std::vector<std::unique_ptr<MenuNode>> children;
  std::int32_t selected = 0;

  int ChildCount() const { return static_cast<int>(children.size()); }
  MenuNode* Child(int i) const { return children[static_cast<std::size_t>(i)].get(); }
};

extern MenuNode* g_pCurrentMenu;  // null while a mission is played
extern MenuNode* g_pMainMenu;
extern MenuNode* g_pInGameMenu;   // "Game paused"

// A game being played behind the menus, as the autosave and the skill item need it.
struct RunningGame {
  std::uint32_t episode = 0, mission = 0, skill = 0;
  std::uint32_t missionStartScore = 0;
};

// The controls page's view of input, filled by the shell. Maps: 0 the game's, 1 the menus'.
// Device kinds: 0 keyboard, 1 mouse, 2 controller, 3 joystick. Actions by their index in
// the map. An empty function reads as nothing there.
struct ControlsDevice {
  std::string name;
  int kind = 0;
};
enum class ControlsCapture { Idle, Waiting, Done, Cancelled };
struct ControlsLink {
  std::function<std::vector<ControlsDevice>()> devices;
  std::function<int(int map)> actionCount;
  std::function<std::string(int map, int action)> actionName;
  // The controls working the action on that kind, as the player reads them.
  std::function<std::string(int map, int action, int kind)> actionControls;
  std::function<bool(int map, int action, int kind)> actionFixed;
  // The next control pressed on any device becomes the action's first one on that
  // device's kind; the bindings file is written when it does.
  std::function<void(int map, int action)> beginCapture;
  std::function<void()> cancelCapture;
  // A done capture gives the kind of device it took the control from.
  std::function<ControlsCapture(int& kind)> captureStatus;
  std::function<void()> resetBindings;  // the defaults, written at once
  std::function<void()> saveBindings;
};

// What the menus ask of the shell. The settings are read and written in place; a null
// pointer or an empty function does nothing.
struct MenuShell {
  std::int32_t* fullScreen = nullptr;
  std::int32_t* colorDepth = nullptr;   // 0 16 bits, 1 32 bits
  std::int32_t* displayMode = nullptr;  // full-screen size 0..5
  std::int32_t* soundOn = nullptr;
  std::int32_t* soundVolume = nullptr;  // −5000..0
  std::int32_t* cdMusicOn = nullptr;
  std::int32_t* musicVolume = nullptr;  // 0..65535
  std::int32_t* randomTrackOrder = nullptr;
  std::int32_t* menuSkill = nullptr;    // 1 Novice, 2 Pro, 3 Ace
  float* mouseSensitivity = nullptr;    // 5..17
  float* mouseInvert = nullptr;         // −1 off, 1 on
  float* joystickSensitivity = nullptr; // 0.05..0.5
  std::int32_t* forceFeedbackOn = nullptr;
  float* joystickInvert = nullptr;
  // True with the game filled in while a game runs behind the menus.
  std::function<bool(RunningGame&)> runningGame;
  // The menus closed and this game started at its mission, through the mission's start.
  std::function<void(const RunningGame&, std::uint32_t score)> startGame;
  // Back to the running game (F1 and "Continue Game").
  std::function<void()> continueGame;
  // The game action map (true) or the menu's, with a new device search or not.
  std::function<void(bool game, bool newSearch)> setActionMap;
  std::function<void()> openAbout;
  // The controls page ("View Devices" shows, "Config Devices" also changes).
  ControlsLink controls;
  // "Exit to Windows": the window is closed.
  std::function<void()> closeWindow;
  // The high-score name entry is open (state GS_HISCORE_ENTRY), and leaving it.
  std::function<bool()> inHiScoreEntry;
  std::function<void()> leaveHiScoreEntry;
  // The high-score file (empty: the default name in the working directory).
  std::string hiScorePath;
  std::string savePath;
};
void ConnectMenus(const MenuShell& shell);

// Builds both trees; labels of toggles and sliders from the settings.
void BuildMenus();
void DestroyMenus();
// One frame while a menu is current: the six flags, then cleared.
void UpdateMenu();
// Sets `selected` of the current menu from the pointer at pixel (mx, my) of a W × H screen;
// nothing while the pointer has not moved. Plays "BUTTON2" when the highlight moved.
void MenuHover(float mx, float my, std::uint32_t width, std::uint32_t height);

// A hit box in pixels; a child is hit strictly inside it.
struct MenuBox {
  float left = 0, top = 0, width = 0, height = 0;
  bool Holds(float mx, float my) const {
    return left < mx && mx < left + width && top < my && my < top + height;
  }
};
// Child i's box on the menu; zero size for the main menu's "Continue Game" while no game runs.
MenuBox MenuHitBox(const MenuNode& menu, int child, std::uint32_t width, std::uint32_t height);

// The node of the main menu's item with the command (High Scores, Load Game ...).
MenuNode* MainMenuItem(int command);
// The label texts the settings give.
std::string SliderLabel(int command);
// Every label the settings decide, after the shell changed them (the skill on F1, the
// display mode on Alt+Enter).
void RelabelMenus();
// The High Scores page shows the episode's table (1..4): title and ten rows; a row of
// `cursorRow` gets the player's typed name with the cursor after it and the highlight.
void ShowHiScoreRows(int episode, int cursorRow, std::string_view typedName, bool cursor);
// The menu as the page drawing reads it.
MenuView ViewOfMenu(const MenuNode& menu, std::vector<MenuItemView>& items);
// The preview of the info pages (enemy model, weapon icon) is released: the page makes the
// one of the highlighted entry on its next frame.
void ReleaseMenuPreviews();
