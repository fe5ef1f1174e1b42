// Inside the shell only: the pieces its files share.
#pragma once
#include <cstdint>

#include "app/shell.h"

// The about screen ignores the release of the click that opened it.
extern std::int32_t g_bAboutClickNoted;

// Key handling of the current state; click is a left-button release (key 0).
void HandleStateKey(WPARAM key, bool click);
// A typed character (after translation) for the current state.
void HandleStateCharacter(WPARAM character);
// One key of play fed to the cheat-code buffer.
void HandleCheatKey(WPARAM key);
// Activation reported by the window system.
void SetActive(Window& window, bool active);
