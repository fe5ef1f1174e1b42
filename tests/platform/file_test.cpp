// The file layer: where data files are looked up, and the atomic replace.
#include "platform/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

using test_support::TempDir;

namespace {

namespace fs = std::filesystem;

std::span<const std::byte> AsBytes(const std::string& text) { return std::as_bytes(std::span(text)); }

std::string ReadText(const std::string& path) {
  const std::vector<unsigned char> bytes = test_support::ReadFileBytes(path);
  return {bytes.begin(), bytes.end()};
}

void WriteText(const std::string& path, const std::string& text) { test_support::WriteFileBytes(path, std::vector<std::uint8_t>{text.begin(), text.end()}); }

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

std::vector<std::string> FolderContents(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class FileLayer : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir.path().empty()); }
  TempDir dir;
};

}  // namespace

TEST(DataDirectory, IsTheBuildTreesDataFolder) {
  EXPECT_TRUE(fs::equivalent(DataDirectory(), std::string(FLAK_BUILD_DIR) + "/data")) << DataDirectory();
}

// One rule for every pack: an absolute name is used as it stands, a relative one is looked
// for in the working directory and then in the data folder.
TEST(DataFileCandidates, AbsoluteNamesStandRelativeOnesAreLookedForTwice) {
  EXPECT_EQ(DataFileCandidates("/somewhere/Flakton.tpk"), std::vector<std::string>{"/somewhere/Flakton.tpk"});
  EXPECT_EQ(DataFileCandidates("Flakton.tpk"),
            (std::vector<std::string>{"Flakton.tpk", DataDirectory() + "/Flakton.tpk"}));
  EXPECT_EQ(DataFileCandidates("sub/levels.dat"),
            (std::vector<std::string>{"sub/levels.dat", DataDirectory() + "/sub/levels.dat"}));
}

TEST_F(FileLayer, ReplacingWritesANewFileOrReplacesAnOldOneKeepingItsMode) {
  const std::string path = dir.File("out.bin");
  ASSERT_EQ(WriteFileReplacing(path, AsBytes("first")), S_OK);
  EXPECT_EQ(ReadText(path), "first");

  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(WriteFileReplacing(path, AsBytes("second, longer")), S_OK);
  EXPECT_EQ(ReadText(path), "second, longer");
  EXPECT_EQ(ModeOf(path), 0640u);
  ASSERT_EQ(WriteFileReplacing(path, AsBytes("")), S_OK);
  EXPECT_EQ(ReadText(path), "");
  EXPECT_EQ(FolderContents(dir.path()), std::vector<std::string>{"out.bin"}) << "no temporary is left";
}

TEST_F(FileLayer, ReplacingKeepsTheTailOfTheOldFileWhereAsked) {
  const std::string path = dir.File("settings.dat");
  ReplaceOptions keep;
  keep.keepTailFrom = 4;
  ASSERT_EQ(WriteFileReplacing(path, AsBytes("ABCD"), keep), S_OK) << "no old file: no tail";
  EXPECT_EQ(ReadText(path), "ABCD");
  WriteText(path, "abcdTAIL");
  ASSERT_EQ(WriteFileReplacing(path, AsBytes("WXYZ"), keep), S_OK);
  EXPECT_EQ(ReadText(path), "WXYZTAIL");
  WriteText(path, "ab");
  ASSERT_EQ(WriteFileReplacing(path, AsBytes("1234"), keep), S_OK) << "a shorter old file has no tail";
  EXPECT_EQ(ReadText(path), "1234");

  keep.maxOldFileBytes = 6;
  WriteText(path, "abcdTAIL");
  std::string problem;
  EXPECT_EQ(WriteFileReplacing(path, AsBytes("WXYZ"), keep, &problem), E_FAIL) << "the tail cannot be kept";
  EXPECT_EQ(ReadText(path), "abcdTAIL");
  EXPECT_NE(problem.find(path), std::string::npos) << problem;
}

