// Input: the two action maps, the player's bindings, the per-frame reading of every device
// into g_InputValues (world/input_values.h), the data of the controls screen and the
// recoil felt on controllers.
//
// Every control the player can press is bound, per action map and per kind of device, to
// one action number; events are read as actions of the active map. Exactly one map is
// active: the game map while a mission is played, the menu map while a menu is up.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"
#include "platform/input_devices.h"

enum ActionMapId : int { ACTION_MAP_GAME, ACTION_MAP_MENU, ACTION_MAP_COUNT };

// Action numbers. Events are dispatched by these; the controls screen lists the actions
// by map (ActionCount, ActionAt).
enum ActionNumber : int {
  ACT_TURN = 1,             // game: stick, left/right
  ACT_MOVE = 2,             // game: stick, up/down
  ACT_MOUSE_X = 4,          // both maps: mouse, left/right
  ACT_MOUSE_Y = 5,          // both maps: mouse, up/down
  ACT_TURN_LEFT = 7,        // game: held keys
  ACT_TURN_RIGHT = 8,
  ACT_TURN_UP = 9,
  ACT_TURN_DOWN = 10,
  ACT_FIRE = 11,
  ACT_CHANGE_VIEW = 12,
  ACT_CHANGE_WEAPON = 14,
  ACT_GAME_MENU = 15,
  ACT_QUIT_GAME = 16,       // opens the pause menu
  ACT_PAUSE = 17,
  ACT_MENU_LEFT_RIGHT = 18,  // menu: stick, not used
  ACT_MENU_UP_DOWN = 19,     // menu: stick, steps the highlight
  ACT_MENU_WHEEL = 20,
  ACT_MENU_UP = 21,
  ACT_MENU_DOWN = 22,
  ACT_MENU_LEFT = 23,
  ACT_MENU_RIGHT = 24,
  ACT_MENU_SELECT = 25,
  ACT_MENU_BACK = 26,
};

// Buttons are pressed and released (keys, buttons, hat directions); axes move (sticks,
// mouse motion and wheel).
enum class ActionShape : std::uint8_t { Button, Axis };

struct InputAction {
  std::int32_t number = 0;
  std::string_view name;  // as the controls screen shows it
  ActionShape shape = ActionShape::Button;
};

// How input reaches the shell, made before InitInput. The settings are read in place at
// every use (the shell keeps them in its settings file); a null one reads as its default.
// The questions and actions are asked while events are dispatched, so an action sees what
// the ones before it in the same frame did; an empty one answers false or does nothing.
struct InputShell {
  const float* mouseSensitivity = nullptr;     // 5 to 17
  const float* joystickSensitivity = nullptr;  // 0.05 to 0.5: the dead zone; smaller is faster
  const float* mouseInvert = nullptr;          // −1 off, 1 on
  const float* joystickInvert = nullptr;
  const std::int32_t* forceFeedbackOn = nullptr;
  std::function<bool()> menuShown;     // a menu is current
  std::function<bool()> pointerShown;  // the pointer moves, not the gun: a menu or the episode end
  std::function<bool()> playing;       // a mission is played with no menu up: guns may change
  std::function<bool()> gunHidden;     // the gun platform is hidden: aim and fire read as zero
  std::function<void()> nextGun;
  // The shell's side of opening the main menu ("Display game menu") or the pause menu
  // ("Quit game"); input itself then makes the menu map active.
  std::function<void()> openMainMenu;
  std::function<void()> openPauseMenu;
};
void ConnectInput(const InputShell& shell);

// The player's bindings, in the working directory.
inline constexpr char kBindingsFileName[] = "FlaktonControls.txt";

// Starts the devices, reads the bindings file (a missing or damaged one leaves the
// defaults), makes the game map active with a device search and prepares the recoil
// effects of the first force-feedback device. E_FAIL only when no input can be read at all.
HRESULT InitInput(const std::string& bindingsPath = kBindingsFileName);
// Stops every effect and closes the devices. Safe to call more than once.
void ShutdownInput();

// Makes the map active. Either way whatever the devices still held is dropped, held keys
// and buttons count as released and running effects stop when the menu map comes. A new
// search closes and opens every controller and joystick again and reloads the effects.
void SetActionMap(ActionMapId map, bool newSearch);
ActionMapId ActiveActionMap();

// Once a frame while the game runs, before the world and the menu update: takes every
// device's buffered events (10 at most per device, 10 devices at most) as actions of the
// active map and writes g_InputValues; moves the display's pointer while it is shown.
// Never waits; a device that was unplugged is dropped with its events.
void ReadInput();
// For the screens whose frame reads no actions (the intro, the briefing, the about
// screen): empties every device's buffer, noting only the buttons pressed.
void ReadButtonPresses();
// Whether a controller or joystick button (or hat) went down in the last reading. A
// controller has no keys: the screens waiting for any key take this for one.
bool PadButtonPressed();

// The controls screen's data. Devices: InputDevices() of platform/input_devices.h.
inline constexpr int kMaxControlsPerAction = 4;
int ActionCount(ActionMapId map);
InputAction ActionAt(ActionMapId map, int index);
// The controls working the action on a kind of device, primary first.
std::span<const InputControl> ActionControls(ActionMapId map, int index, InputDeviceKind kind);
// A fixed action keeps its controls on that kind: the player cannot change them, nor take
// them for another action.
bool IsActionFixed(ActionMapId map, int index, InputDeviceKind kind);
// "Left", "Keypad 4", "Left button", "A", "Button 3", "Hat 0 up", ...
std::string ControlName(InputDeviceKind kind, const InputControl& control);

// Capturing: the next control of the right shape pressed (or moved well past its middle)
// on any device is bound to the action on that device's kind, in place of its slot-th
// control (0 the primary; past the last, added). The control leaves any other action of the
// map on that kind; the controls of fixed actions are not taken. Escape on the keyboard
// cancels. While a capture waits, the devices' events go to it and to nothing else. The
// bindings file is written when a capture completes.
enum class CaptureState : std::uint8_t { Idle, Waiting, Done, Cancelled };
struct CaptureResult {
  CaptureState state = CaptureState::Idle;
  InputDeviceKind kind = InputDeviceKind::Keyboard;
  InputControl control;
};
void BeginCapture(ActionMapId map, int index, int slot);
void CancelCapture();
CaptureResult CaptureStatus();

// Back to the default controls, written to the bindings file at once.
HRESULT ResetBindings();
// Writes the bindings file (a new file beside it, then a rename). A file the player made
// read-only is left alone: failures never stop the game, the bindings stay as they are.
HRESULT SaveBindings();

// Force feedback. The recoil sets are made on the first device of the list that can push
// back; a device with only rumble motors plays each set as a rumble of its strength and
// length. Effects stop when the game pauses, a menu comes and the mission ends.
void LoadForceEffects();
// A volley with set 0 to 4: whatever still runs stops and the set starts. Nothing without a
// force-feedback device or with the player's setting off.
void PlayForceEffect(int set);
void StopForceEffects();
void ReleaseForceEffects();
// The device the sets play on, or −1.
std::int32_t ForceFeedbackDevice();
