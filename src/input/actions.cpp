// The two action maps with their default controls, and the names of controls.
#include <algorithm>
#include <initializer_list>

#include "input/input_local.h"

namespace {

constexpr InputControl Key(KeyCode key) { return {ControlType::Key, key}; }
constexpr InputControl Button(int index) { return {ControlType::Button, static_cast<std::uint16_t>(index)}; }
constexpr InputControl Axis(int index) { return {ControlType::Axis, static_cast<std::uint16_t>(index)}; }
// Hat controls are numbered hat * 4 + direction, so for hat 0 the direction alone is the index.
constexpr InputControl Hat(HatDirection direction) { return {ControlType::Hat, direction}; }  // hat 0

// Fills the slots in the order listed. The tables below are constexpr, so a list longer than the
// controls array fails to compile there.
constexpr Binding Controls(std::initializer_list<InputControl> list) {
  Binding b;
  for (const InputControl& c : list) b.controls[b.count++] = c;
  return b;
}
constexpr Binding kNone{};

enum Fixed : bool { FREE = false, FIXED_ON_KEYBOARD = true };

// The four bindings stand in the order of InputDeviceKind, since IsActionFixed and DefaultBindings
// use the kind as the index. The fixed mark covers the keyboard; the other three kinds stay free.
constexpr ActionDesc Action(std::int32_t number, std::string_view name, ActionShape shape, Binding keyboard,
                            Binding mouse, Binding controller, Binding joystick, Fixed fixed = FREE) {
  return {number, name, shape, {keyboard, mouse, controller, joystick}, {fixed == FIXED_ON_KEYBOARD, false, false, false}};
}

constexpr ActionShape B = ActionShape::Button, A = ActionShape::Axis;

// The controller and the plain joystick take the sticks' and the face buttons' places a
// player expects: left stick to turn, A (the first button) fires, B changes guns, Y the
// view, the pad or hat turns step by step, Back opens the game menu and Start pauses.
constexpr std::array kGameActions = {
    Action(ACT_TURN, "Turn", A, kNone, kNone, Controls({Axis(PAD_LEFT_X)}), Controls({Axis(0)})),
    Action(ACT_MOVE, "Move", A, kNone, kNone, Controls({Axis(PAD_LEFT_Y)}), Controls({Axis(1)})),
    Action(ACT_FIRE, "Fire weapons", B, Controls({Key(KEY_SPACE)}), Controls({Button(0)}),
           Controls({Button(PAD_A), Button(PAD_RIGHT_TRIGGER)}), Controls({Button(0)})),
    Action(ACT_CHANGE_WEAPON, "Change weapons", B, Controls({Key(KEY_W)}), Controls({Button(1)}),
           Controls({Button(PAD_B)}), Controls({Button(1)})),
    Action(ACT_CHANGE_VIEW, "Change view", B, Controls({Key(KEY_V)}), kNone, Controls({Button(PAD_Y)}),
           Controls({Button(2)})),
    Action(ACT_GAME_MENU, "Display game menu", B, Controls({Key(KEY_F1)}), kNone, Controls({Button(PAD_BACK)}),
           Controls({Button(8)}), FIXED_ON_KEYBOARD),
    Action(ACT_PAUSE, "Start/pause", B, Controls({Key(KEY_PAUSE)}), kNone, Controls({Button(PAD_START)}),
           Controls({Button(9)})),
    Action(ACT_TURN_LEFT, "Turn left", B, Controls({Key(KEY_LEFT), Key(KEY_KP_4)}), kNone,
           Controls({Button(PAD_DPAD_LEFT)}), Controls({Hat(HAT_LEFT)})),
    Action(ACT_TURN_RIGHT, "Turn right", B, Controls({Key(KEY_RIGHT), Key(KEY_KP_6)}), kNone,
           Controls({Button(PAD_DPAD_RIGHT)}), Controls({Hat(HAT_RIGHT)})),
    Action(ACT_TURN_UP, "Turn up", B, Controls({Key(KEY_UP), Key(KEY_KP_8)}), kNone, Controls({Button(PAD_DPAD_UP)}),
           Controls({Hat(HAT_UP)})),
    Action(ACT_TURN_DOWN, "Turn down", B, Controls({Key(KEY_DOWN), Key(KEY_KP_2)}), kNone,
           Controls({Button(PAD_DPAD_DOWN)}), Controls({Hat(HAT_DOWN)})),
    Action(ACT_QUIT_GAME, "Quit game", B, Controls({Key(KEY_ESCAPE)}), kNone, kNone, kNone, FIXED_ON_KEYBOARD),
    Action(ACT_MOUSE_X, "Turn left/right", A, kNone, Controls({Axis(MOUSE_X)}), kNone, kNone),
    Action(ACT_MOUSE_Y, "Turn up/down", A, kNone, Controls({Axis(MOUSE_Y)}), kNone, kNone),
};

// In the menus A and Start select, B and Back leave, the pad or hat moves the highlight.
constexpr std::array kMenuActions = {
    Action(ACT_MENU_LEFT_RIGHT, "Left/right", A, kNone, kNone, Controls({Axis(PAD_LEFT_X)}), Controls({Axis(0)})),
    Action(ACT_MENU_UP_DOWN, "Up/down", A, kNone, kNone, Controls({Axis(PAD_LEFT_Y)}), Controls({Axis(1)})),
    Action(ACT_MENU_SELECT, "Select", B, Controls({Key(KEY_SPACE), Key(KEY_RETURN), Key(KEY_KP_ENTER)}),
           Controls({Button(0)}), Controls({Button(PAD_A), Button(PAD_START)}), Controls({Button(0), Button(9)})),
    Action(ACT_MENU_UP, "Up", B, Controls({Key(KEY_UP), Key(KEY_KP_8)}), kNone, Controls({Button(PAD_DPAD_UP)}),
           Controls({Hat(HAT_UP)})),
    Action(ACT_MENU_DOWN, "Down", B, Controls({Key(KEY_DOWN), Key(KEY_KP_2)}), kNone,
           Controls({Button(PAD_DPAD_DOWN)}), Controls({Hat(HAT_DOWN)})),
    Action(ACT_MENU_BACK, "Quit menu", B, Controls({Key(KEY_ESCAPE)}), kNone,
           Controls({Button(PAD_B), Button(PAD_BACK)}), Controls({Button(1), Button(8)})),
    Action(ACT_MENU_LEFT, "Left", B, Controls({Key(KEY_LEFT), Key(KEY_KP_4)}), kNone,
           Controls({Button(PAD_DPAD_LEFT)}), Controls({Hat(HAT_LEFT)})),
    Action(ACT_MENU_RIGHT, "Right", B, Controls({Key(KEY_RIGHT), Key(KEY_KP_6)}), kNone,
           Controls({Button(PAD_DPAD_RIGHT)}), Controls({Hat(HAT_RIGHT)})),
    Action(ACT_MENU_WHEEL, "Up/down", A, kNone, Controls({Axis(MOUSE_WHEEL)}), kNone, kNone),
    Action(ACT_MOUSE_X, "Mouse move left/right", A, kNone, Controls({Axis(MOUSE_X)}), kNone, kNone),
    Action(ACT_MOUSE_Y, "Mouse move up/down", A, kNone, Controls({Axis(MOUSE_Y)}), kNone, kNone),
};
// An action's position in its table is its index in Bindings, which is why both tables have to
// keep to the limit.
static_assert(kGameActions.size() <= kMaxActionsPerMap && kMenuActions.size() <= kMaxActionsPerMap);

// token is matched without regard to letter case; display is just shown, so it can be reworded
// without touching saved bindings.
struct NamedControl {
  std::string_view token;    // in the bindings file
  std::string_view display;  // on the controls screen
};

// The position in the table is the control's index, so the order has to follow the PAD_ numbers.
// The triggers are listed as buttons. With too few entries the array would be filled up with empty
// names and still compile.
constexpr std::array<NamedControl, PAD_BUTTON_COUNT> kPadButtons = {{
    {"a", "A"}, {"b", "B"}, {"x", "X"}, {"y", "Y"}, {"back", "Back"}, {"guide", "Guide"}, {"start", "Start"},
    {"leftstick", "Left stick"}, {"rightstick", "Right stick"}, {"leftshoulder", "Left shoulder"},
    {"rightshoulder", "Right shoulder"}, {"dpup", "Pad up"}, {"dpdown", "Pad down"}, {"dpleft", "Pad left"},
    {"dpright", "Pad right"}, {"misc1", "Misc"}, {"paddle1", "Paddle 1"}, {"paddle2", "Paddle 2"},
    {"paddle3", "Paddle 3"}, {"paddle4", "Paddle 4"}, {"touchpad", "Touchpad"}, {"lefttrigger", "Left trigger"},
    {"righttrigger", "Right trigger"},
}};
constexpr std::array<NamedControl, PAD_AXIS_COUNT> kPadAxes = {{
    {"leftx", "Left stick left/right"}, {"lefty", "Left stick up/down"},
    {"rightx", "Right stick left/right"}, {"righty", "Right stick up/down"},
}};
constexpr std::array<NamedControl, kMouseButtonCount> kMouseButtons = {{
    {"button0", "Left button"}, {"button1", "Right button"}, {"button2", "Middle button"},
    {"button3", "Back button"}, {"button4", "Forward button"},
}};
constexpr std::array<NamedControl, MOUSE_AXIS_COUNT> kMouseAxes = {{
    {"x", "Mouse left/right"}, {"y", "Mouse up/down"}, {"wheel", "Wheel"},
}};
// In the order of c.index % 4, which ControlToken, ControlName and ParseControlToken share.
constexpr std::array<std::string_view, 4> kHatDirections = {"up", "right", "down", "left"};

// Ignores case for the letters A to Z. The sizes are compared first, because std::equal reads as
// many characters of b as a has.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
         });
}

