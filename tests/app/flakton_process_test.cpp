// The game binary itself: it opens its window, runs its loop, and a quit signal ends it
// through the normal shutdown, which leaves the settings file in its working directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/settings.h"
#include "app/shell.h"
#include "temp_dir.h"

extern char** environ;

namespace {

// Starts a program with an argument vector in the given working directory; -1 on failure.
pid_t Spawn(const std::vector<std::string>& args, const std::string& workingDir,
            const std::vector<std::string>& extraEnv = {}, bool quiet = false) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> envStrings(extraEnv);
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

int WaitExit(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// xwininfo finds windows by their title on the display.
bool WindowShown(const std::string& title) {
  pid_t pid = Spawn({"xwininfo", "-name", title}, "", {}, true);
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
  const pid_t pid = Spawn({game, "m3", "b16", "r75"}, dir.path(), env);
  ASSERT_GT(pid, 0);

  bool shown = false;
  for (int i = 0; i < 300 && !shown; ++i) {
    shown = WindowShown(kWindowTitle);
    if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The quit signals are taken over right after the window appears.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  const int exitCode = WaitExit(pid);
  ASSERT_TRUE(shown) << "the game window never appeared";
  EXPECT_EQ(exitCode, 0);

  const std::vector<unsigned char> bytes = ReadBytes(dir.File(kSettingsFileName));
  ASSERT_EQ(bytes.size(), 68u);
  EXPECT_EQ(bytes[8], 3);    // display mode
  EXPECT_EQ(bytes[4], 0);    // 16-bit colour
  EXPECT_EQ(bytes[44], 75);  // refresh rate
}
