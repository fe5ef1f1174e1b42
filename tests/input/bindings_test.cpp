/*
 * Checks how controls are rebound, kept in a text file and read back. The InputTest cases drive
 * the running input layer: BeginCapture opens a wait, simulated input and Frame feed it, and
 * CaptureStatus tells how it ended. They imitate a restart with ShutdownInput followed by
 * InitInput on the same path, so what is seen afterwards came from the file or the defaults. The
 * BindingsText cases need no device or file and pass strings straight to ReadBindingsText, which
 * changes a Bindings already filled with defaults.
 */
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "input_fixture.h"

namespace {

// The stream is a temporary, so it is flushed and closed when the statement ends and the text is
// on disk before the next InitInput.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::trunc) << text; }

// A file that cannot be opened gives an empty string, not an error.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr InputControl KeyOf(int key) { return {ControlType::Key, static_cast<std::uint16_t>(key)}; }
constexpr InputControl PadButton(int b) { return {ControlType::Button, static_cast<std::uint16_t>(b)}; }

// Looks an action up by its number, the one written in the file, because Bindings is indexed by
// the action's position in its map. The reference points into b.
const Binding& Of(const Bindings& b, ActionMapId map, InputDeviceKind kind, std::int32_t number) {
  return b.Of(map, kind, FindAction(map, number));
}

// Copies the controls in use into a vector, so that a comparison covers both their order and their
// number.
std::vector<InputControl> List(const Binding& b) { return {b.Controls().begin(), b.Controls().end()}; }

}  // namespace

TEST_F(InputTest, ACapturedControlReplacesTheOldOneAndSurvivesARestart) {
  BeginCapture(ACTION_MAP_GAME, Index(ACTION_MAP_GAME, ACT_FIRE), 0);
  EXPECT_EQ(CaptureStatus().state, CaptureState::Waiting);
  Tap(SDL_SCANCODE_F);
  Frame();
  const CaptureResult done = CaptureStatus();
  ASSERT_EQ(done.state, CaptureState::Done);
  EXPECT_EQ(done.kind, InputDeviceKind::Keyboard);
  EXPECT_EQ(done.control, KeyOf(SDL_SCANCODE_F));
  EXPECT_EQ(g_InputValues.fire, 0) << "the captured press is not also a shot";

  Key(KEY_SPACE, true);
  Frame();
  EXPECT_EQ(g_InputValues.fire, 0) << "Space no longer fires";
  Key(KEY_SPACE, false);

  // Without the restart, the check below would pass on the bindings still in memory and prove
  // nothing about the file.
  ShutdownInput();
  ASSERT_EQ(InitInput(bindingsPath), S_OK);
  Key(SDL_SCANCODE_F, true);
  Frame();
  EXPECT_EQ(g_InputValues.fire, 1) << "the file kept the new control";

  ASSERT_EQ(ResetBindings(), S_OK);
  ShutdownInput();
  ASSERT_EQ(InitInput(bindingsPath), S_OK);
  Key(KEY_SPACE, true);
  Frame();
  EXPECT_EQ(g_InputValues.fire, 1) << "reset brought the default back, also in the file";
}

