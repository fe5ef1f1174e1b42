// The screen under the game window, as the display device sees it: the full-screen modes
// it offers, the desktop's mode, the work area (the desktop without its panels and docks),
// and the window's place on it while the game runs in a window.
//
// A headless window has no screen. It stands on an imaginary one at 60 Hz with a 32-bit
// desktop of 1600 × 1200.
#pragma once
#include <cstdint>
#include <vector>

#include "core/result.h"

class Window;

// format is the device's code for the screen's pixels: D3DFMT_R5G6B5, D3DFMT_X1R5G5B5 or
// D3DFMT_A1R5G5B5 for 16-bit screens, D3DFMT_R8G8B8, D3DFMT_X8R8G8B8 or D3DFMT_A8R8G8B8
// for 24- and 32-bit ones, D3DFMT_UNKNOWN for any other.
struct DisplayMode {
  std::uint32_t width = 0, height = 0;
  std::uint32_t refreshRate = 0;  // Hz; 0 when the screen does not say
  std::uint32_t format = 0;
};

struct ScreenRect {
  int x = 0, y = 0;
  int width = 0, height = 0;
};

// The full-screen modes the game can use on the window's screen: each of the game's six
// sizes in 16 and in 32 bits. The device scales its own back buffer over the screen, so
// these need not be modes of the monitor. E_FAIL when the window system cannot be asked.
HRESULT ListDisplayModes(Window& window, std::vector<DisplayMode>& modes);
HRESULT GetDesktopMode(Window& window, DisplayMode& mode);
HRESULT GetWorkArea(Window& window, ScreenRect& area);

// For a game in a window: makes the window a normal one with a caption, a sizing border and
// a minimise button, not kept above other windows, with a client area of this size, and
// moves it right and down as far as needed for its frame to start inside the work area.
HRESULT PlaceWindowInWorkArea(Window& window, int clientWidth, int clientHeight);
