// The fatal-signal handlers and the report they write. Everything after the signal
// arrives is async-signal-safe: fixed buffers, system calls, and reads of memory that was
// formatted beforehand (when the reporter was installed or refreshed).
#include <fcntl.h>
#include <signal.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <span>
#include <string>
#include <string_view>

#include "assets/mesh.h"
#include "diag/crash.h"
#include "diag/crash_local.h"
#include "diag/processor.h"
#include "diag/safe_text_local.h"
#include "platform/system.h"
#include "render/display.h"

extern char** environ;

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS};
constexpr int kFatalSignalCount = int(std::size(kFatalSignals));

// ---------------------------------------------------------------------------------------
// What the report says, formatted before any crash.

struct Picture {
  char header[256];          // the build line and the "Exception Caught" line
  char system[1024];         // the system text, also the mail's
  char libraries[1024];      // the padded "NAME v..." lines
  char driver[512];          // the display device as its driver names itself
  char driverVersion[512];
  char adapter[512];
  char subject[256];         // the mail's
  char body[1536];
  char programPath[4096];    // this program, for the notice run
};
Picture g_Picture;
const char* g_NoticeArguments[kNoticeArgumentCount + 1];

const std::int32_t* g_pColorDepth = nullptr;
const std::int32_t* g_pDisplayMode = nullptr;
const std::int32_t* g_pRefreshRate = nullptr;

bool g_Installed = false;
struct sigaction g_PreviousActions[kFatalSignalCount];
stack_t g_PreviousStack;
alignas(16) char g_AlternateStack[256 * 1024];

// The distribution's name for itself, from os-release; "Linux" when it gives none.
std::string DistributionName() {
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
      constexpr std::string_view kKey = "PRETTY_NAME=";
      if (line.compare(0, kKey.size(), kKey) != 0) continue;
      std::string value;
      const std::string_view quoted = std::string_view(line).substr(kKey.size());
      const bool hasQuotes = quoted.size() >= 2 && quoted.back() == quoted.front() &&
                             (quoted.front() == '"' || quoted.front() == '\'');
      const std::string_view inner = hasQuotes ? quoted.substr(1, quoted.size() - 2) : quoted;
      for (std::size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] == '\\' && i + 1 < inner.size()) ++i;
        value += inner[i];
      }
      if (!value.empty()) return value;
    }
  }
  return "Linux";
}

std::string SystemText() {
  utsname names{};
  uname(&names);
  return std::string(names.sysname) + " " + names.machine + ", version " + names.release +
         ", (build:" + names.version + ")\r\nAdditional VerInfo : " + DistributionName() +
         "\r\n\r\n";
}

// One "NAME v<version>" line, the v of every line in the same column; a library the game
// does not run on (yet) shows 0.0.0.0.
std::string LibraryLine(std::string_view name, const std::string& version) {
  constexpr std::size_t kVersionColumn = 13;
  std::string line(name);
  line.resize(kVersionColumn, ' ');
  return line + "v" + (version.empty() ? std::string("0.0.0.0") : version) + "\r\n";
}

void TakePictureOfLibraries() {
  const DeviceCaps* caps = g_pd3dDevice ? &g_pd3dDevice->GetDeviceCaps() : nullptr;
  const std::string glVersion = caps ? caps->driverVersion : std::string();
  // OpenAL and FreeType are listed for the sound and text of the game; until those parts
  // run, their lines show that the game does not use them.
  CopyField(g_Picture.libraries, LibraryLine("SDL", SdlVersion()) +
                                     LibraryLine("OPENGL", glVersion) +
                                     LibraryLine("OPENAL", "") +
                                     LibraryLine("ASSIMP", AssimpVersion()) +
                                     LibraryLine("FREETYPE", "") + "\r\n");
  CopyField(g_Picture.driver, caps ? caps->adapterVendor : std::string());
  CopyField(g_Picture.driverVersion, glVersion);
  CopyField(g_Picture.adapter, caps ? caps->adapterRenderer : std::string());
}

