// The tools on inputs that are not files and on outputs that cannot be written, or are not
// files: each ends at once, says what is wrong naming the file, and fails; a device, a
// pipe or a link given as the output is written into, never replaced.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/run_captured.h"

using test_support::TempDir;

namespace {

namespace fs = std::filesystem;
using test_support::CapturedRun;

// Every run must end well within this: an input that blocks or never ends fails the test
// instead of hanging it.
constexpr int kDeadlineSeconds = 60;

std::string Program(const std::string& name) { return std::string(FLAK_BUILD_DIR) + "/bin/" + name; }
std::string Data(const std::string& name) { return std::string(FLAK_BUILD_DIR) + "/data/" + name; }
std::string Script() { return std::string(FLAK_SOURCE_DIR) + "/data/missions/LEVEL101.txt"; }

CapturedRun RunTool(std::vector<std::string> args, test_support::SpawnOptions options = {}) {
  args[0] = Program(args[0]);
  return test_support::RunCaptured(args, options, kDeadlineSeconds);
}

std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += a + " ";
  return text;
}

struct Expected {
  std::vector<std::string> args;
  int exitCode;
  std::string says;  // a part of standard error
};

void Check(const Expected& c, test_support::SpawnOptions options = {}) {
  SCOPED_TRACE(Joined(c.args));
  const CapturedRun run = RunTool(c.args, options);
  ASSERT_TRUE(run.started);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
}

bool IsA(const std::string& path, mode_t type) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == type;
}

std::string ReadText(const std::string& path) {
  const std::vector<unsigned char> bytes = test_support::ReadFileBytes(path);
  return {bytes.begin(), bytes.end()};
}

class ToolFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(folder);
  }
  TempDir dir;
  const std::string fifo = dir.File("pipe");
  const std::string folder = dir.File("folder");
};

}  // namespace

// A folder, a pipe no one writes to, a device without end, a file far larger than any of
// its kind: none is read.
TEST_F(ToolFiles, InputsThatAreNotFilesAreRefusedAtOnceByName) {
  const std::string huge = dir.File("huge.txt");
  test_support::WriteFileBytes(huge, std::vector<std::uint8_t>{});
  fs::resize_file(huge, std::uintmax_t{5} << 20);  // sparse: no disk is spent
  const Expected cases[] = {
      {{"flakton-mission", "check", huge}, 2, huge + " is too large: 5242880 bytes, at most 4194304 expected"},
      {{"flakton-view", "--mission", huge}, 1, huge + " is too large"},
      {{"flakton-mission", "check", folder}, 2, folder + " is a directory, not a file"},
      {{"flakton-mission", "check", "/dev/zero"}, 2, "/dev/zero is a device, not a file"},
      {{"flakton-mission", "dump", "/dev/zero"}, 2, "/dev/zero is a device, not a file"},
      {{"flakton-mission", "check", fifo}, 2, fifo + " is a pipe, not a file"},
      {{"flakton-mission", "dump", "--pack", fifo, "--name", "LEVEL102"}, 2, fifo + " is a pipe, not a file"},
      {{"flakton-view", "--mission", folder}, 1, folder + " is a directory, not a file"},
      {{"flakton-view", "--mission", "/dev/zero"}, 1, "/dev/zero is a device, not a file"},
      {{"flakton-view", "--mission", fifo}, 1, fifo + " is a pipe, not a file"},
      {{"flakton-pack", "tpk", "list", fifo}, 1, fifo + " is a pipe, not a file"},
      {{"flakton-pack", "tpk", "extract", "/dev/zero", "Aim1.dds", "-o", dir.File("x")}, 1,
       "/dev/zero is a device, not a file"},
      {{"flakton-pack", "levels", "list", fifo}, 1, fifo},
      {{"flakton-pack", "mpk", "list", fifo}, 1, fifo},
  };
  for (const Expected& c : cases) Check(c);
}

TEST_F(ToolFiles, AFailedWriteIsAMessageAndAFailure) {
  ASSERT_EQ(::symlink("/dev/full", dir.File("full").c_str()), 0);
  const std::string nowhere = dir.File("missing/out.txt");
  const Expected cases[] = {
      {{"flakton-pack", "levels", "extract", Data("levels.dat"), "LEVEL102", "-o", folder}, 1,
       "cannot write " + folder + ": it is a directory"},
      {{"flakton-pack", "tpk", "extract", Data("Flakton.tpk"), "Aim1.dds", "-o", folder}, 1,
       "cannot write " + folder + ": it is a directory"},
      {{"flakton-pack", "levels", "extract", Data("levels.dat"), "LEVEL102", "-o", nowhere}, 1,
       "cannot write " + nowhere + ": No such file or directory"},
      {{"flakton-pack", "levels", "extract", Data("levels.dat"), "LEVEL102", "-o", dir.File("full")}, 1,
       "cannot write /dev/full: No space left on device"},
      {{"flakton-pack", "tpk", "extract", Data("Flakton.tpk"), "Aim1.dds", "-o", fifo}, 1,
       "cannot write " + fifo + ": it is a pipe that no program reads from"},
  };
  for (const Expected& c : cases) Check(c);
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_TRUE(IsA(fifo, S_IFIFO));
}

