// Input started as the game starts it, on a bindings file in a folder of the test's own,
// with the shell's questions and actions played by the fixture. Keys and mouse arrive as
// SDL events, controllers and joysticks as virtual devices: the game's code paths end to end.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "input/input_local.h"
#include "render/display.h"
#include "support/virtual_pad.h"
#include "world/input_values.h"

using test_support::TempDir;

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    ResetWorldInput();
    g_ScreenWidth = 640;
    g_ScreenHeight = 480;
    g_PointerX = 320;
    g_PointerY = 240;
    InputShell shell;
    shell.mouseSensitivity = &mouseSensitivity;
    shell.joystickSensitivity = &joystickSensitivity;
    shell.mouseInvert = &mouseInvert;
    shell.joystickInvert = &joystickInvert;
    shell.forceFeedbackOn = &forceFeedbackOn;
    shell.menuShown = [this] { return menuShown; };
    shell.pointerShown = [this] { return menuShown || episodeEnd; };
    shell.playing = [this] { return !menuShown; };
    shell.gunHidden = [this] { return gunHidden; };
    shell.nextGun = [this] { ++gunChanges; };
    shell.openMainMenu = [this] {
      ++mainMenus;
      menuShown = true;
    };
    shell.openPauseMenu = [this] {
      ++pauseMenus;
      menuShown = true;
    };
    ConnectInput(shell);
    ASSERT_EQ(InitInput(bindingsPath), S_OK);
  }
  void TearDown() override {
    pads_.clear();  // unplugged while the joystick support is still up
    ShutdownInput();
    ConnectInput({});
    ResetWorldInput();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

  // One frame's reading. The pushed events stay on SDL's queue too, where the window would
  // take them; the fixture empties it.
  void Frame() {
    ReadInput();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
  }

  static void Key(int key, bool down, bool repeat = false) {
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = SDL_Scancode(key);
    e.key.repeat = repeat;
    SDL_PushEvent(&e);
  }
  static void Tap(int key) {
    Key(key, true);
    Key(key, false);
  }
  // Mouse buttons by the game's numbers: 0 left, 1 right, 2 middle.
  static void MouseButton(int button, bool down) {
    constexpr Uint8 kSystem[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1, SDL_BUTTON_X2};
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = kSystem[button];
    SDL_PushEvent(&e);
  }
  static void MouseMotion(int dx, int dy) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    SDL_PushEvent(&e);
  }
  static void Wheel(int notches) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = notches;
    SDL_PushEvent(&e);
  }
  // Plugs in a device, kept until the test ends, and lets input find it.
  VirtualPad* Plug(VirtualPad::Kind kind, bool motors = true) {
    pads_.push_back(std::make_unique<VirtualPad>(kind, motors));
    EXPECT_TRUE(pads_.back()->plugged());
    Frame();
    return pads_.back().get();
  }
  static int Index(ActionMapId map, std::int32_t number) { return FindAction(map, number); }

  TempDir dir;
  const std::string bindingsPath = dir.File(kBindingsFileName);
  float mouseSensitivity = 10.0f, joystickSensitivity = 0.2f, mouseInvert = -1.0f, joystickInvert = 1.0f;
  std::int32_t forceFeedbackOn = 1;
  bool menuShown = false, episodeEnd = false, gunHidden = false;
  int gunChanges = 0, mainMenus = 0, pauseMenus = 0;

 private:
  std::vector<std::unique_ptr<VirtualPad>> pads_;
};

// A stick position in the game's steps (−10 to 10) as the driver's raw value.
inline Sint16 StickRaw(int steps) { return static_cast<Sint16>(steps * 32767 / kStickRange); }
