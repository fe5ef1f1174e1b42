// Start-up, the active map and the reading of every device into the frame's input values.
#include <algorithm>
#include <array>

#include "input/input_local.h"
#include "render/display.h"
#include "world/input_values.h"

InputShell g_InputShell;

namespace {

constexpr int kDevicesRead = 10;
constexpr int kEventsPerRead = 10;
constexpr float kMouseScale = 0.022f;
// The menu stick steps the highlight once each time it goes this far out.
constexpr float kMenuStep = 0.2f;
// The pointer image is 15 pixels square; it stays whole on the screen.
constexpr float kPointerSize = 15.0f;

// What one device last said: the two axes as amounts on each side, and what it holds.
// Held controls are kept per device, so that one unplugged lets go of what it held.
struct DeviceAmounts {
  std::int32_t id = -1;
  InputDeviceKind kind = InputDeviceKind::Keyboard;
  float right = 0, left = 0, down = 0, up = 0;
  std::int32_t turnLeft = 0, turnRight = 0, turnUp = 0, turnDown = 0, fire = 0;
  bool menuStickOut = false;  // the menu stick is out and has stepped
};

struct InputState {
  bool open = false;
  ActionMapId map = ACTION_MAP_GAME;
  // Bumped by every map switch: events taken under the old map are not dispatched.
  std::uint32_t mapEpoch = 0;
  std::uint32_t generation = 0;
  std::array<DeviceAmounts, kDevicesRead> devices{};
  int deviceCount = 0;
  bool padPressed = false;  // in the last reading
};
InputState g_Input;
std::array<InputEvent, kEventsPerRead> g_Events;

bool Asked(const std::function<bool()>& question) { return question && question(); }
void Do(const std::function<void()>& action) {
  if (action) action();
}

float Read(const float* setting, float fallback) { return setting ? *setting : fallback; }

void ReleaseEverything() {
  for (DeviceAmounts& d : g_Input.devices) {
    const std::int32_t id = d.id;
    const InputDeviceKind kind = d.kind;
    d = DeviceAmounts{};
    d.id = id;
    d.kind = kind;
  }
}

// The first ten devices of the list, each keeping what it said before when it was read.
void FollowDevices() {
  if (g_Input.generation == InputDeviceGeneration()) return;
  g_Input.generation = InputDeviceGeneration();
  const std::vector<InputDeviceInfo>& list = InputDevices();
  std::array<DeviceAmounts, kDevicesRead> next{};
  const int count = std::min<int>(static_cast<int>(list.size()), kDevicesRead);
  for (int i = 0; i < count; ++i) {
    next[i].id = list[i].id;
    next[i].kind = list[i].kind;
    for (int k = 0; k < g_Input.deviceCount; ++k)
      if (g_Input.devices[k].id == list[i].id) next[i] = g_Input.devices[k];
  }
  g_Input.devices = next;
  g_Input.deviceCount = count;
  FollowForceDevice();
}

float StickFactor() { return 1.0f / (20.0f * JoystickSensitivity() + 5.0f); }

// An axis value as an amount: mouse units by the mouse sensitivity, stick steps by the
// stick factor.
float Amount(const DeviceAmounts& d, std::int32_t value) {
  if (d.kind == InputDeviceKind::Mouse) return float(value) * MouseSensitivity() * kMouseScale;
  return float(value) * StickFactor();
}

void MovePointer(const DeviceAmounts& d, const InputEvent& e, bool horizontal) {
  float& pointer = horizontal ? g_PointerX : g_PointerY;
  const float size = float(horizontal ? g_ScreenWidth : g_ScreenHeight);
  const float where = horizontal ? e.pointerX : e.pointerY;
  // The mouse over the window puts the pointer where the system's pointer is; a stick, or
  // motion from no window, moves it by its value.
  if (d.kind == InputDeviceKind::Mouse && where >= 0.0f) {
    pointer = where * size;
  } else {
    pointer += float(e.value);
  }
  pointer = std::clamp(pointer, 0.0f, std::max(0.0f, size - kPointerSize));
}

void SetSides(float amount, float& positive, float& negative) {
  if (amount > 0) {
    positive = amount;
    negative = 0;
  } else {
    negative = -amount;
    positive = 0;
  }
}

void StepMenuStick(DeviceAmounts& d, std::int32_t value) {
  // The menu stick is scaled by the mouse sensitivity, as the menus were tuned.
  const float amount = float(value) * MouseSensitivity() * kMouseScale;
  const bool out = std::abs(amount) >= kMenuStep;
  if (out && !d.menuStickOut) {
    if (amount > 0) {
      g_InputValues.menu.down = 1;
    } else {
      g_InputValues.menu.up = 1;
    }
  }
  d.menuStickOut = out;
}

bool IsPadPress(const DeviceAmounts& d, const InputEvent& e) {
  return (d.kind == InputDeviceKind::Controller || d.kind == InputDeviceKind::Joystick) &&
         e.control.type != ControlType::Axis && e.value == kControlPressed;
}

void Dispatch(DeviceAmounts& d, const InputEvent& e) {
  const std::int32_t action = ActionOfControl(g_Bindings, g_Input.map, d.kind, e.control);
  const bool pressed = e.value == kControlPressed;
  const std::int32_t held = pressed ? 1 : 0;
  MenuFlags& menu = g_InputValues.menu;
  switch (action) {
    case ACT_TURN:
    case ACT_MOUSE_X:
      if (Asked(g_InputShell.pointerShown)) {
        MovePointer(d, e, true);
      } else {
        SetSides(Amount(d, e.value), d.right, d.left);
      }
      break;
    case ACT_MOVE:
    case ACT_MOUSE_Y:
      if (Asked(g_InputShell.pointerShown)) {
        MovePointer(d, e, false);
      } else {
        SetSides(Amount(d, e.value), d.down, d.up);
      }
      break;
    case ACT_TURN_LEFT: d.turnLeft = held; break;
    case ACT_TURN_RIGHT: d.turnRight = held; break;
    case ACT_TURN_UP: d.turnUp = held; break;
    case ACT_TURN_DOWN: d.turnDown = held; break;
    case ACT_FIRE:
      if (!Asked(g_InputShell.menuShown)) d.fire = held;
      break;
    case ACT_CHANGE_VIEW:
      if (pressed && !Asked(g_InputShell.menuShown)) g_InputValues.viewSwitch = 1;
      break;
    case ACT_CHANGE_WEAPON:
      if (pressed && Asked(g_InputShell.playing)) Do(g_InputShell.nextGun);
      break;
    case ACT_GAME_MENU:
      if (pressed) {
        Do(g_InputShell.openMainMenu);
        SetActionMap(ACTION_MAP_MENU, false);
      }
      break;
    case ACT_QUIT_GAME:
      if (pressed) {
        Do(g_InputShell.openPauseMenu);
        SetActionMap(ACTION_MAP_MENU, false);
      }
      break;
    case ACT_PAUSE:
      if (pressed) {
        g_InputValues.paused = !g_InputValues.paused;
        if (g_InputValues.paused) StopForceEffects();
      }
      break;
    case ACT_MENU_UP_DOWN: StepMenuStick(d, e.value); break;
    case ACT_MENU_WHEEL:
      if (e.value > 0) {
        menu.up = 1;
      } else {
        menu.down = 1;
      }
      break;
    case ACT_MENU_UP: menu.up |= held; break;
    case ACT_MENU_DOWN: menu.down |= held; break;
    case ACT_MENU_LEFT: menu.left |= held; break;
    case ACT_MENU_RIGHT: menu.right |= held; break;
    case ACT_MENU_SELECT: menu.select |= held; break;
    case ACT_MENU_BACK: menu.back |= held; break;
    default:  // the menu's left/right stick and unbound controls
      break;
  }
}

void WriteOutputs() {
  InputValues& out = g_InputValues;
  out.mouseInvert = Read(g_InputShell.mouseInvert, -1.0f);
  out.joystickInvert = Read(g_InputShell.joystickInvert, 1.0f);
  if (Asked(g_InputShell.gunHidden)) {
    out.aimX = out.aimY = out.joystickX = out.joystickY = 0;
    out.fire = 0;
    out.viewSwitch = 0;
    return;
  }
  const float deadZone = JoystickSensitivity();
  auto counted = [](float amount, float threshold) { return amount > threshold ? amount : 0.0f; };
  // The turn keys count once each, whichever devices hold them.
  std::int32_t turnLeft = 0, turnRight = 0, turnUp = 0, turnDown = 0, fire = 0;
  float aimX = 0, aimY = 0, stickX = 0, stickY = 0;
  for (int i = 0; i < g_Input.deviceCount; ++i) {
    const DeviceAmounts& d = g_Input.devices[i];
    turnLeft |= d.turnLeft;
    turnRight |= d.turnRight;
    turnUp |= d.turnUp;
    turnDown |= d.turnDown;
    fire |= d.fire;
    if (d.kind == InputDeviceKind::Mouse) {
      aimX += counted(d.right, 0) - counted(d.left, 0);
      aimY += counted(d.up, 0) - counted(d.down, 0);
    } else if (d.kind != InputDeviceKind::Keyboard) {
      stickX += counted(d.right, deadZone) - counted(d.left, deadZone);
      stickY += counted(d.up, deadZone) - counted(d.down, deadZone);
    }
  }
  out.aimX = aimX + float(turnRight - turnLeft);
  out.aimY = aimY + float(turnUp - turnDown);
  out.joystickX = stickX;
  out.joystickY = stickY;
  out.fire = fire;
}

}  // namespace