template <std::size_t N>
std::optional<std::uint16_t> FindNamed(const std::array<NamedControl, N>& table, std::string_view token) {
  for (std::size_t i = 0; i < N; ++i)
    if (SameText(table[i].token, token)) return static_cast<std::uint16_t>(i);
  return std::nullopt;
}

// A number of one to three digits after the prefix, below the limit.
std::optional<std::uint16_t> NumberAfter(std::string_view token, std::string_view prefix, int limit,
                                         std::string_view* rest = nullptr) {
  if (token.size() <= prefix.size() || !SameText(token.substr(0, prefix.size()), prefix)) return std::nullopt;
  std::size_t i = prefix.size();
  int value = 0, digits = 0;
  // Stopping after three digits keeps value at 999 or less. A fourth digit is left over and
  // refused below: button12 gives 12, button1234 gives nothing.
  while (i < token.size() && token[i] >= '0' && token[i] <= '9' && digits < 3) {
    value = value * 10 + (token[i++] - '0');
    ++digits;
  }
  if (digits == 0 || value >= limit) return std::nullopt;
  // With rest, the caller gets what follows the number, such as up in hat0up; without it, text
  // after the number makes the token invalid.
  if (rest) {
    *rest = token.substr(i);
  } else if (i != token.size()) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// The number of indexes a device kind has for a control type. 0 means the kind has no such
// control, so a test for an index below the limit fails for it.
int Limit(InputDeviceKind kind, ControlType type) {
  switch (kind) {
    case InputDeviceKind::Keyboard: return type == ControlType::Key ? kKeyCodeCount : 0;
    case InputDeviceKind::Mouse:
      return type == ControlType::Button ? kMouseButtonCount : type == ControlType::Axis ? MOUSE_AXIS_COUNT : 0;
    case InputDeviceKind::Controller:
      return type == ControlType::Button ? PAD_BUTTON_COUNT : type == ControlType::Axis ? PAD_AXIS_COUNT : 0;
    case InputDeviceKind::Joystick:
      return type == ControlType::Button ? kJoystickButtonCount
             : type == ControlType::Axis ? kJoystickAxisCount
             : type == ControlType::Hat  ? kJoystickHatCount * 4
                                         : 0;
  }
  return 0;
}

}  // namespace

