// Inside the platform layer only: the SDL side of the screen window, for the OpenGL device
// code beside it and for the tests of the event translation. Game code uses window.h.
#pragma once
#include <SDL.h>

#include <vector>

#include "platform/window.h"

// The SDL window behind a screen window, always created with SDL_WINDOW_OPENGL so the
// device can make its context on it; null for a headless or destroyed window.
SDL_Window* ScreenWindowHandle(Window& window);

// Whether a screen window is open: its message pump takes SDL's events, so the input
// devices (which hear every event as it is made) need not pump them themselves.
bool ScreenWindowPumps();

// Appends the messages one SDL event becomes, in the order the procedure should see them
// (a key's WM_KEYDOWN before its WM_CHAR).
void TranslateEvent(const SDL_Event& event, std::vector<Message>& out);
