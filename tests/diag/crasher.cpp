// A program with the crash reporter that crashes the way its argument says, for the crash
// tests. It starts like the game: the notice check, the reporter, the processor's clock
// and identification, and display settings the report can print.
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "diag/crash.h"
#include "diag/crash_local.h"
#include "diag/processor.h"
#include "render/display.h"

// The settings the report prints: 32-bit colour, slot 2, 75 Hz.
std::int32_t g_ColorDepth = 1, g_DisplayMode = 2, g_RefreshRate = 75;

// The address the segmentation fault writes to.
volatile std::uintptr_t g_BadAddress = 0x10;
volatile unsigned g_Zero = 0;

// The crashing functions keep their own frames (no inlining, no tail calls: the build
// gives this program -fno-optimize-sibling-calls) so the stack can name them.
__attribute__((noinline)) void CrashBySegmentationFault() {
  *reinterpret_cast<volatile int*>(g_BadAddress) = 1;
}

__attribute__((noinline)) void CrashByAbort() { std::abort(); }

__attribute__((noinline)) void CrashByDivision() {
  // The processor's own divide, where the sanitizer's check of a C++ division would come
  // first.
  unsigned quotient = 1;
  asm volatile("xorl %%edx, %%edx\n\tdivl %1" : "+a"(quotient) : "r"(g_Zero) : "rdx");
}

__attribute__((noinline)) void CrashByIllegalInstruction() { asm volatile("ud2"); }

// Reading a page of a file mapping past the file's end.
__attribute__((noinline)) void CrashByBusError() {
  const int fd = memfd_create("crasher", 0);
  if (fd < 0 || ftruncate(fd, 4096) != 0) return;
  auto* page = static_cast<volatile char*>(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
  if (page == MAP_FAILED || ftruncate(fd, 0) != 0) return;
  std::printf("address 0x%016llx\n", static_cast<unsigned long long>(std::uintptr_t(page)));
  std::fflush(stdout);
  (void)page[0];
}

// Recursion until the stack runs out: the handler then needs a stack of its own.
volatile unsigned g_DeeperThanAnyStack = ~0u;
__attribute__((noinline)) void CrashByStackOverflow(unsigned depth) {
  volatile char frame[256];
  frame[0] = char(depth);
  if (depth < g_DeeperThanAnyStack) CrashByStackOverflow(depth + 1);
  frame[1] = frame[0];  // keeps the call from being the function's last step
}
void CrashByStackOverflow() { CrashByStackOverflow(0); }

// A call through a null function pointer: the fault is at address 0, in no module.
void (*volatile g_NullFunction)() = nullptr;
__attribute__((noinline)) void CrashByNullCall() { g_NullFunction(); }

// Code made at run time, outside every file and without unwind tables, that pushes a word
// (so the stack pointer holds no return address) and stops at an illegal instruction.
__attribute__((noinline)) void CrashInGeneratedCode() {
  static const unsigned char kCode[] = {0x31, 0xC0,   // xor eax, eax
                                        0x50,         // push rax
                                        0x0F, 0x0B};  // ud2
  void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) return;
  std::memcpy(page, kCode, sizeof kCode);
  if (mprotect(page, 4096, PROT_READ | PROT_EXEC) != 0) return;
  reinterpret_cast<void (*)()>(page)();
}

// Overwrites the allocator's record in front of a block, out of the sanitizer's sight, as
// a stray write from a neighbouring buffer would; the allocator gives up when the block
// is freed.
__attribute__((noinline, no_sanitize("address"))) void SmashHeapRecord(unsigned char* block) {
  for (int i = -16; i < 16; ++i) reinterpret_cast<volatile unsigned char*>(block)[i] = 0x41;
}

__attribute__((noinline)) void CrashBySmashedHeap() {
  auto* block = static_cast<unsigned char*>(std::malloc(32));
  SmashHeapRecord(block);
  std::free(block);
}

namespace {

void FaultInsideReport() { *reinterpret_cast<volatile int*>(g_BadAddress + 0x10) = 1; }
void AbortInsideReport() { std::abort(); }

extern "C" void PreviousHandler(int) {
  const char text[] = "previous handler\n";
  (void)!write(STDOUT_FILENO, text, sizeof text - 1);
  _exit(3);
}

struct Mode {
  std::string_view name;
  void (*crash)();
};

constexpr Mode kModes[] = {
    {"segv", CrashBySegmentationFault}, {"abort", CrashByAbort},
    {"fpe", CrashByDivision},           {"ill", CrashByIllegalInstruction},
    {"bus", CrashByBusError},           {"heap", CrashBySmashedHeap},
    {"null_call", CrashByNullCall},     {"stack_overflow", CrashByStackOverflow},
    {"generated_code", CrashInGeneratedCode},
};

}  // namespace

int main(int argc, char** argv) {
  if (int noticeExitCode; RunCrashNoticeIfAsked(argc, argv, noticeExitCode)) return noticeExitCode;
  if (argc != 2) return 2;
  const std::string_view mode = argv[1];
  // The crashes are meant: no core files.
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);

  if (mode == "restored") {
    std::signal(SIGSEGV, PreviousHandler);
  }
  InstallCrashReporter({"2.2", 464, "2003/4/27-14:17:55", &g_ColorDepth, &g_DisplayMode,
                        &g_RefreshRate});
  g_ProcessorInfo.MeasureFrequency(20);
  g_ProcessorInfo.Identify();
  g_ModeTable[1][2] = {1024, 768, 60, D3DFMT_X8R8G8B8};

  if (mode == "restored") {
    RemoveCrashReporter();
    CrashBySegmentationFault();
    return 0;
  }
  // A second fault, or an abort, while the report of an illegal instruction is written.
  if (mode == "fault_in_report" || mode == "abort_in_report") {
    g_pCrashReportProbe = mode == "fault_in_report" ? FaultInsideReport : AbortInsideReport;
    CrashByIllegalInstruction();
    return 0;
  }
  for (const Mode& m : kModes)
    if (m.name == mode) m.crash();
  return 1;
}