bool Binding::Holds(const InputControl& control) const {
  // Slots from count on are unused and are left out of the search, so a default control is not
  // found there.
  return std::find(controls.begin(), controls.begin() + count, control) != controls.begin() + count;
}

// Closes the gap and keeps the order: taking Left out of {Left, KP 4} gives {KP 4} with count 1.
// The slots freed at the end are set back to the default control.
void Binding::Remove(const InputControl& control) {
  auto end = std::remove(controls.begin(), controls.begin() + count, control);
  count = static_cast<std::uint8_t>(end - controls.begin());
  std::fill(end, controls.end(), InputControl{});
}

// An unknown map gives an empty table. ActionCount is then 0, and the range checks of the
// functions below refuse every index.
std::span<const ActionDesc> ActionTable(ActionMapId map) {
  if (map == ACTION_MAP_GAME) return kGameActions;
  if (map == ACTION_MAP_MENU) return kMenuActions;
  return {};
}

// Turns an action's number into its place in the map's table. ACT_MOUSE_X and ACT_MOUSE_Y are in
// both maps, at 12 and 13 in the game's and at 9 and 10 in the menus', so an index is good for one
// map.
int FindAction(ActionMapId map, std::int32_t number) {
  const std::span<const ActionDesc> table = ActionTable(map);
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].number == number) return static_cast<int>(i);
  return -1;
}

