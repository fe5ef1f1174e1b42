// Files the store writes, read by independent readers (Debian's python3-olefile and
// libgsf's gsf tool), and a version 4 file, built here by hand, read by the store.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "store/compound.h"
#include "store/store_test_util.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

using namespace store_test;
using namespace test_support;

namespace {

// Absolute paths, checked with access() before use, so a machine without these programs skips the
// tests instead of failing them.
constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kGsf = "/usr/bin/gsf";

// Lists every element of a file: "storage PATH" or "stream PATH SIZE CRC32", sorted.
// DEFECT_INCORRECT makes olefile refuse anything the format forbids.
constexpr const char* kOlefileLister = R"(
import sys, zlib, olefile
ole = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)
lines = []
for path in ole.listdir(streams=True, storages=True):
    name = '/'.join(path)
    if ole.get_type(path) == olefile.STGTY_STREAM:
        data = ole.openstream(path).read()
        lines.append('stream %s %d %d' % (name, len(data), zlib.crc32(data)))
    else:
        lines.append('storage ' + name)
print('\n'.join(sorted(lines)))
)";

// The interpreter may be there without the module, so a trial import decides: Python exits with a
// nonzero code when the import fails.
bool HaveOlefile() {
  if (::access(kPython, X_OK) != 0) return false;
  return RunProgram({kPython, "-c", "import olefile"}).exitCode == 0;
}

// Must give the same value as zlib.crc32, which the Python lister prints. The table is built once,
// on the first call. Empty data gives 0, because the starting value and the final XOR cancel out.
std::uint32_t Crc32(const std::vector<std::uint8_t>& data) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      // One step for each bit of the index, low bit first. Index 128 shifts down to 1 in seven
      // steps, and the eighth turns it into 0xEDB88320.
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::uint8_t b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Holds no contents: a stream's bytes are Pattern(size, its index in the list). Reordering a list
// therefore changes the data, and writer and checker must use the same list.
struct StreamSpec {
  std::string path;
  std::size_t size;
};

// The sizes sit on both sides of the 4096-byte cutoff: 4095 still goes into the mini stream, while
// 4096 gets sectors of its own. The paths nest up to three storages deep.
std::vector<StreamSpec> RichContent() {
  std::vector<StreamSpec> specs = {
      {"Empty", 0},       {"Small", 100},           {"Edge4095", 4095},        {"Edge4096", 4096},
      {"Big", 100000},    {"Levels/LEVEL103", 777}, {"Levels/LEVEL402", 5000}, {"A/B/C/Deep", 64},
      {"A/B/Wide", 4097},
  };
  // Many siblings in one storage give the directory a large tree over many sectors. The sizes run
  // from 0 to 149 * 37 = 5513 and cross the cutoff between item110 (4070) and item111 (4107).
  for (int i = 0; i < 150; ++i)
    specs.push_back({"Many/item" + std::to_string(i), std::size_t(i) * 37});
  return specs;
}

// The storages in a path are not created here, so PutStream has to make them. The root is closed
// before the path is returned, as another program opens the file next.
std::string WriteContent(const TempDir& dir, const std::string& name,
                         const std::vector<StreamSpec>& specs) {
  const std::string path = dir.File(name);
  StoreStorage* root = StoreCreateFile(path);
  EXPECT_NE(root, nullptr);
  for (std::size_t i = 0; i < specs.size(); ++i)
    EXPECT_TRUE(
        PutStream(root, specs[i].path, Pattern(specs[i].size, static_cast<std::uint32_t>(i))));
  StoreCloseStorage(root);
  return path;
}