void TakePicture(const CrashReportContext& context) {
  const std::string build = std::string(context.versionText) + "." +
                            std::to_string(context.buildNumber);
  CopyField(g_Picture.header, "FLAKTON build:" + build +
                                  "\r\nException Caught ... Exception Details\r\n");
  const std::string system = SystemText();
  CopyField(g_Picture.system, system);
  CopyField(g_Picture.subject, std::string("Flakton ") + context.versionText + " (build:" +
                                   std::to_string(context.buildNumber) +
                                   ", compiled:" + context.compileStamp + ") bug report");
  CopyField(g_Picture.body, "Hello,\r\nI found a bug!\r\n\r\nMy OS is:\r\n" + system);
  TakePictureOfLibraries();

  const ssize_t length =
      readlink("/proc/self/exe", g_Picture.programPath, sizeof g_Picture.programPath - 1);
  g_Picture.programPath[length > 0 ? length : 0] = '\0';
  g_NoticeArguments[0] = g_Picture.programPath;
  g_NoticeArguments[1] = kCrashNoticeArgument;
  g_NoticeArguments[kNoticeReport] = kReportFileName;
  g_NoticeArguments[kNoticeSubject] = g_Picture.subject;
  g_NoticeArguments[kNoticeBody] = g_Picture.body;
  g_NoticeArguments[kNoticeArgumentCount] = nullptr;

  g_pColorDepth = context.colorDepth;
  g_pDisplayMode = context.displayMode;
  g_pRefreshRate = context.refreshRate;
}

// ---------------------------------------------------------------------------------------
// The report.

using Line = SafeText<4608>;  // the longest: a stack row with a module path of PATH_MAX

// The signals' names, and the names of the codes the processor gives with them (code 0
// stands for the signal itself).
struct SignalCode {
  int signal;
  int code;
  const char* name;
};
constexpr SignalCode kSignalCodes[] = {
    {SIGSEGV, 0, "SIGSEGV"},
    {SIGSEGV, SEGV_MAPERR, "SEGV_MAPERR"},
    {SIGSEGV, SEGV_ACCERR, "SEGV_ACCERR"},
    {SIGSEGV, SEGV_BNDERR, "SEGV_BNDERR"},
    {SIGSEGV, SEGV_PKUERR, "SEGV_PKUERR"},
    {SIGABRT, 0, "SIGABRT"},
    {SIGFPE, 0, "SIGFPE"},
    {SIGFPE, FPE_INTDIV, "FPE_INTDIV"},
    {SIGFPE, FPE_INTOVF, "FPE_INTOVF"},
    {SIGFPE, FPE_FLTDIV, "FPE_FLTDIV"},
    {SIGFPE, FPE_FLTOVF, "FPE_FLTOVF"},
    {SIGFPE, FPE_FLTUND, "FPE_FLTUND"},
    {SIGFPE, FPE_FLTRES, "FPE_FLTRES"},
    {SIGFPE, FPE_FLTINV, "FPE_FLTINV"},
    {SIGFPE, FPE_FLTSUB, "FPE_FLTSUB"},
    {SIGILL, 0, "SIGILL"},
    {SIGILL, ILL_ILLOPC, "ILL_ILLOPC"},
    {SIGILL, ILL_ILLOPN, "ILL_ILLOPN"},
    {SIGILL, ILL_ILLADR, "ILL_ILLADR"},
    {SIGILL, ILL_ILLTRP, "ILL_ILLTRP"},
    {SIGILL, ILL_PRVOPC, "ILL_PRVOPC"},
    {SIGILL, ILL_PRVREG, "ILL_PRVREG"},
    {SIGILL, ILL_COPROC, "ILL_COPROC"},
    {SIGILL, ILL_BADSTK, "ILL_BADSTK"},
    {SIGBUS, 0, "SIGBUS"},
    {SIGBUS, BUS_ADRALN, "BUS_ADRALN"},
    {SIGBUS, BUS_ADRERR, "BUS_ADRERR"},
    {SIGBUS, BUS_OBJERR, "BUS_OBJERR"},
    {SIGBUS, BUS_MCEERR_AR, "BUS_MCEERR_AR"},
    {SIGBUS, BUS_MCEERR_AO, "BUS_MCEERR_AO"},
};
// Who sent a signal that the processor did not raise.
struct SenderCode {
  int code;
  const char* name;
};
constexpr SenderCode kSenderCodes[] = {
    {SI_USER, "SI_USER"},   {SI_KERNEL, "SI_KERNEL"},   {SI_QUEUE, "SI_QUEUE"},
    {SI_TIMER, "SI_TIMER"}, {SI_MESGQ, "SI_MESGQ"},     {SI_ASYNCIO, "SI_ASYNCIO"},
    {SI_SIGIO, "SI_SIGIO"}, {SI_TKILL, "SI_TKILL"},
};