TEST_F(InputTest, ACaptureTakesOnlyAControlThatFitsAndIsFree) {
  auto pad = Plug(VirtualPad::Controller);
  const int fire = Index(ACTION_MAP_GAME, ACT_FIRE), weapon = Index(ACTION_MAP_GAME, ACT_CHANGE_WEAPON);

  // A button action ignores motion and the controls of fixed actions.
  BeginCapture(ACTION_MAP_GAME, weapon, 0);
  // The first three inputs must be passed over and F2 taken, although all arrive before the same
  // Frame. Had any of them been accepted, the captured control would not be F2.
  MouseMotion(500, 0);
  pad->Axis(SDL_CONTROLLER_AXIS_RIGHTX, StickRaw(10));
  Tap(KEY_F1);
  Tap(SDL_SCANCODE_F2);
  Frame();
  ASSERT_EQ(CaptureStatus().state, CaptureState::Done);
  EXPECT_EQ(CaptureStatus().control, KeyOf(SDL_SCANCODE_F2));

  // Space goes to "Change weapons" and leaves "Fire weapons".
  BeginCapture(ACTION_MAP_GAME, weapon, 1);
  // Place 1 is the second one, so Space is added after the F2 captured above. Within one map and
  // device kind a control works one action, which is why "Fire weapons" ends up with no key.
  Tap(KEY_SPACE);
  Frame();
  ASSERT_EQ(CaptureStatus().state, CaptureState::Done);
  EXPECT_EQ(List(g_Bindings.Of(ACTION_MAP_GAME, InputDeviceKind::Keyboard, weapon)),
            (std::vector{KeyOf(SDL_SCANCODE_F2), KeyOf(KEY_SPACE)}));
  EXPECT_TRUE(ActionControls(ACTION_MAP_GAME, fire, InputDeviceKind::Keyboard).empty());

  // A controller button takes the first place on the controller only.
  BeginCapture(ACTION_MAP_GAME, fire, 0);
  pad->Button(SDL_CONTROLLER_BUTTON_X, true);
  Frame();
  EXPECT_EQ(CaptureStatus().kind, InputDeviceKind::Controller);
  // Capture replaces the one place it was given: the right trigger in the second place stays.
  EXPECT_EQ(List(g_Bindings.Of(ACTION_MAP_GAME, InputDeviceKind::Controller, fire)),
            (std::vector{PadButton(PAD_X), PadButton(PAD_RIGHT_TRIGGER)}));

  // An axis action waits for an axis well out; the stick moved before does not count.
  const int turn = Index(ACTION_MAP_GAME, ACT_TURN);
  // The right stick's X axis is still out at 10 from the first capture. Button Y is no axis and a
  // push of 3 is too small, so the wait goes on; -8 is enough. The result names the axis without
  // the direction of the push.
  BeginCapture(ACTION_MAP_GAME, turn, 0);
  pad->Button(SDL_CONTROLLER_BUTTON_Y, true);
  pad->Axis(SDL_CONTROLLER_AXIS_RIGHTY, StickRaw(3));
  Frame();
  EXPECT_EQ(CaptureStatus().state, CaptureState::Waiting);
  pad->Axis(SDL_CONTROLLER_AXIS_RIGHTY, StickRaw(-8));
  Frame();
  ASSERT_EQ(CaptureStatus().state, CaptureState::Done);
  EXPECT_EQ(CaptureStatus().control, (InputControl{ControlType::Axis, PAD_RIGHT_Y}));

  // Keys cannot take "Quit game" from Escape; Escape cancels.
  BeginCapture(ACTION_MAP_GAME, Index(ACTION_MAP_GAME, ACT_QUIT_GAME), 0);
  Tap(SDL_SCANCODE_Q);
  Frame();
  EXPECT_EQ(CaptureStatus().state, CaptureState::Waiting);
  Tap(KEY_ESCAPE);
  Frame();
  EXPECT_EQ(CaptureStatus().state, CaptureState::Cancelled);
  EXPECT_EQ(pauseMenus, 0) << "the cancelling Escape opens no menu";
}

