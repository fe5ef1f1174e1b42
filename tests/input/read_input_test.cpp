/*
 * Drives the input path from end to end: a test pushes SDL events or moves a virtual device, calls
 * Frame so that ReadInput takes them, then looks at g_InputValues, the pointer or the fixture's
 * counters. Two tables list default controls of the game and menu maps, and ReadInputTest::Press
 * turns a row into the matching event on the matching device. The other tests set up single
 * situations, such as a device pulled out while held or a menu opened in mid-frame. Held controls
 * and flags can outlast a frame, so tests with several cases clear them in between.
 */
#include <string>
#include <vector>

#include "input_fixture.h"

namespace {

enum class Outcome { Fire, TurnLeft, TurnRight, TurnUp, TurnDown, ChangeWeapon, ChangeView, Pause, MainMenu, PauseMenu,
                     MenuUp, MenuDown, MenuLeft, MenuRight, MenuSelect, MenuBack };

struct Row {
  InputDeviceKind kind;
  InputControl control;
  Outcome outcome;
};

constexpr InputDeviceKind kKeyboard = InputDeviceKind::Keyboard, kMouse = InputDeviceKind::Mouse,
                          kPad = InputDeviceKind::Controller, kStick = InputDeviceKind::Joystick;
// Used by the tables at namespace scope. Inside a test the name Key finds the fixture's member
// instead, which pushes an event, so the two do not compete.
constexpr InputControl Key(int key) { return {ControlType::Key, static_cast<std::uint16_t>(key)}; }
constexpr InputControl Button(int b) { return {ControlType::Button, static_cast<std::uint16_t>(b)}; }
constexpr InputControl Hat(HatDirection d) { return {ControlType::Hat, d}; }

// The default layout as a player meets it, map by map.
const std::vector<Row> kGameLayout = {
    {kKeyboard, Key(KEY_SPACE), Outcome::Fire},         {kMouse, Button(0), Outcome::Fire},
    {kPad, Button(PAD_A), Outcome::Fire},               {kPad, Button(PAD_RIGHT_TRIGGER), Outcome::Fire},
    {kStick, Button(0), Outcome::Fire},                 {kKeyboard, Key(KEY_W), Outcome::ChangeWeapon},
    {kMouse, Button(1), Outcome::ChangeWeapon},         {kPad, Button(PAD_B), Outcome::ChangeWeapon},
    {kStick, Button(1), Outcome::ChangeWeapon},         {kKeyboard, Key(KEY_V), Outcome::ChangeView},
    {kPad, Button(PAD_Y), Outcome::ChangeView},         {kStick, Button(2), Outcome::ChangeView},
    {kKeyboard, Key(KEY_LEFT), Outcome::TurnLeft},      {kKeyboard, Key(KEY_KP_4), Outcome::TurnLeft},
    {kPad, Button(PAD_DPAD_LEFT), Outcome::TurnLeft},   {kStick, Hat(HAT_LEFT), Outcome::TurnLeft},
    {kKeyboard, Key(KEY_RIGHT), Outcome::TurnRight},    {kKeyboard, Key(KEY_KP_6), Outcome::TurnRight},
    {kPad, Button(PAD_DPAD_RIGHT), Outcome::TurnRight}, {kStick, Hat(HAT_RIGHT), Outcome::TurnRight},
    {kKeyboard, Key(KEY_UP), Outcome::TurnUp},          {kKeyboard, Key(KEY_KP_8), Outcome::TurnUp},
    {kPad, Button(PAD_DPAD_UP), Outcome::TurnUp},       {kStick, Hat(HAT_UP), Outcome::TurnUp},
    {kKeyboard, Key(KEY_DOWN), Outcome::TurnDown},      {kKeyboard, Key(KEY_KP_2), Outcome::TurnDown},
    {kPad, Button(PAD_DPAD_DOWN), Outcome::TurnDown},   {kStick, Hat(HAT_DOWN), Outcome::TurnDown},
    {kKeyboard, Key(KEY_PAUSE), Outcome::Pause},        {kPad, Button(PAD_START), Outcome::Pause},
    {kStick, Button(9), Outcome::Pause},                {kKeyboard, Key(KEY_F1), Outcome::MainMenu},
    {kPad, Button(PAD_BACK), Outcome::MainMenu},        {kStick, Button(8), Outcome::MainMenu},
    {kKeyboard, Key(KEY_ESCAPE), Outcome::PauseMenu},
};
// Space, the left mouse button and the pad's A are also in the game table, where they fire, so a
// row means nothing until its map has been made active.
const std::vector<Row> kMenuLayout = {
    {kKeyboard, Key(KEY_SPACE), Outcome::MenuSelect},   {kKeyboard, Key(KEY_RETURN), Outcome::MenuSelect},
    {kKeyboard, Key(KEY_KP_ENTER), Outcome::MenuSelect}, {kMouse, Button(0), Outcome::MenuSelect},
    {kPad, Button(PAD_A), Outcome::MenuSelect},         {kPad, Button(PAD_START), Outcome::MenuSelect},
    {kStick, Button(0), Outcome::MenuSelect},           {kStick, Button(9), Outcome::MenuSelect},
    {kKeyboard, Key(KEY_ESCAPE), Outcome::MenuBack},    {kPad, Button(PAD_B), Outcome::MenuBack},
    {kPad, Button(PAD_BACK), Outcome::MenuBack},        {kStick, Button(1), Outcome::MenuBack},
    {kStick, Button(8), Outcome::MenuBack},             {kKeyboard, Key(KEY_UP), Outcome::MenuUp},
    {kKeyboard, Key(KEY_KP_8), Outcome::MenuUp},        {kPad, Button(PAD_DPAD_UP), Outcome::MenuUp},
    {kStick, Hat(HAT_UP), Outcome::MenuUp},             {kKeyboard, Key(KEY_DOWN), Outcome::MenuDown},
    {kKeyboard, Key(KEY_KP_2), Outcome::MenuDown},      {kPad, Button(PAD_DPAD_DOWN), Outcome::MenuDown},
    {kStick, Hat(HAT_DOWN), Outcome::MenuDown},         {kKeyboard, Key(KEY_LEFT), Outcome::MenuLeft},
    {kKeyboard, Key(KEY_KP_4), Outcome::MenuLeft},      {kPad, Button(PAD_DPAD_LEFT), Outcome::MenuLeft},
    {kStick, Hat(HAT_LEFT), Outcome::MenuLeft},         {kKeyboard, Key(KEY_RIGHT), Outcome::MenuRight},
    {kKeyboard, Key(KEY_KP_6), Outcome::MenuRight},     {kPad, Button(PAD_DPAD_RIGHT), Outcome::MenuRight},
    {kStick, Hat(HAT_RIGHT), Outcome::MenuRight},
};

// Adds one controller and one joystick to the fixture, so that rows of each device kind have
// something to be pressed on.
class ReadInputTest : public InputTest {
 protected:
  // Works the control on the device of its kind, as a player would.
  void Press(const Row& row, bool down) {
    const InputControl& c = row.control;
    switch (row.kind) {
      case InputDeviceKind::Keyboard: Key(c.index, down); break;
      case InputDeviceKind::Mouse: MouseButton(c.index, down); break;
      case InputDeviceKind::Controller:
        // The triggers have button numbers but reach SDL as axes. The offset from PAD_LEFT_TRIGGER
        // picks the axis, 0 for left and 1 for right, and full travel at 32767 counts as pressed.
        if (c.index >= PAD_LEFT_TRIGGER) {
          pad->Trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT + (c.index - PAD_LEFT_TRIGGER), down ? 32767 : 0);
        } else {
          pad->Button(c.index, down);
        }
        break;
      case InputDeviceKind::Joystick:
        if (c.type == ControlType::Hat) {
          // SDL reports a hat as a bit mask, so the direction's index becomes a bit: index 2 gives
          // 4, which is SDL_HAT_DOWN. Letting go is the centred position, not a separate event for
          // the direction.
          stick->Hat(down ? Uint8(1 << c.index) : SDL_HAT_CENTERED);
        } else {
          stick->Button(c.index, down);
        }
        break;
    }
    Frame();
  }

