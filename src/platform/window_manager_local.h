// Inside the platform layer only: what the window system does with a full-screen window.
#pragma once
#include <SDL.h>

// Whether asking for full screen puts the window over its whole screen. On X it takes a
// window manager that offers the full-screen state; a bare X server (Xvfb, a kiosk) keeps
// the window where and as large as it was, while SDL goes on believing it covers the
// screen. Other window systems always do it.
bool WindowSystemTakesFullScreen(SDL_Window* window);
