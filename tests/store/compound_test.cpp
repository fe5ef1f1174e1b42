// The store's operations on real files: creating, reopening, names, replacing, locking
// and the shape of what it writes.
#include "store/compound.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "store/store_test_util.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

using namespace store_test;
using namespace test_support;

namespace {

// Started again as a probe by the lock tests: try one open of the named file and answer
// through the exit code. This runs before any test, in a process of its own, so only the
// file lock can keep it out.
const int g_probe = [] {
  // OtherProcessOpens sets both variables in the child it starts. Without them this is an ordinary
  // run: g_probe becomes 0 and the tests go on.
  const char* mode = std::getenv("FLAK_STORE_PROBE_MODE");
  const char* path = std::getenv("FLAK_STORE_PROBE_FILE");
  if (!mode || !path) return 0;
  StoreStorage* root =
      std::string(mode) == "rw" ? StoreOpenFile(path) : StoreOpenFileReadOnly(path);
  // Noted before the close, because StoreCloseStorage sets the handle it is given to null.
  const bool opened = root != nullptr;
  StoreCloseStorage(root);
  // _Exit ends the child at once, before main and the test runner. 10 means opened and 11 refused,
  // both apart from the 0 or 1 that a normal test run returns.
  std::_Exit(opened ? 10 : 11);
}();

// Whether another process can open the file now, for writing or for reading only.
bool OtherProcessOpens(const std::string& path, bool write) {
  // /proc/self/exe is the running test program itself, so the child is this same binary and its
  // g_probe initialiser does the work.
  const ProgramRun r = RunProgram(
      {"/proc/self/exe"}, {.extraEnv = {std::string("FLAK_STORE_PROBE_MODE=") + (write ? "rw" : "ro"),
                                        "FLAK_STORE_PROBE_FILE=" + path}});
  EXPECT_TRUE(r.started);
  // A child that crashed or ran the tests instead of probing ends with some other code, and must
  // not pass for a refused open.
  EXPECT_TRUE(r.exitCode == 10 || r.exitCode == 11) << r.exitCode;
  return r.exitCode == 10;
}

// The names keep the letter case they were stored with, which is how the replacing test tells
// "BOX" from "Box".
std::vector<std::string> Names(const StoreStorage* storage) {
  std::vector<std::string> names;
  for (const StoreElement& e : StoreList(storage)) names.push_back(e.name);
  return names;
}

// gtest builds a fresh fixture for each test, so each has its own TempDir and the plain file names
// below need not differ between tests.
class StoreTest : public ::testing::Test {
 protected:
  // A file holding one stream "Data" with the given bytes at the root.
  std::string MakeFile(const std::string& name, const std::vector<std::uint8_t>& data) {
    const std::string path = dir_.File(name);
    StoreStorage* root = StoreCreateFile(path);
    EXPECT_NE(root, nullptr);
    EXPECT_TRUE(PutStream(root, "Data", data));
    // Closed before the path is handed out, since a root still open for writing would shut out the
    // test's own open of the file.
    StoreCloseStorage(root);
    return path;
  }
  TempDir dir_;
};

TEST_F(StoreTest, MissingFileGivesNoneThenCreateGivesEmptyRoot) {
  const std::string path = dir_.File("hiscore.dat");
  EXPECT_EQ(StoreOpenFile(path), nullptr);
  EXPECT_EQ(StoreOpenFileReadOnly(path), nullptr);

  StoreStorage* root = StoreCreateFile(path);
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(StoreList(root).empty());
  StoreCloseStorage(root);
  // The close nulls the caller's pointer, so the variable can be used again for the reopened root.
  EXPECT_EQ(root, nullptr);

  root = StoreOpenFile(path);
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(StoreList(root).empty());
  StoreCloseStorage(root);
}

// Sizes around the mini-sector size, the mini-stream cutoff and the sector size.
TEST_F(StoreTest, StreamsOfEverySizeSurviveReopening) {
  // Each limit is met just below, on and just above it: 63, 64, 65 for the mini sector, 511, 512,
  // 513 for the sector, and 4095, 4096, 4097 for the cutoff, from which a stream gets ordinary
  // sectors of its own.
  const std::vector<std::size_t> sizes = {0,   1,    63,   64,   65,   511,   512,
                                          513, 4095, 4096, 4097, 8192, 100000};
  const std::string path = dir_.File("sizes.dat");
  StoreStorage* root = StoreCreateFile(path);
  ASSERT_NE(root, nullptr);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    // Odd positions go two storages deep: size 0 becomes "S0" at the root and size 1
    // "Outer/Inner/S1". The reading loop has to build the same names.
    const std::string where = (i % 2 ? "Outer/Inner/S" : "S") + std::to_string(sizes[i]);
    ASSERT_TRUE(PutStream(root, where, Pattern(sizes[i], static_cast<std::uint32_t>(i))));
  }
  StoreCloseStorage(root);

