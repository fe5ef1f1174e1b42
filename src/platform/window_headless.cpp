// A window without a screen: the shell runs on it in tests and tools, fed by Post and Send.
#include <time.h>

#include "platform/window.h"

namespace {

class HeadlessWindow final : public Window {
 public:
  HeadlessWindow(int width, int height) : width_(width), height_(height) {}

  void Destroy() override {
    if (destroyed_) return;
    destroyed_ = true;
    Send(WM_DESTROY);
  }
  bool IsDestroyed() const override { return destroyed_; }
  void ShowCursor(bool) override {}
  bool LeftButtonHeld(int&, int&) const override { return false; }
  void ClientSize(int& width, int& height) const override {
    width = width_;
    height = height_;
  }
  bool IsHeadless() const override { return true; }

 protected:
  // Nothing but another thread's Post or a signal can bring a message, so this only sleeps;
  // a signal interrupts the sleep.
  void PumpEvents(int timeoutMs) override {
    if (timeoutMs <= 0 || HasQueued()) return;
    timespec wait = {timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
    nanosleep(&wait, nullptr);
  }

 private:
  int width_, height_;
  bool destroyed_ = false;
};

}  // namespace

std::unique_ptr<Window> CreateHeadlessWindow(int width, int height) {
  return std::make_unique<HeadlessWindow>(width, height);
}
