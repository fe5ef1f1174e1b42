// The input devices on SDL2. An event watch sees every event as SDL produces it (the
// window's pump translates the same events into window messages and ignores these), so
// the device buffers fill whether or not a screen window is there to drain the queue.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "platform/input_devices_local.h"
#include "platform/sdl_window_local.h"

namespace {

// Our numbers are the system's, so events need no table.
constexpr bool Same(int ours, int system) { return ours == system; }
static_assert(Same(PAD_MISC1, SDL_CONTROLLER_BUTTON_MISC1) && Same(PAD_TOUCHPAD, SDL_CONTROLLER_BUTTON_TOUCHPAD) &&
              Same(PAD_LEFT_TRIGGER, SDL_CONTROLLER_BUTTON_MAX) && Same(PAD_RIGHT_Y, SDL_CONTROLLER_AXIS_RIGHTY) &&
              Same(kKeyCodeCount, SDL_NUM_SCANCODES));
static_assert(Same(KEY_V, SDL_SCANCODE_V) && Same(KEY_W, SDL_SCANCODE_W) && Same(KEY_RETURN, SDL_SCANCODE_RETURN) &&
              Same(KEY_ESCAPE, SDL_SCANCODE_ESCAPE) && Same(KEY_SPACE, SDL_SCANCODE_SPACE) &&
              Same(KEY_F1, SDL_SCANCODE_F1) && Same(KEY_PAUSE, SDL_SCANCODE_PAUSE) &&
              Same(KEY_RIGHT, SDL_SCANCODE_RIGHT) && Same(KEY_LEFT, SDL_SCANCODE_LEFT) &&
              Same(KEY_DOWN, SDL_SCANCODE_DOWN) && Same(KEY_UP, SDL_SCANCODE_UP) &&
              Same(KEY_KP_ENTER, SDL_SCANCODE_KP_ENTER) && Same(KEY_KP_2, SDL_SCANCODE_KP_2) &&
              Same(KEY_KP_4, SDL_SCANCODE_KP_4) && Same(KEY_KP_6, SDL_SCANCODE_KP_6) &&
              Same(KEY_KP_8, SDL_SCANCODE_KP_8));
static_assert(Same(SDL_HAT_UP, 1 << HAT_UP) && Same(SDL_HAT_RIGHT, 1 << HAT_RIGHT) &&
              Same(SDL_HAT_DOWN, 1 << HAT_DOWN) && Same(SDL_HAT_LEFT, 1 << HAT_LEFT));

constexpr Uint32 kSubsystems = SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER;
// A trigger counts as pressed beyond half its travel and as released below a quarter, so
// a finger resting near the middle does not chatter.
constexpr Sint16 kTriggerPress = 16384, kTriggerRelease = 8192;

// The 16 newest events of one device. Axis motion merges into the newest pending event of
// the same axis (adding for the mouse, replacing for sticks), so a fast mouse fills no
// more than two places between frames.
class EventBuffer {
 public:
  void Push(const InputEvent& event, bool relative) {
    if (event.control.type == ControlType::Axis) {
      for (int k = count_ - 1; k >= 0; --k) {
        InputEvent& pending = At(k);
        if (pending.control.type != ControlType::Axis) break;
        if (pending.control == event.control) {
          pending.value = relative ? pending.value + event.value : event.value;
          pending.pointerX = event.pointerX;
          pending.pointerY = event.pointerY;
          return;
        }
      }
    }
    if (count_ == kInputBufferSize) {
      start_ = (start_ + 1) % kInputBufferSize;
      --count_;
    }
    At(count_++) = event;
  }
  int Take(std::span<InputEvent> out) {
    const int n = std::min<int>(count_, static_cast<int>(out.size()));
    for (int k = 0; k < n; ++k) out[k] = At(k);
    start_ = (start_ + n) % kInputBufferSize;
    count_ -= n;
    return n;
  }
  void Clear() { start_ = count_ = 0; }