  void SetUp() override {
    // The base has to run first, because Plug calls Frame and that needs input already started.
    InputTest::SetUp();
    pad = Plug(VirtualPad::Controller);
    stick = Plug(VirtualPad::Joystick);
  }

  // Both devices are owned by the fixture's pads_ and stay valid until its TearDown clears that
  // list.
  VirtualPad* pad = nullptr;
  VirtualPad* stick = nullptr;
};

std::string Describe(const Row& row) {
  return "device kind " + std::to_string(int(row.kind)) + ", " + ControlName(row.kind, row.control);
}

}  // namespace

TEST_F(InputTest, TheMapsListTheirActionsByNumberAndName) {
  // Lists a map in index order, so the comparisons below fix the order of the actions as well as
  // their numbers and names.
  auto listing = [](ActionMapId map) {
    std::vector<std::pair<int, std::string>> out;
    for (int i = 0; i < ActionCount(map); ++i) out.emplace_back(ActionAt(map, i).number, ActionAt(map, i).name);
    return out;
  };
  const std::vector<std::pair<int, std::string>> game = {
      {1, "Turn"},           {2, "Move"},       {11, "Fire weapons"},   {14, "Change weapons"},
      {12, "Change view"},   {15, "Display game menu"}, {17, "Start/pause"}, {7, "Turn left"},
      {8, "Turn right"},     {9, "Turn up"},    {10, "Turn down"},      {16, "Quit game"},
      {4, "Turn left/right"}, {5, "Turn up/down"}};
  // Numbers 4 and 5 occur in both maps under different names, so a number identifies an action
  // only together with its map.
  const std::vector<std::pair<int, std::string>> menu = {
      {18, "Left/right"}, {19, "Up/down"}, {25, "Select"}, {21, "Up"},   {22, "Down"},
      {26, "Quit menu"},  {23, "Left"},    {24, "Right"},  {20, "Up/down"}, {4, "Mouse move left/right"},
      {5, "Mouse move up/down"}};
  EXPECT_EQ(listing(ACTION_MAP_GAME), game);
  EXPECT_EQ(listing(ACTION_MAP_MENU), menu);
  // Only F1 and Escape on the keyboard are fixed.
  for (int map = 0; map < ACTION_MAP_COUNT; ++map)
    for (int i = 0; i < ActionCount(ActionMapId(map)); ++i)
      for (int kind = 0; kind < kInputDeviceKindCount; ++kind) {
        const std::int32_t n = ActionAt(ActionMapId(map), i).number;
        const bool fixed = map == ACTION_MAP_GAME && kind == 0 && (n == ACT_GAME_MENU || n == ACT_QUIT_GAME);
        EXPECT_EQ(IsActionFixed(ActionMapId(map), i, InputDeviceKind(kind)), fixed) << map << " " << n << " " << kind;
      }
}

