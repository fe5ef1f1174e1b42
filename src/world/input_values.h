// What the player's controls did this frame, as the world and the shell read it. The input
// library sits above the world: it reads the devices once per frame (before the world's
// update and the menu's) and writes g_InputValues; the world and the menus only read it,
// except for the one-shot requests and menu flags, which their readers clear. Until input
// is up (and in the tools and tests that leave it alone) every value stays zero.
//
// The menu pointer is not kept here: it is the display's g_PointerX and g_PointerY
// (render/display.h), which the display centres after every restore and input moves.
#pragma once
#include <array>
#include <cstdint>

// The six menu actions, each set when its control is pressed and left set until the menu
// has acted on it: the menu clears all six at the end of each of its updates.
struct MenuFlags {
  std::int32_t up = 0;
  std::int32_t down = 0;
  std::int32_t left = 0;
  std::int32_t right = 0;
  std::int32_t select = 0;
  std::int32_t back = 0;
};

struct InputValues {
  // Mouse movement scaled by the mouse sensitivity (units × sensitivity × 0.022) plus the
  // held turn keys (1 each): right − left and up − down. The gun turns by atan of these.
  float aimX = 0.0f;
  float aimY = 0.0f;
  // Stick amounts, each side counted only above the dead zone: right − left and up − down.
  // The gun turns by these times dt.
  float joystickX = 0.0f;
  float joystickY = 0.0f;
  // "Fire weapons" held. Zero, like the four amounts, while the gun platform is hidden.
  std::int32_t fire = 0;
  // A press of "Change view": the camera step starts a view switch and clears it. Never
  // set while the gun platform is hidden.
  std::int32_t viewSwitch = 0;
  // Toggled by "Start/pause"; while set the world stands still. The world may clear it
  // (at a mission start).
  std::int32_t paused = 0;
  // The player's inversion settings, −1 off or 1 on, copied at every reading: the gun
  // multiplies the vertical mouse aim and the vertical stick amount by them.
  float mouseInvert = -1.0f;
  float joystickInvert = 1.0f;
  MenuFlags menu;
};

extern InputValues g_InputValues;

// The recoil sets felt on a controller, by gun type (0 to 10; the nine guns are 0 to 8):
// the gun takes its set at every mission start and gun change.
inline constexpr int kForceSetCount = 5;
inline constexpr std::array<std::int32_t, 11> kForceSetOfGun = {0, 0, 1, 1, 1, 2, 2, 3, 4, 3, 3};

// The functions the world reaches input through; the application fills them at start-up.
// Until then (and in the tools and tests that leave them alone) they do nothing.
struct WorldInput {
  // One volley of the player's gun with force-feedback set 0 to 4: any effect still
  // running stops and the set starts. Nothing happens without a force-feedback device or
  // with the player's force-feedback setting off, which the function checks itself.
  void (*PlayForceEffect)(int set);
};

extern WorldInput g_WorldInput;

// Puts the values back to zero and the functions back to the ones that do nothing (the
// application's shutdown and the tests).
void ResetWorldInput();
