// Running a program to its end within a deadline, catching its standard output and its
// standard error apart: for tests of what a program says, and that it ends, on bad input.
#pragma once
#include <poll.h>
#include <signal.h>
#include <time.h>

#include <string>
#include <vector>

#include "support/run_program.h"

namespace test_support {

struct CapturedRun {
  bool started = false;
  bool timedOut = false;  // killed at the deadline
  int exitCode = -1;      // as WaitExit gives it
  std::string out, err;
};

// Runs args (as SpawnProgram does) with both outputs caught (standard output only when
// options.outFd does not send it elsewhere); a program still running after timeoutSeconds
// is killed.
inline CapturedRun RunCaptured(const std::vector<std::string>& args, SpawnOptions options = {},
                               int timeoutSeconds = 60) {
  CapturedRun run;
  int outPipe[2], errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0) return run;
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    return run;
  }
  const bool catchOut = options.outFd < 0;
  if (catchOut) options.outFd = outPipe[1];
  options.errFd = errPipe[1];
  const pid_t pid = SpawnProgram(args, options);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (pid > 0) {
    run.started = true;
    timespec start;
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    pollfd fds[2] = {{catchOut ? outPipe[0] : -1, POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = catchOut ? 2 : 1;
    while (open > 0) {
      timespec now;
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      const long spentMs = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
      const long leftMs = timeoutSeconds * 1000L - spentMs;
      if (leftMs <= 0) {
        run.timedOut = true;
        ::kill(pid, SIGKILL);
        break;
      }
      if (::poll(fds, 2, static_cast<int>(leftMs)) < 0 && errno != EINTR) break;
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buffer[65536];
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
          sinks[i]->append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          fds[i].fd = -1;
          --open;
        }
      }
    }
    run.exitCode = WaitExit(pid);
  }
  ::close(outPipe[0]);
  ::close(errPipe[0]);
  return run;
}

}  // namespace test_support