TEST_F(ReadInputTest, EveryDefaultControlOfTheGameMapDoesItsAction) {
  for (const Row& row : kGameLayout) {
    SCOPED_TRACE(Describe(row));
    // An earlier row may have opened a menu, which leaves menuShown set and the menu map active;
    // both are put back before each row.
    menuShown = false;
    SetActionMap(ACTION_MAP_GAME, false);
    const InputValues before = g_InputValues;
    const int changes = gunChanges, mains = mainMenus, pauses = pauseMenus;
    Press(row, true);
    // Copied while the control is down, since the release that follows puts fire and the aim back
    // to 0.
    const InputValues held = g_InputValues;
    Press(row, false);
    switch (row.outcome) {
      case Outcome::Fire:
        EXPECT_EQ(held.fire, 1);
        EXPECT_EQ(g_InputValues.fire, 0);
        break;
      case Outcome::TurnLeft: EXPECT_EQ(held.aimX, -1.0f); break;
      case Outcome::TurnRight: EXPECT_EQ(held.aimX, 1.0f); break;
      case Outcome::TurnUp: EXPECT_EQ(held.aimY, 1.0f); break;
      case Outcome::TurnDown: EXPECT_EQ(held.aimY, -1.0f); break;
      case Outcome::ChangeWeapon: EXPECT_EQ(gunChanges, changes + 1); break;
      case Outcome::ChangeView: EXPECT_EQ(held.viewSwitch, 1); break;
      // Pause toggles and the table has three controls for it, so the expected value alternates
      // and is checked against the one before the press.
      case Outcome::Pause: EXPECT_NE(held.paused, before.paused); break;
      case Outcome::MainMenu:
        EXPECT_EQ(mainMenus, mains + 1);
        EXPECT_EQ(ActiveActionMap(), ACTION_MAP_MENU);
        break;
      case Outcome::PauseMenu:
        EXPECT_EQ(pauseMenus, pauses + 1);
        EXPECT_EQ(ActiveActionMap(), ACTION_MAP_MENU);
        break;
      default: ADD_FAILURE() << "not a game action"; break;
    }
    EXPECT_EQ(g_InputValues.aimX, 0.0f) << "released, nothing turns";
    // Cleared by hand so that a switch left over from this row cannot let a later ChangeView row
    // pass.
    g_InputValues.viewSwitch = 0;
  }
}

