// Files opened on demand: the directory in memory, the large streams read from the file
// when they are read; and what the opens that read a file say when they fail.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "store/compound.h"
#include "store/store_test_util.h"
#include "support/temp_dir.h"

using namespace store_test;

namespace {

class OnDemand : public ::testing::Test {
 protected:
  // A pack-like file: a storage of one large and one small stream, and a small stream at
  // the root.
  void SetUp() override {
    StoreStorage* root = StoreCreateFile(path_);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(PutStream(root, "xdata/big.x", big_));
    ASSERT_TRUE(PutStream(root, "xdata/small.x", small_));
    ASSERT_TRUE(PutStream(root, "Note", Pattern(10, 3)));
    StoreCloseStorage(root);
  }
  // Where the large stream's bytes start in the file (they lie in one run).
  std::size_t BigOffset() const {
    const std::vector<std::uint8_t> file = test_support::ReadFileBytes(path_);
    const auto at = std::search(file.begin(), file.end(), big_.begin(), big_.begin() + 64);
    EXPECT_NE(at, file.end());
    return static_cast<std::size_t>(at - file.begin());
  }
  test_support::TempDir dir_;
  const std::string path_ = dir_.File("pack.mpk");
  const std::vector<std::uint8_t> big_ = Pattern(100000, 1);
  const std::vector<std::uint8_t> small_ = Pattern(300, 2);
};

}  // namespace

TEST_F(OnDemand, ReadsWhatAWholeReadGives) {
  StoreStorage* whole = StoreOpenFileReadOnly(path_);
  StoreStorage* onDemand = StoreOpenFileOnDemand(path_);
  ASSERT_NE(whole, nullptr);
  ASSERT_NE(onDemand, nullptr);
  for (const char* stream : {"xdata/big.x", "xdata/small.x", "Note"}) {
    std::vector<std::uint8_t> a, b;
    EXPECT_TRUE(GetStream(whole, stream, a)) << stream;
    EXPECT_TRUE(GetStream(onDemand, stream, b)) << stream;
    EXPECT_EQ(a, b) << stream;
  }
  StoreStorage* xdata = StoreOpenStorage(onDemand, "XDATA");
  std::vector<std::uint64_t> sizes;
  for (const StoreElement& e : StoreList(xdata)) sizes.push_back(e.size);
  EXPECT_EQ(sizes, (std::vector<std::uint64_t>{100000, 300}));
  // Read in pieces from anywhere, as the mesh loader does.
  StoreStream* stream = StoreOpenStream(xdata, "big.x");
  std::vector<std::uint8_t> piece(1000);
  EXPECT_EQ(StoreRead(stream, piece.data(), 700), 700u);
  EXPECT_EQ(StoreRead(stream, piece.data(), 1000), 1000u);
  EXPECT_TRUE(std::equal(piece.begin(), piece.end(), big_.begin() + 700));
  StoreCloseStream(stream);
  StoreCloseStorage(xdata);
  StoreCloseStorage(onDemand);
  StoreCloseStorage(whole);
}

// The large stream is not copied at opening: what the file holds when it is read is read.
TEST_F(OnDemand, LargeStreamsAreReadFromTheFileWhenTheyAreRead) {
  StoreStorage* root = StoreOpenFileOnDemand(path_);
  ASSERT_NE(root, nullptr);
  const std::size_t at = BigOffset();
  std::vector<std::uint8_t> file = test_support::ReadFileBytes(path_);
  std::fill(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at) + 10, 0xAB);
  {
    // In place, so the open descriptor sees it.
    FILE* out = std::fopen(path_.c_str(), "r+b");
    ASSERT_NE(out, nullptr);
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
  }
  std::vector<std::uint8_t> data;
  ASSERT_TRUE(GetStream(root, "xdata/big.x", data));
  EXPECT_EQ(data[0], 0xAB);
  EXPECT_EQ(data[10], big_[10]);
  StoreCloseStorage(root);
}

// A pack another program cuts short gives failed reads ("damaged"), never a fault; what
// was read at opening stays readable.
TEST_F(OnDemand, AFileCutShortWhileOpenGivesShortReads) {
  StoreStorage* root = StoreOpenFileOnDemand(path_);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(::truncate(path_.c_str(), static_cast<off_t>(BigOffset() + 5000)), 0);
  std::vector<std::uint8_t> data;
  EXPECT_FALSE(GetStream(root, "xdata/big.x", data));
  ASSERT_TRUE(GetStream(root, "xdata/small.x", data));
  EXPECT_EQ(data, small_);
  ASSERT_EQ(::truncate(path_.c_str(), 0), 0);
  EXPECT_FALSE(GetStream(root, "xdata/big.x", data));
  StoreCloseStorage(root);
}

// No lock is taken: the file can be rebuilt while the game reads it.
TEST_F(OnDemand, TakesNoLock) {
  StoreStorage* reader = StoreOpenFileOnDemand(path_);
  ASSERT_NE(reader, nullptr);
  StoreStorage* writer = StoreOpenFile(path_);
  EXPECT_NE(writer, nullptr);
  StoreCloseStorage(writer);
  StoreCloseStorage(reader);
}

TEST_F(OnDemand, FailedOpensSayWhy) {
  const std::string fifo = dir_.File("pipe.mpk");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string noise = dir_.File("noise.mpk");
  test_support::WriteFileBytes(noise, Pattern(3000, 4));
  const struct {
    std::string path;
    HRESULT code;
    std::string says;
  } cases[] = {
      {dir_.File("missing.mpk"), E_NOTFOUND, dir_.File("missing.mpk") + " does not exist"},
      {fifo, E_FAIL, fifo + " is a pipe, not a file"},
      {dir_.path(), E_FAIL, dir_.path() + " is a directory, not a file"},
      {noise, E_FAIL, noise + " is damaged (not a compound file the store can read)"},
  };
  for (const auto& c : cases) {
    for (auto open : {StoreOpenFileOnDemand, StoreOpenFileReadOnly}) {
      StoreOpenError why;
      EXPECT_EQ(open(c.path, &why), nullptr) << c.path;
      EXPECT_EQ(why.code, c.code) << c.path;
      EXPECT_EQ(why.problem, c.says);
    }
  }
  // A writer keeps readers that lock out; the on-demand reader takes no lock.
  StoreStorage* writer = StoreOpenFile(path_);
  ASSERT_NE(writer, nullptr);
  StoreOpenError why;
  EXPECT_EQ(StoreOpenFileReadOnly(path_, &why), nullptr);
  EXPECT_EQ(why.code, E_ACCESSDENIED);
  EXPECT_NE(why.problem.find("in use"), std::string::npos) << why.problem;
  StoreCloseStorage(writer);
}
