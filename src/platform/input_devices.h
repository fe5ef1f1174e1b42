// The player's input devices: the keyboard and mouse of the game window, game controllers
// (read through the system's controller layout and its mapping database, so common pads
// work without setup) and any other joystick, picked up and dropped as they are plugged in
// and out. Every device keeps its own buffer of events, taken by the game once a frame;
// devices that can push back (force-feedback effects, or only rumble motors) say so.
//
// All of it runs on the game's one thread and never waits. A device that is unplugged
// vanishes from the list at the next poll, with whatever it still had buffered.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class InputDeviceKind : std::uint8_t { Keyboard, Mouse, Controller, Joystick };
inline constexpr int kInputDeviceKindCount = 4;

// A device's controls. Hats are four direction switches per hat; axes of controllers and
// joysticks are sticks, those of the mouse its motion and wheel.
enum class ControlType : std::uint8_t { None, Key, Button, Axis, Hat };

struct InputControl {
  ControlType type = ControlType::None;
  // Key: the key's position code (0 to kKeyCodeCount − 1, independent of the layout).
  // Button and Axis: by kind, the numbers below. Hat: hat × 4 + direction (HAT_UP ...).
  std::uint16_t index = 0;
  friend bool operator==(const InputControl&, const InputControl&) = default;
};

inline constexpr int kKeyCodeCount = 512;
// The position codes of the keys the game's default controls use.
enum KeyCode : std::uint16_t {
  KEY_V = 25, KEY_W = 26, KEY_RETURN = 40, KEY_ESCAPE = 41, KEY_SPACE = 44, KEY_F1 = 58,
  KEY_PAUSE = 72, KEY_RIGHT = 79, KEY_LEFT = 80, KEY_DOWN = 81, KEY_UP = 82, KEY_KP_ENTER = 88,
  KEY_KP_2 = 90, KEY_KP_4 = 92, KEY_KP_6 = 94, KEY_KP_8 = 96
};

// Mouse buttons (left, right, middle, then the side buttons) and axes.
inline constexpr int kMouseButtonCount = 5;
enum MouseAxis : std::uint16_t { MOUSE_X, MOUSE_Y, MOUSE_WHEEL, MOUSE_AXIS_COUNT };

// Controller buttons in the controller layout's order; the two triggers count as buttons,
// pressed beyond half their travel.
enum ControllerButton : std::uint16_t {
  PAD_A, PAD_B, PAD_X, PAD_Y, PAD_BACK, PAD_GUIDE, PAD_START, PAD_LEFT_STICK, PAD_RIGHT_STICK,
  PAD_LEFT_SHOULDER, PAD_RIGHT_SHOULDER, PAD_DPAD_UP, PAD_DPAD_DOWN, PAD_DPAD_LEFT,
  PAD_DPAD_RIGHT, PAD_MISC1, PAD_PADDLE1, PAD_PADDLE2, PAD_PADDLE3, PAD_PADDLE4, PAD_TOUCHPAD,
  PAD_LEFT_TRIGGER, PAD_RIGHT_TRIGGER, PAD_BUTTON_COUNT
};
enum ControllerAxis : std::uint16_t { PAD_LEFT_X, PAD_LEFT_Y, PAD_RIGHT_X, PAD_RIGHT_Y, PAD_AXIS_COUNT };

// Plain joysticks: the controls beyond these are not read.
inline constexpr int kJoystickButtonCount = 128, kJoystickAxisCount = 16, kJoystickHatCount = 4;
enum HatDirection : std::uint16_t { HAT_UP, HAT_RIGHT, HAT_DOWN, HAT_LEFT };

// Values of key, button and hat events.
inline constexpr std::int32_t kControlPressed = 0x80, kControlReleased = 0;
// Sticks report −10 (left, up) to +10 (right, down); an event comes only when that value
// changes.
inline constexpr std::int32_t kStickRange = 10;