TEST_F(ReadInputTest, EveryDefaultControlOfTheMenuMapSetsItsFlag) {
  for (const Row& row : kMenuLayout) {
    SCOPED_TRACE(Describe(row));
    menuShown = true;
    SetActionMap(ACTION_MAP_MENU, false);
    g_InputValues.menu = {};
    Press(row, true);
    const MenuFlags f = g_InputValues.menu;
    const MenuFlags want{row.outcome == Outcome::MenuUp,    row.outcome == Outcome::MenuDown,
                         row.outcome == Outcome::MenuLeft,  row.outcome == Outcome::MenuRight,
                         row.outcome == Outcome::MenuSelect, row.outcome == Outcome::MenuBack};
    // All six flags are compared, so a control that sets a second flag fails even if its own is
    // right.
    EXPECT_EQ(std::vector({f.up, f.down, f.left, f.right, f.select, f.back}),
              std::vector({want.up, want.down, want.left, want.right, want.select, want.back}));
    Press(row, false);
    EXPECT_EQ(g_InputValues.fire, 0);
  }
  // The wheel steps the highlight: away from the player is up.
  for (int notches : {1, -2}) {
    g_InputValues.menu = {};
    Wheel(notches);
    Frame();
    EXPECT_EQ(g_InputValues.menu.up, notches > 0);
    EXPECT_EQ(g_InputValues.menu.down, notches < 0);
  }
}

TEST_F(InputTest, MouseAimFollowsTheSensitivityAndAddsToTheTurnKeys) {
  Key(KEY_LEFT, true);
  MouseMotion(10, 0);
  Frame();
  // 10 units of motion × sensitivity 10 × 0.022 is 2.2, and the held left key takes 1 off, leaving
  // 1.2.
  EXPECT_FLOAT_EQ(g_InputValues.aimX, 10 * 10 * 0.022f - 1);
  // No new event arrives: mouse motion counts for one frame, while the key goes on turning until
  // its release.
  Frame();
  EXPECT_FLOAT_EQ(g_InputValues.aimX, -1) << "a still mouse turns nothing";
  Key(KEY_LEFT, false);
  mouseSensitivity = 17;
  MouseMotion(0, -5);  // up
  Frame();
  EXPECT_FLOAT_EQ(g_InputValues.aimX, 0);
  // SDL's y grows downwards, so −5 comes out as positive aim: 5 × 17 × 0.022 = 1.87.
  EXPECT_FLOAT_EQ(g_InputValues.aimY, 5 * 17 * 0.022f);
}

TEST_F(InputTest, StickAmountsUseTheFactorAndTheDeadZone) {
  struct Case {
    float sensitivity;
    int steps;
    float amount;  // right − left
  };
  // The divisors 15, 9 and 6 fit 5 + 20 × sensitivity. Inside the dead zone the amount is 0: at
  // 0.5 two steps are lost, at 0.2 one is, and at 0.05 even one counts. Outside it the steps are
  // used whole, 2 giving 2/9, and the result is not held to 1, since 10 steps at 0.05 give about
  // 1.67.
  const Case cases[] = {
      {0.5f, 10, 10.0f / 15}, {0.5f, 2, 0},  {0.5f, -10, -10.0f / 15}, {0.2f, 2, 2.0f / 9},
      {0.2f, 1, 0},           {0.05f, 1, 1.0f / 6}, {0.05f, -10, -10.0f / 6},
  };
  auto pad = Plug(VirtualPad::Controller);
  auto stick = Plug(VirtualPad::Joystick);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sensitivity " << c.sensitivity << ", " << c.steps << " steps");
    joystickSensitivity = c.sensitivity;
    pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, StickRaw(c.steps));
    Frame();
    EXPECT_NEAR(g_InputValues.joystickX, c.amount, 1e-6);
    pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    stick->Axis(1, StickRaw(c.steps));  // down is positive on the device, negative up − down
    Frame();
    EXPECT_NEAR(g_InputValues.joystickY, -c.amount, 1e-6);
    stick->Axis(1, 0);
    Frame();
    EXPECT_EQ(g_InputValues.joystickX, 0.0f);
    EXPECT_EQ(g_InputValues.joystickY, 0.0f);
  }
}

