// The shell reading the player's devices: the maps it makes active as screens come and go,
// a mission worked with a controller alone, and the recoil stopping at the mission's end.
#include <gtest/gtest.h>

#include <memory>

#include "app/settings.h"
#include "app/shell.h"
#include "app/shell_harness.h"
#include "input/input.h"
#include "support/virtual_pad.h"
#include "support/temp_dir.h"
#include "world/input_values.h"

using test_support::TempDir;

namespace {

// Stand-ins for menu pages: the shell only compares and stores their addresses.
MenuNode g_menuPages[2];
MenuNode* const kMainMenu = &g_menuPages[0];
MenuNode* const kPauseMenu = &g_menuPages[1];

class ShellInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    g_pMainMenu = kMainMenu;
    g_pInGameMenu = kPauseMenu;
    g_ShellHooks.startMission = [](int) { return S_OK; };
    g_ShellHooks.missionOutcome = [this] { return outcome; };
    pad = std::make_unique<VirtualPad>(VirtualPad::Controller);
    ASSERT_TRUE(pad->plugged());
  }
  void TearDown() override { pad.reset(); }

  // The button pressed for a step and let go in the next.
  void PadTap(int button) {
    pad->Button(button, true);
    harness.Run(1);
    pad->Button(button, false);
    harness.Run(1);
  }
  static void Key(SDL_Scancode key, bool down) {
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = key;
    SDL_PushEvent(&e);
  }
  // From the intro through title card and briefing into play, with the controller only.
  void PlayWithThePad() {
    harness.Run(3);
    ASSERT_EQ(g_GameState, GS_INTRO);
    PadTap(SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(g_GameState, GS_PLAY);
    ASSERT_EQ(g_pCurrentMenu, kMainMenu);
    EXPECT_EQ(ActiveActionMap(), ACTION_MAP_MENU);
    g_pCurrentMenu = nullptr;  // the menu's New Game
    BeginMission(0);
    harness.Run(45);
    ASSERT_EQ(g_GameState, GS_MISSION_BRIEF);
    EXPECT_EQ(ActiveActionMap(), ACTION_MAP_GAME);
    PadTap(SDL_CONTROLLER_BUTTON_START);
    ASSERT_EQ(g_GameState, GS_PLAY);
    EXPECT_EQ(g_InputValues.paused, 0) << "the button that ended the briefing is no game action";
  }

  TempDir dir;
  ShellHarness harness{dir.File(kSettingsFileName)};
  std::unique_ptr<VirtualPad> pad;
  MissionOutcome outcome = MissionOutcome::Running;
};

}  // namespace

TEST_F(ShellInput, AMissionIsWorkedWithAControllerAlone) {
  PlayWithThePad();
  pad->Button(SDL_CONTROLLER_BUTTON_A, true);
  pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
  harness.Run(2);
  EXPECT_EQ(g_InputValues.fire, 1);
  EXPECT_GT(g_InputValues.joystickX, 0.0f);

  // Back opens the main menu, where the pad works the menu; F1 returns to the mission.
  PadTap(SDL_CONTROLLER_BUTTON_BACK);
  EXPECT_EQ(g_pCurrentMenu, kMainMenu);
  EXPECT_EQ(ActiveActionMap(), ACTION_MAP_MENU);
  EXPECT_EQ(g_InputValues.fire, 0);
  g_InputValues.menu = {};
  for (int i = 0; i < 2; ++i) kMainMenu->children.push_back(std::make_unique<MenuNode>());
  kMainMenu->selected = 0;
  pad->Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
  harness.Run(1);
  EXPECT_EQ(kMainMenu->selected, 1);  // the menu's frame took the pad's Down
  kMainMenu->children.clear();
  harness.PostKey(VK_F1);
  harness.Run(1);
  EXPECT_EQ(g_pCurrentMenu, nullptr);
  EXPECT_EQ(ActiveActionMap(), ACTION_MAP_GAME);

  // Escape opens the pause menu.
  Key(SDL_SCANCODE_ESCAPE, true);
  harness.Run(1);
  EXPECT_EQ(g_pCurrentMenu, kPauseMenu);
  EXPECT_EQ(ActiveActionMap(), ACTION_MAP_MENU);
}

TEST_F(ShellInput, TheRecoilStopsWhenTheMissionEndsAndAnyButtonLeavesTheResult) {
  PlayWithThePad();
  g_WorldInput.PlayForceEffect(kForceSetOfGun[8]);
  ASSERT_EQ(pad->rumbles.size(), 1u);
  outcome = MissionOutcome::Won;
  harness.Run(1);
  ASSERT_EQ(g_GameState, GS_MISSION_END);
  EXPECT_EQ(pad->rumbles.back(), (std::pair<Uint16, Uint16>{0, 0}));
  outcome = MissionOutcome::Running;
  PadTap(SDL_CONTROLLER_BUTTON_X);
  EXPECT_EQ(g_GameState, GS_MISSION_TITLE);

  g_Settings.forceFeedbackOn = 0;
  g_WorldInput.PlayForceEffect(0);
  EXPECT_EQ(pad->rumbles.size(), 2u) << "the menu's Force Feedback: Off holds";
}

// The controls page worked with the pad alone: Config Devices, "Fire weapons", then the
// right shoulder button pressed; the bindings are written beside the settings and the next
// start reads them.
TEST_F(ShellInput, TheControlsPageTakesAPadButtonAndTheNextStartKeepsIt) {
  harness.Run(3);
  PadTap(SDL_CONTROLLER_BUTTON_A);
  ASSERT_EQ(g_GameState, GS_PLAY);
  MenuNode* input = MainMenuItem(MC_INPUT_MENU);
  ASSERT_NE(input, nullptr);
  g_pCurrentMenu = input;
  input->selected = 1;  // "Config Devices"
  g_InputValues.menu = {};
  PadTap(SDL_CONTROLLER_BUTTON_A);
  MenuNode* page = MainMenuItem(MC_CONFIG_DEVICES);
  ASSERT_EQ(g_pCurrentMenu, page);
  PadTap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  PadTap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  ASSERT_EQ(page->Child(page->selected)->label, "Fire weapons");
  PadTap(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(CaptureStatus().state, CaptureState::Waiting);
  PadTap(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
  EXPECT_EQ(CaptureStatus().state, CaptureState::Done);
  // The page shows the pad now, with the new control first.
  EXPECT_EQ(page->Child(0)->detail.find("Keyboard"), std::string::npos) << page->Child(0)->detail;
  EXPECT_EQ(page->Child(page->selected)->detail, "Right shoulder, Right trigger");
  PadTap(SDL_CONTROLLER_BUTTON_B);
  EXPECT_EQ(g_pCurrentMenu, input);
  const std::string text = test_support::ReadFileText(dir.File(kBindingsFileName));
  EXPECT_NE(text.find("\ngame controller 11 rightshoulder righttrigger\n"), std::string::npos) << text;

  harness.Close();
  ShellHarness again(dir.File(kSettingsFileName));
  again.Run(2);
  int fire = -1;
  for (int i = 0; i < ActionCount(ACTION_MAP_GAME); ++i)
    if (ActionAt(ACTION_MAP_GAME, i).number == ACT_FIRE) fire = i;
  const std::span<const InputControl> controls = ActionControls(ACTION_MAP_GAME, fire, InputDeviceKind::Controller);
  ASSERT_EQ(controls.size(), 2u);
  EXPECT_EQ(controls[0], (InputControl{ControlType::Button, PAD_RIGHT_SHOULDER}));
}
