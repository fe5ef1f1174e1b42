// The run that follows a crash, started by the handler as this same program: an ordinary
// process with a clean heap. It names the functions of the report's call stack, shows the
// player the message box and offers the mail.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "diag/crash.h"
#include "diag/crash_local.h"
#include "platform/system.h"

extern char** environ;

namespace {

constexpr char kSupportAddress[] = FLAK_SUPPORT_MAIL;

// The first program of that name on PATH; empty when there is none.
std::string FindOnPath(std::string_view program) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path ? path : "";
  while (!folders.empty()) {
    const std::size_t colon = folders.find(':');
    std::string folder(folders.substr(0, colon));
    folders.remove_prefix(colon == std::string_view::npos ? folders.size() : colon + 1);
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + std::string(program);
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Runs the program with an argument vector and waits for it; its standard output when
// wanted (empty when it could not start).
std::string Run(const std::vector<std::string>& args, bool catchOutput) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int pipeFds[2] = {-1, -1};
  if (catchOutput && ::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (catchOutput) posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  pid_t pid = -1;
  const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  std::string out;
  if (catchOutput) {
    ::close(pipeFds[1]);
    if (started == 0) {
      char buffer[4096];
      for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buffer, std::size_t(n));
      }
    }
    ::close(pipeFds[0]);
  }
  if (started == 0)
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  return out;
}

struct StackLine {
  std::size_t line;         // index into the report's lines
  std::uint64_t offset;
  bool returnAddress;       // every row but the first: the call lies just before it
};

bool ParseHex16(std::string_view text, std::uint64_t& value) {
  if (text.size() != 16) return false;
  value = 0;
  for (char c : text) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return false;
    value = value * 16 + std::uint64_t(digit);
  }
  return true;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  return lines;
}

// Appends the function of every row addr2line can name: one run per module, with the
// offsets of its rows (a return address looked up one byte back, inside its call).
void NameCallStack(const std::string& reportPath) {
  std::ifstream in(reportPath, std::ios::binary);
  if (!in) return;
  std::stringstream whole;
  whole << in.rdbuf();
  std::vector<std::string> lines = SplitLines(whole.str());

  std::map<std::string, std::vector<StackLine>> byModule;
  std::size_t i = 0;
  while (i < lines.size() && lines[i] != kStackTitle) ++i;
  if (i + 1 >= lines.size() || lines[i + 1] != kStackColumns) return;
  bool first = true;
  for (i += 2; i < lines.size() && !lines[i].empty(); ++i) {
    // "<address>  <frame>  <offset> <module>"
    const std::string_view row = lines[i];
    std::uint64_t address, frame, offset;
    if (row.size() < 16 * 3 + 5 || !ParseHex16(row.substr(0, 16), address) ||
        !ParseHex16(row.substr(18, 16), frame) || !ParseHex16(row.substr(36, 16), offset))
      continue;
    const std::string module(row.substr(53));
    if (!module.empty() && offset > 0) byModule[module].push_back({i, offset, !first});
    first = false;
  }

  const std::string addr2line = FindOnPath("addr2line");
  if (addr2line.empty() || byModule.empty()) return;
  bool named = false;
  for (const auto& [module, rows] : byModule) {
    std::vector<std::string> args = {addr2line, "-f", "-C", "-e", module};
    for (const StackLine& row : rows) {
      char offset[32];
      std::snprintf(offset, sizeof offset, "0x%llx",
                    static_cast<unsigned long long>(row.offset - (row.returnAddress ? 1 : 0)));
      args.push_back(offset);
    }
    // Two lines per address: the function ("??" when unknown), then the file and line.
    std::istringstream out(Run(args, true));
    for (const StackLine& row : rows) {
      std::string function, place;
      if (!std::getline(out, function) || !std::getline(out, place)) break;
      if (function.empty() || function == "??") continue;
      lines[row.line] += "  " + function;
      named = true;
    }
  }
  if (!named) return;

  // The report is replaced whole, so that it is never seen half rewritten.
  std::string text = lines.front();
  for (std::size_t n = 1; n < lines.size(); ++n) text += "\r\n" + lines[n];
  std::string temporary = reportPath + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return;
  bool written = ::fchmod(fd, 0644) == 0;
  for (std::string_view rest = text; written && !rest.empty();) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) rest.remove_prefix(std::size_t(n));
  }
  written = ::close(fd) == 0 && written;
  if (!written || std::rename(temporary.c_str(), reportPath.c_str()) != 0)
    std::remove(temporary.c_str());
}

// The player's mail program, through xdg-email, with the report attached; nothing when
// the system has no xdg-email.
void OfferMail(const std::string& reportPath, const std::string& subject, const std::string& body) {
  const std::string xdgEmail = FindOnPath("xdg-email");
  if (xdgEmail.empty()) return;
  std::error_code error;
  const std::string attachment = std::filesystem::absolute(reportPath, error).string();
  // xdg-email ends the lines of the mail with CR LF itself.
  std::string lines;
  for (std::size_t i = 0; i < body.size(); ++i)
    if (!(body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n')) lines += body[i];
  Run({xdgEmail, "--utf8", "--subject", subject, "--body", lines, "--attach", attachment,
       kSupportAddress},
      false);
}

}  // namespace

bool RunCrashNoticeIfAsked(int argc, char** argv, int& exitCode) {
  if (argc < 2 || std::string_view(argv[1]) != kCrashNoticeArgument) return false;
  if (argc != kNoticeArgumentCount) {
    exitCode = 2;
    return true;
  }
  const std::string report = argv[kNoticeReport];
  NameCallStack(report);
  ShowMessageBox(kCrashBoxCaption, kCrashBoxText, MessageBoxIcon::Warning);
  OfferMail(report, argv[kNoticeSubject], argv[kNoticeBody]);
  exitCode = 0;
  return true;
}