TEST(BindingsText, WritesAndReadsBackEveryChange) {
  Bindings changed = DefaultBindings();
  // A hat control packs the hat's number and a direction into one value, four to a hat: 4 * 3 +
  // HAT_DOWN is "down" on hat 3, written below as hat3down.
  ASSERT_TRUE(BindControl(changed, ACTION_MAP_GAME, FindAction(ACTION_MAP_GAME, ACT_FIRE), InputDeviceKind::Joystick,
                          0, {ControlType::Hat, 4 * 3 + HAT_DOWN}));
  ASSERT_TRUE(BindControl(changed, ACTION_MAP_GAME, FindAction(ACTION_MAP_GAME, ACT_TURN_LEFT),
                          InputDeviceKind::Keyboard, 2, KeyOf(SDL_SCANCODE_COMMA)));
  ASSERT_TRUE(BindControl(changed, ACTION_MAP_MENU, FindAction(ACTION_MAP_MENU, ACT_MENU_UP_DOWN),
                          InputDeviceKind::Mouse, 0, {ControlType::Axis, MOUSE_Y}));
  // Being fixed depends on the device kind: "Quit game" refuses a new key in the capture test, yet
  // takes a controller button here.
  ASSERT_TRUE(BindControl(changed, ACTION_MAP_GAME, FindAction(ACTION_MAP_GAME, ACT_QUIT_GAME),
                          InputDeviceKind::Controller, 0, PadButton(PAD_GUIDE)));
  ASSERT_TRUE(BindControl(changed, ACTION_MAP_GAME, FindAction(ACTION_MAP_GAME, ACT_PAUSE),
                          InputDeviceKind::Keyboard, 0, KeyOf(100)));  // a key without a name
  // An action with no controls must still be written. Reading starts from the defaults, so without
  // its line the default keys would come back.
  changed.Of(ACTION_MAP_MENU, InputDeviceKind::Keyboard, FindAction(ACTION_MAP_MENU, ACT_MENU_SELECT)) = {};

  const std::string text = WriteBindingsText(changed);
  Bindings read = DefaultBindings();
  std::vector<std::string> problems;
  ReadBindingsText(text, read, [&](int line, std::string_view why) {
    problems.push_back(std::to_string(line) + ": " + std::string(why));
  });
  // The message is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(problems.empty()) << problems.front();
  for (int map = 0; map < ACTION_MAP_COUNT; ++map)
    for (int kind = 0; kind < kInputDeviceKindCount; ++kind)
      for (int i = 0; i < ActionCount(ActionMapId(map)); ++i)
        EXPECT_EQ(List(read.at[map][kind][i]), List(changed.at[map][kind][i])) << map << " " << kind << " " << i;
  // The newlines at both ends make this match a whole line, so a leftover second control would
  // fail it.
  EXPECT_NE(text.find("\ngame joystick 11 hat3down\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nmenu keyboard 25\n"), std::string::npos) << "an emptied action keeps its line";
  EXPECT_EQ(text.find("game keyboard 15"), std::string::npos) << "fixed controls are not written";
}

TEST(BindingsText, ADamagedOrUnknownLineIsSkippedAndTheDefaultsStand) {
  struct Case {
    std::string line;
    bool damaged;
    std::vector<InputControl> fireOnKeyboard;  // after reading the line
  };
  const std::vector<InputControl> byDefault = {KeyOf(KEY_SPACE)};
  // A bare "game keyboard 11" is valid and empties the action, while a damaged line changes
  // nothing. Four controls are accepted and five refused. F1 can neither be taken from its fixed
  // action nor replaced there by F2. The last case passes its length, 20, to keep the zero byte
  // and the G; cut at the zero it would equal the valid first case.
  const Case cases[] = {
      {"game keyboard 11 F", false, {KeyOf(SDL_SCANCODE_F)}},
      {"  game\tkeyboard  11   F  Return\r", false, {KeyOf(SDL_SCANCODE_F), KeyOf(KEY_RETURN)}},
      {"game keyboard 11", false, {}},
      {"# game keyboard 11 F", false, byDefault},
      {"", false, byDefault},
      {"game keyboard 11 Fx", true, byDefault},
      {"gmae keyboard 11 F", true, byDefault},
      {"game keyboards 11 F", true, byDefault},
      {"game keyboard 99 F", true, byDefault},
      {"game keyboard 0011 F", true, byDefault},
      {"game keyboard -11 F", true, byDefault},
      {"game keyboard", true, byDefault},
      {"game keyboard 11 A B C D E", true, byDefault},
      {"game keyboard 11 F f", true, byDefault},
      {"game keyboard 11 F1", true, byDefault},
      {"game keyboard 15 F2", true, byDefault},
      {"game keyboard 11 Keypad_4 Left Up Down", false, {KeyOf(KEY_KP_4), KeyOf(KEY_LEFT), KeyOf(KEY_UP), KeyOf(KEY_DOWN)}},
      {"game mouse 11 x", true, byDefault},
      {"game keyboard 1 Left", true, byDefault},
      {"game keyboard 11 " + std::string(300, 'A'), true, byDefault},
      {std::string("game keyboard 11 F\0G", 20), true, byDefault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Bindings b = DefaultBindings();
    std::vector<int> lines;
    ReadBindingsText(c.line, b, [&](int line, std::string_view why) {
      lines.push_back(line);
      EXPECT_FALSE(why.empty());
    });
    EXPECT_EQ(lines, c.damaged ? std::vector{1} : std::vector<int>{});
    EXPECT_EQ(List(Of(b, ACTION_MAP_GAME, InputDeviceKind::Keyboard, ACT_FIRE)), c.fireOnKeyboard);
    EXPECT_EQ(List(Of(b, ACTION_MAP_GAME, InputDeviceKind::Keyboard, ACT_GAME_MENU)), std::vector{KeyOf(KEY_F1)});
  }
  // A line takes its controls from the other actions of its map and kind only.
  Bindings b = DefaultBindings();
  // Taking Space from another action is not a problem to report, so the callback itself fails the
  // test.
  ReadBindingsText("game keyboard 14 Space\n", b, [](int, std::string_view) { ADD_FAILURE(); });
  EXPECT_TRUE(List(Of(b, ACTION_MAP_GAME, InputDeviceKind::Keyboard, ACT_FIRE)).empty());
  EXPECT_EQ(List(Of(b, ACTION_MAP_MENU, InputDeviceKind::Keyboard, ACT_MENU_SELECT)).front(), KeyOf(KEY_SPACE));
}

TEST_F(InputTest, TheFileIsReadAtStartAndItsDamagedLinesAreNamedOnStandardError) {
  ShutdownInput();
  WriteText(bindingsPath, "# mine\ngame keyboard 11 F\ngame keyboard 14 Nothing\nmenu mouse 25 button1\n");
  testing::internal::CaptureStderr();
  ASSERT_EQ(InitInput(bindingsPath), S_OK);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(bindingsPath + ":3: unknown control; the defaults stand for it\n"), std::string::npos) << err;
  Key(SDL_SCANCODE_F, true);
  Key(KEY_W, true);
  Frame();
  EXPECT_EQ(g_InputValues.fire, 1);
  EXPECT_EQ(gunChanges, 1) << "W kept its default";
}