  root = StoreOpenFile(path);
  ASSERT_NE(root, nullptr);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const std::string where = (i % 2 ? "Outer/Inner/S" : "S") + std::to_string(sizes[i]);
    std::vector<std::uint8_t> data;
    ASSERT_TRUE(GetStream(root, where, data)) << where;
    EXPECT_EQ(data, Pattern(sizes[i], static_cast<std::uint32_t>(i))) << where;
  }
  StoreCloseStorage(root);
}

TEST_F(StoreTest, FoldersAndPipesAreNotFiles) {
  const std::string pipe = dir_.File("pipe.dat");
  // A plain read open of a pipe waits until some writer opens it, so a store that did not look at
  // the file type first could hang here instead of failing.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& path : {dir_.File(""), pipe}) {
    EXPECT_EQ(StoreOpenFile(path), nullptr) << path;
    EXPECT_EQ(StoreOpenFileReadOnly(path), nullptr) << path;  // and no waiting for a writer
    EXPECT_EQ(StoreCreateFile(path), nullptr) << path;
  }
}

TEST_F(StoreTest, SubStorageNamesAreCutTo31Characters) {
  // 26 letters and 5 digits make 31 characters, the longest name a compound file entry holds: its
  // 64-byte field takes 32 UTF-16 units, the last being the closing zero.
  const std::string first31 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234";
  const std::string name40 = first31 + "567890123";
  StoreStorage* root = StoreCreateFile(dir_.File("names.dat"));
  ASSERT_NE(root, nullptr);
  StoreStorage* sub = StoreCreateStorage(root, first31);
  ASSERT_NE(sub, nullptr);
  StoreCloseStorage(sub);

  // Both longer names share their first 31 characters with the storage made above. The rest is cut
  // off before the lookup, so each finds that one storage and no second entry appears.
  sub = StoreOpenStorage(root, name40);
  EXPECT_NE(sub, nullptr);
  StoreCloseStorage(sub);
  sub = StoreOpenStorage(root, first31 + "something else");
  EXPECT_NE(sub, nullptr);
  StoreCloseStorage(sub);
  EXPECT_EQ(Names(root), std::vector<std::string>{first31});

  // Stream names are taken whole, and more than 31 characters is not a name.
  StoreStream* stream = StoreOpenOrCreateStream(root, first31 + "5");
  EXPECT_EQ(stream, nullptr);
  // Without its first letter the name has 30 characters: within the limit, and different from the
  // storage already there.
  stream = StoreOpenOrCreateStream(root, first31.substr(1));
  EXPECT_NE(stream, nullptr);
  StoreCloseStream(stream);
  StoreCloseStorage(root);
}