 private:
  InputEvent& At(int k) { return events_[(start_ + k) % kInputBufferSize]; }
  std::array<InputEvent, kInputBufferSize> events_{};
  int start_ = 0, count_ = 0;
};

struct Device {
  InputDeviceInfo info;
  SDL_JoystickID instance = -1;          // controllers and joysticks
  SDL_GameController* controller = nullptr;
  SDL_Joystick* joystick = nullptr;      // a controller's own joystick too
  SDL_Haptic* haptic = nullptr;
  std::vector<int> effects;              // made on the haptic device
  // The last values reported, so that only changes become events.
  std::array<std::int8_t, kJoystickAxisCount> axes{};
  std::array<Uint8, kJoystickHatCount> hats{};
  std::array<bool, 2> triggers{};
  EventBuffer buffer;
};

struct State {
  // Recursive: opening a device makes SDL report events at once, and the watch takes
  // the same lock on the same thread.
  std::recursive_mutex lock;
  bool open = false;
  // The SDL parts this opened, to be closed again: joysticks with controllers, haptics.
  bool joysticks = false, haptics = false;
  std::vector<std::unique_ptr<Device>> devices;
  std::vector<InputDeviceInfo> infos;  // what InputDevices hands out
  std::uint32_t generation = 0;
  std::int32_t nextId = 2;
  bool scanPending = false;                // something was plugged in
  std::vector<SDL_JoystickID> removed;     // unplugged since the last poll
  bool relativeMouse = false;
};

State& Input() {
  static State state;
  return state;
}

std::int8_t StickValue(Sint16 raw) {
  const long v = std::lround(raw * double(kStickRange) / 32767.0);
  return static_cast<std::int8_t>(std::clamp<long>(v, -kStickRange, kStickRange));
}

Device* FindDevice(State& s, std::int32_t id) {
  for (auto& d : s.devices)
    if (d->info.id == id) return d.get();
  return nullptr;
}

Device* FindInstance(State& s, SDL_JoystickID instance, InputDeviceKind kind) {
  for (auto& d : s.devices)
    if (d->instance == instance && d->info.kind == kind) return d.get();
  return nullptr;
}

void Publish(State& s) {
  s.infos.clear();
  for (auto& d : s.devices) s.infos.push_back(d->info);
  ++s.generation;
}

void Press(Device* d, ControlType type, int index, bool down) {
  if (!d) return;
  InputEvent e;
  e.control = {type, static_cast<std::uint16_t>(index)};
  e.value = down ? kControlPressed : kControlReleased;
  d->buffer.Push(e, false);
}

void StickMoved(Device* d, int axis, Sint16 raw) {
  if (!d || axis < 0 || axis >= kJoystickAxisCount) return;
  const std::int8_t v = StickValue(raw);
  if (v == d->axes[axis]) return;
  d->axes[axis] = v;
  InputEvent e;
  e.control = {ControlType::Axis, static_cast<std::uint16_t>(axis)};
  e.value = v;
  d->buffer.Push(e, false);
}

void TriggerMoved(Device* d, int trigger, Sint16 raw) {
  bool& down = d->triggers[trigger];
  const bool now = down ? raw >= kTriggerRelease : raw >= kTriggerPress;
  if (now == down) return;
  down = now;
  Press(d, ControlType::Button, PAD_LEFT_TRIGGER + trigger, now);
}

void HatMoved(Device* d, int hat, Uint8 bits) {
  if (!d || hat < 0 || hat >= kJoystickHatCount) return;
  const Uint8 changed = d->hats[hat] ^ bits;
  d->hats[hat] = bits;
  for (int dir = HAT_UP; dir <= HAT_LEFT; ++dir)
    if (changed & (1 << dir)) Press(d, ControlType::Hat, hat * 4 + dir, bits & (1 << dir));
}

void MouseMoved(Device* mouse, const SDL_MouseMotionEvent& m) {
  if (!mouse) return;
  float fx = -1.0f, fy = -1.0f;
  if (SDL_Window* window = SDL_GetWindowFromID(m.windowID)) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (w > 0 && h > 0) {
      fx = std::clamp(float(m.x) / float(w), 0.0f, 1.0f);
      fy = std::clamp(float(m.y) / float(h), 0.0f, 1.0f);
    }
  }
  for (auto [axis, amount] : {std::pair{MOUSE_X, m.xrel}, std::pair{MOUSE_Y, m.yrel}}) {
    if (amount == 0) continue;
    InputEvent e;
    e.control = {ControlType::Axis, axis};
    e.value = amount;
    e.pointerX = fx;
    e.pointerY = fy;
    mouse->buffer.Push(e, true);
  }
}

