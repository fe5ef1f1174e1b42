// The screen's modes and work area through SDL, and the windowed game's window placement.
#include "platform/display_modes.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <iterator>
#include <string>

#include "platform/device.h"
#include "platform/sdl_window_local.h"
#include "platform/system.h"

namespace {

struct Size {
  std::uint32_t width, height;
};
// The sizes the game runs at.
constexpr Size kGameSizes[] = {{640, 480},   {800, 600},   {1024, 768},
                                   {1152, 864},  {1280, 1024}, {1600, 1200}};
constexpr std::uint32_t kHeadlessRefresh = 60;
constexpr Size kHeadlessDesktop = kGameSizes[std::size(kGameSizes) - 1];

// The device's code for an SDL pixel format, by the sizes of its channels; the order of
// the channels does not matter to a device that draws into a buffer of its own.
std::uint32_t DeviceFormat(Uint32 pixelFormat) {
  int bpp = 0;
  Uint32 r = 0, g = 0, b = 0, a = 0;
  if (SDL_PixelFormatEnumToMasks(pixelFormat, &bpp, &r, &g, &b, &a) != SDL_TRUE)
    return D3DFMT_UNKNOWN;
  const int red = std::popcount(r), green = std::popcount(g), blue = std::popcount(b),
            alpha = std::popcount(a);
  const int bytes = SDL_BYTESPERPIXEL(pixelFormat);
  if (bytes == 2 && red == 5 && green == 6 && blue == 5 && alpha == 0) return D3DFMT_R5G6B5;
  if (bytes == 2 && red == 5 && green == 5 && blue == 5)
    return alpha == 0 ? D3DFMT_X1R5G5B5 : alpha == 1 ? D3DFMT_A1R5G5B5 : D3DFMT_UNKNOWN;
  if (red == 8 && green == 8 && blue == 8) {
    if (bytes == 3 && alpha == 0) return D3DFMT_R8G8B8;
    if (bytes == 4 && alpha == 0) return D3DFMT_X8R8G8B8;
    if (bytes == 4 && alpha == 8) return D3DFMT_A8R8G8B8;
  }
  return D3DFMT_UNKNOWN;
}

DisplayMode ModeOf(const SDL_DisplayMode& mode) {
  return {std::uint32_t(std::max(mode.w, 0)), std::uint32_t(std::max(mode.h, 0)),
          std::uint32_t(std::max(mode.refresh_rate, 0)), DeviceFormat(mode.format)};
}

// The index of the screen the window is on; -1 when there is none to ask.
int DisplayOf(Window& window) {
  SDL_Window* handle = ScreenWindowHandle(window);
  if (!handle) return -1;
  const int display = SDL_GetWindowDisplayIndex(handle);
  if (display < 0) DebugOutput(std::string("Display modes: ") + SDL_GetError() + "\n");
  return display;
}

}  // namespace

HRESULT ListDisplayModes(Window& window, std::vector<DisplayMode>& modes) {
  modes.clear();
  std::uint32_t refresh = kHeadlessRefresh;
  if (!window.IsHeadless()) {
    DisplayMode desktop;
    if (FAILED(GetDesktopMode(window, desktop))) return E_FAIL;
    refresh = desktop.refreshRate;
  }
  // Screens of today list neither 16-bit modes nor most of the game's sizes, and switching
  // the monitor's mode is unwelcome on a desktop. The device draws into a back buffer of its
  // own in any size and depth and scales it over the whole screen, so every game size is
  // offered in both depths, at the desktop's refresh rate.
  for (std::uint32_t format : {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8})
    for (const Size& size : kGameSizes) modes.push_back({size.width, size.height, refresh, format});
  return S_OK;
}

HRESULT GetDesktopMode(Window& window, DisplayMode& mode) {
  if (window.IsHeadless()) {
    mode = {kHeadlessDesktop.width, kHeadlessDesktop.height, kHeadlessRefresh, D3DFMT_X8R8G8B8};
    return S_OK;
  }
  const int display = DisplayOf(window);
  SDL_DisplayMode desktop{};
  if (display < 0 || SDL_GetDesktopDisplayMode(display, &desktop) != 0) return E_FAIL;
  mode = ModeOf(desktop);
  return S_OK;
}

HRESULT GetWorkArea(Window& window, ScreenRect& area) {
  if (window.IsHeadless()) {
    area = {0, 0, int(kHeadlessDesktop.width), int(kHeadlessDesktop.height)};
    return S_OK;
  }
  const int display = DisplayOf(window);
  SDL_Rect usable{};
  if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) return E_FAIL;
  area = {usable.x, usable.y, usable.w, usable.h};
  return S_OK;
}

HRESULT PlaceWindowInWorkArea(Window& window, int clientWidth, int clientHeight) {
  if (window.IsHeadless()) return S_OK;
  SDL_Window* handle = ScreenWindowHandle(window);
  ScreenRect area;
  if (!handle || clientWidth <= 0 || clientHeight <= 0 || FAILED(GetWorkArea(window, area)))
    return E_FAIL;
  SDL_SetWindowBordered(handle, SDL_TRUE);
  SDL_SetWindowResizable(handle, SDL_TRUE);
  SDL_SetWindowAlwaysOnTop(handle, SDL_FALSE);
  SDL_SetWindowSize(handle, clientWidth, clientHeight);
  // SDL places the client area; the frame around it reaches further up and left. Without
  // a window manager there is no frame, and the borders read as 0.
  int top = 0, left = 0;
  if (SDL_GetWindowBordersSize(handle, &top, &left, nullptr, nullptr) != 0) top = left = 0;
  int x = 0, y = 0;
  SDL_GetWindowPosition(handle, &x, &y);
  const int placedX = std::max(x - left, area.x) + left;
  const int placedY = std::max(y - top, area.y) + top;
  if (placedX != x || placedY != y) SDL_SetWindowPosition(handle, placedX, placedY);
  return S_OK;
}
