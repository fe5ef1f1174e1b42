// The X window manager, asked the way window managers answer (the EWMH hints): a window
// named on the root by _NET_SUPPORTING_WM_CHECK that names itself the same way, and
// _NET_WM_STATE_FULLSCREEN among the root's _NET_SUPPORTED atoms. Kept apart from the
// files that include window.h, since Xlib has a Window of its own.
#include "platform/window_manager_local.h"

#include <SDL_syswm.h>

#include <vector>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The property's 32-bit items (longs, as Xlib hands them out); empty when it is missing
// or of another type.
std::vector<unsigned long> Items(Display* display, ::Window w, const char* name, Atom type) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> items;
  const Atom property = XInternAtom(display, name, False);
  if (XGetWindowProperty(display, w, property, 0, 4096, False, type, &actualType, &format, &count,
                         &left, &data) == Success &&
      data && actualType == type && format == 32) {
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    items.assign(values, values + count);
  }
  if (data) XFree(data);
  return items;
}

// A window named by a property may be gone by the time it is asked about.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

bool ManagerOffersFullScreen(Display* display) {
  const ::Window root = DefaultRootWindow(display);
  XSync(display, False);
  auto* previous = XSetErrorHandler(IgnoreErrors);
  bool offers = false;
  const auto check = Items(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  if (check.size() == 1) {
    const auto self = Items(display, ::Window(check[0]), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (self.size() == 1 && self[0] == check[0]) {
      const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
      for (unsigned long atom : Items(display, root, "_NET_SUPPORTED", XA_ATOM))
        if (Atom(atom) == fullScreen) offers = true;
    }
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  return offers;
}

}  // namespace
#endif

bool WindowSystemTakesFullScreen(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) return ManagerOffersFullScreen(info.info.x11.display);
#endif
  return true;
}