TEST_F(StoreTest, OpenOrCreateKeepsAnExistingStreamAndCreatesAMissingOneEmpty) {
  const std::string path = MakeFile("keep.dat", Pattern(300, 1));
  StoreStorage* root = StoreOpenFile(path);
  ASSERT_NE(root, nullptr);
  StoreStream* kept = StoreOpenOrCreateStream(root, "Data");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(StoreStreamSize(kept), 300u);
  StoreCloseStream(kept);
  StoreStream* made = StoreOpenOrCreateStream(root, "Fresh");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(StoreStreamSize(made), 0u);
  StoreCloseStream(made);
  StoreCloseStorage(root);

  root = StoreOpenFile(path);
  ASSERT_NE(root, nullptr);
  std::vector<std::uint8_t> data;
  EXPECT_TRUE(GetStream(root, "Data", data));
  EXPECT_EQ(data, Pattern(300, 1));
  // A stream without bytes is still an element of its storage. GetStream answers true with no
  // data, where a missing stream would give false.
  EXPECT_TRUE(GetStream(root, "Fresh", data));
  EXPECT_TRUE(data.empty());
  StoreCloseStorage(root);
}

TEST_F(StoreTest, CreatingReplacesFilesAndElements) {
  const std::string path = MakeFile("replace.dat", Pattern(5000, 2));
  StoreStorage* root = StoreCreateFile(path);
  ASSERT_NE(root, nullptr);
  // Creating over an existing file starts from nothing: the 5000-byte "Data" stream made above is
  // already gone from the new root.
  EXPECT_TRUE(StoreList(root).empty());
  ASSERT_TRUE(PutStream(root, "Box/Item", Pattern(10, 3)));
  StoreCloseStorage(root);

  root = StoreOpenFile(path);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Names(root), std::vector<std::string>{"Box"});
  // A new storage of the same name (in other letter case) takes the old one's place.
  StoreStorage* box = StoreCreateStorage(root, "BOX");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(StoreList(box).empty());
  StoreCloseStorage(box);
  // The spelling is replaced along with the contents, and there is one entry rather than two that
  // differ only in case.
  EXPECT_EQ(Names(root), std::vector<std::string>{"BOX"});
  StoreCloseStorage(root);
}

TEST_F(StoreTest, NamesMatchWithoutRegardToCase) {
  StoreStorage* root = StoreCreateFile(dir_.File("case.dat"));
  ASSERT_NE(root, nullptr);
  ASSERT_TRUE(PutStream(root, "Levels/level103", Pattern(20, 4)));
  ASSERT_TRUE(PutStream(root, "\xE9t\xE9", Pattern(5, 5)));  // Latin-1 "été"
  for (const char* path : {"Levels/level103", "LEVELS/LEVEL103", "levels/Level103"}) {
    std::vector<std::uint8_t> data;
    EXPECT_TRUE(GetStream(root, path, data)) << path;
    EXPECT_EQ(data, Pattern(20, 4)) << path;
  }
  std::vector<std::uint8_t> data;
  // Case is ignored beyond ASCII too: in Latin-1 the small letter E9 and the capital C9 lie 32
  // apart, just as a and A do.
  EXPECT_TRUE(GetStream(root, "\xC9T\xC9", data));  // "ÉTÉ"
  // One character short and one too many must both miss. A comparison that stopped at the end of
  // the shorter name would find level103 for either.
  EXPECT_FALSE(GetStream(root, "Levels/level10", data));
  EXPECT_FALSE(GetStream(root, "Levels/level1033", data));
  StoreCloseStorage(root);
}

TEST_F(StoreTest, AWriterExcludesEveryOtherOpenUntilItCloses) {
  const std::string path = MakeFile("exclusive.dat", Pattern(10, 6));
  StoreStorage* root = StoreOpenFile(path);
  ASSERT_NE(root, nullptr);
  // The process that holds the file is refused as well, whichever way it asks. A create that got
  // through would empty the file under the open root.
  EXPECT_EQ(StoreOpenFile(path), nullptr);
  EXPECT_EQ(StoreOpenFileReadOnly(path), nullptr);
  EXPECT_EQ(StoreCreateFile(path), nullptr);
  // Asked from outside too, because bookkeeping within this process alone could explain the
  // refusals above.
  EXPECT_FALSE(OtherProcessOpens(path, true));
  EXPECT_FALSE(OtherProcessOpens(path, false));
  StoreCloseStorage(root);

  // The probe closes the file before it reports its exit code, so it does not stand in the way of
  // the open that follows.
  EXPECT_TRUE(OtherProcessOpens(path, true));
  root = StoreOpenFile(path);
  EXPECT_NE(root, nullptr);
  StoreCloseStorage(root);
}