// The processor raised it (a fault at an address), rather than a program or the kernel.
bool RaisedByProcessor(const siginfo_t& info) { return info.si_code > 0 && info.si_code < SI_KERNEL; }

// "SIGSEGV (SEGV_MAPERR)"; "Unknown Exception" for a signal the table lacks.
void AddSignalName(Line& line, const siginfo_t& info) {
  const char* signalName = nullptr;
  const char* codeName = nullptr;
  const bool fault = RaisedByProcessor(info);
  for (const SignalCode& entry : kSignalCodes) {
    if (entry.signal != info.si_signo) continue;
    if (entry.code == 0) signalName = entry.name;
    if (fault && entry.code == info.si_code) codeName = entry.name;
  }
  if (!fault)
    for (const SenderCode& entry : kSenderCodes)
      if (entry.code == info.si_code) codeName = entry.name;
  if (!signalName) {
    line.Add("Unknown Exception");
    return;
  }
  line.Add(signalName);
  if (codeName) line.Add(" (").Add(codeName).Add(")");
}

struct RegisterName {
  const char* label;  // five characters
  int index;          // into the context's general registers
};
constexpr RegisterName kControlRegisters[] = {
    {"RBP  ", REG_RBP}, {"RIP  ", REG_RIP}, {"FLAGS", REG_EFL}, {"RSP  ", REG_RSP}};
constexpr RegisterName kIntegerRegisters[] = {
    {"RDI  ", REG_RDI}, {"RSI  ", REG_RSI}, {"RBX  ", REG_RBX}, {"RDX  ", REG_RDX},
    {"RCX  ", REG_RCX}, {"RAX  ", REG_RAX}, {"R8   ", REG_R8},  {"R9   ", REG_R9},
    {"R10  ", REG_R10}, {"R11  ", REG_R11}, {"R12  ", REG_R12}, {"R13  ", REG_R13},
    {"R14  ", REG_R14}, {"R15  ", REG_R15}};
// What the kernel tells of the fault itself, where the old processors had debug registers
// (those are not readable from a program).
constexpr RegisterName kFaultRegisters[] = {
    {"TRAP ", REG_TRAPNO}, {"ERR  ", REG_ERR}, {"CR2  ", REG_CR2}};

class ReportWriter {
 public:
  explicit ReportWriter(int fd) : fd_(fd) {}
  void Write(std::string_view text) { WriteAll(fd_, text); }
  void Write(const Line& line) { WriteAll(fd_, line.view()); }
  void WriteRegister(const char* label, std::uint64_t value) {
    Line line;
    line.Add("Register ").Add(label).Add(" : 0x").Hex(value, 16).Add("\r\n");
    Write(line);
  }
  void WriteRegisters(const ucontext_t& context, std::span<const RegisterName> registers) {
    for (const RegisterName& r : registers)
      WriteRegister(r.label, std::uint64_t(context.uc_mcontext.gregs[r.index]));
  }

 private:
  int fd_;
};

std::int32_t Setting(const std::int32_t* value) { return value ? *value : 0; }