// Mouse buttons by the system's numbers (1 left, 2 middle, 3 right, 4 and 5 the sides).
int MouseButton(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
  }
}

void OnEvent(State& s, const SDL_Event& ev) {
  switch (ev.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // Held keys repeat in the system's events; a device reports a press once.
      if (ev.key.repeat || ev.key.keysym.scancode <= 0 || ev.key.keysym.scancode >= kKeyCodeCount) return;
      Press(FindDevice(s, kKeyboardDevice), ControlType::Key, ev.key.keysym.scancode, ev.type == SDL_KEYDOWN);
      return;
    case SDL_MOUSEMOTION:
      if (ev.motion.which != SDL_TOUCH_MOUSEID) MouseMoved(FindDevice(s, kMouseDevice), ev.motion);
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int button = MouseButton(ev.button.button);
      if (ev.button.which != SDL_TOUCH_MOUSEID && button >= 0)
        Press(FindDevice(s, kMouseDevice), ControlType::Button, button, ev.type == SDL_MOUSEBUTTONDOWN);
      return;
    }
    case SDL_MOUSEWHEEL: {
      const int notches = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y;
      Device* mouse = FindDevice(s, kMouseDevice);
      if (!mouse || ev.wheel.which == SDL_TOUCH_MOUSEID || notches == 0) return;
      InputEvent e;
      e.control = {ControlType::Axis, MOUSE_WHEEL};
      e.value = notches;
      mouse->buffer.Push(e, true);
      return;
    }
    case SDL_CONTROLLERAXISMOTION: {
      Device* d = FindInstance(s, ev.caxis.which, InputDeviceKind::Controller);
      if (!d) return;
      if (ev.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || ev.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
        TriggerMoved(d, ev.caxis.axis - SDL_CONTROLLER_AXIS_TRIGGERLEFT, ev.caxis.value);
      } else {
        StickMoved(d, ev.caxis.axis, ev.caxis.value);
      }
      return;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (ev.cbutton.button < SDL_CONTROLLER_BUTTON_MAX)
        Press(FindInstance(s, ev.cbutton.which, InputDeviceKind::Controller), ControlType::Button,
              ev.cbutton.button, ev.type == SDL_CONTROLLERBUTTONDOWN);
      return;
    case SDL_JOYAXISMOTION:
      StickMoved(FindInstance(s, ev.jaxis.which, InputDeviceKind::Joystick), ev.jaxis.axis, ev.jaxis.value);
      return;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      if (ev.jbutton.button < kJoystickButtonCount)
        Press(FindInstance(s, ev.jbutton.which, InputDeviceKind::Joystick), ControlType::Button,
              ev.jbutton.button, ev.type == SDL_JOYBUTTONDOWN);
      return;
    case SDL_JOYHATMOTION:
      HatMoved(FindInstance(s, ev.jhat.which, InputDeviceKind::Joystick), ev.jhat.hat, ev.jhat.value);
      return;
    case SDL_JOYDEVICEADDED:
      s.scanPending = true;
      return;
    case SDL_JOYDEVICEREMOVED:
      s.removed.push_back(ev.jdevice.which);
      return;
    default:
      return;
  }
}

int SDLCALL WatchEvent(void*, SDL_Event* event) {
  // Audio and window events can come from other threads; they are none of ours.
  if (event->type < SDL_KEYDOWN || event->type > SDL_CONTROLLERSENSORUPDATE) return 0;
  State& s = Input();
  std::lock_guard guard(s.lock);
  if (s.open) OnEvent(s, *event);
  return 0;
}