TEST_F(StoreTest, ReadOnlyOpensShareAndNeverWrite) {
  const std::string path = MakeFile("shared.dat", Pattern(700, 7));
  // Compared again after both readers have closed, since the close is the moment at which a store
  // writes its file.
  const std::vector<std::uint8_t> before = ReadFileBytes(path);
  StoreStorage* first = StoreOpenFileReadOnly(path);
  StoreStorage* second = StoreOpenFileReadOnly(path);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Readers let other readers in but keep writers out, whether these come from another process or,
  // as tried next, from this one.
  EXPECT_TRUE(OtherProcessOpens(path, false));
  EXPECT_FALSE(OtherProcessOpens(path, true));
  EXPECT_EQ(StoreOpenFile(path), nullptr);

  // The same stream may be open twice for reading.
  StoreStream* a = StoreOpenStream(first, "data");
  StoreStream* b = StoreOpenStream(first, "Data");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  std::vector<std::uint8_t> data(700);
  EXPECT_EQ(StoreRead(b, data.data(), data.size()), 700u);
  EXPECT_EQ(data, Pattern(700, 7));
  // Under a read-only root a change is refused at the call and not silently dropped at the close:
  // the write takes 0 bytes and new elements come back null.
  EXPECT_EQ(StoreWrite(a, data.data(), 10), 0u);
  EXPECT_EQ(StoreCreateStorage(first, "New"), nullptr);
  EXPECT_EQ(StoreOpenOrCreateStream(first, "New"), nullptr);
  StoreCloseStream(a);
  StoreCloseStream(b);
  StoreCloseStorage(first);
  StoreCloseStorage(second);
  EXPECT_EQ(ReadFileBytes(path), before);

  StoreStorage* writer = StoreOpenFile(path);
  EXPECT_NE(writer, nullptr);
  StoreCloseStorage(writer);
}

TEST_F(StoreTest, AnOpenElementCannotBeOpenedAgainOrReplaced) {
  StoreStorage* root = StoreCreateFile(dir_.File("elements.dat"));
  ASSERT_NE(root, nullptr);
  StoreStorage* box = StoreCreateStorage(root, "Box");
  ASSERT_NE(box, nullptr);
  StoreStream* item = StoreOpenOrCreateStream(box, "Item");
  ASSERT_NE(item, nullptr);
  // This root is writable, and here an open element is exclusive, unlike the streams shared under
  // a read-only root. Another letter case names the same element, so "ITEM" is refused too.
  EXPECT_EQ(StoreOpenStream(box, "Item"), nullptr);
  EXPECT_EQ(StoreOpenOrCreateStream(box, "ITEM"), nullptr);
  EXPECT_EQ(StoreOpenStorage(root, "Box"), nullptr);
  StoreCloseStorage(box);
  // The stream inside is still open, so its storage may not be replaced.
  EXPECT_EQ(StoreCreateStorage(root, "Box"), nullptr);
  // This was the last open handle inside "Box"; once it is gone, the same StoreCreateStorage call
  // that just failed succeeds.
  StoreCloseStream(item);
  box = StoreCreateStorage(root, "Box");
  EXPECT_NE(box, nullptr);
  StoreCloseStorage(box);
  StoreCloseStorage(root);
}

