// The crashed thread's call stack and the files its addresses lie in, found from inside
// the signal handler: system calls, reads of our own memory and arithmetic only.
//
// Why the unwind tables, and why in a copy: the game's code keeps frame pointers in the
// test build, but the C library and the drivers do not, so a chain of saved frame
// pointers loses the function that called abort() or crashed inside a library. The unwind
// tables know every frame. libgcc's unwinder is already loaded (the C++ runtime needs it)
// and on this system finds its tables through _dl_find_object, without locks or
// allocation, but it still reads whatever the stack holds; in a forked copy, a stack too
// damaged to unwind or a lock we did not foresee can only stop the copy. The copy writes
// each frame into a pipe as it goes.
//
// Code without unwind tables (a hand-written stub of a driver, a jump to nowhere) stops
// the unwinder at the faulting frame. Such code has most often not touched the stack yet,
// so a second copy takes the word at the stack pointer for the return address and unwinds
// on from there, as though the faulting code had returned. When that does not get through
// either, the walk falls back to the chain of saved frame pointers.
#include <elf.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <unwind.h>

#include <cerrno>
#include <string_view>

#include "diag/crash_local.h"

namespace {

// Up to this many frames of the copy, the handler's own and the trampoline included.
constexpr int kMaxUnwoundFrames = 256;
// How long the copy may take over the whole stack.
constexpr int kUnwindTimeoutMilliseconds = 3000;

struct UnwoundFrame {
  std::uint64_t address;
  std::uint64_t frame;  // the canonical frame address: the stack pointer before the call
};

struct UnwindState {
  int fd;
  int count;
};

_Unwind_Reason_Code OnUnwoundFrame(_Unwind_Context* context, void* argument) {
  auto* state = static_cast<UnwindState*>(argument);
  const UnwoundFrame frame{_Unwind_GetIP(context), _Unwind_GetCFA(context)};
  if (::write(state->fd, &frame, sizeof frame) != sizeof frame) return _URC_END_OF_STACK;
  return ++state->count < kMaxUnwoundFrames ? _URC_NO_REASON : _URC_END_OF_STACK;
}

std::int64_t MillisecondsNow() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The frames of the unwind tables, from a forked copy of this process; the count read.
// With a return address, the copy first changes the interrupted context (the one the
// unwinder finds in the signal frame) into the caller's: as though the faulting code had
// returned to it.
int UnwindInCopy(UnwoundFrame (&frames)[kMaxUnwoundFrames], const ucontext_t& context,
                 std::uint64_t returnAddress) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return 0;
  const pid_t copy = _Fork();
  if (copy == 0) {
    ::close(pipeFds[0]);
    if (returnAddress != 0) {
      auto& registers = const_cast<ucontext_t&>(context).uc_mcontext.gregs;
      registers[REG_RIP] = greg_t(returnAddress);
      registers[REG_RSP] += greg_t(sizeof returnAddress);
    }
    UnwindState state{pipeFds[1], 0};
    _Unwind_Backtrace(OnUnwoundFrame, &state);
    _exit(0);
  }
  ::close(pipeFds[1]);
  if (copy < 0) {
    ::close(pipeFds[0]);
    return 0;
  }
  auto* bytes = reinterpret_cast<char*>(frames);
  std::size_t received = 0;
  const std::int64_t deadline = MillisecondsNow() + kUnwindTimeoutMilliseconds;
  bool finished = false;
  while (received < sizeof frames) {
    const std::int64_t left = deadline - MillisecondsNow();
    if (left <= 0) break;
    pollfd ready{pipeFds[0], POLLIN, 0};
    const int polled = poll(&ready, 1, int(left));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) break;
    const ssize_t n = ::read(pipeFds[0], bytes + received, sizeof frames - received);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      finished = true;
      break;
    }
    received += std::size_t(n);
  }
  ::close(pipeFds[0]);
  if (!finished) kill(copy, SIGKILL);
  while (waitpid(copy, nullptr, 0) < 0 && errno == EINTR) {
  }
  return int(received / sizeof(UnwoundFrame));
}

// The chain of saved frame pointers from the faulting frame's: each frame holds the
// caller's frame pointer and, above it, the return address. It ends at a frame that does
// not lie above the current one, is not 8-byte aligned or cannot be read.
int WalkFramePointers(std::uint64_t frame, StackRow (&rows)[kMaxStackRows], int count) {
  while (count < kMaxStackRows) {
    std::uint64_t link[2];  // the caller's frame pointer, the return address
    if (!ReadOwnMemory(frame, link, sizeof link)) break;
    const std::uint64_t next = link[0], returnAddress = link[1];
    std::uint64_t nextLink[2];
    if (next % 8 != 0 || next <= frame || !ReadOwnMemory(next, nextLink, sizeof nextLink)) break;
    rows[count++] = {returnAddress, next};
    frame = next;
  }
  return count;
}

std::uint64_t ParseHex(std::string_view& text) {
  std::uint64_t value = 0;
  while (!text.empty()) {
    const char c = text.front();
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      break;
    value = value * 16 + std::uint64_t(digit);
    text.remove_prefix(1);
  }
  return value;
}

void SkipField(std::string_view& text) {
  while (!text.empty() && text.front() != ' ') text.remove_prefix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
}

// One line of /proc/self/maps: "start-end perms offset dev inode   path".
struct Mapping {
  std::uint64_t start = 0, end = 0, fileOffset = 0;
  std::string_view path;
};

