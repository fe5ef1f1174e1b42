// Message boxes, debugger output and the SDL version.
#include "platform/system.h"

#include <SDL.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool g_messageBoxesToStderr = false;

bool HasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

void SetMessageBoxesToStderr(bool toStderr) { g_messageBoxesToStderr = toStderr; }

void ShowMessageBox(std::string_view title, std::string_view text, MessageBoxIcon icon) {
  // First on standard error, where it is kept (and seen where no one watches the screen),
  // then in the box, which waits for the click.
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(),
               static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
  if (!g_messageBoxesToStderr && HasDisplay()) {
    std::string t(title), x(text);
    const Uint32 flags = icon == MessageBoxIcon::Warning ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
    SDL_ShowSimpleMessageBox(flags, t.c_str(), x.c_str(), nullptr);
  }
}

void DebugOutput(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

std::string SdlVersion() {
  SDL_version linked;
  SDL_GetVersion(&linked);
  return std::to_string(linked.major) + "." + std::to_string(linked.minor) + "." +
         std::to_string(linked.patch);
}

double PeakResidentMiB() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return double(usage.ru_maxrss) / 1024.0;  // Linux counts it in KiB
}