TEST_F(StoreTest, HandlesLeftOpenFailAfterTheirRootCloses) {
  const std::string path = dir_.File("early.dat");
  StoreStorage* root = StoreCreateFile(path);
  ASSERT_NE(root, nullptr);
  StoreStream* stream = StoreOpenOrCreateStream(root, "Late");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(StoreWrite(stream, "abc", 3), 3u);
  // The root closes while the stream is open. The three bytes already written reach the file, and
  // from here on the handle reads and writes nothing.
  StoreCloseStorage(root);
  EXPECT_EQ(StoreWrite(stream, "def", 3), 0u);
  char buffer[3];
  EXPECT_EQ(StoreRead(stream, buffer, 3), 0u);
  // The handle outlives its root and still needs a close of its own.
  StoreCloseStream(stream);

  root = StoreOpenFile(path);
  ASSERT_NE(root, nullptr);
  std::vector<std::uint8_t> data;
  EXPECT_TRUE(GetStream(root, "Late", data));
  EXPECT_EQ(std::string(data.begin(), data.end()), "abc");
  StoreCloseStorage(root);
}

TEST_F(StoreTest, ShortReadLeavesTheRestOfTheBufferAlone) {
  const std::string path = MakeFile("short.dat", {1, 2, 3});
  StoreStorage* root = StoreOpenFileReadOnly(path);
  StoreStream* stream = StoreOpenStream(root, "Data");
  ASSERT_NE(stream, nullptr);
  // The 0xAA filler tells untouched bytes from read ones: the 3-byte stream replaces the first 3
  // of 8, and the other 5 must keep it.
  std::vector<std::uint8_t> buffer(8, 0xAA);
  EXPECT_EQ(StoreRead(stream, buffer.data(), buffer.size()), 3u);
  EXPECT_EQ(buffer, (std::vector<std::uint8_t>{1, 2, 3, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));
  // The first read left the position at the end of the stream, so another one gives 0 bytes.
  EXPECT_EQ(StoreRead(stream, buffer.data(), buffer.size()), 0u);
  StoreCloseStream(stream);
  StoreCloseStorage(root);
}

TEST_F(StoreTest, WritingBackReplacesTheFileWholeAndKeepsItsMode) {
  const std::string path = MakeFile("mode.dat", Pattern(10, 8));
  // Under the common umask of 022 a newly made file would get 0644, so 0640 shows whether the mode
  // was carried over to the replacement.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  StoreStorage* root = StoreOpenFile(path);
  ASSERT_TRUE(PutStream(root, "More", Pattern(10, 9)));
  StoreCloseStorage(root);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // st_mode also holds the file type; the mask leaves just the permission bits.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
    files.push_back(e.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"mode.dat"});  // no temporary left behind
}

// Where no new file can be made beside the old one, the old one is rewritten instead of
// the changes being lost. (A folder in the way of the temporary name stands in for a
// folder we may not write in, which the superuser running the tests could write in.)
TEST_F(StoreTest, WritingBackFallsBackToTheOpenFileWhenNoNewOneCanBeMade) {
  const std::string path = MakeFile("inplace.dat", Pattern(10, 13));
  std::filesystem::create_directory(dir_.File("inplace.dat.new"));
  StoreStorage* root = StoreOpenFile(path);
  // 6000 bytes are far more than the old file held, so rewriting it in place has to lengthen it
  // and not just overwrite it.
  ASSERT_TRUE(PutStream(root, "More", Pattern(6000, 14)));
  StoreCloseStorage(root);
  root = StoreOpenFileReadOnly(path);
  ASSERT_NE(root, nullptr);
  std::vector<std::uint8_t> data;
  EXPECT_TRUE(GetStream(root, "More", data));
  EXPECT_EQ(data, Pattern(6000, 14));
  EXPECT_TRUE(GetStream(root, "Data", data));
  EXPECT_EQ(data, Pattern(10, 13));
  StoreCloseStorage(root);
}