// A haptic device that can play at least one shaped effect; otherwise it is closed again
// and the device falls back to its rumble motors, if it has any.
void OpenForce(Device& d) {
  constexpr unsigned kShaped = SDL_HAPTIC_CONSTANT | SDL_HAPTIC_SINE | SDL_HAPTIC_SAWTOOTHDOWN | SDL_HAPTIC_RAMP;
  if (SDL_WasInit(SDL_INIT_HAPTIC) && SDL_JoystickIsHaptic(d.joystick) == SDL_TRUE) {
    d.haptic = SDL_HapticOpenFromJoystick(d.joystick);
    if (d.haptic && (SDL_HapticQuery(d.haptic) & kShaped)) {
      // The stick is left free between effects: no spring pulls it to the middle.
      if (SDL_HapticQuery(d.haptic) & SDL_HAPTIC_AUTOCENTER) SDL_HapticSetAutocenter(d.haptic, 0);
      d.info.force = ForceSupport::Effects;
      return;
    }
    if (d.haptic) SDL_HapticClose(d.haptic);
    d.haptic = nullptr;
  }
  if (SDL_JoystickHasRumble(d.joystick)) d.info.force = ForceSupport::Rumble;
}

void CloseDevice(Device& d) {
  if (d.haptic) {
    for (int effect : d.effects) SDL_HapticDestroyEffect(d.haptic, effect);
    SDL_HapticClose(d.haptic);
  }
  d.effects.clear();
  d.haptic = nullptr;
  if (d.controller) {
    SDL_GameControllerClose(d.controller);
  } else if (d.joystick) {
    SDL_JoystickClose(d.joystick);
  }
  d.controller = nullptr;
  d.joystick = nullptr;
}

// Takes the current state as the starting point: only later changes become events.
void NoteStartingState(Device& d) {
  if (d.controller) {
    for (int axis = 0; axis < PAD_AXIS_COUNT; ++axis)
      d.axes[axis] = StickValue(SDL_GameControllerGetAxis(d.controller, SDL_GameControllerAxis(axis)));
    for (int t = 0; t < 2; ++t)
      d.triggers[t] = SDL_GameControllerGetAxis(
                          d.controller, SDL_GameControllerAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT + t)) >= kTriggerPress;
    return;
  }
  const int axes = std::min(SDL_JoystickNumAxes(d.joystick), kJoystickAxisCount);
  for (int axis = 0; axis < axes; ++axis) d.axes[axis] = StickValue(SDL_JoystickGetAxis(d.joystick, axis));
  const int hats = std::min(SDL_JoystickNumHats(d.joystick), kJoystickHatCount);
  for (int hat = 0; hat < hats; ++hat) d.hats[hat] = SDL_JoystickGetHat(d.joystick, hat);
}

void OpenDevice(State& s, int index) {
  const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(index);
  if (instance < 0) return;
  for (auto& d : s.devices)
    if (d->instance == instance) return;
  auto d = std::make_unique<Device>();
  d->instance = instance;
  if (SDL_IsGameController(index)) {
    d->controller = SDL_GameControllerOpen(index);
    if (!d->controller) return;
    d->joystick = SDL_GameControllerGetJoystick(d->controller);
    d->info.kind = InputDeviceKind::Controller;
    const char* name = SDL_GameControllerName(d->controller);
    d->info.name = name ? name : "Controller";
  } else {
    d->joystick = SDL_JoystickOpen(index);
    if (!d->joystick) return;
    d->info.kind = InputDeviceKind::Joystick;
    const char* name = SDL_JoystickName(d->joystick);
    d->info.name = name ? name : "Joystick";
  }
  d->info.id = s.nextId++;
  NoteStartingState(*d);
  OpenForce(*d);
  s.devices.push_back(std::move(d));
}

void ScanDevices(State& s) {
  s.scanPending = false;
  const int count = SDL_NumJoysticks();
  for (int index = 0; index < count && static_cast<int>(s.devices.size()) < kMaxInputDevices; ++index)
    OpenDevice(s, index);
}

void CloseJoysticks(State& s) {
  for (auto& d : s.devices) CloseDevice(*d);
  std::erase_if(s.devices, [](const auto& d) { return d->instance >= 0; });
}

void AddFixedDevices(State& s) {
  auto keyboard = std::make_unique<Device>();
  keyboard->info = {kKeyboardDevice, InputDeviceKind::Keyboard, "Keyboard", ForceSupport::None};
  auto mouse = std::make_unique<Device>();
  mouse->info = {kMouseDevice, InputDeviceKind::Mouse, "Mouse", ForceSupport::None};
  s.devices.push_back(std::move(keyboard));
  s.devices.push_back(std::move(mouse));
}

}  // namespace