void WriteProcessor(ReportWriter& report) {
  Line line;
  line.Add("Processor name:  ").AddBounded(g_ProcessorInfo.name, sizeof g_ProcessorInfo.name);
  report.Write(line.Add("\r\n"));
  const ProcessorInfo* identified = g_ProcessorInfo.Identify();
  line.Clear();
  line.Add("Processor string:  ");
  if (identified) line.AddBounded(identified->brand, sizeof identified->brand);
  report.Write(line.Add("\r\n"));
  // Hundredths of a megahertz, rounded.
  const std::int64_t hundredths = (g_ProcessorInfo.MeasureFrequency(0) + 5000) / 10000;
  line.Clear();
  line.Add("Frequency:  ").Decimal(hundredths / 100).Add(".").Decimal(hundredths % 100, 2);
  line.Add(" MHz\r\n");
  report.Write(line);
  identified = g_ProcessorInfo.Identify();
  if (!identified) return;
  const struct {
    const char* label;
    bool supported;
  } features[] = {
      {"SSE2 supported:  ", identified->Has(kFeatureSse2)},
      {"SSE supported:  ", identified->Has(kFeatureSse)},
      {"MMX supported:  ", identified->Has(kFeatureMmx)},
      {"3DNow! supported:  ", identified->has3DNow != 0},
      {"Enhanced 3DNow! supported:  ", identified->hasEnhanced3DNow != 0},
  };
  for (const auto& feature : features) {
    line.Clear();
    report.Write(line.Add(feature.label).Add(feature.supported ? "true" : "false").Add("\r\n"));
  }
}

void WriteDisplay(ReportWriter& report) {
  const std::int32_t row = Setting(g_pColorDepth), slot = Setting(g_pDisplayMode);
  const ModeSlot mode = row >= 0 && row < kModeRows && slot >= 0 && slot < kModeSlots
                            ? g_ModeTable[std::size_t(row)][std::size_t(slot)]
                            : ModeSlot{};
  Line line;
  report.Write(line.Add("Driver:  ").Add(g_Picture.driver).Add("\r\n"));
  line.Clear();
  report.Write(line.Add("Driver version:  ").Add(g_Picture.driverVersion).Add("\r\n"));
  line.Clear();
  report.Write(line.Add("Adapter Description:  ").Add(g_Picture.adapter).Add("\r\n"));
  const struct {
    const char* label;
    std::int64_t value;
  } values[] = {
      {"Cur BPP:  ", row},
      {"Cur Mode: ", slot},
      {"Format: ", mode.format},
      {"Width: ", mode.width},
      {"Height: ", mode.height},
      {"CmdRefreshRate: ", Setting(g_pRefreshRate)},
      {"MaxRefreshRate: ", mode.refreshRate},
  };
  for (const auto& value : values) {
    line.Clear();
    report.Write(line.Add(value.label).Decimal(value.value).Add("\r\n"));
  }
  report.Write("\r\n");
}

void WriteSignal(ReportWriter& report, const siginfo_t& info, const ucontext_t& context) {
  // A fault names the address it could not use; anything else the instruction it stopped.
  const std::uint64_t address = RaisedByProcessor(info)
                                    ? reinterpret_cast<std::uint64_t>(info.si_addr)
                                    : std::uint64_t(context.uc_mcontext.gregs[REG_RIP]);
  Line line;
  AddSignalName(line, info);
  report.Write(line.Add(" at 0x").Hex(address, 16).Add(" \r\n"));
}

void WriteRegisters(ReportWriter& report, const ucontext_t& context) {
  report.WriteRegisters(context, kControlRegisters);
  // CS, GS and FS share one word of the context; SS joined them in later kernels.
  const std::uint64_t segments = std::uint64_t(context.uc_mcontext.gregs[REG_CSGSFS]);
  report.WriteRegister("CS   ", segments & 0xFFFF);
  constexpr unsigned long kContextHasSs = 0x2;  // the kernel's UC_SIGCONTEXT_SS
  report.WriteRegister("SS   ", context.uc_flags & kContextHasSs ? segments >> 48 : 0);
  report.WriteRegisters(context, kIntegerRegisters);
  report.WriteRegister("GS   ", (segments >> 16) & 0xFFFF);
  report.WriteRegister("FS   ", (segments >> 32) & 0xFFFF);
  report.WriteRegisters(context, kFaultRegisters);
}