TEST_F(InputTest, AMissingUnreadableReadOnlyOrOversizedFileNeverStopsTheGame) {
  // No file: the defaults, and nothing is written until something changes.
  EXPECT_EQ(List(Of(g_Bindings, ACTION_MAP_GAME, InputDeviceKind::Keyboard, ACT_FIRE)), std::vector{KeyOf(KEY_SPACE)});
  // The word struct is needed because the function stat hides the type of the same name.
  struct stat info;
  EXPECT_NE(stat(bindingsPath.c_str(), &info), 0);

  // Read-only: read as usual, never replaced.
  ShutdownInput();
  const std::string mine = "game keyboard 11 F\n";
  WriteText(bindingsPath, mine);
  // Write permission goes after the text is in place, as WriteText needs it.
  chmod(bindingsPath.c_str(), 0444);
  ASSERT_EQ(InitInput(bindingsPath), S_OK);
  EXPECT_EQ(List(Of(g_Bindings, ACTION_MAP_GAME, InputDeviceKind::Keyboard, ACT_FIRE)), std::vector{KeyOf(SDL_SCANCODE_F)});
  // The reset reports that it could not save, but the defaults are already in force in memory, as
  // the shot below shows.
  EXPECT_EQ(ResetBindings(), E_ACCESSDENIED);
  EXPECT_EQ(ReadText(bindingsPath), mine);
  Key(KEY_SPACE, true);
  Frame();
  EXPECT_EQ(g_InputValues.fire, 1) << "the reset holds for this run";

  // A folder where the file should be, and a file too long to be one of ours.
  for (bool folder : {true, false}) {
    ShutdownInput();
    // Clears the read-only file on the first pass. On the second the folder is already gone and
    // this does nothing.
    std::remove(bindingsPath.c_str());
    if (folder) {
      mkdir(bindingsPath.c_str(), 0755);
    } else {
      // The text is 20 bytes over the limit: a newline and a valid 19-byte line after the filler.
      // If any of it were read up to its end, F would fire, so Space below shows that the file was
      // refused whole.
      WriteText(bindingsPath, std::string(kMaxBindingsFileSize, '#') + "\ngame keyboard 11 F\n");
    }
    testing::internal::CaptureStderr();
    ASSERT_EQ(InitInput(bindingsPath), S_OK);
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
    EXPECT_EQ(List(Of(g_Bindings, ACTION_MAP_GAME, InputDeviceKind::Keyboard, ACT_FIRE)), std::vector{KeyOf(KEY_SPACE)});
    if (folder) {
      EXPECT_NE(SaveBindings(), S_OK);
      // The path must be free again before the next pass can write a file there.
      rmdir(bindingsPath.c_str());
    }
  }
}
