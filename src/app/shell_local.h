// Inside the shell only: the pieces its files share.
#pragma once
#include <cstdint>

#include "app/shell.h"

// The about screen ignores the release of the click that opened it.
extern std::int32_t g_bAboutClickNoted;

// Key handling of the current state; click is a left-button release (key 0).
void HandleStateKey(WPARAM key, bool click);
// One key of play fed to the cheat-code buffer.
void HandleCheatKey(WPARAM key);
// Activation reported by the window system.
void SetActive(Window& window, bool active);

// Hands input the settings, the questions and the menu openings it needs, and the world
// its force-feedback function.
void ConnectShellInput();
// The devices read as the state needs at the start of a frame: as actions where the
// frame update or a menu runs, only for a press of any controller button on the screens
// that wait for any key (where it counts as one).
void ReadFrameInput();