bool OpenInputDevices() {
  State& s = Input();
  std::lock_guard guard(s.lock);
  if (s.open) return true;
  // The keyboard and mouse come as events: without them there is no input at all.
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return false;
  // Without joystick support (or force feedback) the game still runs on keys and mouse.
  s.joysticks = SDL_InitSubSystem(kSubsystems) == 0;
  s.haptics = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
  SDL_AddEventWatch(WatchEvent, nullptr);
  s.open = true;
  AddFixedDevices(s);
  if (s.joysticks) ScanDevices(s);
  s.removed.clear();
  Publish(s);
  return true;
}

void CloseInputDevices() {
  State& s = Input();
  std::lock_guard guard(s.lock);
  if (!s.open) return;
  SDL_DelEventWatch(WatchEvent, nullptr);
  SetRelativeMouse(false);
  CloseJoysticks(s);
  s.devices.clear();
  s.removed.clear();
  s.scanPending = false;
  s.open = false;
  Publish(s);
  if (s.haptics) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
  if (s.joysticks) SDL_QuitSubSystem(kSubsystems);
  s.joysticks = s.haptics = false;
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

void SearchInputDevices() {
  State& s = Input();
  std::lock_guard guard(s.lock);
  if (!s.open) return;
  CloseJoysticks(s);
  if (s.joysticks) {
    // Devices plugged in since the last poll are found by the scan itself.
    SDL_JoystickUpdate();
    ScanDevices(s);
  }
  s.removed.clear();
  for (auto& d : s.devices) d->buffer.Clear();
  Publish(s);
}

void PollInputDevices() {
  State& s = Input();
  std::lock_guard guard(s.lock);
  if (!s.open) return;
  // A screen window's pump has taken the events, and its messages were handled before
  // this frame: pumping here could hand input a key whose message the window has yet to
  // see. Without one, the devices pump, and take the device events off the queue that
  // nothing else reads.
  if (!ScreenWindowPumps()) {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE);
  }
  bool changed = false;
  for (SDL_JoystickID instance : s.removed) {
    auto gone = std::find_if(s.devices.begin(), s.devices.end(),
                             [instance](const auto& d) { return d->instance == instance; });
    if (gone == s.devices.end()) continue;
    CloseDevice(**gone);
    s.devices.erase(gone);
    // A device that did not fit the list may now.
    s.scanPending = true;
    changed = true;
  }
  s.removed.clear();
  if (s.scanPending && s.joysticks) {
    const std::size_t before = s.devices.size();
    ScanDevices(s);
    changed = changed || s.devices.size() != before;
  }
  if (changed) Publish(s);
}

const std::vector<InputDeviceInfo>& InputDevices() { return Input().infos; }

std::uint32_t InputDeviceGeneration() { return Input().generation; }

int TakeInputEvents(std::int32_t device, std::span<InputEvent> out) {
  State& s = Input();
  std::lock_guard guard(s.lock);
  Device* d = FindDevice(s, device);
  return d ? d->buffer.Take(out) : 0;
}

void FlushInputEvents() {
  State& s = Input();
  std::lock_guard guard(s.lock);
  for (auto& d : s.devices) d->buffer.Clear();
}

void SetRelativeMouse(bool relative) {
  State& s = Input();
  if (relative == s.relativeMouse) return;
  s.relativeMouse = relative;
  // Only a screen window has a pointer to hold.
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetRelativeMouseMode(relative ? SDL_TRUE : SDL_FALSE);
}

std::string KeyName(int key) {
  if (key <= 0 || key >= kKeyCodeCount) return {};
  std::string name = SDL_GetScancodeName(static_cast<SDL_Scancode>(key));
  // Keys without a name of their own, or sharing one with another key, go by number.
  if (name.empty() || SDL_GetScancodeFromName(name.c_str()) != key) return "Key_" + std::to_string(key);
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
}