TEST_F(InputTest, AControllerPluggedInOrOutDuringPlayIsTakenAndDropped) {
  EXPECT_EQ(InputDevices().size(), 2u);
  auto pad = Plug(VirtualPad::Controller);
  ASSERT_EQ(InputDevices().size(), 3u);
  pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, StickRaw(10));
  pad->Button(SDL_CONTROLLER_BUTTON_A, true);
  Frame();
  EXPECT_GT(g_InputValues.joystickX, 0.0f);
  EXPECT_EQ(g_InputValues.fire, 1);

  // Unplugged with the stick out and the button held: nothing of it stays.
  pad->Unplug();
  // The removal is taken at this reading, which must also undo what the device was holding; the
  // test itself lets go of nothing.
  Frame();
  EXPECT_EQ(InputDevices().size(), 2u);
  EXPECT_EQ(g_InputValues.joystickX, 0.0f);
  EXPECT_EQ(g_InputValues.fire, 0);

  auto another = Plug(VirtualPad::Controller);
  another->Button(SDL_CONTROLLER_BUTTON_A, true);
  Frame();
  EXPECT_EQ(g_InputValues.fire, 1) << "a controller plugged in later works at once";
}

TEST_F(InputTest, OnlyTheFirstTenDevicesAreRead) {
  std::vector<VirtualPad*> sticks;
  for (int i = 0; i < 9; ++i) sticks.push_back(Plug(VirtualPad::Joystick));
  // Keyboard and mouse plus nine sticks make eleven, so sticks[7] is the tenth device and
  // sticks[8] the eleventh. The last one is still listed, though its input is not read.
  ASSERT_EQ(InputDevices().size(), 11u);
  sticks[8]->Button(0, true);  // the eleventh device
  Frame();
  EXPECT_EQ(g_InputValues.fire, 0);
  sticks[7]->Button(0, true);  // the tenth
  Frame();
  EXPECT_EQ(g_InputValues.fire, 1);
}

TEST_F(InputTest, OpeningAMenuSwitchesToTheMenuMapAndLeavingItSwitchesBack) {
  Key(KEY_SPACE, true);
  Frame();
  ASSERT_EQ(g_InputValues.fire, 1);

  // Escape opens the pause menu; what came after it in the same frame belonged to the game.
  Key(KEY_ESCAPE, true);
  Key(KEY_DOWN, true);
  Frame();
  EXPECT_EQ(pauseMenus, 1);
  EXPECT_EQ(ActiveActionMap(), ACTION_MAP_MENU);
  // The Down press queued behind Escape must not move the highlight of the menu just opened.
  EXPECT_EQ(g_InputValues.menu.down, 0);
  EXPECT_EQ(g_InputValues.fire, 0) << "a switch lets go of everything held";

  // In the menu the same keys are menu actions, and fire does not change.
  Key(KEY_SPACE, false);
  Key(KEY_DOWN, true);
  Key(KEY_SPACE, true);
  Key(KEY_ESCAPE, false);
  Key(KEY_ESCAPE, true);
  Frame();
  EXPECT_EQ(g_InputValues.menu.down, 1);
  EXPECT_EQ(g_InputValues.menu.select, 1);
  EXPECT_EQ(g_InputValues.menu.back, 1);
  EXPECT_EQ(g_InputValues.fire, 0);
  // Escape in the menu map meant back, so it opened no second pause menu.
  EXPECT_EQ(pauseMenus, 1);

  // The menu closes (as the menu code does it) and Space fires again.
  menuShown = false;
  SetActionMap(ACTION_MAP_GAME, false);
  Key(KEY_SPACE, false);
  Key(KEY_SPACE, true);
  Frame();
  EXPECT_EQ(g_InputValues.fire, 1);
  EXPECT_EQ(mainMenus, 0);
}

