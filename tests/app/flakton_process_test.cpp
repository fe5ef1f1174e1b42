// The game binary itself: it opens its window, runs its loop, and a quit signal ends it
// through the normal shutdown, which leaves the settings file in its working directory.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/settings.h"
#include "app/shell.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using test_support::ReadFileBytes;
using test_support::SpawnProgram;
using test_support::TempDir;
using test_support::WaitExit;

// xwininfo finds windows by their title on the display.
bool WindowShown(const std::string& title) {
  const pid_t pid = SpawnProgram({"xwininfo", "-name", title}, {.quietOut = true, .quietErrors = true});
  return pid > 0 && WaitExit(pid) == 0;
}

}  // namespace

TEST(FlaktonProcess, QuitSignalEndsTheGameAndKeepsItsSettings) {
  const std::string game = std::string(FLAK_BUILD_DIR) + "/bin/flakton";
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());

  // The display libraries keep some memory for the life of the process.
  std::vector<std::string> env;
  if (!std::getenv("LSAN_OPTIONS"))
    env.push_back(std::string("LSAN_OPTIONS=suppressions=") + FLAK_SOURCE_DIR + "/tests/lsan.supp");
  const pid_t pid = SpawnProgram({game, "m3", "b16", "r75"}, {.extraEnv = env, .workingDir = dir.path()});
  ASSERT_GT(pid, 0);

  bool shown = false;
  for (int i = 0; i < 1200 && !shown; ++i) {  // up to a minute on a loaded machine
    shown = WindowShown(kWindowTitle);
    if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The quit signals are taken over right after the window appears.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  const int exitCode = WaitExit(pid);
  ASSERT_TRUE(shown) << "the game window never appeared";
  EXPECT_EQ(exitCode, 0);

  const std::vector<unsigned char> bytes = ReadFileBytes(dir.File(kSettingsFileName));
  ASSERT_EQ(bytes.size(), 68u);
  EXPECT_EQ(bytes[8], 3);    // display mode
  EXPECT_EQ(bytes[4], 0);    // 16-bit colour
  EXPECT_EQ(bytes[44], 75);  // refresh rate
}
