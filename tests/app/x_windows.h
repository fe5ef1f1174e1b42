// Top-level windows of the X display the tests run on, found by their titles (kept apart
// from the game's headers: Xlib has a Window of its own).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

// Whether a window of that title that the process `pid` made (_NET_WM_PID) is on the
// display; tests running side by side each find their own game's.
bool XWindowShown(const std::string& title, pid_t pid);
// Asks such windows to close, as a window manager's close button does (WM_DELETE_WINDOW).
// False when there was none.
bool CloseXWindow(const std::string& title, pid_t pid);

// The same on a named display (":12"), for tests that run a display of their own: the
// window's id, 0 when there is none.
unsigned long FindXWindow(const std::string& display, const std::string& title, pid_t pid);
// Gives the window the keyboard focus, as a click on it would.
bool FocusXWindow(const std::string& display, unsigned long window);
// What the window shows: width × height pixels, 0xRRGGBB, row by row. Empty when it cannot
// be read (the window has gone).
struct XPicture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};
XPicture GrabXWindow(const std::string& display, unsigned long window);