float MouseSensitivity() { return Read(g_InputShell.mouseSensitivity, 5.0f); }
float JoystickSensitivity() { return Read(g_InputShell.joystickSensitivity, 0.2f); }
bool ForceFeedbackOn() { return !g_InputShell.forceFeedbackOn || *g_InputShell.forceFeedbackOn != 0; }

void ConnectInput(const InputShell& shell) { g_InputShell = shell; }

HRESULT InitInput(const std::string& bindingsPath) {
  if (g_Input.open) return S_OK;
  if (!OpenInputDevices()) return E_FAIL;
  g_Input = InputState{};
  g_Input.open = true;
  g_BindingsPath = bindingsPath;
  LoadBindings();
  SetActionMap(ACTION_MAP_GAME, true);
  return S_OK;
}

void ShutdownInput() {
  if (!g_Input.open) return;
  StopForceEffects();
  ReleaseForceEffects();
  CloseInputDevices();
  g_Input = InputState{};
}

void SetActionMap(ActionMapId map, bool newSearch) {
  if (!g_Input.open) return;
  g_Input.map = map;
  ++g_Input.mapEpoch;
  if (newSearch) {
    SearchInputDevices();
    LoadForceEffects();
  } else {
    FlushInputEvents();
  }
  ReleaseEverything();
  FollowDevices();
  if (map == ACTION_MAP_MENU) StopForceEffects();
}