// What a correct reader must find: every storage on the way and every stream.
std::vector<std::string> ExpectedListing(const std::vector<StreamSpec>& specs) {
  // The set drops repeats, since "Levels" comes up once for each stream in it, and sorts the lines
  // as the Python lister does, so the two lists can be compared directly.
  std::set<std::string> lines;
  for (std::size_t i = 0; i < specs.size(); ++i) {
    const std::string& p = specs[i].path;
    // Each slash ends one storage's path: "A/B/C/Deep" yields "A", "A/B" and "A/B/C".
    for (std::size_t slash = p.find('/'); slash != std::string::npos;
         slash = p.find('/', slash + 1))
      lines.insert("storage " + p.substr(0, slash));
    lines.insert("stream " + p + " " + std::to_string(specs[i].size) + " " +
                 std::to_string(Crc32(Pattern(specs[i].size, static_cast<std::uint32_t>(i)))));
  }
  return {lines.begin(), lines.end()};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

class IndependentReaders : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(IndependentReaders, OlefileReadsWhatWeWrite) {
  if (!HaveOlefile()) GTEST_SKIP() << "python3-olefile is not installed";
  const std::vector<StreamSpec> specs = RichContent();
  const std::string path = WriteContent(dir_, "rich.dat", specs);
  // With -c, Python puts the first argument after the script text in sys.argv[1], where the lister
  // looks for the file.
  const ProgramRun r = RunProgram({kPython, "-c", kOlefileLister, path});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(Lines(r.out), ExpectedListing(specs));
}

TEST_F(IndependentReaders, OlefileReadsAFileThatNeedsTheDifat) {
  if (!HaveOlefile()) GTEST_SKIP() << "python3-olefile is not installed";
  // 8 MiB fills 16384 sectors of 512 bytes, and their entries alone take 128 FAT sectors. The
  // header has room for 109, so the rest must be listed in DIFAT sectors.
  const std::vector<StreamSpec> specs = {{"Huge", 8u << 20}, {"Tail", 10}};
  const std::string path = WriteContent(dir_, "difat.dat", specs);
  // Header offset 72 counts the DIFAT sectors. Without this check the test could pass on a file
  // that never needed one.
  ASSERT_GT(Get32(ReadFileBytes(path), 72), 0u);
  const ProgramRun r = RunProgram({kPython, "-c", kOlefileLister, path});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(Lines(r.out), ExpectedListing(specs));
}

TEST_F(IndependentReaders, GsfListsAndCatsWhatWeWrite) {
  if (::access(kGsf, X_OK) != 0) GTEST_SKIP() << "gsf (libgsf-bin) is not installed";
  const std::vector<StreamSpec> specs = RichContent();
  const std::string path = WriteContent(dir_, "rich.dat", specs);

  // "gsf list" prints one line per element: d or f, the size, the path.
  const ProgramRun list = RunProgram({kGsf, "list", path});
  ASSERT_EQ(list.exitCode, 0);
  std::set<std::string> seen;
  // The size is left out for directories, as the expected lines have none. Splitting at blanks
  // means that the paths in RichContent() must not contain any.
  for (const std::string& line : Lines(list.out)) {
    std::istringstream in(line);
    std::string kind, size, name;
    if (!(in >> kind >> size >> name) || name == "*root*") continue;
    seen.insert(kind + " " + (kind == "f" ? size + " " : "") + name);
  }
  std::set<std::string> expected;
  for (const StreamSpec& s : specs) {
    for (std::size_t slash = s.path.find('/'); slash != std::string::npos;
         slash = s.path.find('/', slash + 1))
      expected.insert("d " + s.path.substr(0, slash));
    expected.insert("f " + std::to_string(s.size) + " " + s.path);
  }
  EXPECT_EQ(seen, expected);

  // A sample, as each stream costs a process: "Small" and "A/B/C/Deep" from the mini stream,
  // "Edge4096", "Big", "A/B/Wide" and the last item from ordinary sectors.
  for (std::size_t i : {std::size_t{1}, std::size_t{3}, std::size_t{4}, std::size_t{7},
                        std::size_t{8}, specs.size() - 1}) {
    const ProgramRun cat = RunProgram({kGsf, "cat", path, specs[i].path});
    ASSERT_EQ(cat.exitCode, 0) << specs[i].path;
    // Compared inside EXPECT_TRUE so that a mismatch prints the path and not thousands of bytes.
    EXPECT_TRUE(std::vector<std::uint8_t>(cat.out.begin(), cat.out.end()) ==
                Pattern(specs[i].size, static_cast<std::uint32_t>(i)))
        << specs[i].path;
  }
}

TEST_F(IndependentReaders, GsfReadsAFileThatNeedsTheDifat) {
  if (::access(kGsf, X_OK) != 0) GTEST_SKIP() << "gsf (libgsf-bin) is not installed";
  // "Huge" is the only stream, at index 0, hence the seed 0 in the comparison below.
  const std::string path = WriteContent(dir_, "difat.dat", {{"Huge", 8u << 20}});
  const ProgramRun cat = RunProgram({kGsf, "cat", path, "Huge"});
  ASSERT_EQ(cat.exitCode, 0);
  EXPECT_TRUE(std::vector<std::uint8_t>(cat.out.begin(), cat.out.end()) == Pattern(8u << 20, 0));
}

// A version 4 file (4096-byte sectors) laid out by hand, with its sectors out of order
// and one stream's chain not contiguous:
//   sector 0 FAT, 1 -> 4 -> 6 "Large", 2 directory, 3 mini FAT, 5 mini stream.
// Directory: 0 root, 1 "Sub" (storage holding 4 "Inner"), 2 "Large", 3 "Small";
// the root's tree is Large with Sub on its left and Small on its right.
std::vector<std::uint8_t> Version4File() {
  constexpr std::size_t kSector = 4096;
  // Eight blocks: the header, padded to a full sector, and sectors 0 to 6. Whatever isn't set
  // below stays zero, including name terminators and the unused tail of each sector.
  std::vector<std::uint8_t> f(8 * kSector, 0);
  // The + 1 steps over the header, so sector 5 starts at 6 * 4096 = 24576.
  auto sector = [&](std::uint32_t s) { return (s + 1) * kSector; };
  auto put16 = [&](std::size_t at, std::uint16_t v) {
    f[at] = static_cast<std::uint8_t>(v);
    f[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  const std::array<std::uint8_t, 8> signature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(signature.begin(), signature.end(), f.begin());
  put16(24, 0x3E);
  put16(26, 4);
  put16(28, 0xFFFE);
  // Sector sizes are stored as powers of two: 12 gives 4096 here, and the 6 that follows gives
  // mini sectors of 64 bytes.
  put16(30, 12);
  put16(32, 6);
  Put32(f, 40, 1);  // directory sectors
  Put32(f, 44, 1);  // FAT sectors
  Put32(f, 48, 2);  // first directory sector
  Put32(f, 56, 4096);
  Put32(f, 60, 3);  // first mini FAT sector
  Put32(f, 64, 1);
  // No DIFAT chain: the single FAT sector, number 0, fits in the header's own list at offset 76.
  Put32(f, 68, 0xFFFFFFFE);
  Put32(f, 72, 0);
  Put32(f, 76, 0);
  // The other 108 slots must be marked free, because a zero would name sector 0 as a FAT sector
  // again.
  for (int i = 1; i < 109; ++i) Put32(f, 76 + 4 * i, 0xFFFFFFFF);

  // Each entry holds the number of the next sector in its chain, so 1 leads to 4, 4 to 6, and 6
  // ends it. Entry 0 marks the FAT's own sector, and the entries past 6 are free.
  const std::uint32_t fat[] = {0xFFFFFFFD, 4, 0xFFFFFFFE, 0xFFFFFFFE, 6, 0xFFFFFFFE, 0xFFFFFFFE};
  for (std::uint32_t i = 0; i < 1024; ++i) Put32(f, sector(0) + 4 * i, i < 7 ? fat[i] : 0xFFFFFFFF);
  // Mini sectors: "Small" 0..3, "Inner" 4..5.
  const std::uint32_t miniFat[] = {1, 2, 3, 0xFFFFFFFE, 5, 0xFFFFFFFE};
  // "Small" needs four mini sectors for 200 bytes and "Inner" two for 70, so the mini stream is 6
  // * 64 = 384 bytes long, the size given in the root entry.
  for (std::uint32_t i = 0; i < 1024; ++i)
    Put32(f, sector(3) + 4 * i, i < 6 ? miniFat[i] : 0xFFFFFFFF);

  const std::vector<std::uint8_t> small = Pattern(200, 1), inner = Pattern(70, 2),
                                  large = Pattern(10000, 3);
  std::copy(small.begin(), small.end(), f.begin() + sector(5));
  // "Inner" starts at mini sector 4, which is 256 bytes into the mini stream.
  std::copy(inner.begin(), inner.end(), f.begin() + sector(5) + 4 * 64);
  const std::uint32_t largeSectors[] = {1, 4, 6};
  for (int i = 0; i < 3; ++i) {
    // The three pieces are 4096, 4096 and 1808 bytes; the minimum keeps the last copy from running
    // past the end of the data.
    const std::size_t from = i * kSector, n = std::min(kSector, large.size() - from);
    std::copy(large.begin() + from, large.begin() + from + n, f.begin() + sector(largeSectors[i]));
  }

  // left, right and child are entry ids. start is a sector for "Large" and for the root, whose
  // chain is the mini stream, but a mini sector for "Small" and "Inner".
  struct Dir {
    const char16_t* name;
    std::uint8_t type;
    std::uint32_t left, right, child, start;
    std::uint64_t size;
  };
  constexpr std::uint32_t none = 0xFFFFFFFF;
  // Siblings are ordered by name length first and then by letters, which puts "Sub" before "Large"
  // and "Small" after it. A reader that searches the tree depends on this order.
  const Dir dir[] = {{u"Root Entry", 5, none, none, 2, 5, 6 * 64},
                     {u"Sub", 1, none, none, 4, 0, 0},
                     {u"Large", 2, 1, 3, none, 1, 10000},
                     {u"Small", 2, none, none, none, 0, 200},
                     {u"Inner", 2, none, none, none, 4, 70}};
  // All 32 entries of the sector are written, since a link left at zero in an unused one would
  // point to the root.
  for (std::size_t id = 0; id < 32; ++id) {
    const std::size_t at = sector(2) + id * 128;
    Put32(f, at + 68, none);
    Put32(f, at + 72, none);
    Put32(f, at + 76, none);
    if (id >= std::size(dir)) continue;
    const Dir& d = dir[id];
    std::size_t units = 0;
    for (; d.name[units]; ++units) put16(at + 2 * units, d.name[units]);
    // The length is in bytes and includes the terminator: "Sub" gives 2 * (3 + 1) = 8.
    put16(at + 64, static_cast<std::uint16_t>(2 * (units + 1)));
    f[at + 66] = d.type;
    f[at + 67] = 1;  // black
    Put32(f, at + 68, d.left);
    Put32(f, at + 72, d.right);
    Put32(f, at + 76, d.child);
    Put32(f, at + 116, d.start);
    Put32(f, at + 120, static_cast<std::uint32_t>(d.size));
    Put32(f, at + 124, static_cast<std::uint32_t>(d.size >> 32));
  }
  return f;
}

TEST_F(IndependentReaders, TheStoreReadsVersion4Files) {
  const std::string path = dir_.File("v4.dat");
  WriteFileBytes(path, Version4File());
  if (HaveOlefile()) {  // the hand-made file is itself a correct one
    const ProgramRun r = RunProgram({kPython, "-c", kOlefileLister, path});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(Lines(r.out),
              (std::vector<std::string>{
                  "storage Sub", "stream Large 10000 " + std::to_string(Crc32(Pattern(10000, 3))),
                  "stream Small 200 " + std::to_string(Crc32(Pattern(200, 1))),
                  "stream Sub/Inner 70 " + std::to_string(Crc32(Pattern(70, 2)))}));
  }

  // Opened for writing, because the same storage is changed further down.
  StoreStorage* root = StoreOpenFile(path);
  ASSERT_NE(root, nullptr);
  std::vector<std::uint8_t> data;
  EXPECT_TRUE(GetStream(root, "Large", data));
  EXPECT_EQ(data, Pattern(10000, 3));
  // The lower-case name is deliberate: lookup must find "Small" whatever the case.
  EXPECT_TRUE(GetStream(root, "small", data));
  EXPECT_EQ(data, Pattern(200, 1));
  EXPECT_TRUE(GetStream(root, "Sub/Inner", data));
  EXPECT_EQ(data, Pattern(70, 2));
  // A change writes the file back as version 3 with everything kept.
  ASSERT_TRUE(PutStream(root, "Added", Pattern(5, 4)));
  StoreCloseStorage(root);

  const std::vector<std::uint8_t> rewritten = ReadFileBytes(path);
  // Stops the test before byte 26, the major version, is read from a file too short to have a
  // header.
  ASSERT_GE(rewritten.size(), 512u);
  EXPECT_EQ(rewritten[26], 3);
  root = StoreOpenFileReadOnly(path);
  ASSERT_NE(root, nullptr);
  // "Inner" checks that nested and mini-stream data survived the rewrite, and "Large" does the
  // same for the stream whose sectors were scattered.
  EXPECT_TRUE(GetStream(root, "Sub/Inner", data));
  EXPECT_EQ(data, Pattern(70, 2));
  EXPECT_TRUE(GetStream(root, "Large", data));
  EXPECT_EQ(data, Pattern(10000, 3));
  StoreCloseStorage(root);
}

}  // namespace
