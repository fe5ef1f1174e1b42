/*
 * Drives the input layer by pushing made-up SDL events and plugging in virtual pads, then checks
 * the device list and the events each device hands out. The fixture opens the layer for each test
 * and closes it afterwards, leaving the shared SDL queue empty. Keyboard and mouse tests queue
 * events and take them straight away; pad tests change the pad and poll after a step, so that the
 * change is seen before the next one overwrites it. The last two tests check key names and the
 * translation to SDL haptic effects without opening any device.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input_devices_local.h"
#include "support/virtual_pad.h"

namespace {

class Devices : public ::testing::Test {
 protected:
  // A fatal failure here skips the test body, but TearDown still runs, so CloseInputDevices is
  // also called after an open that failed.
  void SetUp() override { ASSERT_TRUE(OpenInputDevices()); }
  void TearDown() override {
    CloseInputDevices();
    // The SDL queue belongs to the whole process: events a test pushed and never took would
    // otherwise turn up in the next one.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

  // Only the scancode is filled in and the key symbol stays zero, so the expected events depend on
  // the key's position, not on the keyboard layout.
  static void Key(SDL_Scancode key, bool down, bool repeat = false) {
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = key;
    e.key.repeat = repeat;
    SDL_PushEvent(&e);
  }
  static void Motion(int dx, int dy) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    SDL_PushEvent(&e);
  }
  // Taking removes: a second call goes on where the first stopped. The vector starts at `max`
  // entries to give room to write into, then shrinks to the count returned.
  std::vector<InputEvent> Take(std::int32_t device, int max = kInputBufferSize) {
    std::vector<InputEvent> out(max);
    out.resize(TakeInputEvents(device, out));
    return out;
  }
  // The newest controller or joystick in the list.
  const InputDeviceInfo& Last() { return InputDevices().back(); }
};

// The cast is needed because a braced initialiser doesn't allow an int to narrow to 16 bits.
InputEvent Pressed(ControlType type, int index, bool down = true) {
  InputEvent e;
  e.control = {type, static_cast<std::uint16_t>(index)};
  e.value = down ? kControlPressed : kControlReleased;
  return e;
}

// Compares control and value only; a test that cares about another field, such as the pointer
// position, checks it itself. The size check returns early, which keeps the indexing below in
// range.
void ExpectEvents(const std::vector<InputEvent>& got, const std::vector<InputEvent>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].control, want[i].control) << "event " << i;
    EXPECT_EQ(got[i].value, want[i].value) << "event " << i;
  }
}

}  // namespace

TEST_F(Devices, TheKeyboardAndMouseAreAlwaysListedFirst) {
  const std::vector<InputDeviceInfo>& list = InputDevices();
  ASSERT_GE(list.size(), 2u);
  EXPECT_EQ(list[0].id, kKeyboardDevice);
  EXPECT_EQ(list[0].kind, InputDeviceKind::Keyboard);
  EXPECT_EQ(list[1].id, kMouseDevice);
  EXPECT_EQ(list[1].kind, InputDeviceKind::Mouse);
}

TEST_F(Devices, AHeldKeyIsPressedOnceWhateverItsRepeats) {
  Key(SDL_SCANCODE_DOWN, true);
  for (int i = 0; i < 5; ++i) Key(SDL_SCANCODE_DOWN, true, true);
  Key(SDL_SCANCODE_DOWN, false);
  ExpectEvents(Take(kKeyboardDevice),
               {Pressed(ControlType::Key, KEY_DOWN), Pressed(ControlType::Key, KEY_DOWN, false)});
}

TEST_F(Devices, ABufferKeepsTheSixteenNewestEventsAndHandsThemOutOldestFirst) {
  // Twenty different keys, so each event can be told by its index. With room for 16, numbers 0 to
  // 3 are pushed out; the first take gets 4 to 13 and the second 14 to 19.
  for (int i = 0; i < 20; ++i) Key(SDL_Scancode(SDL_SCANCODE_A + i), true);
  std::vector<InputEvent> first = Take(kKeyboardDevice, 10), rest = Take(kKeyboardDevice, 10);
  ASSERT_EQ(first.size(), 10u);
  ASSERT_EQ(rest.size(), 6u) << "four of the twenty came while the buffer was full";
  EXPECT_EQ(first[0].control.index, SDL_SCANCODE_A + 4) << "the oldest were lost";
  EXPECT_EQ(rest[5].control.index, SDL_SCANCODE_A + 19);
  EXPECT_TRUE(Take(kKeyboardDevice).empty());
}

TEST_F(Devices, MouseMotionAddsUpUntilSomethingElseHappens) {
  for (int i = 0; i < 50; ++i) Motion(2, -1);
  SDL_Event click;
  SDL_zero(click);
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_RIGHT;
  SDL_PushEvent(&click);
  Motion(3, 0);
  const std::vector<InputEvent> got = Take(kMouseDevice);
  // 50 motions of (2, -1) add up to 100 and -50. The click closes that sum, so the last motion
  // becomes an event of its own, and its zero y gives none.
  InputEvent x{{ControlType::Axis, MOUSE_X}, 100}, y{{ControlType::Axis, MOUSE_Y}, -50},
      later{{ControlType::Axis, MOUSE_X}, 3};
  ExpectEvents(got, {x, y, Pressed(ControlType::Button, 1), later});
  EXPECT_EQ(got[0].pointerX, -1.0f) << "motion from no window has no pointer position";
}

TEST_F(Devices, AControllerReportsSticksTriggersAndButtonsAsTheyChange) {
  VirtualPad pad(VirtualPad::Controller);
  ASSERT_TRUE(pad.plugged());
  PollInputDevices();
  ASSERT_EQ(InputDevices().size(), 3u);
  // A copy, not a reference into the list, since later polls may change the list.
  const InputDeviceInfo pad0 = Last();
  EXPECT_EQ(pad0.kind, InputDeviceKind::Controller);
  EXPECT_EQ(pad0.force, ForceSupport::Rumble);

  pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
  PollInputDevices();
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 32000);  // still 10 in the game's steps: no event
  pad.Trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 20000);
  PollInputDevices();
  // Pressing and releasing have different thresholds. Of a full 32767, 20000 is above half and
  // presses, 12000 lies between a quarter and half and changes nothing, and 5000 is below a
  // quarter and releases.
  pad.Trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 12000);  // below half, above a quarter: still held
  PollInputDevices();
  pad.Trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 5000);
  pad.Button(SDL_CONTROLLER_BUTTON_A, true);
  PollInputDevices();
  InputEvent right{{ControlType::Axis, PAD_LEFT_X}, kStickRange};
  ExpectEvents(Take(pad0.id), {right, Pressed(ControlType::Button, PAD_LEFT_TRIGGER),
                               Pressed(ControlType::Button, PAD_LEFT_TRIGGER, false),
                               Pressed(ControlType::Button, PAD_A)});
}

TEST_F(Devices, AJoystickReportsItsHatAsFourSwitches) {
  VirtualPad stick(VirtualPad::Joystick, false);
  PollInputDevices();
  const InputDeviceInfo joystick = Last();
  ASSERT_EQ(joystick.kind, InputDeviceKind::Joystick);
  EXPECT_EQ(joystick.force, ForceSupport::None);
  stick.Hat(SDL_HAT_UP | SDL_HAT_RIGHT);
  PollInputDevices();
  // Right is still held from the position before, so only the release of up is reported.
  stick.Hat(SDL_HAT_RIGHT);
  PollInputDevices();
  stick.Axis(1, -32768);
  PollInputDevices();
  stick.Button(11, true);
  PollInputDevices();
  InputEvent up{{ControlType::Axis, 1}, -kStickRange};
  ExpectEvents(Take(joystick.id),
               {Pressed(ControlType::Hat, HAT_UP), Pressed(ControlType::Hat, HAT_RIGHT),
                Pressed(ControlType::Hat, HAT_UP, false), up, Pressed(ControlType::Button, 11)});
}

TEST_F(Devices, UnpluggedDevicesLeaveWithTheirEventsAndASearchRenumbersTheRest) {
  VirtualPad first(VirtualPad::Controller), second(VirtualPad::Joystick);
  PollInputDevices();
  ASSERT_EQ(InputDevices().size(), 4u);
  const std::int32_t firstId = InputDevices()[2].id, secondId = InputDevices()[3].id;
  const std::uint32_t generation = InputDeviceGeneration();
  // Polled before the unplugging, so that an event is already waiting for the device when it
  // leaves.
  first.Button(SDL_CONTROLLER_BUTTON_B, true);
  PollInputDevices();
  first.Unplug();
  PollInputDevices();
  ASSERT_EQ(InputDevices().size(), 3u);
  EXPECT_NE(InputDeviceGeneration(), generation);
  EXPECT_EQ(Last().id, secondId);
  EXPECT_TRUE(Take(firstId).empty()) << "a device that left takes its events with it";

  SearchInputDevices();
  ASSERT_EQ(InputDevices().size(), 3u);
  EXPECT_GT(Last().id, secondId) << "a search opens every device anew";
}

TEST_F(Devices, TwentyDevicesAreListedAndAPlaceThatFreesUpIsTaken) {
  std::vector<std::unique_ptr<VirtualPad>> pads;
  // With the keyboard and mouse this makes one device more than the list can hold, so one has to
  // wait.
  for (int i = 0; i < kMaxInputDevices - 1; ++i)
    pads.push_back(std::make_unique<VirtualPad>(VirtualPad::Joystick, false));
  PollInputDevices();
  EXPECT_EQ(InputDevices().size(), std::size_t(kMaxInputDevices));
  pads.front()->Unplug();
  PollInputDevices();
  EXPECT_EQ(InputDevices().size(), std::size_t(kMaxInputDevices)) << "the one left waiting comes in";
}

TEST_F(Devices, RumbleRunsTheMotorsAndStoppingStillsThem) {
  VirtualPad pad(VirtualPad::Controller);
  PollInputDevices();
  ASSERT_TRUE(RumbleInputDevice(Last().id, 0x1234, 0x5678, 200));
  StopDeviceEffects(Last().id);
  // Stopping reaches the pad as a second rumble with both motors at zero.
  EXPECT_EQ(pad.rumbles, (std::vector<std::pair<Uint16, Uint16>>{{0x1234, 0x5678}, {0, 0}}));
  EXPECT_EQ(CreateDeviceEffect(Last().id, ForceEffect{}), -1) << "motors only: no shaped effects";
}

TEST(KeyNames, ReadBackAsTheyAreWritten) {
  EXPECT_EQ(KeyName(KEY_KP_4), "Keypad_4");
  EXPECT_EQ(KeyName(KEY_SPACE), "Space");
  // The casts give the mixed enumerators one type, which the braced list needs.
  for (int key : {int(KEY_KP_4), int(KEY_SPACE), int(KEY_F1), int(SDL_SCANCODE_COMMA), int(SDL_SCANCODE_LSHIFT)})
    EXPECT_EQ(KeyFromName(KeyName(key)), key) << KeyName(key);
  EXPECT_EQ(KeyFromName("keypad_enter"), KEY_KP_ENTER) << "names are read in any case";
  constexpr int kUnnamed = 100;  // the extra key of European keyboards, nameless to the system
  EXPECT_EQ(KeyName(kUnnamed), "Key_100");
  EXPECT_EQ(KeyFromName("key_100"), kUnnamed);
  EXPECT_EQ(KeyName(SDL_SCANCODE_RETURN2), "Key_158") << "it shares its name with Return";
  EXPECT_EQ(KeyFromName("Key_158"), SDL_SCANCODE_RETURN2);
  // A key that has a name is not read by its number: 44 is the space bar, so "Key_44" fails where
  // "Key_100" works. "Left Shift" fails because names are written with an underscore in place of
  // the space.
  for (const char* nothing : {"", "Spacebar", "Key_0", "Key_44", "Key_9999", "Left Shift"})
    EXPECT_EQ(KeyFromName(nothing), -1) << nothing;
}

TEST(HapticEffects, CarryTheirShapeLengthAndEnvelope) {
  struct Case {
    ForceKind kind;
    Uint16 type;
  };
  for (const Case& c : {Case{ForceKind::Square, SDL_HAPTIC_SAWTOOTHDOWN}, Case{ForceKind::Sine, SDL_HAPTIC_SINE},
                        Case{ForceKind::Ramp, SDL_HAPTIC_RAMP}, Case{ForceKind::Constant, SDL_HAPTIC_CONSTANT}}) {
    // Every field is set whatever the kind; the switch below looks only at those its kind carries,
    // so endLevel matters to the ramp alone and periodMs to the periodic kinds.
    ForceEffect f;
    f.kind = c.kind;
    f.delayMs = 5;
    f.lengthMs = 120;
    f.level = 20000;
    f.endLevel = -3000;
    f.periodMs = 59;
    f.fadeMs = 40;
    f.direction = 9000;
    const SDL_HapticEffect e = ToHapticEffect(f);
    // SDL_HapticEffect is a union, and its type tells which member is valid. A wrong type
    // therefore ends the test before a member is read.
    ASSERT_EQ(e.type, c.type);
    switch (c.kind) {
      case ForceKind::Square:
      case ForceKind::Sine:
        EXPECT_EQ(e.periodic.magnitude, 20000);
        EXPECT_EQ(e.periodic.period, 59);
        EXPECT_EQ(e.periodic.length, 120u);
        EXPECT_EQ(e.periodic.fade_length, 40);
        EXPECT_EQ(e.periodic.direction.dir[0], 9000);
        break;
      case ForceKind::Ramp:
        EXPECT_EQ(e.ramp.start, 20000);
        EXPECT_EQ(e.ramp.end, -3000);
        EXPECT_EQ(e.ramp.delay, 5);
        break;
      case ForceKind::Constant:
        EXPECT_EQ(e.constant.level, 20000);
        EXPECT_EQ(e.constant.direction.type, SDL_HAPTIC_POLAR);
        break;
    }
  }
}
