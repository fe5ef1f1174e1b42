// Shared by the crash reporter's own files (and its tests): the report's fixed names and
// texts, the stack walk and module lookup of the handler, and the seam the tests use to
// make the handler itself fault.
#pragma once
#include <ucontext.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr char kReportFileName[] = "ExceptionInfo.txt";

inline constexpr char kCrashBoxCaption[] = "Flakton Exception handler";
inline constexpr char kCrashBoxText[] =
    "There was a serious error. Press OK and send bug report to our support team.\n\nThank you.";

// The call stack section: its title line, the column line, then one row per frame,
//   <address>  <frame>  <offset> <module path>
// with the three numbers in 16 upper-case hex digits, until an empty line. The notice
// appends "  <function>" to the rows whose function it could name.
inline constexpr std::string_view kStackTitle = "Call stack:";
inline constexpr std::string_view kStackColumns =
    "Address           Frame             Offset            Module";

// The notice run's arguments after kCrashNoticeArgument.
enum NoticeArgument : int {
  kNoticeReport = 2,   // the report's path
  kNoticeSubject = 3,  // the mail's subject
  kNoticeBody = 4,     // the mail's text
  kNoticeArgumentCount = 5,
};

// A frame of the crashed thread: the instruction address (the faulting one for the first
// row, return addresses after it) and the frame's base on the stack.
struct StackRow {
  std::uint64_t address = 0;
  std::uint64_t frame = 0;
};
constexpr int kMaxStackRows = 64;

// The crashed thread's frames, innermost first; the first row is always the faulting
// instruction. The frames come from the unwind tables, walked in a forked copy of the
// process so that a stack too damaged to unwind can only take the copy down (for faulting
// code without tables, from the return address at the stack pointer); when the copy does
// not get through, from the chain of saved frame pointers. Async-signal-safe.
int CollectStack(const ucontext_t& context, StackRow (&rows)[kMaxStackRows]);

// The loaded file an address lies in, and the address's offset in it as its debugging
// tools count (from the file's load address; the address itself for a file that is not
// position-independent). False, with an empty path and a zero offset, for an address
// outside every file. Async-signal-safe: it reads /proc/self/maps.
bool LocateAddressInModule(std::uint64_t address, char* path, std::size_t pathSize,
                           std::uint64_t& offset);

// Reads size bytes at address of this process without touching them directly, so an
// unmapped address is a false, not a fault. Async-signal-safe.
bool ReadOwnMemory(std::uint64_t address, void* out, std::size_t size);

// Tests only: run inside the handler once the registers are written. The crash tests
// point it at a second fault to see that no second report follows.
extern void (*g_pCrashReportProbe)();