// "NAME.new" left by a write that was cut off is cleared by the next write to the same
// place; one that a live writer holds makes the second writer fail, not interleave.
TEST_F(FileLayer, ALeftoverTemporaryIsClearedAndALiveOneIsNotTouched) {
  const std::string path = dir.File("pack.dat");
  WriteText(path, "old");
  WriteText(path + ".new", "half of an interrupted wri");
  ASSERT_EQ(WriteFileReplacing(path, AsBytes("new")), S_OK);
  EXPECT_EQ(ReadText(path), "new");
  EXPECT_EQ(FolderContents(dir.path()), std::vector<std::string>{"pack.dat"});

  WriteText(path + ".new", "being written");
  const int held = ::open((path + ".new").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  std::string problem;
  EXPECT_EQ(WriteFileReplacing(path, AsBytes("newer"), {}, &problem), E_FAIL);
  EXPECT_EQ(ReadText(path), "new");
  EXPECT_EQ(ReadText(path + ".new"), "being written");
  EXPECT_NE(problem.find("another program"), std::string::npos) << problem;
  ::close(held);
}

TEST_F(FileLayer, ReadingTakesTheWholeFileWithinItsBound) {
  const std::string path = dir.File("script.txt");
  WriteText(path, "twelve bytes");
  std::string text;
  ASSERT_EQ(ReadWholeFile(path, 12, text), S_OK);
  EXPECT_EQ(text, "twelve bytes");
  std::string problem;
  EXPECT_EQ(ReadWholeFile(path, 11, text, &problem), E_FAIL);
  EXPECT_EQ(text, "");
  EXPECT_NE(problem.find(path + " is too large"), std::string::npos) << problem;
  EXPECT_EQ(ReadWholeFile(dir.File("missing.txt"), 100, text), E_NOTFOUND);
  EXPECT_TRUE(FileHoldsExactly(path, AsBytes("twelve bytes")));
  EXPECT_FALSE(FileHoldsExactly(path, AsBytes("twelve")));
  EXPECT_FALSE(FileHoldsExactly(path, AsBytes("twelve bytes and more")));
}

// Whatever stands under a name that is not a regular file is refused at once, by a line
// naming it: a folder, a pipe no one writes to (opening it must not wait), a device that
// never ends.
TEST_F(FileLayer, ReadingRefusesWhatIsNotARegularFileWithoutWaiting) {
  const std::string fifo = dir.File("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink(dir.path().c_str(), dir.File("link-to-folder").c_str()), 0);
  const struct {
    std::string path;
    const char* says;
  } cases[] = {
      {dir.path(), " is a directory, not a file"},
      {dir.File("link-to-folder"), " is a directory, not a file"},
      {fifo, " is a pipe, not a file"},
      {"/dev/zero", " is a device, not a file"},
  };
  for (const auto& c : cases) {
    std::vector<std::byte> bytes;
    std::string problem;
    EXPECT_EQ(ReadWholeFile(c.path, 1 << 20, bytes, &problem), E_FAIL) << c.path;
    EXPECT_EQ(problem, c.path + c.says);
    ReadableFile file;
    EXPECT_EQ(file.Open(c.path, 1 << 20), E_FAIL) << c.path;
    EXPECT_FALSE(file.IsOpen());
  }
}

// Positioned reads of checked sizes: a file cut short while open gives a failed read.
TEST_F(FileLayer, AFileCutShortWhileOpenGivesAFailedReadNotAFault) {
  const std::string path = dir.File("pack.bin");
  WriteText(path, std::string(10000, 'p'));
  ReadableFile file;
  ASSERT_EQ(file.Open(path, 1 << 20), S_OK);
  EXPECT_EQ(file.Size(), 10000u);
  ASSERT_EQ(::truncate(path.c_str(), 100), 0);
  std::vector<std::byte> out(500);
  std::string problem;
  EXPECT_TRUE(file.ReadAt(0, std::span(out).first(100)));
  EXPECT_FALSE(file.ReadAt(50, out, &problem));
  EXPECT_NE(problem.find(path + " ends sooner"), std::string::npos) << problem;
}