// Nesting is bounded so that whatever the store writes it can read again.
TEST_F(StoreTest, NestingStopsAtADepthTheReaderAccepts) {
  const std::string path = dir_.File("deep.dat");
  StoreStorage* root = StoreCreateFile(path);
  std::vector<StoreStorage*> chain{root};
  while (StoreStorage* next = StoreCreateStorage(chain.back(), "Level")) chain.push_back(next);
  // The loop ends when the store refuses one more level. The exact limit is left open here; the
  // test asks only for more than 100 handles, the root included.
  EXPECT_GT(chain.size(), 100u);
  StoreStream* leaf = StoreOpenOrCreateStream(chain.back(), "Leaf");
  EXPECT_NE(leaf, nullptr);
  // chain[0] is the root, which is not a nested level, hence one less than the number of handles.
  const std::size_t depth = chain.size() - 1;
  // Closing the root writes the file; the handles inside may be closed after it.
  StoreCloseStorage(chain.front());
  StoreCloseStream(leaf);
  // By reference, so that each close nulls the entry in the chain. The first entry is null already
  // from the close above, and the others are handles whose root has gone.
  for (StoreStorage*& s : chain) StoreCloseStorage(s);

  root = StoreOpenFileReadOnly(path);
  ASSERT_NE(root, nullptr);
  chain = {root};
  while (StoreStorage* next = StoreOpenStorage(chain.back(), "level")) chain.push_back(next);
  // The reader must get down exactly as many levels as were written; a lower limit on reading than
  // on writing would show here.
  EXPECT_EQ(chain.size() - 1, depth);
  // Innermost first this time, so that no storage closes before the ones opened from it.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) StoreCloseStorage(*it);
}

TEST_F(StoreTest, MemoryImagesOpenReadOnly) {
  const std::vector<std::uint8_t> file = ReadFileBytes(MakeFile("memory.dat", Pattern(99, 10)));
  StoreStorage* root = StoreOpenBytes(std::as_bytes(std::span(file)));
  ASSERT_NE(root, nullptr);
  std::vector<std::uint8_t> data;
  EXPECT_TRUE(GetStream(root, "Data", data));
  EXPECT_EQ(data, Pattern(99, 10));
  // An image opened from memory takes no changes, just like a file opened for reading only.
  EXPECT_EQ(StoreCreateStorage(root, "X"), nullptr);
  StoreCloseStorage(root);
}

// More than 109 FAT sectors (a file past about 7 MB) need DIFAT sectors.
TEST_F(StoreTest, BigStreamsUseTheDifatAndReadBackExactly) {
  const std::string path = dir_.File("big.dat");
  StoreStorage* root = StoreCreateFile(path);
  ASSERT_NE(root, nullptr);
  // 8u << 20 is 8 MiB. One FAT sector has 128 entries of 4 bytes, each for a 512-byte sector, and
  // so covers 64 KiB. This stream alone needs 128 FAT sectors, while the header can list just 109.
  ASSERT_TRUE(PutStream(root, "Huge", Pattern(8u << 20, 11)));
  ASSERT_TRUE(PutStream(root, "Mesh/Large", Pattern(3u << 20, 12)));
  StoreCloseStorage(root);

  const std::vector<std::uint8_t> file = ReadFileBytes(path);
  // The header fills the first 512 bytes, so the fixed offsets 44 and 72 read next lie inside the
  // file.
  ASSERT_GE(file.size(), 512u);
  EXPECT_GT(Get32(file, 44), 109u);  // FAT sectors
  EXPECT_GT(Get32(file, 72), 0u);    // DIFAT sectors

  root = StoreOpenFileReadOnly(path);
  ASSERT_NE(root, nullptr);
  std::vector<std::uint8_t> data;
  EXPECT_TRUE(GetStream(root, "Huge", data));
  EXPECT_TRUE(data == Pattern(8u << 20, 11));
  EXPECT_TRUE(GetStream(root, "Mesh/Large", data));
  EXPECT_TRUE(data == Pattern(3u << 20, 12));
  StoreCloseStorage(root);
}

// The format's order of names, written independently of the store.
int FormatOrder(const std::u16string& a, const std::u16string& b) {
  // Length decides first, so "Z" comes before "AB"; the letters count only between names of equal
  // length.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folding a to z is enough for the ASCII names compared here. Names that differ only in case
    // come out as equal, which the caller's strict comparison reports as a failure.
    auto up = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
    if (up(a[i]) != up(b[i])) return up(a[i]) < up(b[i]) ? -1 : 1;
  }
  return 0;
}

