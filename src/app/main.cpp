// FLAKTON: the program's arguments become one command line, as the game reads it, once
// the long switches are taken out.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/demo.h"
#include "app/settings.h"
#include "app/shell.h"
#include "diag/crash.h"
#include "platform/leak_check.h"

int main(int argc, char** argv) {
  // A crashed run starts the program again to tell the player; that run does only this.
  if (int noticeExitCode; RunCrashNoticeIfAsked(argc, argv, noticeExitCode)) return noticeExitCode;
  // The crash reporter comes first of all, so that even a fault at start-up is reported.
  InstallCrashReporter({kVersionText, kBuildNumber, FLAK_COMPILE_STAMP, &g_Settings.colorDepth,
                        &g_Settings.displayMode, &g_Settings.refreshRate});
  if (AsksForUsage(argc, argv)) {
    RemoveCrashReporter();
    return PrintUsage();
  }

  // The long switches are taken out; the rest is the command line the game reads.
  std::vector<std::string_view> args(argv + 1, argv + argc);
  std::string commandLine, error;
  if (!ParseRunOptions(args, g_RunOptions, commandLine, error)) {
    std::fprintf(stderr, "flakton: %s (see flakton --help)\n", error.c_str());
    RemoveCrashReporter();
    return kExitBadArguments;
  }
  int result = RunFlakton(commandLine);
  RemoveCrashReporter();
  CheckForLeaksNow();
  return result;
}
