// Damaged files read as absent: every open gives none, nothing crashes, nothing is
// written. Each case damages one thing in a good file.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "store/compound.h"
#include "store/store_test_util.h"
#include "support/temp_dir.h"

using namespace store_test;
using namespace test_support;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The good file: streams "Big" (10000 bytes, 20 sectors) and "Small" (100 bytes, in the
// mini stream) and storage "Sub" holding "Inner" (300 bytes, in the mini stream).
Bytes GoodFile(const TempDir& dir) {
  // Each stream gets its own Pattern seed (1, 2, 3), so a read that returns another stream's bytes
  // can't compare equal. The file is read back only after the root is closed.
  const std::string path = dir.File("good.dat");
  StoreStorage* root = StoreCreateFile(path);
  EXPECT_TRUE(PutStream(root, "Big", Pattern(10000, 1)));
  EXPECT_TRUE(PutStream(root, "Small", Pattern(100, 2)));
  EXPECT_TRUE(PutStream(root, "Sub/Inner", Pattern(300, 3)));
  StoreCloseStorage(root);
  return ReadFileBytes(path);
}

// Byte offset of the directory entry of that name (0 for the root).
std::size_t EntryOffset(const Bytes& file, const std::u16string& name) {
  // A directory entry is 128 bytes, so a 512-byte sector holds four: entry 5 is at sectors[1] +
  // 128. The sector comes from the list because the directory's sectors need not be adjacent.
  // Names are compared exactly, case included.
  const std::vector<std::size_t> sectors = DirectorySectorOffsets(file);
  const std::vector<RawEntry> dir = RawDirectory(file);
  for (std::size_t id = 0; id < dir.size(); ++id)
    if ((id == 0 && name.empty()) || (id > 0 && dir[id].name == name))
      return sectors[id / 4] + (id % 4) * 128;
  // ADD_FAILURE marks the test failed but doesn't stop it. The 0 returned then makes the caller
  // patch the header instead of an entry.
  ADD_FAILURE() << "no such entry";
  return 0;
}
// Returns the entry's index, which is what the child and sibling links hold. The search starts at
// 1, so 0 means not found; it is also the root's own id.
std::uint32_t EntryId(const Bytes& file, const std::u16string& name) {
  const std::vector<RawEntry> dir = RawDirectory(file);
  for (std::uint32_t id = 1; id < dir.size(); ++id)
    if (dir[id].name == name) return id;
  return 0;
}
// Header offset 76 names the first FAT sector. Only that one is consulted, so the sector must be
// below 128 (512 / 4 entries); the good file's content needs about 25 sectors.
std::size_t FatEntry(const Bytes& file, std::uint32_t sector) {
  return SectorOffset(Get32(file, 76)) + 4 * sector;
}
// For "Big" this is a sector of the file, fit for FatEntry. For "Small" and "Inner" it is a mini
// sector number, which indexes the mini FAT instead.
std::uint32_t StartOf(const Bytes& file, const std::u16string& name) {
  return Get32(file, EntryOffset(file, name) + 116);
}

// Field offsets inside a directory entry.
constexpr std::size_t kType = 66, kLeft = 68, kChild = 76, kStart = 116, kSize = 120;

// One row of the table. The text in what also becomes the test's name, so two rows must still
// differ once CaseName has replaced their punctuation. The function edits the bytes in place and
// may shorten them.
struct Damage {
  const char* what;
  std::function<void(Bytes&)> apply;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's text for a parameter
// instead of its raw bytes.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.what; }

// The chain cases count on "Big" lying in consecutive sectors. With start s, pointing the FAT
// entry of s + 5 at s + 2 makes sectors s + 2 to s + 5 repeat for ever, and ending the chain at s
// + 3 leaves 4 * 512 = 2048 bytes for a stream that claims 10000.
const std::vector<Damage>& Damages() {
  // The name length at entry offset 64 counts bytes with the terminator, so "Small" has 12. A
  // length of 11 splits a character, 8 ends on the letter "l" where the terminator belongs, and 2
  // leaves the terminator alone.
  static const std::vector<Damage> damages = {
      {"empty file", [](Bytes& f) { f.clear(); }},
      {"cut inside the header", [](Bytes& f) { f.resize(300); }},
      {"header only", [](Bytes& f) { f.resize(512); }},
      {"cut to half", [](Bytes& f) { f.resize(f.size() / 2); }},
      {"last sector cut short", [](Bytes& f) { f.pop_back(); }},
      {"bad signature", [](Bytes& f) { f[0] ^= 0xFF; }},
      {"bad byte order", [](Bytes& f) { f[28] = 0xFF; }},
      {"unknown version", [](Bytes& f) { f[26] = 5; }},
      {"version 3 with 4096-byte sectors", [](Bytes& f) { f[30] = 12; }},
      {"mini-stream cutoff not 4096", [](Bytes& f) { Put32(f, 56, 2048); }},
      {"FAT sector outside the file", [](Bytes& f) { Put32(f, 76, 0x00FFFFFF); }},
      {"FAT sector count past the file", [](Bytes& f) { Put32(f, 44, 0x7FFFFFFF); }},
      {"DIFAT count past the file", [](Bytes& f) { Put32(f, 72, 0x7FFFFFFF); }},
      {"FAT chain loops",
       [](Bytes& f) { Put32(f, FatEntry(f, StartOf(f, u"Big") + 5), StartOf(f, u"Big") + 2); }},
      {"FAT chain loops onto itself",
       [](Bytes& f) { Put32(f, FatEntry(f, StartOf(f, u"Big")), StartOf(f, u"Big")); }},
      {"directory chain loops",
       [](Bytes& f) { Put32(f, FatEntry(f, Get32(f, 48)), Get32(f, 48)); }},
      {"chain runs short",
       [](Bytes& f) { Put32(f, FatEntry(f, StartOf(f, u"Big") + 3), 0xFFFFFFFE); }},
      {"chain runs into a free sector",
       [](Bytes& f) { Put32(f, FatEntry(f, StartOf(f, u"Big") + 3), 0xFFFFFFFF); }},
      {"chain runs into the FAT",
       [](Bytes& f) { Put32(f, FatEntry(f, StartOf(f, u"Big") + 3), 0); }},
      {"start sector out of range",
       [](Bytes& f) { Put32(f, EntryOffset(f, u"Big") + kStart, 0x00FFFFFF); }},
      {"mini start sector out of range",
       [](Bytes& f) { Put32(f, EntryOffset(f, u"Small") + kStart, 10000); }},
      {"two streams share mini sectors",
       [](Bytes& f) { Put32(f, EntryOffset(f, u"Small") + kStart, StartOf(f, u"Inner")); }},
      {"stream larger than the file",
       [](Bytes& f) { Put32(f, EntryOffset(f, u"Big") + kSize, 0x7FFFFFFF); }},
      {"mini stream larger than its chain",
       [](Bytes& f) { Put32(f, EntryOffset(f, u"") + kSize, 0x00100000); }},
      {"directory outside the file", [](Bytes& f) { Put32(f, 48, 0x00FFFFFF); }},
      {"mini FAT missing", [](Bytes& f) { Put32(f, 60, 0xFFFFFFFE); }},
      {"directory tree loops",
       [](Bytes& f) { Put32(f, EntryOffset(f, u"Sub") + kChild, EntryId(f, u"Sub")); }},
      {"sibling points at the root",
       [](Bytes& f) { Put32(f, EntryOffset(f, u"Small") + kLeft, 0); }},
      {"child out of range", [](Bytes& f) { Put32(f, EntryOffset(f, u"") + kChild, 1000); }},
      {"entry of unknown type", [](Bytes& f) { f[EntryOffset(f, u"Small") + kType] = 7; }},
      {"unused entry in the tree", [](Bytes& f) { f[EntryOffset(f, u"Small") + kType] = 0; }},
      {"second root", [](Bytes& f) { f[EntryOffset(f, u"Small") + kType] = 5; }},
      {"first entry not the root", [](Bytes& f) { f[EntryOffset(f, u"") + kType] = 1; }},
      {"stream with children",
       [](Bytes& f) { Put32(f, EntryOffset(f, u"Small") + kChild, EntryId(f, u"Big")); }},
      {"name length odd", [](Bytes& f) { f[EntryOffset(f, u"Small") + 64] = 11; }},
      {"name length past 64", [](Bytes& f) { f[EntryOffset(f, u"Small") + 64] = 66; }},
      {"name without its terminator", [](Bytes& f) { f[EntryOffset(f, u"Small") + 64] = 8; }},
      {"empty name", [](Bytes& f) { f[EntryOffset(f, u"Small") + 64] = 2; }},
      {"two elements of one name",  // "Big" renamed "SUB" beside storage "Sub"
       [](Bytes& f) {
         // The offset is taken before the name changes, since "Big" can't be found afterwards.
         // Names are UTF-16, low byte first, so only even offsets are set, and three letters
         // replace three, so the length field still fits.
         const std::size_t at = EntryOffset(f, u"Big");
         f[at] = 'S', f[at + 2] = 'U', f[at + 4] = 'B';
       }},
  };
  return damages;
}

// GoogleTest builds a new fixture for each case, so each has its own directory and no damaged file
// meets another.
class DamagedFiles : public ::testing::TestWithParam<Damage> {
 protected:
  TempDir dir_;
};

// The control for the table below: if the undamaged file didn't open, every damaged case would
// pass without proving anything.
TEST(GoodFile, OpensAndReads) {
  TempDir dir;
  const Bytes good = GoodFile(dir);
  StoreStorage* root = StoreOpenBytes(std::as_bytes(std::span(good)));
  ASSERT_NE(root, nullptr);
  Bytes data;
  EXPECT_TRUE(GetStream(root, "Big", data));
  EXPECT_EQ(data, Pattern(10000, 1));
  EXPECT_TRUE(GetStream(root, "Sub/Inner", data));
  EXPECT_EQ(data, Pattern(300, 3));
  StoreCloseStorage(root);
}

TEST(GoodFile, GarbageInTheHighHalfOfAVersion3SizeIsIgnored) {
  TempDir dir;
  Bytes file = GoodFile(dir);
  // The size field has eight bytes, and this fills the upper four at offset 124. A reader that
  // used them would see 0xDEADBEEF00002710 instead of 10000 (0x2710).
  Put32(file, EntryOffset(file, u"Big") + kSize + 4, 0xDEADBEEF);
  StoreStorage* root = StoreOpenBytes(std::as_bytes(std::span(file)));
  ASSERT_NE(root, nullptr);
  Bytes data;
  EXPECT_TRUE(GetStream(root, "Big", data));
  EXPECT_EQ(data, Pattern(10000, 1));
  StoreCloseStorage(root);
}

// The same damaged bytes are tried from memory and from disk, so the three opens must agree.
TEST_P(DamagedFiles, ReadAsAbsent) {
  Bytes file = GoodFile(dir_);
  GetParam().apply(file);
  const std::string path = dir_.File("damaged.dat");
  WriteFileBytes(path, file);

  // EXPECT lets the other opens run after one fails the check, and closing between them keeps a
  // wrongly opened storage from affecting the next.
  StoreStorage* root = StoreOpenBytes(std::as_bytes(std::span(file)));
  EXPECT_EQ(root, nullptr);
  StoreCloseStorage(root);
  root = StoreOpenFileReadOnly(path);
  EXPECT_EQ(root, nullptr);
  StoreCloseStorage(root);
  root = StoreOpenFile(path);
  EXPECT_EQ(root, nullptr);
  StoreCloseStorage(root);
  EXPECT_EQ(ReadFileBytes(path), file) << "a failed open leaves the file alone";
  // and a failed open leaves no lock behind
  root = StoreCreateFile(path);
  EXPECT_NE(root, nullptr);
  StoreCloseStorage(root);
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, so "cut to half"
// becomes "cut_to_half".
std::string CaseName(const ::testing::TestParamInfo<Damage>& info) {
  std::string name;
  // The cast matters because isalnum is undefined for a negative char.
  for (const char* c = info.param.what; *c; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

// Makes one test per row, such as Table/DamagedFiles.ReadAsAbsent/empty_file; a new row in
// Damages() needs no other change.
INSTANTIATE_TEST_SUITE_P(Table, DamagedFiles, ::testing::ValuesIn(Damages()), CaseName);

}  // namespace
