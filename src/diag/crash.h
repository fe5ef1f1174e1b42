// The crash reporter: when the game dies of a segmentation fault, an abort, a
// floating-point trap, an illegal instruction or a bus error, it writes ExceptionInfo.txt
// in the working directory (made anew each time), tells the player in a message box and
// offers to mail the report; then the process ends with the signal's status.
//
// The handlers run on an alternate stack and only make async-signal-safe calls: they
// allocate nothing, take no lock and use no stdio, so the report is written even when the
// heap is corrupt. Everything the report says about the build, the system and the
// libraries is formatted beforehand into fixed memory; the handler only copies it out.
// A second fault while the report is written ends the process at once. The game's own
// files are never touched (they are only ever replaced by rename, so none can be half
// written).
//
// The message box, the mail and the function names of the call stack come afterwards from
// a fresh run of the same program, started with an argument vector (kCrashNoticeArgument):
// nothing of the crashed process is needed for them. Every program that installs the
// reporter therefore begins its main with RunCrashNoticeIfAsked.
#pragma once
#include <cstdint>

#include "core/result.h"

// What the report and its mail say about the build, and where the player's display
// settings live. The texts are copied when the reporter is installed; the settings are
// read through the pointers when a report is written, so it shows them as they are at the
// crash (a null pointer reads as 0).
struct CrashReportContext {
  const char* versionText = "";   // "2.2"
  std::int32_t buildNumber = 0;   // 464
  const char* compileStamp = "";  // year/month/day-hours:minutes:seconds
  const std::int32_t* colorDepth = nullptr;   // mode-table row: 0 16-bit, 1 32-bit colour
  const std::int32_t* displayMode = nullptr;  // mode-table slot
  const std::int32_t* refreshRate = nullptr;  // Hz; 0 the mode's own
};

// The handlers for SIGSEGV, SIGABRT, SIGFPE, SIGILL and SIGBUS, keeping the ones they
// replace. Also takes the first picture of the system and the libraries. S_FALSE when the
// reporter was already installed (the context is then left as it was).
HRESULT InstallCrashReporter(const CrashReportContext& context);
// Takes a new picture of the library versions and of the display device (the driver's
// names for itself): the shell calls it once the display exists.
void RefreshCrashReport();
// Puts back the handlers and the alternate stack that were there before.
void RemoveCrashReporter();

// The first argument of the run that tells the player about a crash.
inline constexpr char kCrashNoticeArgument[] = "--flakton-crash-notice";
// When this run is the notice of a crashed run: names the functions of the report's call
// stack, shows the message box, offers the mail, and returns true with the run's exit code.
// Otherwise returns false at once.
bool RunCrashNoticeIfAsked(int argc, char** argv, int& exitCode);