TEST_F(InputTest, HeldKeysRepeatingDoNotSetOneShotActionsAgain) {
  SetActionMap(ACTION_MAP_MENU, false);
  menuShown = true;
  Key(KEY_DOWN, true);
  Frame();
  EXPECT_EQ(g_InputValues.menu.down, 1);
  for (int frame = 0; frame < 3; ++frame) {
    g_InputValues.menu = {};  // the menu's update clears its flags
    // The third argument marks the event as a repeat, which SDL sends while a key stays down.
    Key(KEY_DOWN, true, true);
    Key(KEY_DOWN, true, true);
    Frame();
    EXPECT_EQ(g_InputValues.menu.down, 0) << "frame " << frame;
  }

  menuShown = false;
  SetActionMap(ACTION_MAP_GAME, false);
  Key(KEY_PAUSE, true);
  // If repeats counted, the six downs would toggle an even number of times and leave paused at 0.
  for (int i = 0; i < 5; ++i) Key(KEY_PAUSE, true, true);
  Frame();
  EXPECT_EQ(g_InputValues.paused, 1) << "held Pause toggles once";
}

TEST_F(InputTest, TheMenuStickStepsOnceEachTimeItGoesOut) {
  SetActionMap(ACTION_MAP_MENU, false);
  menuShown = true;
  mouseSensitivity = 5;  // one step of the stick is 5 × 0.022 = 0.11: two steps reach 0.2
  auto pad = Plug(VirtualPad::Controller);
  std::vector<int> downs;
  // With 0.11 a step, 10 steps go out and set down once; 10 and 9 are still out and set nothing.
  // One step is 0.11, below 0.2, so the stick is in again and the next 10 counts anew. −2 is 0.22
  // the other way and gives up, shown as −1.
  for (int steps : {10, 10, 9, 1, 10, 0, -2, -1}) {
    g_InputValues.menu = {};
    pad->Axis(SDL_CONTROLLER_AXIS_LEFTY, StickRaw(steps));
    Frame();
    downs.push_back(g_InputValues.menu.down - g_InputValues.menu.up);
  }
  EXPECT_EQ(downs, (std::vector{1, 0, 0, 0, 1, 0, -1, 0}));
}

TEST_F(InputTest, ThePointerMovesWhileAMenuOrTheEpisodeEndIsUp) {
  auto stick = Plug(VirtualPad::Joystick);
  menuShown = true;
  MouseMotion(-30, 7);  // motion from no window moves the pointer by its amount
  Frame();
  EXPECT_EQ(g_PointerX, 290.0f);
  EXPECT_EQ(g_PointerY, 247.0f);
  EXPECT_EQ(g_InputValues.aimX, 0.0f) << "the gun does not turn";
  MouseMotion(1000, -1000);
  Frame();
  // The pointer is held on the screen: x stops 15 short of the width of 640, at 625, and y stops
  // at 0.
  EXPECT_EQ(g_PointerX, 640.0f - 15);
  EXPECT_EQ(g_PointerY, 0.0f);

  menuShown = false;
  // With the menu gone, episodeEnd alone keeps the pointer shown, so the stick's steps go to the
  // pointer and joystickX stays 0.
  episodeEnd = true;
  stick->Axis(0, StickRaw(-4));
  Frame();
  EXPECT_EQ(g_PointerX, 640.0f - 15 - 4) << "a stick moves it by its steps";
  EXPECT_EQ(g_InputValues.joystickX, 0.0f);
}

TEST_F(InputTest, AHiddenGunReadsNoAimNoFireAndNoViewSwitch) {
  gunHidden = true;
  Key(KEY_SPACE, true);
  Key(KEY_RIGHT, true);
  Key(KEY_V, true);
  MouseMotion(50, 50);
  Frame();
  EXPECT_EQ(g_InputValues.fire, 0);
  EXPECT_EQ(g_InputValues.aimX, 0.0f);
  EXPECT_EQ(g_InputValues.aimY, 0.0f);
  EXPECT_EQ(g_InputValues.viewSwitch, 0);
  gunHidden = false;
  // No new event is sent. The held keys are remembered through the hidden time, but the mouse
  // motion is gone, since aimX is exactly the 1 of the right key.
  Frame();
  EXPECT_EQ(g_InputValues.fire, 1) << "the button is still held when the gun shows";
  EXPECT_EQ(g_InputValues.aimX, 1.0f);
  // The fixture starts with −1 here, so a 1 in g_InputValues shows that this frame read the
  // setting again.
  mouseInvert = 1;
  Frame();
  EXPECT_EQ(g_InputValues.mouseInvert, 1.0f) << "the inversion settings travel with the values";
  EXPECT_EQ(g_InputValues.joystickInvert, 1.0f);
}
