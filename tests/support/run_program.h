// Running our programs (and the system's) from tests: with an argument vector, never a
// shell, optionally catching what they write to standard output.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace test_support {

struct SpawnOptions {
  std::vector<std::string> extraEnv;  // NAME=value, ahead of (so winning over) the inherited ones
  std::string workingDir;             // empty: the test's own
  int outFd = -1;                     // standard output to this descriptor; -1: the test's own
  bool quietOut = false;              // standard output to /dev/null (when outFd is -1)
  bool quietErrors = false;           // standard error to /dev/null
  int errFd = -1;                     // standard error to this descriptor (before quietErrors)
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
  if (options.outFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, options.outFd, STDOUT_FILENO);
  } else if (options.quietOut) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  if (options.errFd >= 0) {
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
  int exitCode = -1;
  std::string out;  // all it wrote to standard output
};

// Runs the program to its end, catching its standard output.
inline ProgramRun RunProgram(const std::vector<std::string>& args, SpawnOptions options = {}) {
  ProgramRun run;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return run;
  options.outFd = pipeFds[1];
  const pid_t pid = SpawnProgram(args, options);
  ::close(pipeFds[1]);
  if (pid > 0) {
    char buffer[65536];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
      run.out.append(buffer, static_cast<std::size_t>(n));
    run.started = true;
    run.exitCode = WaitExit(pid);
  }
  ::close(pipeFds[0]);
  return run;
}

}  // namespace test_support
