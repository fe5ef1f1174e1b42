#include "x_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <vector>

namespace {

// A window property as bytes (of any type: SDL writes titles as UTF8_STRING); empty when
// the window has none.
std::string Property(Display* display, Window w, Atom property, int& format) {
  Atom type = None;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  std::string bytes;
  if (XGetWindowProperty(display, w, property, 0, 1024, False, AnyPropertyType, &type, &format, &count, &left,
                         &data) == Success &&
      data) {
    const std::size_t unit = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
    bytes.assign(reinterpret_cast<const char*>(data), count * unit);
  }
  if (data) XFree(data);
  return bytes;
}

// Windows carry their process's id (_NET_WM_PID); SDL's message boxes carry none and are
// taken by their title alone.
bool MadeBy(Display* display, Window w, pid_t pid) {
  int format = 0;
  const std::string id = Property(display, w, XInternAtom(display, "_NET_WM_PID", False), format);
  if (id.empty()) return true;
  return format == 32 && id.size() == sizeof(long) &&
         *reinterpret_cast<const long*>(id.data()) == static_cast<long>(pid);
}

// Every window below `at` whose name is `title` and that the process made.
void FindNamed(Display* display, Window at, const std::string& title, pid_t pid, std::vector<Window>& found) {
  int format = 0;
  if (Property(display, at, XA_WM_NAME, format) == title && MadeBy(display, at, pid)) found.push_back(at);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, at, &root, &parent, &children, &count)) return;
  for (unsigned i = 0; i < count; ++i) FindNamed(display, children[i], title, pid, found);
  if (children) XFree(children);
}

std::vector<Window> Named(Display* display, const std::string& title, pid_t pid) {
  std::vector<Window> found;
  FindNamed(display, DefaultRootWindow(display), title, pid, found);
  return found;
}

// Windows of other programs come and go while the tree is walked; a request about one that
// has just gone is no failure of ours.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

Display* OpenDisplay(const char* name = nullptr) {
  XSetErrorHandler(IgnoreErrors);
  return XOpenDisplay(name);
}

}  // namespace

bool XWindowShown(const std::string& title, pid_t pid) {
  Display* display = OpenDisplay();
  if (!display) return false;
  const bool shown = !Named(display, title, pid).empty();
  XCloseDisplay(display);
  return shown;
}

bool CloseXWindow(const std::string& title, pid_t pid) {
  Display* display = OpenDisplay();
  if (!display) return false;
  const std::vector<Window> windows = Named(display, title, pid);
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  for (Window w : windows) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(deleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, w, False, NoEventMask, &event);
  }
  XFlush(display);
  XCloseDisplay(display);
  return !windows.empty();
}

unsigned long FindXWindow(const std::string& displayName, const std::string& title, pid_t pid) {
  Display* display = OpenDisplay(displayName.c_str());
  if (!display) return 0;
  const std::vector<Window> windows = Named(display, title, pid);
  XCloseDisplay(display);
  return windows.empty() ? 0 : windows.front();
}

bool FocusXWindow(const std::string& displayName, unsigned long window) {
  Display* display = OpenDisplay(displayName.c_str());
  if (!display) return false;
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  XCloseDisplay(display);
  return focus == window;
}

XPicture GrabXWindow(const std::string& displayName, unsigned long window) {
  XPicture picture;
  Display* display = OpenDisplay(displayName.c_str());
  if (!display) return picture;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
    if (XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                                  AllPlanes, ZPixmap)) {
      picture.width = attributes.width;
      picture.height = attributes.height;
      picture.pixels.resize(std::size_t(picture.width) * std::size_t(picture.height));
      // A 24-bit screen keeps 32-bit pixels in the machine's order: rows are copied whole
      // (tests grab pictures many times a second); other layouts go pixel by pixel.
      const bool plain = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                         image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
      for (int y = 0; y < picture.height; ++y) {
        std::uint32_t* row = picture.pixels.data() + std::size_t(y) * std::size_t(picture.width);
        if (plain) {
          std::memcpy(row, image->data + std::size_t(y) * std::size_t(image->bytes_per_line),
                      std::size_t(picture.width) * sizeof(std::uint32_t));
          for (int x = 0; x < picture.width; ++x) row[x] &= 0xFFFFFFu;
        } else {
          for (int x = 0; x < picture.width; ++x) row[x] = std::uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu;
        }
      }
      XDestroyImage(image);
    }
  }
  XCloseDisplay(display);
  return picture;
}
