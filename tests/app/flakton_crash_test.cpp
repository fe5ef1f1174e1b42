// The game binary sent SIGSEGV while it runs on the display: it writes its crash report,
// tells the player and offers the mail, ends with the signal, and its settings file is
// left exactly as it was.
//
// The message box is real: on a display it is SDL's box, which waits for a click. The
// test watches for it by its caption and closes it the way a desktop can close any
// window, by having the X server drop the client that made it (xkill); the notice then
// goes on to the mail. Where SDL cannot draw a box on the display (no X fonts), the box's
// text goes to standard error instead, and the test takes that.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/settings.h"
#include "app/shell.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

using test_support::TempDir;

namespace {

constexpr char kBoxCaption[] = "Flakton Exception handler";

// The id of the first window with that title on the display; empty when there is none.
std::string WindowId(const std::string& title) {
  test_support::SpawnOptions options;
  options.quietErrors = true;
  const test_support::ProgramRun run = test_support::RunProgram({"xwininfo", "-name", title}, options);
  std::smatch match;
  if (run.exitCode != 0 || !std::regex_search(run.out, match, std::regex("Window id: (0x[0-9a-f]+)")))
    return {};
  return match[1];
}

std::string ReadText(const std::string& path) { return test_support::ReadFileText(path); }

struct GameCrash {
  bool windowShown = false;
  bool ended = false;
  int status = 0;
  bool boxClosed = false;
};

// Starts the game in dir, waits for its window and then for the delay, sends it SIGSEGV
// and closes the crash box when one comes up.
GameCrash CrashTheGame(const TempDir& dir, std::chrono::milliseconds delay) {
  test_support::SpawnOptions options;
  options.workingDir = dir.path();
  const char* path = std::getenv("PATH");
  options.extraEnv = {"PATH=" + dir.File("bin") + ":" + (path ? path : "/usr/bin:/bin")};
  // The display libraries keep some memory for the life of the process.
  if (!std::getenv("LSAN_OPTIONS"))
    options.extraEnv.push_back(std::string("LSAN_OPTIONS=suppressions=") + FLAK_SOURCE_DIR +
                               "/tests/lsan.supp");
  const int errFd = ::open(dir.File("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  options.errFd = errFd;
  const pid_t pid = test_support::SpawnProgram({std::string(FLAK_BUILD_DIR) + "/bin/flakton"}, options);
  ::close(errFd);
  GameCrash crash;
  if (pid <= 0) return crash;

  for (int i = 0; i < 1200 && !crash.windowShown; ++i) {  // up to a minute on a loaded machine
    crash.windowShown = !WindowId(kWindowTitle).empty();
    if (!crash.windowShown) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::this_thread::sleep_for(delay);
  kill(pid, SIGSEGV);
  for (int i = 0; i < 1200 && !crash.ended; ++i) {
    crash.ended = waitpid(pid, &crash.status, WNOHANG) == pid;
    if (crash.ended) break;
    if (const std::string box = WindowId(kBoxCaption); !box.empty() && !crash.boxClosed) {
      test_support::SpawnOptions quiet;
      quiet.quietOut = quiet.quietErrors = true;
      crash.boxClosed = test_support::RunProgram({"xkill", "-id", box}, quiet).exitCode == 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!crash.ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &crash.status, 0);
  }
  return crash;
}

TEST(FlaktonCrash, SegmentationFaultWritesTheReportAndKeepsTheSettings) {
  const std::string game = std::string(FLAK_BUILD_DIR) + "/bin/flakton";
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());

  // Settings of the player's own, a few bytes longer than the game writes.
  std::vector<std::uint8_t> settings(kSettingsFileSize + 4, 0);
  settings[0] = 0;    // in a window
  settings[4] = 1;    // 32-bit colour
  settings[8] = 2;    // mode slot 2
  settings[44] = 85;  // refresh rate
  for (std::size_t i = kSettingsFileSize; i < settings.size(); ++i) settings[i] = 0xA5;
  test_support::WriteFileBytes(dir.File(kSettingsFileName), settings);

  // The mail program records its arguments instead of opening a mail window.
  ::mkdir(dir.File("bin").c_str(), 0755);
  std::ofstream(dir.File("bin/xdg-email"))
      << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > mail-args\n";
  ::chmod(dir.File("bin/xdg-email").c_str(), 0755);

  // The crash is meant to come in the main loop, once the display exists; a machine slow
  // enough to be still starting the game gets it again with a longer wait.
  GameCrash crash;
  std::string report;
  for (int seconds : {3, 8, 20}) {
    crash = CrashTheGame(dir, std::chrono::seconds(seconds));
    ASSERT_TRUE(crash.windowShown) << "the game window never appeared";
    ASSERT_TRUE(crash.ended) << "the game did not end after the crash";
    report = ReadText(dir.File("ExceptionInfo.txt"));
    if (report.find("  RunMainLoop(Window&)\r\n") != std::string::npos) break;
  }
  SCOPED_TRACE(report);
  EXPECT_TRUE(WIFSIGNALED(crash.status) && WTERMSIG(crash.status) == SIGSEGV) << crash.status;
  EXPECT_EQ(report.rfind("FLAKTON build:2.2.464\r\nException Caught ... Exception Details\r\n", 0), 0u);
  // Drawn by real GL: the driver names itself; the settings are the player's.
  EXPECT_TRUE(std::regex_search(report, std::regex("\r\nOPENGL       v[0-9]+\\.[0-9]+")));
  EXPECT_TRUE(std::regex_search(report, std::regex("\r\nAdapter Description:  [^\r]+\r\n")));
  EXPECT_NE(report.find("\r\nCur BPP:  1\r\nCur Mode: 2\r\n"), std::string::npos);
  EXPECT_NE(report.find("\r\nCmdRefreshRate: 85\r\n"), std::string::npos);
  EXPECT_TRUE(std::regex_search(report, std::regex("\r\nSIGSEGV \\(SI_USER\\) at 0x[0-9a-f]{16} \r\n")));
  EXPECT_NE(report.find("\r\n\r\nCall stack:\r\n"), std::string::npos);
  EXPECT_NE(report.find(game + "  main\r\n"), std::string::npos);

  EXPECT_EQ(test_support::ReadFileBytes(dir.File(kSettingsFileName)), settings);

  const std::string errors = ReadText(dir.File("stderr"));
  EXPECT_TRUE(crash.boxClosed ||
              errors.find(std::string(kBoxCaption) + ": There was a serious error") != std::string::npos)
      << errors;
  const std::string mail = ReadText(dir.File("mail-args"));
  EXPECT_NE(mail.find(std::string("--attach") + '\0' + dir.File("ExceptionInfo.txt") + '\0'),
            std::string::npos);
}

}  // namespace