ActionMapId ActiveActionMap() { return g_Input.map; }

void ReadInput() {
  if (!g_Input.open) return;
  PollInputDevices();
  FollowDevices();
  // While a mission is played the mouse gives bare motion; the pointer shows over menus.
  SetRelativeMouse(!Asked(g_InputShell.pointerShown));
  // Mouse motion is what moved since the last frame: a still mouse turns nothing.
  for (int i = 0; i < g_Input.deviceCount; ++i) {
    DeviceAmounts& d = g_Input.devices[i];
    if (d.kind == InputDeviceKind::Mouse) d.right = d.left = d.down = d.up = 0;
  }
  g_Input.padPressed = false;
  const std::uint32_t epoch = g_Input.mapEpoch;
  for (int i = 0; i < g_Input.deviceCount && epoch == g_Input.mapEpoch; ++i) {
    DeviceAmounts& d = g_Input.devices[i];
    const int count = TakeInputEvents(d.id, g_Events);
    for (int k = 0; k < count && epoch == g_Input.mapEpoch; ++k) {
      g_Input.padPressed |= IsPadPress(d, g_Events[k]);
      if (!CaptureTakes(d.kind, g_Events[k])) Dispatch(d, g_Events[k]);
    }
  }
  WriteOutputs();
}

void ReadButtonPresses() {
  if (!g_Input.open) return;
  PollInputDevices();
  FollowDevices();
  g_Input.padPressed = false;
  for (int i = 0; i < g_Input.deviceCount; ++i) {
    int count = 0;
    do {
      count = TakeInputEvents(g_Input.devices[i].id, g_Events);
      for (int k = 0; k < count; ++k) g_Input.padPressed |= IsPadPress(g_Input.devices[i], g_Events[k]);
    } while (count == kEventsPerRead);
  }
}

bool PadButtonPressed() { return g_Input.padPressed; }
