// A controller or a plain joystick that exists only in SDL: plugged in by the constructor,
// unplugged by Unplug or the destructor, moved and pressed through SDL's virtual joystick
// driver, so the game reads it over the same code paths as a real device. Needs SDL's
// joystick support up (the game's input devices open it).
#pragma once
#include <SDL.h>

#include <utility>
#include <vector>

class VirtualPad {
 public:
  enum Kind { Controller, Joystick };

  // A controller has the full controller layout; a joystick three axes, twelve buttons
  // and a hat, and no controller mapping. Both have rumble motors unless told otherwise.
  explicit VirtualPad(Kind kind, bool motors = true) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    if (kind == Controller) {
      desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
      desc.naxes = SDL_CONTROLLER_AXIS_MAX;
      desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
      desc.name = "Virtual controller";
    } else {
      desc.type = SDL_JOYSTICK_TYPE_FLIGHT_STICK;
      desc.naxes = 3;
      desc.nbuttons = 12;
      desc.nhats = 1;
      desc.name = "Virtual joystick";
    }
    desc.userdata = this;
    if (motors) desc.Rumble = &VirtualPad::OnRumble;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    joystick_ = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    instance_ = joystick_ ? SDL_JoystickInstanceID(joystick_) : -1;
    // The driver's axes start in the middle, which for a trigger is half pressed.
    if (joystick_ && kind == Controller) {
      Trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
      Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    }
  }
  ~VirtualPad() { Unplug(); }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  bool plugged() const { return joystick_ != nullptr; }

  // Raw values as the driver reports them, −32768 to 32767.
  void Axis(int axis, Sint16 value) { SDL_JoystickSetVirtualAxis(joystick_, axis, value); }
  // A controller's trigger, 0 (released) to 32767 (all the way).
  void Trigger(int axis, int travel) { Axis(axis, static_cast<Sint16>(travel * 2 - 32767)); }
  void Button(int button, bool down) { SDL_JoystickSetVirtualButton(joystick_, button, down); }
  void Hat(Uint8 value) { SDL_JoystickSetVirtualHat(joystick_, 0, value); }

  void Unplug() {
    if (!joystick_) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == instance_) SDL_JoystickDetachVirtual(i);
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
  }

  // Every motor command the device was given, low-frequency strength first.
  std::vector<std::pair<Uint16, Uint16>> rumbles;

 private:
  static int SDLCALL OnRumble(void* self, Uint16 low, Uint16 high) {
    static_cast<VirtualPad*>(self)->rumbles.emplace_back(low, high);
    return 0;
  }

  SDL_Joystick* joystick_ = nullptr;
  SDL_JoystickID instance_ = -1;
};
