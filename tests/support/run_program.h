// Running our programs (and the system's) from tests: with an argument vector, never a
// shell, optionally feeding their standard input and catching their standard output.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <ctime>
#include <span>
#include <string>
#include <vector>

extern char** environ;

namespace test_support {

struct SpawnOptions {
  std::vector<std::string> extraEnv{};  // NAME=value, ahead of (so winning over) the inherited ones
  std::string workingDir{};             // empty: the test's own
  int outFd = -1;                       // standard output to this descriptor; -1: the test's own
  bool quietOut = false;                // standard output to /dev/null (when outFd is -1)
  bool quietErrors = false;             // standard error to /dev/null
  bool errorsToOut = false;             // standard error where standard output goes (over quietErrors)
  int errFd = -1;                       // standard error to this descriptor (over quietErrors)
  int inFd = -1;                        // standard input from this descriptor; -1: the test's own
};

// Starts the program args[0] (looked up on PATH when it names no folder). The child's
// process id, or -1 when it could not start.
inline pid_t SpawnProgram(const std::vector<std::string>& args, const SpawnOptions& options = {}) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> envStrings(options.extraEnv);
  for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!options.workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.workingDir.c_str());
  if (options.inFd >= 0) posix_spawn_file_actions_adddup2(&actions, options.inFd, STDIN_FILENO);
  if (options.outFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, options.outFd, STDOUT_FILENO);
  } else if (options.quietOut) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  if (options.errorsToOut) {
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  } else if (options.errFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, options.errFd, STDERR_FILENO);
  } else if (options.quietErrors) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Waits for the child: its exit code, 128 + the signal that ended it, or -1.
inline int WaitExit(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct ProgramRun {
  bool started = false;
  int exitCode = -1;  // as WaitExit gives it
  std::string out;    // all it wrote to standard output
};

// Runs the program to its end with `input` on its standard input (empty: the end of the
// input at once), catching its standard output. options.outFd and inFd are set here.
inline ProgramRun RunProgram(const std::vector<std::string>& args, SpawnOptions options = {},
                             std::span<const std::byte> input = {}) {
  ProgramRun run;
  int outPipe[2], inPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0) return run;
  if (::pipe2(inPipe, O_CLOEXEC) != 0) {
    ::close(outPipe[0]), ::close(outPipe[1]);
    return run;
  }
  options.outFd = outPipe[1];
  options.inFd = inPipe[0];
  const pid_t pid = SpawnProgram(args, options);
  ::close(outPipe[1]), ::close(inPipe[0]);
  int writeEnd = inPipe[1];
  if (pid <= 0 || input.empty()) ::close(writeEnd), writeEnd = -1;

  // Feed and drain at once, so that neither pipe can fill up and stall the other side. A
  // program that stops reading ends the feeding with EPIPE; its SIGPIPE is held back
  // and taken here, so it cannot end the test.
  sigset_t pipeSignal, heldBefore;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &heldBefore);
  if (writeEnd >= 0) ::fcntl(writeEnd, F_SETFL, O_NONBLOCK);
  std::size_t written = 0;
  while (pid > 0) {
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {writeEnd, POLLOUT, 0}};
    if (::poll(fds, writeEnd >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (writeEnd >= 0 && fds[1].revents) {
      const ssize_t n = ::write(writeEnd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size())
        ::close(writeEnd), writeEnd = -1;
    }
    if (fds[0].revents) {
      char buffer[65536];
      const ssize_t n = ::read(outPipe[0], buffer, sizeof buffer);
      if (n > 0) {
        run.out.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
  }
  if (writeEnd >= 0) ::close(writeEnd);
  const timespec noWait{};
  if (!sigismember(&heldBefore, SIGPIPE))
    while (sigtimedwait(&pipeSignal, nullptr, &noWait) == SIGPIPE) {}
  pthread_sigmask(SIG_SETMASK, &heldBefore, nullptr);
  ::close(outPipe[0]);
  if (pid > 0) {
    run.started = true;
    run.exitCode = WaitExit(pid);
  }
  return run;
}

}  // namespace test_support
