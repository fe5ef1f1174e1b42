// Inside input only: the action tables, the bindings and their text form, shared by the
// library's files, its tests and the fuzz target of the bindings reader.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "input/input.h"
#include "world/input_values.h"

inline constexpr int kMaxActionsPerMap = 16;

// The controls working one action on one kind of device.
struct Binding {
  std::array<InputControl, kMaxControlsPerAction> controls{};
  std::uint8_t count = 0;
  std::span<const InputControl> Controls() const { return {controls.data(), count}; }
  bool Holds(const InputControl& control) const;
  void Remove(const InputControl& control);
};

struct ActionDesc {
  std::int32_t number;
  std::string_view name;
  ActionShape shape;
  std::array<Binding, kInputDeviceKindCount> defaults;  // by InputDeviceKind
  std::array<bool, kInputDeviceKindCount> fixed;
};

std::span<const ActionDesc> ActionTable(ActionMapId map);
// The action's index in its map, or −1.
int FindAction(ActionMapId map, std::int32_t number);

struct Bindings {
  // [map][kind][action index]
  std::array<std::array<std::array<Binding, kMaxActionsPerMap>, kInputDeviceKindCount>, ACTION_MAP_COUNT> at{};
  Binding& Of(ActionMapId map, InputDeviceKind kind, int index) {
    return at[map][static_cast<int>(kind)][index];
  }
  const Binding& Of(ActionMapId map, InputDeviceKind kind, int index) const {
    return at[map][static_cast<int>(kind)][index];
  }
};

Bindings DefaultBindings();
// The action number a control works in the map, or 0.
std::int32_t ActionOfControl(const Bindings& bindings, ActionMapId map, InputDeviceKind kind,
                             const InputControl& control);
// Whether the control can work the action at all: the shape fits and the kind has it.
bool ControlFits(ActionMapId map, int index, InputDeviceKind kind, const InputControl& control);
// Puts the control in the action's slot (past the last: added) on that kind and takes it
// from every other action of the map there. False, changing nothing, when the action is
// fixed on that kind, the control does not fit, or a fixed action holds it.
bool BindControl(Bindings& bindings, ActionMapId map, int index, InputDeviceKind kind, int slot,
                 const InputControl& control);

// The bindings file. Each line: map, device kind, action number, then the controls, all
// separated by blanks; '#' starts a comment line. A line stands for the whole control list
// of that action on that kind; a line with no control leaves the action without one there.
inline constexpr std::size_t kMaxBindingsFileSize = 64 * 1024;
inline constexpr std::size_t kMaxBindingsLineLength = 200;
using BindingsProblem = std::function<void(int line, std::string_view why)>;
// Reads text over bindings, which should hold the defaults: a damaged or unknown line is
// reported and skipped, so the defaults stand for it.
void ReadBindingsText(std::string_view text, Bindings& bindings, const BindingsProblem& problem);
std::string WriteBindingsText(const Bindings& bindings);

std::string ControlToken(InputDeviceKind kind, const InputControl& control);
std::optional<InputControl> ParseControlToken(InputDeviceKind kind, std::string_view token);

// The bindings in force, read by the dispatch.
extern Bindings g_Bindings;
// Where they are kept; set by InitInput.
extern std::string g_BindingsPath;
// Reads the file over the defaults; problems go to standard error with the line number.
void LoadBindings();

// Capture state, looked at by the dispatch: an event taken by a waiting capture.
bool CaptureTakes(InputDeviceKind kind, const InputEvent& event);

// The shell's ties, kept by ConnectInput.
extern InputShell g_InputShell;
float MouseSensitivity();
float JoystickSensitivity();
bool ForceFeedbackOn();

// The recoil sets: up to three effects each, and the rumble that stands for them on a
// device with motors only.
struct NamedEffect {
  std::string_view name;
  ForceEffect effect;
};
struct RecoilRumble {
  std::uint16_t low, high;  // motor strengths, 0 to 65535
  std::uint16_t lengthMs;
};
struct RecoilSet {
  std::array<NamedEffect, 3> effects;
  int count;
  RecoilRumble rumble;
};
extern const std::array<RecoilSet, kForceSetCount> kRecoilSets;

// Follows the device list after plug-ins and searches: the recoil sets move to the first
// force-feedback device when theirs went away.
void FollowForceDevice();
