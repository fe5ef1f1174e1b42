// The game binary started by a test in a working folder of its own, with what it writes to
// standard error kept.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/run_program.h"
#include "x_windows.h"

inline std::string GameProgram() { return std::string(FLAK_BUILD_DIR) + "/bin/flakton"; }
inline std::string BuildData(const std::string& name) { return std::string(FLAK_BUILD_DIR) + "/data/" + name; }

// The display libraries keep some memory for the life of the process.
inline std::vector<std::string> GameEnvironment(std::vector<std::string> more = {}) {
  if (!std::getenv("LSAN_OPTIONS"))
    more.push_back(std::string("LSAN_OPTIONS=suppressions=") + FLAK_SOURCE_DIR + "/tests/lsan.supp");
  return more;
}

class Game {
 public:
  // env: NAME=value entries over the test's own (a DISPLAY of the test's, say).
  Game(const std::vector<std::string>& args, const std::string& workingDir,
       const std::string& program = GameProgram(), const std::vector<std::string>& env = {}) {
    int errPipe[2];
    if (::pipe2(errPipe, O_CLOEXEC) != 0) return;
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    test_support::SpawnOptions options;
    options.extraEnv = GameEnvironment(env);
    options.workingDir = workingDir;
    options.quietOut = true;
    options.errFd = errPipe[1];
    pid_ = test_support::SpawnProgram(argv, options);
    ::close(errPipe[1]);
    err_ = errPipe[0];
    ::fcntl(err_, F_SETFL, O_NONBLOCK);
  }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;
  ~Game() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      test_support::WaitExit(pid_);
    }
    if (err_ >= 0) ::close(err_);
  }
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0 && ::kill(pid_, 0) == 0; }

  // Waits (up to a minute, on a loaded machine) for a window of that title; false when the
  // game ended or the time ran out first.
  bool WaitForWindow(const std::string& title) {
    using namespace std::chrono_literals;
    for (int i = 0; i < 1200; ++i) {
      if (XWindowShown(title, pid_)) return true;
      if (::kill(pid_, 0) != 0) return false;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  bool Signal(int sig) const { return ::kill(pid_, sig) == 0; }
  bool CloseWindow(const std::string& title) const { return CloseXWindow(title, pid_); }
  // Asks the window of that title to close until the game has ended (a box that comes up on
  // a loaded machine may not yet listen when the first request comes): its exit code, or -1
  // when it still runs after a minute.
  int CloseWindowAndWait(const std::string& title) {
    for (int i = 0; i < 60; ++i) {
      CloseWindow(title);
      if (const int code = WaitAtMost(1.0); code != -1) return code;
    }
    return -1;
  }
  // The exit code (128 + signal when a signal ended it); standard error is read to the end.
  int Wait() {
    const int code = test_support::WaitExit(pid_);
    pid_ = -1;
    ReadErrors();
    return code;
  }
  // The same, but -1 when the game has not ended within the seconds given (it runs on).
  int WaitAtMost(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        ReadErrors();
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (done < 0) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }
  const std::string& errors() {
    ReadErrors();
    return errors_;
  }

 private:
  void ReadErrors() {
    char buffer[4096];
    for (ssize_t n; (n = ::read(err_, buffer, sizeof buffer)) > 0;) errors_.append(buffer, std::size_t(n));
  }
  pid_t pid_ = -1;
  int err_ = -1;
  std::string errors_;
};
