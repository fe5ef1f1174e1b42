// The viewer's window loop: keys and drags turn the view, F12 keeps a frame, Escape ends.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/timer.h"
#include "platform/window.h"
#include "view.h"

namespace view {

namespace {

constexpr float kRadiansPerPixel = 0.01f;
constexpr float kRadiansPerKey = 0.08f;
// Either way, short of straight up or down, where the view's up vector would fail.
constexpr float kPitchLimit = 1.5f;
// The window presents at once; a short rest keeps the loop from taking a whole core.
constexpr auto kFrameRest = std::chrono::milliseconds(10);

void SaveScreenshot(Device& device, const std::string& folder) {
  const std::string path = NextScreenshotPath(folder);
  Image image;
  if (path.empty() || !ReadBackBuffer(device, image)) {
    std::fprintf(stderr, "flakton-view: could not save a screenshot in %s\n", folder.c_str());
    return;
  }
  if (!WritePng(path, image)) return;
  std::printf("flakton-view: saved %s\n", path.c_str());
}

}  // namespace

void RunInteractive(const Interaction& in) {
  Window& window = *in.window;
  Turn& turn = *in.turn;
  bool quit = false, screenshot = false;
  // Closing asks the loop to end; the window itself is destroyed after the device.
  window.SetProcedure([&](Window& w, std::uint32_t message, WPARAM key, LPARAM lParam) -> LRESULT {
    if (message == WM_CLOSE) {
      quit = true;
      return 0;
    }
    if (message != WM_KEYDOWN) return DefWindowProc(w, message, key, lParam);
    switch (key) {
      case VK_ESCAPE: quit = true; break;
      case VK_F12: screenshot = true; break;
      case VK_LEFT: turn.yaw -= kRadiansPerKey; break;
      case VK_RIGHT: turn.yaw += kRadiansPerKey; break;
      case VK_UP: turn.pitch += kRadiansPerKey; break;
      case VK_DOWN: turn.pitch -= kRadiansPerKey; break;
      default:
        if (in.onKey) in.onKey(key);
    }
    return 0;
  });

  double last = SystemClock().Now();
  bool wasHeld = false;
  int lastX = 0, lastY = 0;
  while (!quit && !window.IsDestroyed()) {
    Message message;
    while (window.Peek(message, true)) window.Dispatch(message);
    if (quit) break;

    int x = 0, y = 0;
    const bool held = window.LeftButtonHeld(x, y);
    if (held && wasHeld) {
      turn.yaw += float(x - lastX) * kRadiansPerPixel;
      turn.pitch -= float(y - lastY) * kRadiansPerPixel;
    }
    wasHeld = held, lastX = x, lastY = y;
    turn.pitch = std::clamp(turn.pitch, -kPitchLimit, kPitchLimit);

    const double now = SystemClock().Now();
    in.drawFrame(float(now - last));
    last = now;
    if (screenshot) {
      screenshot = false;
      SaveScreenshot(*in.device, in.screenshotFolder);
    }
    in.device->Present();
    std::this_thread::sleep_for(kFrameRest);
  }
  window.SetProcedure(nullptr);
}

}  // namespace view
