// An X server of the test's own (Xvfb) with a screen of a chosen size, for tests that look
// at the whole screen or move windows about: nothing else draws on it, takes the focus or
// covers the game. And the screen's pixels as the X server shows them.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

class PrivateXServer {
 public:
  // Starts the server and makes it this process's display (DISPLAY), also for the programs
  // the test starts later. It has no window manager.
  PrivateXServer(int width, int height);
  // Gives back the display the test had. The server ends by itself once its last client
  // has gone: SDL keeps its connection to the end of the process, and pulling the server
  // from under it would end the process from inside Xlib.
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  bool started() const { return !display_.empty(); }
  const std::string& display() const { return display_; }

 private:
  void* keeper_ = nullptr;  // the connection that holds the server up while the test runs
  std::string display_, previous_;
  bool hadPrevious_ = false;
};

// The screen of the current display, row by row from the top, as 0xFFRRGGBB; empty when
// the display cannot be read.
struct XScreenImage {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};
XScreenImage ReadXScreen();

}  // namespace test_support
