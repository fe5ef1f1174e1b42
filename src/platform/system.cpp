// Message boxes, debugger output, the time-stamp counter rate and process priority.
#include "platform/system.h"

#include <SDL.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace {

bool g_messageBoxesToStderr = false;

bool HasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

void SetMessageBoxesToStderr(bool toStderr) { g_messageBoxesToStderr = toStderr; }

void ShowMessageBox(std::string_view title, std::string_view text) {
  // First on standard error, where it is kept (and seen where no one watches the screen),
  // then in the box, which waits for the click.
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(),
               static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
  if (!g_messageBoxesToStderr && HasDisplay()) {
    std::string t(title), x(text);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, t.c_str(), x.c_str(), nullptr);
  }
}

void DebugOutput(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

std::uint64_t MeasureTicksPerMillisecond() {
#if defined(__x86_64__) || defined(__i386__)
  // Ten rounds of at least a millisecond each, averaged over the time they really took.
  constexpr int kRounds = 10;
  constexpr std::int64_t kRoundNs = 1000000;
  auto nowNs = [] {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  };
  std::uint64_t ticks = 0;
  std::int64_t spentNs = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::int64_t start = nowNs();
    std::uint64_t startTicks = __rdtsc();
    std::int64_t end;
    do end = nowNs();
    while (end - start < kRoundNs);
    ticks += __rdtsc() - startTicks;
    spentNs += end - start;
  }
  return static_cast<std::uint64_t>(static_cast<double>(ticks) * 1e6 / static_cast<double>(spentNs));
#else
  return 0;
#endif
}

void SetHighPriority(bool high) {
  // Raising needs privileges most players lack; the measurement it serves only gets a
  // little noisier without it.
  static int normal = 0;
  static bool raised = false;
  if (high && !raised) {
    errno = 0;
    int current = getpriority(PRIO_PROCESS, 0);
    if (errno != 0) return;
    if (setpriority(PRIO_PROCESS, 0, -20) == 0) {
      normal = current;
      raised = true;
    }
  } else if (!high && raised) {
    setpriority(PRIO_PROCESS, 0, normal);
    raised = false;
  }
}
