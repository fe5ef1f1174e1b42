// FLAKTON: the program's arguments become one command line, as the game reads it.
#include <string>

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

  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  int result = RunFlakton(commandLine);
  RemoveCrashReporter();
  CheckForLeaksNow();
  return result;
}
