// Top-level windows of the X display the tests run on, found by their titles (kept apart
// from the game's headers: Xlib has a Window of its own).
#pragma once
#include <string>

#include <sys/types.h>

// Whether a window of that title that the process `pid` made (_NET_WM_PID) is on the
// display; tests running side by side each find their own game's.
bool XWindowShown(const std::string& title, pid_t pid);
// Asks such windows to close, as a window manager's close button does (WM_DELETE_WINDOW).
// False when there was none.
bool CloseXWindow(const std::string& title, pid_t pid);
