// The crash reporter for real: the crasher program dies in each of the fatal ways, and
// the report it leaves, what its notice run says and the mail it offers are read back.
// The crasher runs without a display (the box goes to standard error) and finds a
// recording xdg-email first on its PATH.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "diag/crash_local.h"
#include "diag/processor.h"
#include "support/run_program.h"

using test_support::TempDir;

namespace {

// An earlier report, longer than any new one, that the new one has to replace.
std::string StaleReport() {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "an earlier report\n";
  return text;
}
const std::string kStaleReport = StaleReport();

struct CrashRun {
  std::string dir;
  int exitCode = -1;
  std::string out, err;                  // the crasher's and its notice run's
  std::string report;                    // ExceptionInfo.txt afterwards
  bool mailed = false;
  std::vector<std::string> mailArguments;
};

std::string ReadText(const std::string& path) { return test_support::ReadFileText(path); }

// Writes a program that keeps its arguments (NUL after each) in mail-args of its working
// directory, in place of the player's mail program.
void WriteRecordingXdgEmail(const std::string& binDir) {
  ::mkdir(binDir.c_str(), 0755);
  const std::string path = binDir + "/xdg-email";
  std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > mail-args\n";
  ::chmod(path.c_str(), 0755);
}

CrashRun RunCrasher(const TempDir& dir, const std::string& mode) {
  CrashRun run;
  run.dir = dir.path();
  test_support::WriteFileBytes(dir.File(kReportFileName), std::vector<std::uint8_t>{kStaleReport.begin(), kStaleReport.end()});
  WriteRecordingXdgEmail(dir.File("bin"));

  test_support::SpawnOptions options;
  options.workingDir = dir.path();
  const char* path = std::getenv("PATH");
  options.extraEnv = {"DISPLAY=", "WAYLAND_DISPLAY=",
                      "PATH=" + dir.File("bin") + ":" + (path ? path : "/usr/bin:/bin")};
  const int errFd = ::open(dir.File("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  options.errFd = errFd;
  const test_support::ProgramRun program =
      test_support::RunProgram({std::string(FLAK_BUILD_DIR) + "/tests/diag_crasher", mode}, options);
  ::close(errFd);
  run.exitCode = program.exitCode;
  run.out = program.out;
  run.err = ReadText(dir.File("stderr"));
  run.report = ReadText(dir.File(kReportFileName));
  std::ifstream mail(dir.File("mail-args"), std::ios::binary);
  run.mailed = bool(mail);
  for (std::string argument; std::getline(mail, argument, '\0');) run.mailArguments.push_back(argument);
  return run;
}

// The report's lines, each of which has to end in CR LF.
std::vector<std::string> ReportLines(const std::string& report) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = report.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(report.substr(start, end - start));
    EXPECT_EQ(lines.back().find('\n'), std::string::npos) << "bare LF in: " << lines.back();
    EXPECT_EQ(lines.back().find('\r'), std::string::npos) << "bare CR in: " << lines.back();
  }
  EXPECT_EQ(start, report.size()) << "the report does not end in CR LF";
  return lines;
}

// The index of the first line at or after from that matches, or -1.
int FindLine(const std::vector<std::string>& lines, int from, const std::regex& pattern) {
  for (int i = from; i < int(lines.size()); ++i)
    if (std::regex_match(lines[i], pattern)) return i;
  return -1;
}

std::uint64_t HexValue(const std::string& text) { return std::stoull(text, nullptr, 16); }

std::string Escaped(std::string text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

const std::string kBoxOnStderr = std::string(kCrashBoxCaption) + ": " + kCrashBoxText + "\n";

// ---------------------------------------------------------------------------------------

enum class FaultAddress {
  Fixed,        // the crasher's bad address, 0x10
  Printed,      // the one the crasher wrote to its output
  Instruction,  // the instruction that stopped: the RIP register, the stack's first row
  AtStack,      // the stack pointer's page or the next: the end of the stack
};

struct Crash {
  const char* mode;
  int signal;
  const char* signalText;
  const char* function;
  FaultAddress address;
  bool faultsInFunction;  // the function is the stack's first row, not a caller further up
};

const Crash kCrashes[] = {
    {"segv", SIGSEGV, "SIGSEGV (SEGV_MAPERR)", "CrashBySegmentationFault()", FaultAddress::Fixed, true},
    {"abort", SIGABRT, "SIGABRT (SI_TKILL)", "CrashByAbort()", FaultAddress::Instruction, false},
    {"fpe", SIGFPE, "SIGFPE (FPE_INTDIV)", "CrashByDivision()", FaultAddress::Instruction, true},
    {"ill", SIGILL, "SIGILL (ILL_ILLOPN)", "CrashByIllegalInstruction()", FaultAddress::Instruction, true},
    {"bus", SIGBUS, "SIGBUS (BUS_ADRERR)", "CrashByBusError()", FaultAddress::Printed, true},
    // glibc or the sanitizer finds its record smashed and aborts inside free.
    {"heap", SIGABRT, "SIGABRT (SI_TKILL)", "CrashBySmashedHeap()", FaultAddress::Instruction, false},
    {"stack_overflow", SIGSEGV, "SIGSEGV (SEGV_MAPERR)", "CrashByStackOverflow(unsigned int)",
     FaultAddress::AtStack, true},
};

void PrintTo(const Crash& crash, std::ostream* out) { *out << crash.mode; }

class CrashReport : public testing::TestWithParam<Crash> {};

INSTANTIATE_TEST_SUITE_P(Signals, CrashReport, testing::ValuesIn(kCrashes),
                         [](const auto& info) { return std::string(info.param.mode); });

TEST_P(CrashReport, WritesEverySectionAndEndsWithTheSignal) {
  const Crash& crash = GetParam();
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const CrashRun run = RunCrasher(dir, crash.mode);
  SCOPED_TRACE(run.report + "\n--- stderr ---\n" + run.err);
  EXPECT_EQ(run.exitCode, 128 + crash.signal);

  const std::vector<std::string> lines = ReportLines(run.report);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(run.report.find("an earlier report"), std::string::npos);

  const ProcessorInfo* processor = g_ProcessorInfo.Identify();
  ASSERT_NE(processor, nullptr);
  const std::string truth = "(true|false)";
  // Every section, in order; the fixed lines byte for byte.
  const std::vector<std::string> sections = {
      "FLAKTON build:2\\.2\\.464",
      "Exception Caught \\.\\.\\. Exception Details",
      "Linux x86_64, version .+, \\(build:.+\\)",
      "Additional VerInfo : .+",
      "",
      "SDL          v2\\.[0-9]+\\.[0-9]+",
      "OPENGL       v.+",
      "OPENAL       v.+",
      "ASSIMP       v[0-9]+\\.[0-9]+\\.[0-9]+",
      "FREETYPE     v.+",
      "",
      "Processor name:  " + Escaped(processor->name),
      "Processor string:  " + Escaped(processor->brand),
      "Frequency:  [1-9][0-9]*\\.[0-9]{2} MHz",
      "SSE2 supported:  true",
      "SSE supported:  true",
      "MMX supported:  true",
      "3DNow! supported:  " + truth,
      "Enhanced 3DNow! supported:  " + truth,
      "Driver:  ",  // no display device in the crasher
      "Driver version:  ",
      "Adapter Description:  ",
      "Cur BPP:  1",
      "Cur Mode: 2",
      "Format: 22",
      "Width: 1024",
      "Height: 768",
      "CmdRefreshRate: 75",
      "MaxRefreshRate: 60",
      "",
      Escaped(crash.signalText) + " at 0x[0-9a-f]{16} ",
      "Register RBP   : 0x[0-9a-f]{16}",
      "Register RIP   : 0x[0-9a-f]{16}",
      "Register FLAGS : 0x[0-9a-f]{16}",
      "Register RSP   : 0x[0-9a-f]{16}",
      "Register CS    : 0x[0-9a-f]{16}",
      "Register SS    : 0x[0-9a-f]{16}",
      "Register RDI   : 0x[0-9a-f]{16}",
      "Register R15   : 0x[0-9a-f]{16}",
      "Register GS    : 0x[0-9a-f]{16}",
      "Register FS    : 0x[0-9a-f]{16}",
      "Register TRAP  : 0x[0-9a-f]{16}",
      "Register ERR   : 0x[0-9a-f]{16}",
      "Register CR2   : 0x[0-9a-f]{16}",
      "",
      std::string(kStackTitle),
      std::string(kStackColumns),
  };
  int at = 0;
  for (const std::string& section : sections) {
    const int found = FindLine(lines, at, std::regex(section));
    ASSERT_GE(found, 0) << "missing, or out of order: " << section;
    at = found + 1;
  }

  // The signal's address.
  std::smatch match;
  const int signalLine = FindLine(lines, 0, std::regex(Escaped(crash.signalText) + " at 0x.*"));
  ASSERT_TRUE(std::regex_match(lines[signalLine], match, std::regex(".* at 0x([0-9a-f]{16}) ")));
  const std::uint64_t address = HexValue(match[1]);
  const int ripLine = FindLine(lines, 0, std::regex("Register RIP   : 0x.*"));
  const std::uint64_t rip = HexValue(lines[ripLine].substr(lines[ripLine].size() - 16));
  switch (crash.address) {
    case FaultAddress::Fixed:
      EXPECT_EQ(address, 0x10u);
      break;
    case FaultAddress::Printed:
      ASSERT_TRUE(std::regex_search(run.out, match, std::regex("address 0x([0-9a-f]{16})")));
      EXPECT_EQ(address, HexValue(match[1]));
      break;
    case FaultAddress::Instruction:
      EXPECT_EQ(address, rip);
      break;
    case FaultAddress::AtStack: {
      const int rspLine = FindLine(lines, 0, std::regex("Register RSP   : 0x.*"));
      const std::uint64_t rsp = HexValue(lines[rspLine].substr(lines[rspLine].size() - 16));
      EXPECT_LT(address, rsp + 4096);
      EXPECT_GT(address, rsp - 8192);
      break;
    }
  }

  // The stack: the faulting instruction first, every row well formed, the crashing
  // function named, in the crasher.
  const std::regex row("([0-9A-F]{16})  ([0-9A-F]{16})  ([0-9A-F]{16}) (.*)");
  const std::string crasher = std::string(FLAK_BUILD_DIR) + "/tests/diag_crasher";
  std::vector<std::string> rows(lines.begin() + at, lines.end());
  ASSERT_GE(rows.size(), 3u);  // the rows, the blank line, the last CR LF's empty line
  EXPECT_EQ(rows[rows.size() - 1], "");
  rows.pop_back();
  int named = -1;
  for (int i = 0; i < int(rows.size()); ++i) {
    ASSERT_TRUE(std::regex_match(rows[i], match, row)) << rows[i];
    if (i == 0) {
      EXPECT_EQ(HexValue(match[1]), rip);
    }
    const std::string module = match[4];
    if (named < 0 && module.find("  " + std::string(crash.function)) != std::string::npos) {
      named = i;
      EXPECT_EQ(module.rfind(crasher, 0), 0u) << module;
    }
  }
  ASSERT_GE(named, 0) << "no row names " << crash.function;
  // The functions that called abort() or free() sit below the C library's frames.
  if (crash.faultsInFunction) {
    EXPECT_EQ(named, 0);
  } else {
    EXPECT_GT(named, 0);
  }

  // The player is told (on standard error, there being no display), and offered the mail.
  EXPECT_NE(run.err.find(kBoxOnStderr), std::string::npos);
  ASSERT_TRUE(run.mailed);
  ASSERT_EQ(run.mailArguments.size(), 8u);
  EXPECT_EQ(run.mailArguments[0], "--utf8");
  EXPECT_EQ(run.mailArguments[1], "--subject");
  EXPECT_EQ(run.mailArguments[2], "Flakton 2.2 (build:464, compiled:2003/4/27-14:17:55) bug report");
  EXPECT_EQ(run.mailArguments[3], "--body");
  EXPECT_TRUE(std::regex_match(run.mailArguments[4],
                               std::regex("Hello,\nI found a bug!\n\nMy OS is:\nLinux x86_64, version "
                                          ".*\nAdditional VerInfo : .+\n\n")))
      << run.mailArguments[4];
  EXPECT_EQ(run.mailArguments[5], "--attach");
  EXPECT_EQ(run.mailArguments[6], dir.File(kReportFileName));
  EXPECT_EQ(run.mailArguments[7], FLAK_SUPPORT_MAIL);
}

// A fault of the reporter itself ends the process at once: the report stops where the
// fault came, nothing is reported a second time, nobody is told, nothing is mailed.
struct FaultInReport {
  const char* mode;
  int endingSignal;
};

void PrintTo(const FaultInReport& fault, std::ostream* out) { *out << fault.mode; }

class CrashReportFault : public testing::TestWithParam<FaultInReport> {};

INSTANTIATE_TEST_SUITE_P(Faults, CrashReportFault,
                         testing::Values(FaultInReport{"fault_in_report", SIGSEGV},
                                         FaultInReport{"abort_in_report", SIGABRT}),
                         [](const auto& info) { return std::string(info.param.mode); });

TEST_P(CrashReportFault, EndsTheProcessWithoutASecondReport) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const CrashRun run = RunCrasher(dir, GetParam().mode);
  SCOPED_TRACE(run.report + "\n--- stderr ---\n" + run.err);
  EXPECT_EQ(run.exitCode, 128 + GetParam().endingSignal);
  std::size_t reports = 0;
  for (std::size_t at = 0; (at = run.report.find("Exception Caught", at)) != std::string::npos; ++at)
    ++reports;
  EXPECT_EQ(reports, 1u);
  EXPECT_NE(run.report.find("\r\nSIGILL (ILL_ILLOPN) at 0x"), std::string::npos);
  EXPECT_NE(run.report.find("\r\nRegister CR2   : 0x"), std::string::npos);
  EXPECT_EQ(run.report.find(kStackTitle), std::string::npos);
  EXPECT_EQ(run.err.find(kCrashBoxCaption), std::string::npos);
  EXPECT_FALSE(run.mailed);
}

// The rows of the report's call stack.
std::vector<std::string> StackRows(const std::string& report) {
  const std::string columns = std::string(kStackColumns) + "\r\n";
  const std::size_t start = report.find(columns);
  std::vector<std::string> rows;
  if (start == std::string::npos) return rows;
  std::istringstream lines(report.substr(start + columns.size()));
  for (std::string line; std::getline(lines, line) && line != "\r";) rows.push_back(line.substr(0, line.size() - 1));
  return rows;
}

// Code without unwind tables at the faulting address: the first row lies in no module
// (an empty path, offset 0), and the callers come from the return address at the stack
// pointer, or, when the code has pushed something over it, from the frame-pointer chain.
struct NoTables {
  const char* mode;
  const char* signalLine;
  std::vector<const char*> callers;  // the functions of the rows after the first, in order
};

void PrintTo(const NoTables& crash, std::ostream* out) { *out << crash.mode; }

class CrashWithoutUnwindTables : public testing::TestWithParam<NoTables> {};

INSTANTIATE_TEST_SUITE_P(
    Code, CrashWithoutUnwindTables,
    testing::Values(NoTables{"null_call", "SIGSEGV (SEGV_MAPERR) at 0x0000000000000000 ",
                             {"CrashByNullCall()", "main"}},
                    // The frame-pointer chain skips the function that called the code: its
                    // return address is not part of the chain.
                    NoTables{"generated_code", "SIGILL (ILL_ILLOPN) at 0x", {"main"}}),
    [](const auto& info) { return std::string(info.param.mode); });

TEST_P(CrashWithoutUnwindTables, FirstRowIsOutsideEveryModuleAndTheCallersFollow) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const CrashRun run = RunCrasher(dir, GetParam().mode);
  SCOPED_TRACE(run.report);
  EXPECT_NE(run.report.find(std::string("\r\n") + GetParam().signalLine), std::string::npos);
  const std::vector<std::string> rows = StackRows(run.report);
  ASSERT_GT(rows.size(), GetParam().callers.size());
  EXPECT_TRUE(std::regex_match(rows[0], std::regex("[0-9A-F]{16}  [0-9A-F]{16}  0{16} "))) << rows[0];
  const std::string crasher = std::string(FLAK_BUILD_DIR) + "/tests/diag_crasher";
  for (std::size_t i = 0; i < GetParam().callers.size(); ++i)
    EXPECT_TRUE(std::regex_match(rows[i + 1], std::regex("[0-9A-F]{16}  [0-9A-F]{16}  [0-9A-F]{16} " +
                                                         Escaped(crasher) + "  " +
                                                         Escaped(GetParam().callers[i]))))
        << rows[i + 1];
}

TEST(CrashReporter, RemovingItPutsBackThePreviousHandler) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const CrashRun run = RunCrasher(dir, "restored");
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.out, "previous handler\n");
  EXPECT_EQ(run.report, kStaleReport);
  EXPECT_FALSE(run.mailed);
}

}  // namespace
