// The mesh pack file: streams under "xdata" with their byte count, found in any letter
// case; damaged and missing streams; names the writer refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "assets/mesh.h"
#include "assets/mesh_files.h"
#include "platform/file.h"
#include "store/compound.h"
#include "support/temp_dir.h"

namespace {

using test_support::TempDir;

using mesh_files::Bytes;

TEST(MeshPack, StreamsHoldTheirBytesAfterACountAndAreFoundInAnyCase) {
  TempDir dir;
  const std::string path = dir.File("Flakton.mpk");
  // The second text is 11 bytes long, which matters below: its count fits in the lowest byte.
  const Bytes a = mesh_files::ToBytes("xof 0303txt 0032\nfirst"), b = mesh_files::ToBytes("second file");
  const MeshPackFile files[] = {{"House1cr.x", a}, {"a6m5.x", b}, {"Empty.x", {}}};
  ASSERT_EQ(BuildMeshPack(path, files), S_OK);

  std::vector<std::string> names;
  ASSERT_EQ(ListMeshPack(path, names), S_OK);
  // Sorting makes the comparison independent of the order in which the pack lists its streams.
  // Capitals sort before small letters, so "a6m5.x" comes last.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Empty.x", "House1cr.x", "a6m5.x"}));

  StoreStorage* root = OpenMeshPack(path);
  ASSERT_NE(root, nullptr);
  // Read on demand without a lock, so the pack can even be written again meanwhile.
  StoreStorage* writer = StoreOpenFile(path);
  EXPECT_NE(writer, nullptr);
  StoreCloseStorage(writer);
  Bytes got;
  EXPECT_EQ(ReadMeshPackFile(root, "HOUSE1CR.X", got), S_OK);
  EXPECT_EQ(got, a);
  EXPECT_EQ(ReadMeshPackFile(root, "A6M5.X", got), S_OK);
  EXPECT_EQ(got, b);
  // The buffer still holds the previous file's bytes here, so an empty result also shows that old
  // contents are dropped.
  EXPECT_EQ(ReadMeshPackFile(root, "EMPTY.X", got), S_OK);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(ReadMeshPackFile(root, "MISSING.X", got), E_NOTFOUND);
  StoreCloseStorage(root);
  // The stream is the count, then exactly that many bytes.
  StoreStorage* raw = StoreOpenFileReadOnly(path);
  StoreStorage* xdata = StoreOpenStorage(raw, "xdata");
  StoreStream* stream = StoreOpenStream(xdata, "a6m5.x");
  // The 11 bytes of text follow a 4-byte count, so the stream is 15 bytes long. The count is
  // stored with its low byte first: 11, 0, 0, 0.
  EXPECT_EQ(StoreStreamSize(stream), 4 + b.size());
  std::uint8_t count[4] = {};
  StoreRead(stream, count, 4);
  EXPECT_EQ(count[0], b.size());
  EXPECT_EQ(count[1] | count[2] | count[3], 0);
  StoreCloseStream(stream);
  StoreCloseStorage(xdata);
  StoreCloseStorage(raw);
}

TEST(MeshPack, DamagedOrMissingPiecesAreReportedNotRead) {
  TempDir dir;
  const std::string path = dir.File("damaged.mpk");
  {
    // The streams are written through the store itself, because BuildMeshPack would always write a
    // matching count. The storages are closed before the pack is opened for reading.
    StoreStorage* root = StoreCreateFile(path);
    StoreStorage* xdata = StoreCreateStorage(root, "xdata");
    struct {
      const char* name;
      std::vector<std::uint8_t> bytes;
    } streams[] = {
        {"long.x", {100, 0, 0, 0, 'x', 'o', 'f'}},  // counts 100 bytes, holds 3
        {"huge.x", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"short.x", {3, 0}},  // not even a whole count
    };
    for (auto& s : streams) {
      StoreStream* stream = StoreOpenOrCreateStream(xdata, s.name);
      StoreWrite(stream, s.bytes.data(), s.bytes.size());
      StoreCloseStream(stream);
    }
    StoreCloseStorage(xdata);
    StoreCloseStorage(root);
  }
  StoreStorage* root = OpenMeshPack(path);
  ASSERT_NE(root, nullptr);
  // Starts with five bytes so that the first failed read has something to clear.
  Bytes got(5);
  // The huge count also tests the arithmetic: adding the 4 header bytes to 0xFFFFFFFF in 32 bits
  // would wrap to 3 and make the count look plausible.
  for (const char* name : {"long.x", "huge.x", "short.x"}) {
    EXPECT_EQ(ReadMeshPackFile(root, name, got), E_FAIL) << name;
    EXPECT_TRUE(got.empty()) << name;
  }
  StoreCloseStorage(root);

  // A valid store file without the "xdata" storage still opens. The lack shows only on reading,
  // and is reported as not found rather than as damage.
  const std::string noStorage = dir.File("nostorage.mpk");
  StoreStorage* other = StoreCreateFile(noStorage);
  StoreCloseStorage(other);
  root = OpenMeshPack(noStorage);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(ReadMeshPackFile(root, "a.x", got), E_NOTFOUND);
  StoreCloseStorage(root);
  EXPECT_EQ(OpenMeshPack(dir.File("none.mpk")), nullptr);
  std::vector<std::string> names;
  EXPECT_EQ(ListMeshPack(dir.File("none.mpk"), names), E_NOTFOUND);
}

// Meshes are read from the file as they are loaded: a pack cut short while the game runs
// makes the meshes past the cut damaged (invisible), and nothing faults.
TEST(MeshPack, APackCutShortWhileOpenGivesDamagedMeshes) {
  TempDir dir;
  const std::string path = dir.File("Flakton.mpk");
  // The sizes decide the outcome: 200000 bytes reach far beyond the 4096 kept below, while the few
  // bytes of the other file are stored among the small streams.
  const Bytes big(200000, std::byte{'b'}), small = mesh_files::ToBytes("small");
  const MeshPackFile files[] = {{"big.x", big}, {"small.x", small}};
  ASSERT_EQ(BuildMeshPack(path, files), S_OK);
  StoreStorage* root = OpenMeshPack(path);
  ASSERT_NE(root, nullptr);
  // The cut comes after opening, so whatever the open pack has already read stays usable and only
  // later reads meet the shortened file.
  ASSERT_EQ(::truncate(path.c_str(), 4096), 0);
  Bytes got;
  EXPECT_EQ(ReadMeshPackFile(root, "BIG.X", got), E_FAIL);
  EXPECT_EQ(ReadMeshPackFile(root, "SMALL.X", got), S_OK) << "small streams are read with the directory";
  EXPECT_EQ(got, small);
  StoreCloseStorage(root);
}

// A pack in the working folder that cannot be used is reported, and the data folder's is
// used instead.
TEST(MeshPack, ABrokenPackInTheWorkingFolderGivesWayToTheDataFolders) {
  TempDir dir;
  // The pack is written to the real data folder, so the process id keeps test runs at the same
  // time from overwriting each other's file.
  const std::string name = "assets-test-" + std::to_string(::getpid()) + ".mpk";
  const std::string inData = DataDirectory() + "/" + name;
  const Bytes x = mesh_files::ToBytes("from the data folder");
  const MeshPackFile files[] = {{"a.x", x}};
  ASSERT_EQ(BuildMeshPack(inData, files), S_OK);
  test_support::WriteFileBytes(dir.File(name), std::vector<std::uint8_t>{'n', 'o', 'p', 'e'});
  const std::filesystem::path before = std::filesystem::current_path();
  // The working folder belongs to the whole process. It is restored before the next ASSERT, since
  // a failure there returns at once and would leave later tests in a folder that is about to be
  // deleted.
  std::filesystem::current_path(dir.path());
  testing::internal::CaptureStderr();
  std::string used;
  StoreStorage* root = OpenMeshPack(name, &used);
  const std::string said = testing::internal::GetCapturedStderr();
  std::filesystem::current_path(before);
  // The pack is still open here. On this platform a removed file stays readable through an open
  // handle, so the read below still succeeds, and nothing is left behind if a check fails.
  std::filesystem::remove(inData);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(used, inData);
  EXPECT_EQ(said, name + " is damaged (not a compound file the store can read); trying " + inData + "\n");
  Bytes got;
  EXPECT_EQ(ReadMeshPackFile(root, "A.X", got), S_OK);
  EXPECT_EQ(got, x);
  StoreCloseStorage(root);
}

TEST(MeshPack, TheWriterRefusesNamesThePackCannotHold) {
  TempDir dir;
  const Bytes x = mesh_files::ToBytes("x");
  // The last set holds two names that differ only in case, which could not be told apart by a
  // lookup that ignores case. The name of 32 characters is one over the limit, and the 31
  // characters below are just within it.
  const std::vector<std::vector<std::string>> bad = {
      {""}, {std::string(32, 'a')}, {"a/b.x"}, {"a\\b.x"}, {"a:b.x"}, {"a!.x"}, {"tab\t.x"}, {"Same.x", "SAME.X"},
  };
  for (const auto& names : bad) {
    std::vector<MeshPackFile> files;
    for (const std::string& n : names) files.push_back({n, x});
    EXPECT_EQ(BuildMeshPack(dir.File("bad.mpk"), files), E_INVALIDARG) << names[0];
  }
  const MeshPackFile longest[] = {{std::string(31, 'a'), x}};
  EXPECT_EQ(BuildMeshPack(dir.File("good.mpk"), longest), S_OK);
}

}  // namespace
