// The message queue every window shares, the default procedure and the quit signals.
#include "platform/window.h"

#include <signal.h>

#include <atomic>
#include <deque>
#include <iterator>
#include <mutex>

namespace {

// How long one wait in Get lasts before the quit flag is looked at again; a signal
// usually cuts the wait short anyway.
constexpr int kWaitSliceMs = 50;

// The handler may only touch this flag; the pump of the window turns it into WM_CLOSE.
// A lock-free atomic is safe in a handler, and the handler may run on any thread.
std::atomic<bool> g_quitRequested = false;
static_assert(std::atomic<bool>::is_always_lock_free);
Window* g_quitWindow = nullptr;
bool g_quitSignalsInstalled = false;
// SIGHUP: the terminal or the session went away, which is a request to quit as well.
constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction g_previousActions[std::size(kQuitSignals)];

extern "C" void OnQuitSignal(int) { g_quitRequested.store(true); }

}  // namespace

struct Window::Queue {
  std::mutex lock;
  std::deque<Message> messages;
};

Window::Window() : queue_(std::make_shared<Queue>()) {}

LRESULT Window::Send(std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (proc_) return proc_(*this, message, wParam, lParam);
  return DefWindowProc(*this, message, wParam, lParam);
}

void Window::Post(std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  Enqueue({message, wParam, lParam});
}

void Window::PostQuit(int exitCode) { Post(WM_QUIT, static_cast<WPARAM>(exitCode)); }

void Window::Enqueue(const Message& message) {
  std::lock_guard guard(queue_->lock);
  queue_->messages.push_back(message);
}

bool Window::HasQueued() const {
  std::lock_guard guard(queue_->lock);
  return !queue_->messages.empty();
}

bool Window::Peek(Message& out, bool remove) {
  if (g_quitWindow == this && g_quitRequested.exchange(false)) Post(WM_CLOSE);
  PumpEvents(0);
  std::lock_guard guard(queue_->lock);
  if (queue_->messages.empty()) return false;
  out = queue_->messages.front();
  if (remove) queue_->messages.pop_front();
  return true;
}

bool Window::Get(Message& out) {
  while (!Peek(out, true)) PumpEvents(kWaitSliceMs);
  return out.message != WM_QUIT;
}

LRESULT Window::Dispatch(const Message& message) {
  return Send(message.message, message.wParam, message.lParam);
}

LRESULT DefWindowProc(Window& window, std::uint32_t message, WPARAM, LPARAM) {
  if (message == WM_CLOSE) window.Destroy();
  return 0;
}

void InstallQuitSignals() {
  if (g_quitSignalsInstalled) return;
  g_quitRequested.store(false);
  struct sigaction action = {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  // Restarting keeps file reads elsewhere unaffected; the waits of the pump (poll,
  // nanosleep) are never restarted, so a signal still wakes Get at once.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kQuitSignals); ++i)
    sigaction(kQuitSignals[i], &action, &g_previousActions[i]);
  g_quitSignalsInstalled = true;
}

void InstallQuitSignals(Window& window) {
  // A signal taken before the window existed stays for it.
  InstallQuitSignals();
  g_quitWindow = &window;
}

void RemoveQuitSignals() {
  if (!g_quitSignalsInstalled) return;
  for (std::size_t i = 0; i < std::size(kQuitSignals); ++i)
    sigaction(kQuitSignals[i], &g_previousActions[i], nullptr);
  g_quitSignalsInstalled = false;
  g_quitWindow = nullptr;
  g_quitRequested.store(false);
}