int KeyFromName(std::string_view name) {
  constexpr std::string_view kNumbered = "Key_";
  if (name.size() > kNumbered.size() && name.size() <= kNumbered.size() + 3 &&
      SDL_strncasecmp(name.data(), kNumbered.data(), kNumbered.size()) == 0) {
    int key = 0;
    for (char c : name.substr(kNumbered.size())) {
      if (c < '0' || c > '9') return -1;
      key = key * 10 + (c - '0');
    }
    return key > 0 && key < kKeyCodeCount && KeyName(key) == "Key_" + std::to_string(key) ? key : -1;
  }
  // The longest key name is well under this; anything longer is none.
  std::array<char, 64> spaced{};
  if (name.empty() || name.size() >= spaced.size()) return -1;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == ' ' || name[i] == '\0') return -1;
    spaced[i] = name[i] == '_' ? ' ' : name[i];
  }
  const SDL_Scancode key = SDL_GetScancodeFromName(spaced.data());
  return key == SDL_SCANCODE_UNKNOWN ? -1 : int(key);
}

SDL_HapticEffect ToHapticEffect(const ForceEffect& f) {
  SDL_HapticEffect effect;
  SDL_zero(effect);
  SDL_HapticDirection direction;
  SDL_zero(direction);
  direction.type = SDL_HAPTIC_POLAR;
  direction.dir[0] = f.direction;
  auto fill = [&](auto& shape) {
    shape.direction = direction;
    shape.length = f.lengthMs;
    shape.delay = f.delayMs;
    shape.attack_length = f.attackMs;
    shape.attack_level = f.attackLevel;
    shape.fade_length = f.fadeMs;
    shape.fade_level = f.fadeLevel;
  };
  switch (f.kind) {
    case ForceKind::Square:
    case ForceKind::Sine:
      effect.type = f.kind == ForceKind::Sine ? SDL_HAPTIC_SINE : SDL_HAPTIC_SAWTOOTHDOWN;
      effect.periodic.type = effect.type;
      fill(effect.periodic);
      effect.periodic.period = f.periodMs;
      effect.periodic.magnitude = f.level;
      break;
    case ForceKind::Ramp:
      effect.type = SDL_HAPTIC_RAMP;
      fill(effect.ramp);
      effect.ramp.start = f.level;
      effect.ramp.end = f.endLevel;
      break;
    case ForceKind::Constant:
      effect.type = SDL_HAPTIC_CONSTANT;
      fill(effect.constant);
      effect.constant.level = f.level;
      break;
  }
  return effect;
}

int CreateDeviceEffect(std::int32_t device, const ForceEffect& f) {
  State& s = Input();
  std::lock_guard guard(s.lock);
  Device* d = FindDevice(s, device);
  if (!d || !d->haptic) return -1;
  SDL_HapticEffect effect = ToHapticEffect(f);
  if (!(SDL_HapticQuery(d->haptic) & effect.type)) return -1;
  const int id = SDL_HapticNewEffect(d->haptic, &effect);
  if (id >= 0) d->effects.push_back(id);
  return id;
}

bool StartDeviceEffect(std::int32_t device, int effect) {
  State& s = Input();
  std::lock_guard guard(s.lock);
  Device* d = FindDevice(s, device);
  return d && d->haptic && SDL_HapticRunEffect(d->haptic, effect, 1) == 0;
}

void StopDeviceEffects(std::int32_t device) {
  State& s = Input();
  std::lock_guard guard(s.lock);
  Device* d = FindDevice(s, device);
  if (!d) return;
  if (d->haptic) SDL_HapticStopAll(d->haptic);
  if (d->info.force == ForceSupport::Rumble) SDL_JoystickRumble(d->joystick, 0, 0, 0);
}

void DestroyDeviceEffects(std::int32_t device) {
  State& s = Input();
  std::lock_guard guard(s.lock);
  Device* d = FindDevice(s, device);
  if (!d || !d->haptic) return;
  for (int effect : d->effects) SDL_HapticDestroyEffect(d->haptic, effect);
  d->effects.clear();
}

bool RumbleInputDevice(std::int32_t device, std::uint16_t low, std::uint16_t high, std::uint32_t lengthMs) {
  State& s = Input();
  std::lock_guard guard(s.lock);
  Device* d = FindDevice(s, device);
  return d && d->joystick && SDL_JoystickRumble(d->joystick, low, high, lengthMs) == 0;
}
