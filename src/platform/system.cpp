// Message boxes, debugger output, file mapping, the SDL version and the data folder.
#include "platform/system.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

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
  if (!g_messageBoxesToStderr && HasDisplay()) {
    std::string t(title), x(text);
    const Uint32 flags = icon == MessageBoxIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                                         : SDL_MESSAGEBOX_INFORMATION;
    if (SDL_ShowSimpleMessageBox(flags, t.c_str(), x.c_str(), nullptr) == 0) return;
  }
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(),
               static_cast<int>(text.size()), text.data());
}

void DebugOutput(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

std::unique_ptr<MappedFile> MappedFile::Open(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return nullptr;
  }
  std::unique_ptr<MappedFile> file(new MappedFile);
  if (info.st_size > 0) {
    void* data = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) {
      close(fd);
      return nullptr;
    }
    file->data_ = static_cast<const std::byte*>(data);
    file->size_ = static_cast<std::size_t>(info.st_size);
  }
  // The mapping keeps the file's pages; the descriptor is not needed any more.
  close(fd);
  return file;
}

MappedFile::~MappedFile() {
  if (size_ > 0) munmap(const_cast<std::byte*>(data_), size_);
}

std::string SdlVersion() {
  SDL_version linked;
  SDL_GetVersion(&linked);
  return std::to_string(linked.major) + "." + std::to_string(linked.minor) + "." +
         std::to_string(linked.patch);
}

std::string DataDirectory() {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    fs::path prefix = exe.parent_path().parent_path();
    // The build tree puts programs in bin/ (tests in tests/) beside data/; an
    // installation puts the program in bin/ beside share/flakton/.
    for (const fs::path& candidate : {prefix / "data", prefix / "share" / "flakton"})
      if (fs::is_directory(candidate, error)) return candidate.string();
  }
  return FLAK_DATA_DIR;
}