struct InputEvent {
  InputControl control;
  // Keys, buttons, hats: kControlPressed or kControlReleased. Sticks: −10 to 10. Mouse X
  // and Y: motion in pixels, positive right and down; wheel: notches, positive away from
  // the player. Motion that comes faster than it is taken adds up in one event.
  std::int32_t value = 0;
  // Mouse X and Y: where the pointer now is over the window, 0 to 1 of its width and
  // height; −1 when the motion came from no window of the game.
  float pointerX = -1.0f;
  float pointerY = -1.0f;
};

// What a device can push back with: nothing, two rumble motors, or shaped effects.
enum class ForceSupport : std::uint8_t { None, Rumble, Effects };

struct InputDeviceInfo {
  // The keyboard is 0 and the mouse 1; every controller or joystick plugged in gets a new
  // number, never used again while the program runs.
  std::int32_t id = -1;
  InputDeviceKind kind = InputDeviceKind::Keyboard;
  std::string name;
  ForceSupport force = ForceSupport::None;
};

inline constexpr int kMaxInputDevices = 20;
inline constexpr int kInputBufferSize = 16;
inline constexpr std::int32_t kKeyboardDevice = 0, kMouseDevice = 1;

// Starts listening: the keyboard and mouse, and every controller and joystick plugged in.
// False only when no input can be had at all (the system gives the game no events); a
// machine without controllers or force feedback is no failure.
bool OpenInputDevices();
// Closes every device. Safe to call when nothing is open.
void CloseInputDevices();
// The device search: every controller and joystick closed and opened again as they are
// plugged in now. All buffers are emptied.
void SearchInputDevices();
// Takes the system's pending events into the buffers and picks up the devices plugged in
// or out since the last call. Called once a frame before the buffers are read.
void PollInputDevices();
// Keyboard, mouse, then the controllers and joysticks in the order they came, at most 20.
// Valid until the next poll or search.
const std::vector<InputDeviceInfo>& InputDevices();
// Changes whenever the list does.
std::uint32_t InputDeviceGeneration();
// Moves up to out.size() of the device's buffered events into out, oldest first, and
// returns how many. A buffer holds 16 events; when more come before they are taken, the
// oldest are lost.
int TakeInputEvents(std::int32_t device, std::span<InputEvent> out);
// Empties every buffer (the devices are let go of and taken again).
void FlushInputEvents();
// The mouse reports bare motion and the system pointer is held in the window (a mission
// being played), or the pointer moves freely (a menu is up).
void SetRelativeMouse(bool relative);

// Names of keyboard keys as the bindings file writes them: the system's key names with
// blanks as underscores ("Left", "Keypad_4", "Space"), "Key_<code>" for keys without a name
// of their own.
std::string KeyName(int key);
// The key of a name (any case); −1 when there is none.
int KeyFromName(std::string_view name);

// Force feedback. Levels run to 32767; lengths and times are milliseconds.
enum class ForceKind : std::uint8_t { Square, Sine, Ramp, Constant };
struct ForceEffect {
  ForceKind kind = ForceKind::Constant;
  std::uint16_t delayMs = 0, lengthMs = 0;
  std::int16_t level = 0;      // constant force, wave magnitude, or the ramp's start
  std::int16_t endLevel = 0;   // the ramp's end
  std::uint16_t periodMs = 0;  // waves
  std::uint16_t attackMs = 0, attackLevel = 0, fadeMs = 0, fadeLevel = 0;
  // Where the push comes from: hundredths of a degree clockwise from straight ahead of the
  // player, so 0 shoves the stick back toward the player.
  std::uint16_t direction = 0;
};
// Makes the effect on a device with shaped effects: its handle, or −1 when the device
// cannot play effects of that kind.
int CreateDeviceEffect(std::int32_t device, const ForceEffect& effect);
// Starts one made effect once; false when the device refused.
bool StartDeviceEffect(std::int32_t device, int effect);
// Stops everything the device plays, effects and motors.
void StopDeviceEffects(std::int32_t device);
// Releases every effect made on the device.
void DestroyDeviceEffects(std::int32_t device);
// Runs the two motors (0 to 65535, the low-frequency one first) for lengthMs, replacing
// whatever they were doing; false when the device has no motors.
bool RumbleInputDevice(std::int32_t device, std::uint16_t low, std::uint16_t high, std::uint32_t lengthMs);