void WriteCallStack(ReportWriter& report, const ucontext_t& context) {
  static StackRow rows[kMaxStackRows];
  const int count = CollectStack(context, rows);
  Line line;
  report.Write(line.Add("\r\n").Add(kStackTitle).Add("\r\n").Add(kStackColumns).Add("\r\n"));
  static char modulePath[4096];
  for (int i = 0; i < count; ++i) {
    std::uint64_t offset = 0;
    LocateAddressInModule(rows[i].address, modulePath, sizeof modulePath, offset);
    line.Clear();
    line.Hex(rows[i].address, 16, true).Add("  ").Hex(rows[i].frame, 16, true).Add("  ");
    line.Hex(offset, 16, true).Add(" ").Add(modulePath).Add("\r\n");
    report.Write(line);
  }
}

void WriteReport(const siginfo_t& info, const ucontext_t& context) {
  const int fd = ::open(kReportFileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ReportWriter report(fd);
  report.Write(g_Picture.header);
  report.Write(g_Picture.system);
  report.Write(g_Picture.libraries);
  WriteProcessor(report);
  WriteDisplay(report);
  WriteSignal(report, info, context);
  WriteRegisters(report, context);
  if (g_pCrashReportProbe) g_pCrashReportProbe();
  WriteCallStack(report, context);
  report.Write("\r\n");
  if (fd >= 0) ::close(fd);
}

// ---------------------------------------------------------------------------------------
// Telling the player, and the end.

// The notice run of this same program: the function names, the box and the mail. When it
// cannot start, the box's text goes to standard error from here.
void TellThePlayer() {
  const pid_t notice = _Fork();
  if (notice == 0) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve("/proc/self/exe", const_cast<char* const*>(g_NoticeArguments), environ);
    _exit(127);
  }
  int status = 0;
  bool told = false;
  if (notice > 0) {
    pid_t waited;
    while ((waited = waitpid(notice, &status, 0)) < 0 && errno == EINTR) {
    }
    told = waited == notice && !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
  }
  if (!told) {
    Line line;
    line.Add(kCrashBoxCaption).Add(": ").Add(kCrashBoxText).Add("\n");
    WriteAll(STDERR_FILENO, line.view());
  }
}

// Ends the process with the signal's own status: the default action, at once.
[[noreturn]] void EndWith(int signal) {
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);
}

// The thread writing the report; 0 while none is.
std::atomic<pid_t> g_ReportingThread{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

extern "C" void OnFatalSignal(int signal, siginfo_t* info, void* context) {
  const pid_t self = gettid();
  pid_t reporting = 0;
  if (!g_ReportingThread.compare_exchange_strong(reporting, self)) {
    // The report itself failed (a synchronous fault cannot get here: the fatal signals are
    // blocked while reporting, so the kernel ends the process for it); or another thread
    // crashed meanwhile, and waits for the report to end the process.
    if (reporting == self) EndWith(signal);
    for (;;) pause();
  }
  WriteReport(*info, *static_cast<const ucontext_t*>(context));
  TellThePlayer();
  EndWith(signal);
}

}  // namespace

HRESULT InstallCrashReporter(const CrashReportContext& context) {
  if (g_Installed) return S_FALSE;
  TakePicture(context);
  // The unwinder is part of the C++ runtime, so it is loaded already; walking once here
  // also settles anything it sets up on first use, outside the handler.
  _Unwind_Backtrace([](_Unwind_Context*, void*) { return _URC_END_OF_STACK; }, nullptr);

  stack_t stack{};
  stack.ss_sp = g_AlternateStack;
  stack.ss_size = sizeof g_AlternateStack;
  if (sigaltstack(&stack, &g_PreviousStack) != 0) return E_FAIL;
  struct sigaction action = {};
  action.sa_sigaction = OnFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : kFatalSignals) sigaddset(&action.sa_mask, signal);
  for (int i = 0; i < kFatalSignalCount; ++i)
    sigaction(kFatalSignals[i], &action, &g_PreviousActions[i]);
  g_Installed = true;
  return S_OK;
}

void RefreshCrashReport() {
  if (g_Installed) TakePictureOfLibraries();
}

void RemoveCrashReporter() {
  if (!g_Installed) return;
  for (int i = 0; i < kFatalSignalCount; ++i)
    sigaction(kFatalSignals[i], &g_PreviousActions[i], nullptr);
  sigaltstack(&g_PreviousStack, nullptr);
  g_Installed = false;
}
