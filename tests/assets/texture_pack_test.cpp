/*
 * Checks opening, searching and building texture packs: a 32-bit count, then 64-byte entries of a
 * 32-bit offset and a 60-byte name, then the image bytes. RawPack lays packs out without
 * BuildTexturePack, so a mistake shared by builder and reader cannot hide itself. SamplePack turns
 * kEntries into a good pack, and the damage cases alter copies of it. Tests on bytes in memory go
 * through OpenBytes; those on PackFolder write files, move the working directory into a temporary
 * folder and go through Open.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "assets/texture_pack.h"
#include "platform/file.h"
#include "platform/system.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;
using test_support::WriteFileBytes;
using Bytes = std::vector<std::byte>;

// One 64-byte table entry before it is serialised. It holds an offset but no size, because an
// image ends where the next entry's offset begins.
struct RawEntry {
  std::uint32_t offset;
  // A name of 60 bytes or more fills the field and leaves no NUL, which the damage cases use on
  // purpose.
  std::string name;  // written into the 60-byte field, NUL-padded (cut to 60 bytes)
};

// Writes the lowest byte first whatever the machine's own order: 0x04000001 becomes 01 00 00 04.
// The buffer must already reach at + 4 bytes.
void Put32(Bytes& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::byte>(v >> (8 * i));
}

// A pack laid out by hand: the count, the entries as given, then data bytes up to size.
Bytes RawPack(const std::vector<RawEntry>& entries, std::size_t size) {
  // The size is raised to hold the whole table if the caller asks for less, so the writes below
  // stay inside the buffer.
  Bytes out(std::max(size, 4 + 64 * entries.size()), std::byte{0});
  Put32(out, 0, static_cast<std::uint32_t>(entries.size()));
  for (std::size_t k = 0; k < entries.size(); ++k) {
    Put32(out, 4 + 64 * k, entries[k].offset);
    for (std::size_t i = 0; i < entries[k].name.size() && i < 60; ++i)
      out[4 + 64 * k + 4 + i] = static_cast<std::byte>(entries[k].name[i]);
  }
  // The value depends on the position and repeats only after 256 bytes. The 42 data bytes of the
  // sample pack therefore all differ, and an image read from a wrong offset does not compare
  // equal.
  for (std::size_t i = 4 + 64 * entries.size(); i < out.size(); ++i)
    out[i] = static_cast<std::byte>(i * 7);
  return out;
}

// Four images of 10, 0, 25 and 7 bytes; the underscore sorts before the letters, and the
// end mark's name ("zz end") would match a lookup if the search took it in.
constexpr std::uint32_t kData = 4 + 64 * 5;
// The table takes 324 bytes, so the offsets are 324, 334, 334, 359 and 366. Sizes follow by
// subtraction: "Aim1.dds" is 334 - 334 = 0 bytes and "Texture1.tga" is 366 - 359 = 7. The fifth
// entry counts in the stored count but is not an image.
const std::vector<RawEntry> kEntries = {
    {kData, "_sky.tga"},
    {kData + 10, "Aim1.dds"},
    {kData + 10, "menu.DDS"},
    {kData + 35, "Texture1.tga"},
    {kData + 42, "zz end"},
};
const std::size_t kPackSize = kData + 42;

Bytes SamplePack() { return RawPack(kEntries, kPackSize); }

// A fresh folder per test, removed afterwards; the working directory is restored.
class PackFolder : public testing::Test {
 protected:
  // The working directory is saved before a test changes it. It belongs to the whole process, so a
  // change left behind would reach later tests.
  void SetUp() override {
    ASSERT_FALSE(dir_.empty());
    previous_ = fs::current_path();
  }
  // Runs before the members are destroyed, so the process has left the temporary folder by the
  // time temp_ goes.
  void TearDown() override { fs::current_path(previous_); }
  TempDir temp_;
  // Must stay below temp_: members are initialised in the order they are declared, and this one is
  // initialised from temp_.
  const fs::path dir_ = temp_.path();
  fs::path previous_;
};

// The expected bytes are cut from the raw pack by offset and size, so the search, the size
// arithmetic and the copying are all checked against the layout and not against each other.
TEST(TexturePackFind, FindsEveryImageInAnyCaseWithSizesFromTheNextOffset) {
  const Bytes bytes = SamplePack();
  TexturePack pack;
  ASSERT_EQ(pack.OpenBytes(bytes), S_OK);
  ASSERT_EQ(pack.ImageCount(), 4u);
  struct Case {
    const char* name;
    std::size_t index;
    std::uint32_t offset, size;
  };
  const Case cases[] = {
      {"_sky.tga", 0, kData, 10},      {"_SKY.TGA", 0, kData, 10},       // first
      {"aim1.dds", 1, kData + 10, 0},  {"Menu.dds", 2, kData + 10, 25},  // middle, an empty image
      {"MENU.DDS", 2, kData + 10, 25}, {"mEnU.dDs", 2, kData + 10, 25},
      {"texture1.TGA", 3, kData + 35, 7},  // last: ends at the end mark's offset
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes image(3);  // what was there before is replaced
    ASSERT_TRUE(pack.Find(c.name, image));
    EXPECT_EQ(image, Bytes(bytes.begin() + c.offset, bytes.begin() + c.offset + c.size));
    EXPECT_EQ(pack.ImageOffset(c.index), c.offset);
    EXPECT_EQ(pack.ImageSize(c.index), c.size);
  }
  EXPECT_EQ(pack.ImageName(2), "menu.DDS");
  EXPECT_EQ(pack.ImageOffset(3) + pack.ImageSize(3), bytes.size());
  // Index 4 is the end mark: it is in the table but past the last image, so the accessors answer
  // as for an index out of range.
  EXPECT_TRUE(pack.ImageName(4).empty());
  EXPECT_EQ(pack.ImageSize(4), 0u);
  Bytes image;
  EXPECT_FALSE(pack.ReadImage(4, image));
}

// The sentinel shows that a failed lookup neither clears nor resizes the caller's buffer, so
// callers may keep what they had.
TEST(TexturePackFind, MissingNamesFailAndLeaveTheOutputAlone) {
  const Bytes bytes = SamplePack();
  TexturePack pack;
  const Bytes sentinel(3, std::byte{9});
  Bytes image = sentinel;

  EXPECT_FALSE(pack.Find("Menu.dds", image));  // before Open
  EXPECT_EQ(image, sentinel);
  ASSERT_EQ(pack.OpenBytes(bytes), S_OK);
  // The field holds 59 characters and a NUL, so a 60-character name can match no entry.
  const std::string tooLong(60, 'a');
  // The explicit length keeps the NUL and the "x" after it. Without it the string would end at
  // "Menu.dds", which the pack does hold.
  const std::string withNul("Menu.dds\0x", 10);
  // The names cover an empty one, the end mark, a gap between entries, a prefix, an extension and
  // a trailing space. "~" and 0xFF sort after the letters, so they push the search to the end of
  // the table.
  for (std::string_view name : {std::string_view{}, std::string_view{"zz end"}, std::string_view{"Aim2.dds"},
                                std::string_view{"Menu.dd"}, std::string_view{"Menu.ddsx"},
                                std::string_view{"Menu.dds "}, std::string_view{tooLong},
                                std::string_view{withNul}, std::string_view{"~"}, std::string_view{"\xFF"}}) {
    SCOPED_TRACE(std::string(name));
    EXPECT_FALSE(pack.Find(name, image));
    EXPECT_EQ(image, sentinel);
  }
  pack.Close();
  // Closing a pack that is already closed must do no harm.
  pack.Close();
  EXPECT_FALSE(pack.Find("Menu.dds", image));
}

TEST(TexturePackFind, EndMarkOnlyOpensAndFindsNothing) {
  TexturePack pack;
  // 68 is 4 + 64 * 1: the end mark points right behind the table, which is also the end of the
  // pack. This is the smallest pack that opens, as a count of zero is refused below.
  const Bytes bytes = RawPack({{68, "\xFF"}}, 68);
  ASSERT_EQ(pack.OpenBytes(bytes), S_OK);
  EXPECT_EQ(pack.ImageCount(), 0u);
  Bytes image;
  for (const char* name : {"Menu.dds", "\xFF", "a"}) EXPECT_FALSE(pack.Find(name, image));
}

// The cases built with changed() alter one entry of a good pack, and three others alter just its
// count.
TEST(TexturePackOpen, DamagedPacksFailToOpen) {
  // Takes the entries by value, so kEntries itself stays as it is for the other cases.
  const auto changed = [](std::vector<RawEntry> entries, std::size_t k, RawEntry e) {
    entries[k] = e;
    return entries;
  };
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"shorter than the count", Bytes(3)},
      {"no entries at all", RawPack({}, 16)},
      {"count larger than the file", [] {
         Bytes b = SamplePack();
         // Six entries need 4 + 64 * 6 = 388 bytes, but the pack has 366.
         Put32(b, 0, 6);
         return b;
       }()},
      {"count wrapping 32-bit arithmetic", [] {
         Bytes b = SamplePack();
         // 0x04000001 * 64 is 0x100000040, which 32 bits cut to 64. A table size worked out in 32
         // bits would be 68 and seem to fit, so the check needs wider arithmetic or a division.
         Put32(b, 0, 0x04000001);
         return b;
       }()},
      {"count of all ones", [] {
         Bytes b = SamplePack();
         // Adding one to this count in 32 bits gives zero, so it also catches a check that rounds
         // the count up before comparing.
         Put32(b, 0, 0xFFFFFFFF);
         return b;
       }()},
      {"image beyond the file", RawPack(changed(kEntries, 3, {kPackSize + 1, "Texture1.tga"}), kPackSize)},
      {"end mark beyond the file", RawPack(changed(kEntries, 4, {kPackSize + 1, "zz end"}), kPackSize)},
      {"offsets going back", RawPack(changed(kEntries, 2, {kData + 5, "menu.DDS"}), kPackSize)},
      {"end mark before the last image", RawPack(changed(kEntries, 4, {kData + 30, "zz end"}), kPackSize)},
      {"offset inside the table", RawPack(changed(kEntries, 0, {8, "_sky.tga"}), kPackSize)},
      {"name without its NUL", RawPack(changed(kEntries, 1, {kData + 10, std::string(60, 'b')}), kPackSize)},
      {"end mark name without its NUL", RawPack(changed(kEntries, 4, {kData + 42, std::string(60, 'z')}), kPackSize)},
      {"names out of order", RawPack(changed(kEntries, 1, {kData + 10, "Zebra.dds"}), kPackSize)},
      {"the same name twice", RawPack(changed(kEntries, 2, {kData + 10, "AIM1.dds"}), kPackSize)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TexturePack pack;
    // A refused pack must leave the object as if nothing had been opened: no images and no
    // lookups, not a half-read table.
    EXPECT_EQ(pack.OpenBytes(c.bytes), E_FAIL);
    EXPECT_FALSE(pack.IsOpen());
    EXPECT_EQ(pack.ImageCount(), 0u);
    Bytes image;
    EXPECT_FALSE(pack.Find("Aim1.dds", image));
  }
}

// The earlier pack must not survive a failed open, or lookups would quietly return images of a
// pack the caller meant to replace.
TEST(TexturePackOpen, AFailedOpenClosesThePreviousPack) {
  const Bytes good = SamplePack();
  TexturePack pack;
  ASSERT_EQ(pack.OpenBytes(good), S_OK);
  EXPECT_EQ(pack.OpenBytes(Bytes(3)), E_FAIL);
  Bytes image;
  EXPECT_FALSE(pack.Find("Aim1.dds", image));
}

// The pack is read whole into memory it owns: a file removed or cut short by another
// program afterwards changes nothing (where a shared mapping of it would fault). Once it
// releases its images, lookups read them from the file it holds open: one removed still
// reads, one cut short fails the lookups of what it lost.
TEST_F(PackFolder, OwnsWhatItReadUntilItReleasesTheImagesThenReadsTheOpenFile) {
  const Bytes bytes = SamplePack();
  const Bytes last(bytes.begin() + kData + 35, bytes.end());
  WriteFileBytes(dir_ / "Test.tpk", bytes);
  fs::current_path(dir_);
  TexturePack pack;
  ASSERT_EQ(pack.Open("Test.tpk"), S_OK);
  // Both changes come between Open and Find, so the lookup can only succeed from the copy in
  // memory.
  fs::resize_file(dir_ / "Test.tpk", 5);
  fs::remove(dir_ / "Test.tpk");
  Bytes image;
  ASSERT_TRUE(pack.Find("TEXTURE1.TGA", image));
  EXPECT_EQ(image, last);

  WriteFileBytes(dir_ / "Test.tpk", bytes);
  ASSERT_EQ(pack.Open("Test.tpk"), S_OK);
  pack.ReleaseImages();
  // On POSIX systems a removed file stays readable through a descriptor that is already open, so
  // the lookup below needs no name on disk.
  fs::remove(dir_ / "Test.tpk");
  ASSERT_TRUE(pack.Find("TEXTURE1.TGA", image));
  EXPECT_EQ(image, last);
  EXPECT_EQ(pack.ImageOffset(3), kData + 35);

  WriteFileBytes(dir_ / "Cut.tpk", bytes);
  ASSERT_EQ(pack.Open("Cut.tpk"), S_OK);
  pack.ReleaseImages();
  pack.ReleaseImages();
  // Leaves 364 bytes. "Texture1.tga" covers 359 to 366 and loses its last two, while "menu.DDS"
  // covers 334 to 359 and is still whole.
  fs::resize_file(dir_ / "Cut.tpk", kData + 40);
  // Two bytes as a marker: a read that comes up short must leave the caller's buffer alone.
  image = Bytes(2);
  EXPECT_FALSE(pack.Find("Texture1.tga", image));  // two bytes short
  EXPECT_EQ(image.size(), 2u);
  ASSERT_TRUE(pack.Find("menu.dds", image));  // still all there
  EXPECT_EQ(image, Bytes(bytes.begin() + kData + 10, bytes.begin() + kData + 35));

  // A pack in memory is not a file: it keeps its images.
  pack.Close();
  ASSERT_EQ(pack.OpenBytes(bytes), S_OK);
  pack.ReleaseImages();
  ASSERT_TRUE(pack.Find("TEXTURE1.TGA", image));
  EXPECT_EQ(image, last);
}

// A pack in the working folder that cannot be used (cut short, a pipe, a folder) is
// reported on standard error and the data folder's is used; none usable names the last
// problem.
TEST_F(PackFolder, ABrokenPackInTheWorkingFolderGivesWayToTheDataFolders) {
  const fs::path data = DataDirectory();
  // The process id keeps test programs that run at the same time from writing each other's file in
  // the shared data directory.
  const std::string name = "assets-test-" + std::to_string(getpid()) + ".tpk";
  WriteFileBytes(data / name, SamplePack());
  fs::current_path(dir_);
  const struct {
    const char* what;
    std::string says;
  } cases[] = {
      {"empty", name + " is damaged (not a texture pack the game can read)"},
      {"pipe", name + " is a pipe, not a file"},
      {"folder", name + " is a directory, not a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case left under this name, whether file, pipe or folder. The last
    // case's folder stays and is used after the loop.
    fs::remove_all(dir_ / name);
    const std::string what = c.what;
    if (what == "empty") WriteFileBytes(dir_ / name, std::vector<std::uint8_t>{});
    if (what == "pipe") {
      // A blocking open of a pipe for reading waits for a writer, and there is none here. The kind
      // of file has to be found out without such a wait, or this case hangs.
      ASSERT_EQ(mkfifo((dir_ / name).c_str(), 0600), 0);
    }
    if (what == "folder") fs::create_directory(dir_ / name);
    TexturePack pack;
    testing::internal::CaptureStderr();
    const HRESULT hr = pack.Open(name);
    // The capture ends before the assertion on the result, so a failing case does not leave
    // standard error redirected.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.says + "; trying " + (data / name).string() + "\n");
    ASSERT_EQ(hr, S_OK);
    Bytes image;
    EXPECT_TRUE(pack.Find("aim1.dds", image));
  }
  // With the data folder's copy gone, only the directory from the last case is left, so Open has a
  // problem to report but nothing to use. Once that goes too, the result changes from E_FAIL to
  // E_NOTFOUND.
  fs::remove(data / name);
  TexturePack pack;
  std::string problem;
  EXPECT_EQ(pack.Open(name, &problem), E_FAIL);
  EXPECT_EQ(problem, name + " is a directory, not a file");
  fs::remove_all(dir_ / name);
  EXPECT_EQ(pack.Open(name, &problem), E_NOTFOUND);
  EXPECT_EQ(problem, "no " + name + " in the working directory or in " + data.string());
}

TEST_F(PackFolder, MissingAndDamagedFilesFail) {
  fs::current_path(dir_);
  TexturePack pack;
  EXPECT_EQ(pack.Open("NoSuchPack.tpk"), E_NOTFOUND);
  EXPECT_EQ(pack.Open(""), E_INVALIDARG);
  WriteFileBytes(dir_ / "Empty.tpk", Bytes{});
  EXPECT_EQ(pack.Open("Empty.tpk"), E_FAIL);
  Bytes cut = SamplePack();
  // One byte less makes 365, while the end mark still says 366, so even the smallest cut shows.
  cut.resize(cut.size() - 1);
  WriteFileBytes(dir_ / "Cut.tpk", cut);
  EXPECT_EQ(pack.Open((dir_ / "Cut.tpk").string()), E_FAIL);
  EXPECT_FALSE(pack.IsOpen());
}

TEST_F(PackFolder, FallsBackToTheDataDirectory) {
  const fs::path data = DataDirectory();
  ASSERT_TRUE(fs::is_directory(data));
  const std::string name = "assets-test-" + std::to_string(getpid()) + ".tpk";
  WriteFileBytes(data / name, SamplePack());
  fs::current_path(dir_);
  TexturePack pack;
  const HRESULT hr = pack.Open(name);
  // Removed before the first assertion on the result, so a failure leaves no file in the data
  // directory. The lookup below still works because Open has read the pack.
  fs::remove(data / name);
  ASSERT_EQ(hr, S_OK);
  Bytes image;
  EXPECT_TRUE(pack.Find("aim1.dds", image));
}

TEST_F(PackFolder, AResourceOfThePackNameWinsOverTheFile) {
  // This test program carries a pack named Flakton.tpk holding only "Resource.tga".
  WriteFileBytes(dir_ / "Flakton.tpk", SamplePack());
  fs::current_path(dir_);
  TexturePack pack;
  // The case differs from both the file's and the resource's name, so this also shows that
  // resources are matched without regard to case.
  ASSERT_EQ(pack.Open("flakton.TPK"), S_OK);
  Bytes image;
  // "Aim1.dds" is only in the file in the folder, so finding it would mean the file had won.
  EXPECT_FALSE(pack.Find("Aim1.dds", image));
  ASSERT_TRUE(pack.Find("resource.tga", image));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data()), image.size()), "resource bytes");
}

TEST(TexturePackBuild, BuiltPacksSortNamesAndKeepEveryImageByteForByte) {
  const std::string a = "first image", b = "second", c = "z";
  // The spans do not own their bytes. They point into a, b and c, which have to outlive the images
  // array.
  const auto view = [](const std::string& s) {
    return std::span<const std::byte>(reinterpret_cast<const std::byte*>(s.data()), s.size());
  };
  const TexturePackImage images[] = {
      {"Texture1.tga", view(a)}, {"aim1.dds", view(b)}, {"_under.tga", view(c)}, {"Empty.dds", {}}};
  Bytes bytes;
  ASSERT_EQ(BuildTexturePack(images, bytes), S_OK);
  TexturePack pack;
  ASSERT_EQ(pack.OpenBytes(bytes), S_OK);
  ASSERT_EQ(pack.ImageCount(), 4u);
  // Names are ordered as if in lower case. "_" is 0x5F, after "T" (0x54) but before "a" (0x61), so
  // comparing the raw bytes would put "Texture1.tga" first.
  const char* order[] = {"_under.tga", "aim1.dds", "Empty.dds", "Texture1.tga"};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(pack.ImageName(i), order[i]);
  for (const TexturePackImage& image : images) {
    Bytes found;
    ASSERT_TRUE(pack.Find(image.name, found));
    // The form with both ends also compares the lengths, so an image cut short or with bytes added
    // fails, and the empty one has to come back empty.
    EXPECT_TRUE(std::equal(found.begin(), found.end(), image.bytes.begin(), image.bytes.end()));
  }
  // The end mark's offset is the pack's length.
  EXPECT_EQ(pack.ImageOffset(3) + pack.ImageSize(3), bytes.size());
}

TEST(TexturePackBuild, RefusesNamesThePackCannotHold) {
  // 59 characters and the NUL fill the 60-byte field exactly, so these two names lie on either
  // side of the limit.
  const std::string tooLong(60, 'a'), longest(59, 'a');
  struct Case {
    std::vector<std::string> names;
    HRESULT expected;
  };
  // An empty list is valid and gives a pack with no images. Names outside printable ASCII are
  // refused, as are two that differ only in case, since a lookup could not tell them apart.
  const Case cases[] = {
      {{}, S_OK},
      {{longest}, S_OK},
      {{""}, E_INVALIDARG},
      {{tooLong}, E_INVALIDARG},
      {{"caf\xC3\xA9.tga"}, E_INVALIDARG},
      {{"tab\t.tga"}, E_INVALIDARG},
      {{"Menu.dds", "a.tga", "MENU.DDS"}, E_INVALIDARG},
  };
  for (const Case& c : cases) {
    std::vector<TexturePackImage> images;
    for (const std::string& name : c.names) images.push_back({name, {}});
    Bytes bytes;
    EXPECT_EQ(BuildTexturePack(images, bytes), c.expected) << (c.names.empty() ? "" : c.names[0]);
  }
}

}  // namespace