Mapping ParseMapping(std::string_view line) {
  Mapping m;
  m.start = ParseHex(line);
  if (!line.empty() && line.front() == '-') line.remove_prefix(1);
  m.end = ParseHex(line);
  SkipField(line);  // to the permissions
  SkipField(line);  // to the offset
  m.fileOffset = ParseHex(line);
  SkipField(line);  // to the device
  SkipField(line);  // to the inode
  SkipField(line);  // to the path
  m.path = line;
  return m;
}

// Lines of a file read through a fixed buffer; a line longer than the buffer is skipped.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  bool Next(std::string_view& line) {
    for (;;) {
      for (std::size_t i = start_; i < end_; ++i) {
        if (buffer_[i] != '\n') continue;
        line = std::string_view(buffer_ + start_, i - start_);
        start_ = i + 1;
        return true;
      }
      if (start_ > 0) {  // keep the unfinished line at the front
        std::size_t kept = end_ - start_;
        for (std::size_t i = 0; i < kept; ++i) buffer_[i] = buffer_[start_ + i];
        start_ = 0;
        end_ = kept;
      } else if (end_ == sizeof buffer_) {
        end_ = 0;  // no line fits: drop what there is and read on
      }
      const ssize_t n = ::read(fd_, buffer_ + end_, sizeof buffer_ - end_);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      end_ += std::size_t(n);
    }
  }

 private:
  int fd_;
  char buffer_[8192];
  std::size_t start_ = 0, end_ = 0;
};

// Where the last file mapped from its start (its ELF header) was loaded.
char g_basePath[4096];

void CopyPath(char* path, std::size_t size, std::string_view text) {
  std::size_t length = text.size() < size - 1 ? text.size() : size - 1;
  for (std::size_t i = 0; i < length; ++i) path[i] = text[i];
  path[length] = '\0';
}

// Rows for the unwound frames from the one at address on, into rows from first; the
// count of rows then, or 0 when the unwinder never got to that address or no further.
int RowsFrom(std::uint64_t address, const UnwoundFrame* frames, int unwound,
             StackRow (&rows)[kMaxStackRows], int first) {
  for (int i = 0; i < unwound; ++i) {
    if (frames[i].address != address) continue;
    // The outermost frame's return address is 0: nothing called it.
    int count = first;
    for (int j = i; j < unwound && count < kMaxStackRows && frames[j].address != 0; ++j)
      rows[count++] = {frames[j].address, frames[j].frame};
    return count > first + 1 ? count : 0;
  }
  return 0;
}

}  // namespace

void (*g_pCrashReportProbe)() = nullptr;

bool ReadOwnMemory(std::uint64_t address, void* out, std::size_t size) {
  iovec local{out, size};
  iovec remote{reinterpret_cast<void*>(address), size};
  return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == ssize_t(size);
}

bool LocateAddressInModule(std::uint64_t address, char* path, std::size_t pathSize,
                           std::uint64_t& offset) {
  path[0] = '\0';
  offset = 0;
  const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  LineReader lines(fd);
  std::uint64_t base = 0;
  g_basePath[0] = '\0';
  bool located = false;
  for (std::string_view line; lines.Next(line);) {
    const Mapping m = ParseMapping(line);
    if (m.fileOffset == 0 && !m.path.empty()) {
      base = m.start;
      CopyPath(g_basePath, sizeof g_basePath, m.path);
    }
    if (address < m.start || address >= m.end) continue;
    if (m.path.empty() || m.path.front() == '[') break;  // anonymous, the stack, the vdso
    CopyPath(path, pathSize, m.path);
    if (m.path != std::string_view(g_basePath)) base = m.start - m.fileOffset;
    // Position-independent files count from their load address; a fixed-address
    // executable's addresses are its own.
    Elf64_Ehdr header;
    const bool fixed = ReadOwnMemory(base, &header, sizeof header) &&
                       std::string_view(reinterpret_cast<const char*>(header.e_ident), 4) ==
                           std::string_view(ELFMAG, SELFMAG) &&
                       header.e_type == ET_EXEC;
    offset = fixed ? address : address - base;
    located = true;
    break;
  }
  ::close(fd);
  return located;
}

int CollectStack(const ucontext_t& context, StackRow (&rows)[kMaxStackRows]) {
  const std::uint64_t pc = std::uint64_t(context.uc_mcontext.gregs[REG_RIP]);
  const std::uint64_t stackPointer = std::uint64_t(context.uc_mcontext.gregs[REG_RSP]);
  const std::uint64_t framePointer = std::uint64_t(context.uc_mcontext.gregs[REG_RBP]);

  static UnwoundFrame frames[kMaxUnwoundFrames];
  if (int count = RowsFrom(pc, frames, UnwindInCopy(frames, context, 0), rows, 0)) return count;

  rows[0] = {pc, stackPointer};
  std::uint64_t returnAddress = 0;
  if (ReadOwnMemory(stackPointer, &returnAddress, sizeof returnAddress) && returnAddress != 0) {
    const int unwound = UnwindInCopy(frames, context, returnAddress);
    if (int count = RowsFrom(returnAddress, frames, unwound, rows, 1)) return count;
  }
  rows[0] = {pc, framePointer};
  return WalkFramePointers(framePointer, rows, 1);
}
