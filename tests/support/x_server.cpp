/*
 * Starts a private Xvfb, points DISPLAY at it, and reads back the pixels of a root window. The
 * constructor learns the display number through a pipe, opens a connection of its own and only
 * then changes DISPLAY; the destructor puts the old setting back. ReadXScreen follows DISPLAY, so
 * it sees the private screen only while that setting is in force.
 */
#include "support/x_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>

#include "support/run_program.h"

namespace test_support {

PrivateXServer::PrivateXServer(int width, int height) {
  // The server writes the number of the display it found free to this pipe.
  int numberPipe[2];
  // Plain pipe leaves both ends inheritable: the server needs the write end, so just the read end
  // is marked close-on-exec.
  if (::pipe(numberPipe) != 0) return;
  ::fcntl(numberPipe[0], F_SETFD, FD_CLOEXEC);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  SpawnOptions options;
  options.quietOut = options.quietErrors = true;
  // -terminate: the server ends when its last client has gone.
  const pid_t pid = SpawnProgram({"Xvfb", "-displayfd", std::to_string(numberPipe[1]), "-screen", "0",
                                  screen, "-nolisten", "tcp", "-terminate"},
                                 options);
  ::close(numberPipe[1]);
  std::string number;
  // A bound for a server that never comes up, not a speed check.
  for (pollfd fd{numberPipe[0], POLLIN, 0}; pid > 0 && ::poll(&fd, 1, 30000) > 0;) {
    char c = 0;
    // With our write end closed, a server that exits early gives end of file here instead of using
    // up the timeout.
    if (::read(numberPipe[0], &c, 1) != 1 || c == '\n') break;
    if (std::isdigit(static_cast<unsigned char>(c))) number += c;
  }
  ::close(numberPipe[0]);
  if (number.empty()) return;
  // Copied now, since setenv may invalidate the pointer; the flag tells an empty DISPLAY from an
  // unset one.
  if (const char* current = std::getenv("DISPLAY")) {
    previous_ = current;
    hadPrevious_ = true;
  }
  const std::string name = ":" + number;
  // Without this connection, -terminate would end the server once a short-lived client such as
  // ReadXScreen disconnected.
  keeper_ = XOpenDisplay(name.c_str());
  if (!keeper_) return;
  // Set only on success: started() and the destructor take a non-empty name to mean that DISPLAY
  // was changed.
  display_ = name;
  ::setenv("DISPLAY", display_.c_str(), 1);
}

PrivateXServer::~PrivateXServer() {
  if (keeper_) XCloseDisplay(static_cast<Display*>(keeper_));
  if (display_.empty()) return;
  if (hadPrevious_)
    ::setenv("DISPLAY", previous_.c_str(), 1);
  else
    ::unsetenv("DISPLAY");
}

XScreenImage ReadXScreen() {
  XScreenImage image;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return image;
  const ::Window root = DefaultRootWindow(display);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, root, &attributes);
  XImage* pixels = XGetImage(display, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                             AllPlanes, ZPixmap);
  // When the pixels cannot be fetched, the image stays 0 by 0 and empty.
  if (pixels) {
    image.width = attributes.width;
    image.height = attributes.height;
    image.pixels.resize(std::size_t(image.width) * std::size_t(image.height));
    // A 24-bit screen's pixels are 0xRRGGBB.
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        image.pixels[std::size_t(y) * std::size_t(image.width) + std::size_t(x)] =
            0xFF000000u | std::uint32_t(XGetPixel(pixels, x, y) & 0xFFFFFF);
    XDestroyImage(pixels);
  }
  XCloseDisplay(display);
  return image;
}

}  // namespace test_support