int ActionCount(ActionMapId map) { return static_cast<int>(ActionTable(map).size()); }

InputAction ActionAt(ActionMapId map, int index) {
  if (index < 0 || index >= ActionCount(map)) return {};
  const ActionDesc& a = ActionTable(map)[index];
  return {a.number, a.name, a.shape};
}

bool IsActionFixed(ActionMapId map, int index, InputDeviceKind kind) {
  if (index < 0 || index >= ActionCount(map)) return false;
  return ActionTable(map)[index].fixed[static_cast<int>(kind)];
}

std::span<const InputControl> ActionControls(ActionMapId map, int index, InputDeviceKind kind) {
  if (index < 0 || index >= ActionCount(map)) return {};
  return g_Bindings.Of(map, kind, index).Controls();
}

Bindings DefaultBindings() {
  Bindings b;
  for (int map = 0; map < ACTION_MAP_COUNT; ++map) {
    const std::span<const ActionDesc> table = ActionTable(ActionMapId(map));
    for (std::size_t i = 0; i < table.size(); ++i)
      for (int kind = 0; kind < kInputDeviceKindCount; ++kind) b.at[map][kind][i] = table[i].defaults[kind];
  }
  return b;
}

// Returns the action's number, not its index, and 0 when no action holds the control. The bindings
// are a parameter, so a set other than g_Bindings can be asked too.
std::int32_t ActionOfControl(const Bindings& bindings, ActionMapId map, InputDeviceKind kind,
                             const InputControl& control) {
  const std::span<const ActionDesc> table = ActionTable(map);
  for (std::size_t i = 0; i < table.size(); ++i)
    if (bindings.Of(map, kind, static_cast<int>(i)).Holds(control)) return table[i].number;
  return 0;
}

bool ControlFits(ActionMapId map, int index, InputDeviceKind kind, const InputControl& control) {
  if (index < 0 || index >= ActionCount(map)) return false;
  // Axes go to axis actions; buttons, keys and hat directions to button actions. A hat cannot be
  // bound to Turn, but can to Turn left.
  const bool axis = control.type == ControlType::Axis;
  if (axis != (ActionTable(map)[index].shape == ActionShape::Axis)) return false;
  // Key 0 is refused here as in ParseControlToken, where results of 0 and below from KeyFromName
  // count as no key.
  return control.index < Limit(kind, control.type) && !(control.type == ControlType::Key && control.index == 0);
}

// Puts a control into a slot of an action. The refusals come before the first change, so a false
// result leaves bindings as they were. On success the control belongs to this action alone among
// those of the map and device kind.
bool BindControl(Bindings& bindings, ActionMapId map, int index, InputDeviceKind kind, int slot,
                 const InputControl& control) {
  if (!ControlFits(map, index, kind, control) || IsActionFixed(map, index, kind) || slot < 0) return false;
  const int actions = ActionCount(map);
  // A control held by another fixed action cannot be taken away: Escape on the keyboard stays with
  // Quit game and so cannot fire weapons.
  for (int other = 0; other < actions; ++other)
    if (other != index && IsActionFixed(map, other, kind) && bindings.Of(map, kind, other).Holds(control))
      return false;
  // The action itself is included, so a control it already has moves instead of appearing twice.
  // With {Left, KP 4}, binding Left to slot 1 first leaves {KP 4}; slot 1 is then past the end,
  // and Left is appended to give {KP 4, Left}.
  for (int other = 0; other < actions; ++other) bindings.Of(map, kind, other).Remove(control);
  Binding& b = bindings.Of(map, kind, index);
  // Tested after the removal, which may have lowered count. A slot past the end appends, leaving
  // no gap; with the slots full, the last one is replaced.
  if (slot < b.count) {
    b.controls[slot] = control;
  } else if (b.count < kMaxControlsPerAction) {
    b.controls[b.count++] = control;
  } else {
    b.controls[kMaxControlsPerAction - 1] = control;
  }
  return true;
}