// What a listing or a dump printed is part of its result: lost, the run failed.
TEST_F(ToolFiles, AFullStandardOutputIsAFailure) {
  const std::string broken = dir.File("broken.txt");
  const std::string text = "guns {\n available guns 1\n default gun 12\n";  // gun 12 does not exist
  test_support::WriteFileBytes(broken, std::vector<std::uint8_t>{text.begin(), text.end()});
  const Expected cases[] = {
      {{"flakton-pack", "levels", "list", Data("levels.dat")}, 1, "levels: cannot write to standard output"},
      {{"flakton-pack", "tpk", "list", Data("Flakton.tpk")}, 1, "tpk: cannot write to standard output"},
      {{"flakton-pack", "mpk", "list", Data("Flakton.mpk")}, 1, "mpk: cannot write to standard output"},
      {{"flakton-mission", "dump", Script()}, 2, "flakton-mission: cannot write to standard output"},
      {{"flakton-mission", "check", broken}, 2, "flakton-mission: cannot write to standard output"},
  };
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  test_support::SpawnOptions toFull;
  toFull.outFd = full;
  for (const Expected& c : cases) {
    Check(c, toFull);
    // The same run with its output going somewhere succeeds.
    EXPECT_EQ(RunTool(c.args).exitCode, c.args[0] == "flakton-mission" && c.args[1] == "check" ? 1 : 0);
  }
  ::close(full);
}

// A link is written through to its target and stays a link; a device or a pipe takes the
// bytes and stays what it is. (The system's /dev/null is reached through a link only, so
// a regression could never replace it.)
TEST_F(ToolFiles, OutputsThatAreNotFilesAreWrittenIntoNotReplaced) {
  const std::string target = dir.File("elsewhere/script.txt");
  fs::create_directory(dir.File("elsewhere"));
  ASSERT_EQ(::symlink(target.c_str(), dir.File("dangling").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/null", dir.File("null").c_str()), 0);
  const std::vector<unsigned char> script = test_support::ReadFileBytes(Script());
  const auto extract = [&](const std::string& out) {
    const CapturedRun run = RunTool({"flakton-pack", "levels", "extract", Data("levels.dat"), "LEVEL101", "-o", out});
    EXPECT_EQ(run.exitCode, 0) << out << ": " << run.err;
  };
  // The built-in missions are packed too; LEVEL101's text is the script file's.
  extract(dir.File("dangling"));
  EXPECT_TRUE(IsA(dir.File("dangling"), S_IFLNK));
  EXPECT_EQ(test_support::ReadFileBytes(target), script);
  test_support::WriteFileBytes(target, std::vector<std::uint8_t>{'o', 'l', 'd'});
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  extract(dir.File("dangling"));
  EXPECT_TRUE(IsA(dir.File("dangling"), S_IFLNK));
  EXPECT_EQ(test_support::ReadFileBytes(target), script);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  extract(dir.File("null"));
  EXPECT_TRUE(IsA(dir.File("null"), S_IFLNK));
  EXPECT_TRUE(IsA("/dev/null", S_IFCHR));

  // A pipe with a reader gets the bytes.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  extract(fifo);
  std::string got(script.size() + 10, '\0');
  const ssize_t n = ::read(reader, got.data(), got.size());
  ::close(reader);
  EXPECT_EQ(n, static_cast<ssize_t>(script.size()));
  EXPECT_TRUE(IsA(fifo, S_IFIFO));

  // A device node of our own, where the system lets us make one.
  const std::string node = dir.File("zero-sink");
  if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    extract(node);
    EXPECT_TRUE(IsA(node, S_IFCHR));
  }
  EXPECT_FALSE(fs::exists(dir.File("elsewhere/script.txt.new")));
}

// "OUT.new" left by a write that was cut off does not stay.
TEST_F(ToolFiles, ALeftoverTemporaryIsRemovedByTheNextWrite) {
  const std::string out = dir.File("LEVEL102.txt");
  test_support::WriteFileBytes(out + ".new", std::vector<std::uint8_t>{'h', 'a', 'l', 'f'});
  const CapturedRun run = RunTool({"flakton-pack", "levels", "extract", Data("levels.dat"), "LEVEL102", "-o", out});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(fs::exists(out + ".new"));
  EXPECT_FALSE(ReadText(out).empty());
}