// Checks one storage's sibling tree: names in order, no red node under a red one, the
// same number of black nodes on every path. Returns that number, -1 when broken.
int CheckTree(const std::vector<RawEntry>& dir, std::uint32_t id, bool parentRed,
              std::vector<std::u16string>& inOrder, int budget) {
  // An absent child ends a path and adds no black node.
  if (id == kNoEntry) return 0;
  // The budget drops by one at each level and so bounds the depth of the recursion even where
  // damaged links run in a ring. The 64 given by the caller is ample: a valid red-black tree of
  // 2000 names is at most about 22 levels deep.
  if (id >= dir.size() || budget <= 0) return -1;
  const RawEntry& e = dir[id];
  // In a compound file's directory entries 0 stands for red and 1 for black.
  const bool red = e.colour == 0;
  if (red && parentRed) return -1;
  const int left = CheckTree(dir, e.left, red, inOrder, budget - 1);
  // Added between the two subtrees, so the names are collected in the order the tree sorts them
  // and the caller can check that order as a flat list.
  inOrder.push_back(e.name);
  const int right = CheckTree(dir, e.right, red, inOrder, budget - 1);
  if (left < 0 || right < 0 || left != right) return -1;
  // Both sides agree by now, so either count will do. A black node without children gives 1, a red
  // one 0.
  return left + (red ? 0 : 1);
}

TEST_F(StoreTest, ManyEntriesInOneStorageFormValidRedBlackTrees) {
  // The small counts lie on and around the full trees of 1, 3 and 7 nodes, where the colouring
  // changes. At four entries to a 512-byte sector, 2000 also spread the directory over hundreds of
  // sectors.
  for (int count : {1, 2, 3, 4, 5, 7, 8, 100, 2000}) {
    SCOPED_TRACE(count);
    const std::string path = dir_.File("many" + std::to_string(count) + ".dat");
    StoreStorage* root = StoreCreateFile(path);
    ASSERT_NE(root, nullptr);
    // 10007 is prime and does not divide 7919, so each i below 10007 gets a different number. The
    // first three names are "Stream0", "s7919" and "s5831": unique, and added out of order.
    auto nameOf = [](int i) { return (i % 3 ? "s" : "Stream") + std::to_string(i * 7919 % 10007); };
    for (int i = 0; i < count; ++i)  // names of different lengths and letter cases
      ASSERT_TRUE(PutStream(root, nameOf(i), Pattern(static_cast<std::size_t>(i % 50), i)));
    StoreCloseStorage(root);

    const std::vector<RawEntry> dir = RawDirectory(ReadFileBytes(path));
    ASSERT_FALSE(dir.empty());
    // Entry 0 of the directory is the root storage, of type 5, and its child link leads to the top
    // node of the tree of its elements.
    ASSERT_EQ(dir[0].type, 5);
    const std::uint32_t top = dir[0].child;
    // Must hold before dir[top] is read, as an index past the end would reach outside the vector.
    ASSERT_LT(top, dir.size());
    EXPECT_EQ(dir[top].colour, 1) << "the tree's root is black";
    std::vector<std::u16string> inOrder;
    // A tree whose top is black counts at least 1, so 0 for no tree and -1 for a broken one both
    // fail.
    EXPECT_GT(CheckTree(dir, top, false, inOrder, 64), 0);
    ASSERT_EQ(inOrder.size(), static_cast<std::size_t>(count));
    for (std::size_t i = 1; i < inOrder.size(); ++i)
      EXPECT_LT(FormatOrder(inOrder[i - 1], inOrder[i]), 0);

    // So far the raw bytes were checked by this file's own rules; now the store has to find each
    // of the names through its own lookup.
    root = StoreOpenFileReadOnly(path);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(StoreList(root).size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      std::vector<std::uint8_t> data;
      EXPECT_TRUE(GetStream(root, nameOf(i), data));
      EXPECT_EQ(data, Pattern(static_cast<std::size_t>(i % 50), i));
    }
    StoreCloseStorage(root);
  }
}

}  // namespace