// Writes the text form that ParseControlToken reads back. A control outside the kind's limits
// gives an empty string, and the same test keeps the table lookups below in range.
std::string ControlToken(InputDeviceKind kind, const InputControl& c) {
  if (c.index >= Limit(kind, c.type)) return {};
  switch (kind) {
    case InputDeviceKind::Keyboard: return KeyName(c.index);
    case InputDeviceKind::Mouse:
      return std::string(c.type == ControlType::Axis ? kMouseAxes[c.index].token : kMouseButtons[c.index].token);
    case InputDeviceKind::Controller:
      return std::string(c.type == ControlType::Axis ? kPadAxes[c.index].token : kPadButtons[c.index].token);
    case InputDeviceKind::Joystick:
      // Index 3 gives hat0left: 3 / 4 is hat 0 and 3 % 4 the direction left.
      if (c.type == ControlType::Hat)
        return "hat" + std::to_string(c.index / 4) + std::string(kHatDirections[c.index % 4]);
      return (c.type == ControlType::Axis ? "axis" : "button") + std::to_string(c.index);
  }
  return {};
}

// The device kind decides what a token means: x is an axis of the mouse but a button of the
// controller. Unknown text gives no value.
std::optional<InputControl> ParseControlToken(InputDeviceKind kind, std::string_view token) {
  auto make = [](ControlType type, std::optional<std::uint16_t> index) -> std::optional<InputControl> {
    if (!index) return std::nullopt;
    return InputControl{type, *index};
  };
  switch (kind) {
    case InputDeviceKind::Keyboard: {
      const int key = KeyFromName(token);
      if (key <= 0) return std::nullopt;
      return InputControl{ControlType::Key, static_cast<std::uint16_t>(key)};
    }
    case InputDeviceKind::Mouse:
      // No name is in both tables of a kind, so trying the axes first hides no button.
      if (auto axis = FindNamed(kMouseAxes, token)) return make(ControlType::Axis, axis);
      return make(ControlType::Button, FindNamed(kMouseButtons, token));
    case InputDeviceKind::Controller:
      if (auto axis = FindNamed(kPadAxes, token)) return make(ControlType::Axis, axis);
      return make(ControlType::Button, FindNamed(kPadButtons, token));
    case InputDeviceKind::Joystick: {
      if (auto button = NumberAfter(token, "button", kJoystickButtonCount)) return make(ControlType::Button, button);
      if (auto axis = NumberAfter(token, "axis", kJoystickAxisCount)) return make(ControlType::Axis, axis);
      std::string_view direction;
      // The number has to be followed by a direction: hat0 leaves an empty rest, which matches
      // none, while hat0down gives 0 * 4 + 2 = 2.
      auto hat = NumberAfter(token, "hat", kJoystickHatCount, &direction);
      if (!hat) return std::nullopt;
      for (std::size_t d = 0; d < kHatDirections.size(); ++d)
        if (SameText(direction, kHatDirections[d])) return InputControl{ControlType::Hat, std::uint16_t(*hat * 4 + d)};
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// For the screen, not for the bindings file: key names get spaces for their underscores, mouse and
// controller use the display column, and joystick controls get a word and a number counted from 0.
std::string ControlName(InputDeviceKind kind, const InputControl& c) {
  if (c.index >= Limit(kind, c.type)) return {};
  switch (kind) {
    case InputDeviceKind::Keyboard: {
      std::string name = KeyName(c.index);
      std::replace(name.begin(), name.end(), '_', ' ');
      return name;
    }
    case InputDeviceKind::Mouse:
      return std::string(c.type == ControlType::Axis ? kMouseAxes[c.index].display : kMouseButtons[c.index].display);
    case InputDeviceKind::Controller:
      return std::string(c.type == ControlType::Axis ? kPadAxes[c.index].display : kPadButtons[c.index].display);
    case InputDeviceKind::Joystick:
      if (c.type == ControlType::Hat)
        return "Hat " + std::to_string(c.index / 4) + " " + std::string(kHatDirections[c.index % 4]);
      return (c.type == ControlType::Axis ? "Axis " : "Button ") + std::to_string(c.index);
  }
  return {};
}
