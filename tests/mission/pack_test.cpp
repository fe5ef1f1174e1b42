// The mission pack: the GOST 28147-89 cipher against published values, the feedback
// mode, the loader on good and damaged packs, the search order, and flakton-pack.
#include "mission/pack.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "mission/gost_local.h"
#include "mission/pack_key_local.h"
#include "platform/file.h"
#include "store/compound.h"
#include "store/store_test_util.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

using namespace store_test;
using namespace test_support;

namespace {

// ---- The block cipher ----------------------------------------------------------------

// The substitution boxes of the GOST R 34.11-94 test parameter set
// (id-GostR3411-94-TestParamSet, RFC 4357), box 1 (the least significant four bits)
// first, each listed for the inputs 0 to 15.
constexpr int kTestBoxes[8][16] = {{4, 10, 9, 2, 13, 8, 0, 14, 6, 11, 1, 12, 7, 15, 5, 3},
                                   {14, 11, 4, 12, 6, 13, 15, 10, 2, 3, 8, 1, 0, 7, 5, 9},
                                   {5, 8, 1, 13, 10, 3, 4, 2, 14, 15, 12, 7, 6, 0, 9, 11},
                                   {7, 13, 10, 1, 0, 8, 9, 15, 14, 4, 6, 12, 11, 2, 5, 3},
                                   {6, 12, 7, 1, 5, 15, 13, 8, 4, 10, 9, 14, 0, 3, 11, 2},
                                   {4, 11, 10, 0, 7, 2, 1, 13, 3, 6, 8, 5, 9, 12, 15, 14},
                                   {13, 11, 4, 1, 3, 15, 5, 9, 0, 10, 14, 7, 6, 8, 2, 12},
                                   {1, 15, 13, 0, 5, 7, 10, 4, 9, 2, 3, 14, 6, 11, 8, 12}};

// The boxes in the pack's table layout: byte 8j + k holds box j's outputs for the
// inputs 2k (high four bits) and 2k + 1 (low four bits).
gost::SboxTable TestBoxTable() {
  // Each byte packs two neighbouring box outputs, the even input in the high half. Box 1 starts 4,
  // 10, so table[0] is 0x4A; box 8 ends 8, 12, so table[63] is 0x8C. Swapping the halves would
  // still compile but give a different cipher.
  gost::SboxTable table{};
  for (int j = 0; j < 8; ++j)
    for (int k = 0; k < 8; ++k)
      table[8 * j + k] =
          static_cast<std::uint8_t>(kTestBoxes[j][2 * k] << 4 | kTestBoxes[j][2 * k + 1]);
  return table;
}

// A key written as the 256-bit number of the hash standard (most significant first), so
// that K1 is its least significant 32 bits.
gost::Key KeyFromNumber(const std::array<std::uint32_t, 8>& mostSignificantFirst) {
  // Word w of the key is taken from element 7 - w and stored with its lowest byte first. For the
  // first worked example, element 7 is 0x33206D54, so the key begins with the bytes 54 6D 20 33.
  gost::Key key{};
  for (int w = 0; w < 8; ++w)
    for (int b = 0; b < 4; ++b)
      key[4 * w + b] = static_cast<std::uint8_t>(mostSignificantFirst[7 - w] >> (8 * b));
  return key;
}

// One encryption of the all-zero block. The key is written most significant word first, as
// KeyFromNumber expects, and the result is split so that each half can be compared with its own
// register.
struct KnownAnswer {
  std::array<std::uint32_t, 8> key;
  std::uint32_t high, low;  // the 64-bit result, N2 then N1
};

// The worked example of GOST R 34.11-94 (its Appendix A, repeated in RFC 5831 section
// 7.3): hashing "This is message, length=32 bytes" with the test parameters begins by
// encrypting the four zero 64-bit parts of the start value H = 0 with the keys K1..K4,
// giving S1..S4. (K1..K4 also follow from the message by the standard's key generation.)
const KnownAnswer kHashExample[] = {
    {{0x733D2C20, 0x65686573, 0x74746769, 0x79676120, 0x626E7373, 0x20657369, 0x326C6568,
      0x33206D54},
     0x42ABBCCE,
     0x32BC0B1B},
    {{0x110C733D, 0x0D166568, 0x130E7474, 0x06417967, 0x1D00626E, 0x161A2065, 0x090D326C,
      0x4D393320},
     0x5203EBC8,
     0x5D9BCFFD},
    {{0x80B111F3, 0x730DF216, 0x850013F1, 0xC7E1F941, 0x620C1DFF, 0x3ABAE91A, 0x3FA109F2,
      0xF513B239},
     0x8D345899,
     0x00FF0E28},
    {{0xA0E2804E, 0xFF1B73F2, 0xECE27A00, 0xE7B8C7E1, 0xEE1D620C, 0xAC0CC5BA, 0xA804C05E,
      0xA18B0AEC},
     0xE7860419,
     0x0D2A562D},
};

TEST(GostCipher, StandardScheduleMatchesTheHashStandardsWorkedExample) {
  for (const KnownAnswer& k : kHashExample) {
    const gost::BlockCipher cipher(KeyFromNumber(k.key), TestBoxTable(),
                                   gost::KeySchedule::Standard);
    // Encrypt works in place, so both halves are input and output at once. They are declared
    // inside the loop to start from zero for each key; carrying them over would encrypt the
    // previous result instead.
    std::uint32_t n1 = 0, n2 = 0;
    cipher.Encrypt(n1, n2);
    // N2 is the high half of the result and N1 the low half. The first key word is printed in hex
    // so that a failure shows which of the four keys is at fault.
    EXPECT_EQ(n2, k.high) << std::hex << k.key[0];
    EXPECT_EQ(n1, k.low) << std::hex << k.key[0];
  }
}

// The pack's schedule reverses the bytes of the key words in the last eight rounds only:
// for a key whose words read the same backwards it is the standard cipher.
TEST(GostCipher, PackScheduleDiffersOnlyByTheReversedKeyBytes) {
  // Bytes 0 and 3 of each word are equal, and so are bytes 1 and 2, so that reversing a word
  // changes nothing. Word 1, for example, is 20, 130, 130, 20. For the last words the second
  // formula passes 255 and the cast wraps it: word 7 gives 304, stored as 48.
  gost::Key palindromic{};
  for (int w = 0; w < 8; ++w) {
    palindromic[4 * w] = palindromic[4 * w + 3] = static_cast<std::uint8_t>(17 * w + 3);
    palindromic[4 * w + 1] = palindromic[4 * w + 2] = static_cast<std::uint8_t>(29 * w + 101);
  }
  const gost::Key ordinary = KeyFromNumber(kHashExample[0].key);
  // The ordinary key is the counter-check. Its words change when reversed, so the two schedules
  // must disagree there; without it the test would also pass if the Pack schedule did nothing
  // different from Standard.
  for (const auto& [key, same] : {std::pair{palindromic, true}, std::pair{ordinary, false}}) {
    const gost::BlockCipher standard(key, TestBoxTable(), gost::KeySchedule::Standard);
    const gost::BlockCipher pack(key, TestBoxTable(), gost::KeySchedule::Pack);
    // Both ciphers get the same starting block in separate copies, because Encrypt overwrites its
    // arguments.
    std::uint32_t a1 = 0x01234567, a2 = 0x89ABCDEF, b1 = a1, b2 = a2;
    standard.Encrypt(a1, a2);
    pack.Encrypt(b1, b2);
    EXPECT_EQ(a1 == b1 && a2 == b2, same);
  }
}

// ---- The feedback mode ---------------------------------------------------------------

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::uint32_t Word(const std::vector<std::uint8_t>& b, std::size_t at) { return Get32(b, at); }

// The text is 16 bytes, exactly two blocks, so the whole chain can be recomputed by hand with the
// bare cipher: the first block uses the encryption of zero, the second the encryption of the first
// block as stored.
TEST(PackPayload, EachBlockIsXoredWithTheEncryptionOfThePreviousStoredBlock) {
  const gost::BlockCipher cipher(pack_key::kKey, pack_key::kSboxes, gost::KeySchedule::Pack);
  const std::vector<std::uint8_t> plain = Bytes("terrain 1\nsky 2\n");
  std::vector<std::uint8_t> stored = plain;
  EncipherPackPayload(stored);

  std::uint32_t g1 = 0, g2 = 0;  // the feedback starts at zero
  cipher.Encrypt(g1, g2);
  EXPECT_EQ(Word(stored, 0), Word(plain, 0) ^ g1);
  EXPECT_EQ(Word(stored, 4), Word(plain, 4) ^ g2);
  // The feedback comes from the stored bytes, not from the plain ones. That is what lets the
  // reader decipher: it has the stored block at hand before it knows the plain text.
  std::uint32_t h1 = Word(stored, 0), h2 = Word(stored, 4);
  cipher.Encrypt(h1, h2);
  EXPECT_EQ(Word(stored, 8), Word(plain, 8) ^ h1);
  EXPECT_EQ(Word(stored, 12), Word(plain, 12) ^ h2);
}

// Thirteen bytes make one complete block and a tail of five. The tail must come out of enciphering
// unchanged, and deciphering must apply the same split, or the round trip would damage the last
// bytes.
TEST(PackPayload, OnlyCompleteBlocksAreEnciphered) {
  const std::vector<std::uint8_t> thirteen = Bytes("0123456789abc");
  std::vector<std::uint8_t> stored = thirteen;
  EncipherPackPayload(stored);
  EXPECT_NE(std::vector(stored.begin(), stored.begin() + 8),
            std::vector(thirteen.begin(), thirteen.begin() + 8));
  EXPECT_EQ(std::vector(stored.begin() + 8, stored.end()),
            std::vector(thirteen.begin() + 8, thirteen.end()));
  DecipherPackPayload(stored);
  EXPECT_EQ(stored, thirteen);

  // Lengths 0 to 7 hold no complete block, so deciphering must return them untouched. Length 0
  // also covers the empty script.
  for (std::size_t n = 0; n < 8; ++n) {
    std::vector<std::uint8_t> shortText = Bytes(std::string("abcdefg").substr(0, n));
    const std::vector<std::uint8_t> before = shortText;
    DecipherPackPayload(shortText);
    EXPECT_EQ(shortText, before) << n;
  }
}

TEST(PackPayload, FeedbackMakesEqualBlocksDifferAndStartsAfreshEachTime) {
  // Equal enciphered blocks at different places decipher differently.
  std::vector<std::uint8_t> stored = Bytes("SAMEBLK!otherblkSAMEBLK!");
  // The first and third blocks hold the same eight bytes. The first is combined with the
  // encryption of zero, the third with the encryption of "otherblk", so their deciphered forms
  // differ.
  DecipherPackPayload(stored);
  EXPECT_NE(std::vector(stored.begin(), stored.begin() + 8),
            std::vector(stored.begin() + 16, stored.end()));

  const std::vector<std::uint8_t> plain = Bytes("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa tail");
  std::vector<std::uint8_t> once = plain, twice = plain;
  EncipherPackPayload(once);
  EncipherPackPayload(twice);
  // Equal input gives equal output on a second call, which shows that no feedback is kept between
  // calls. Within one call, equal plain blocks must still be stored differently.
  EXPECT_EQ(once, twice);
  EXPECT_NE(std::vector(once.begin(), once.begin() + 8),
            std::vector(once.begin() + 8, once.begin() + 16));
  // Each prefix is tried, from the empty one to the whole text, so that each tail length from 0 to
  // 7 follows both no block and several blocks.
  for (std::size_t n = 0; n <= plain.size(); ++n) {
    std::vector<std::uint8_t> part(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(n));
    EncipherPackPayload(part);
    DecipherPackPayload(part);
    EXPECT_EQ(part, std::vector(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(n)))
        << n;
  }
}

// ---- Packs ----------------------------------------------------------------------------

const std::vector<PackScript>& SampleScripts() {
  // The names are deliberately out of order, since the listing is expected sorted. The texts cover
  // a block with a tail, many blocks, an empty script and one of seven bytes, which is too short
  // to be enciphered at all.
  static const std::vector<PackScript> scripts = {
      {"LEVEL103", "terrain 1313\n"},  // 13 bytes: one block and a tail of 5
      {"LEVEL402", std::string(5000, 'x') + "\nend\n"},
      {"LEVEL205", ""},
      {"LEVEL301", "seven.."},
  };
  return scripts;
}

// GoogleTest makes a new fixture object for each test, so each has its own directory, and file
// names such as levels.dat can be reused between tests.
class PackTest : public ::testing::Test {
 protected:
  // A failed build is recorded with EXPECT and the path is returned anyway: the ASSERT macros
  // can't be used in a function that returns a value.
  std::string MakePack(const std::string& name, const std::vector<PackScript>& scripts) {
    const std::string path = dir_.File(name);
    EXPECT_EQ(BuildLevelPack(path, scripts), S_OK);
    return path;
  }
  // A pack whose Levels storage holds one stream of exactly these bytes.
  std::string MakeRawPack(const std::string& name, const std::vector<std::uint8_t>& stream) {
    // The stream is written directly through the store, past BuildLevelPack, which adds the length
    // word and enciphers. The caller must therefore supply the length word too, and can make
    // streams the builder would not write.
    const std::string path = dir_.File(name);
    StoreStorage* root = StoreCreateFile(path);
    EXPECT_TRUE(PutStream(root, std::string(kLevelsStorage) + "/LEVEL103", stream));
    StoreCloseStorage(root);
    return path;
  }
  TempDir dir_;
};

TEST_F(PackTest, ScriptsComeBackAsTheyWentIn) {
  const std::string path = MakePack("levels.dat", SampleScripts());
  for (const PackScript& s : SampleScripts())
    EXPECT_EQ(LoadPackScript(path, s.name), s.text) << s.name;
  // Names are matched without regard to case. A script that is absent and a pack file that is
  // absent both give the empty string, so the result of LoadPackScript alone can't tell them from
  // a script that is really empty.
  EXPECT_EQ(LoadPackScript(path, "level103"), SampleScripts()[0].text);
  EXPECT_EQ(LoadPackScript(path, "LEVEL999"), "");
  EXPECT_EQ(LoadPackScript(dir_.File("missing.dat"), "LEVEL103"), "");

  std::vector<std::string> names;
  ASSERT_EQ(ListPackScripts(path, names), S_OK);
  EXPECT_EQ(names, (std::vector<std::string>{"LEVEL103", "LEVEL205", "LEVEL301", "LEVEL402"}));

  // On disk: L, then the 13 bytes with only the first 8 changed.
  StoreStorage* root = StoreOpenFileReadOnly(path);
  std::vector<std::uint8_t> raw;
  ASSERT_TRUE(GetStream(root, "Levels/LEVEL103", raw));
  StoreCloseStorage(root);
  // Four bytes of length and 13 of text make 17; no padding is added for the incomplete block. The
  // first eight text bytes, "terrain ", are stored enciphered, and "1313\n" stands readable behind
  // them.
  ASSERT_EQ(raw.size(), 17u);
  EXPECT_EQ(Get32(raw, 0), 13u);
  const std::string text = SampleScripts()[0].text;
  EXPECT_NE(std::string(raw.begin() + 4, raw.begin() + 12), text.substr(0, 8));
  EXPECT_EQ(std::string(raw.begin() + 12, raw.end()), text.substr(8));

  // The pack is a build product: the same scripts give the same bytes.
  EXPECT_EQ(ReadFileBytes(MakePack("again.dat", SampleScripts())), ReadFileBytes(path));
}

TEST_F(PackTest, BuildingRefusesBadScriptListsAndLeavesTheOldPackAlone) {
  const std::string path = MakePack("levels.dat", SampleScripts());
  const std::vector<std::uint8_t> before = ReadFileBytes(path);
  // In turn: two names that differ only in case, an empty name, a name with a path separator, a
  // name of 32 characters, and a text one byte over the limit. The first matters because lookups
  // ignore case, so the two scripts could not be told apart.
  const std::vector<std::vector<PackScript>> bad = {
      {{"LEVEL103", "a"}, {"level103", "b"}},
      {{"", "a"}},
      {{"LEVEL/103", "a"}},
      {{std::string(32, 'L'), "a"}},
      {{"LEVEL103", std::string(kMaxPackScriptBytes + 1, ' ')}},
  };
  for (const auto& scripts : bad) EXPECT_EQ(BuildLevelPack(path, scripts), E_INVALIDARG);
  // The refused lists all name the path of a good pack. Its bytes must be the same afterwards, so
  // a list has to be checked before the existing file is touched.
  EXPECT_EQ(ReadFileBytes(path), before);
}

TEST_F(PackTest, DamagedStreamsGiveAnEmptyScript) {
  // Builds a stream with a chosen length word and a payload of 'p' bytes whose size is chosen
  // separately, so that the two can contradict each other.
  auto withLength = [](std::uint32_t length, std::size_t payload) {
    std::vector<std::uint8_t> bytes(4 + payload, 'p');
    Put32(bytes, 0, length);
    return bytes;
  };
  // A length of 0xFFFFFFFF is the overflow case: adding the four bytes of the length word in 32
  // bits gives 3, which would seem to fit a 20-byte stream. In the last case the payload is really
  // there in full, so only the upper bound can refuse it.
  const struct {
    const char* what;
    std::vector<std::uint8_t> stream;
  } cases[] = {
      {"empty stream", {}},
      {"length cut short", {13, 0, 0}},
      {"length past the stream", withLength(100, 50)},
      {"length of 4 GiB", withLength(0xFFFFFFFF, 16)},
      {"length past the upper bound", withLength(kMaxPackScriptBytes + 1, kMaxPackScriptBytes + 1)},
  };
  for (const auto& c : cases) {
    const std::string path = MakeRawPack("levels.dat", c.stream);
    EXPECT_EQ(LoadPackScript(path, "LEVEL103"), "") << c.what;
    StoreStorage* root = StoreOpenFileReadOnly(path);
    // The string starts with text in it to show that a failed read clears the output instead of
    // leaving the caller's old contents. ReadPackScript reports E_FAIL, where LoadPackScript gives
    // only an empty string.
    std::string script = "untouched";
    EXPECT_EQ(ReadPackScript(root, "LEVEL103", script), E_FAIL) << c.what;
    EXPECT_EQ(script, "") << c.what;
    StoreCloseStorage(root);
  }
  // Bytes past L are not part of the script.
  const std::string path = MakeRawPack("levels.dat", withLength(3, 20));
  // The length word says 3 and the stream holds 20 payload bytes. Three bytes make no complete
  // block, so they are read as stored, and the result can be written here as plain "ppp".
  EXPECT_EQ(LoadPackScript(path, "LEVEL103"), "ppp");
}

TEST_F(PackTest, PacksWithoutTheLevelsStorageOrDamagedFilesGiveAnEmptyScript) {
  const std::string noLevels = dir_.File("nolevels.dat");
  StoreStorage* root = StoreCreateFile(noLevels);
  // Both streams have the right name in the wrong place, one in another storage and one at the
  // root. Neither may be found in place of Levels/LEVEL103.
  ASSERT_TRUE(PutStream(root, "Other/LEVEL103", Bytes("xxxxxxxxxxxx")));
  ASSERT_TRUE(PutStream(root, "LEVEL103", Bytes("xxxxxxxxxxxx")));
  StoreCloseStorage(root);
  EXPECT_EQ(LoadPackScript(noLevels, "LEVEL103"), "");

  const std::vector<std::uint8_t> good = ReadFileBytes(MakePack("good.dat", SampleScripts()));
  // The cuts run from an empty file to one that lacks just its last byte. Even that last pack must
  // give no script, although most of its contents are intact.
  for (std::size_t size :
       {std::size_t{0}, std::size_t{100}, std::size_t{512}, good.size() / 2, good.size() - 1}) {
    const std::string cut = dir_.File("cut.dat");
    WriteFileBytes(cut,
                   std::vector(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)));
    EXPECT_EQ(LoadPackScript(cut, "LEVEL103"), "") << size;
  }
  const std::string noise = dir_.File("noise.dat");
  WriteFileBytes(noise, Pattern(9000, 77));
  EXPECT_EQ(LoadPackScript(noise, "LEVEL103"), "");
}

TEST_F(PackTest, TheLoaderSharesThePackWithOtherReadersButNotWithAWriter) {
  const std::string path = MakePack("levels.dat", SampleScripts());
  // A pack held open for reading doesn't stop the loader. The reader is closed before the second
  // half, so that the writer is the only thing that can make the load fail there.
  StoreStorage* reader = StoreOpenFileReadOnly(path);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(LoadPackScript(path, "LEVEL301"), "seven..");
  StoreCloseStorage(reader);

  StoreStorage* writer = StoreOpenFile(path);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(LoadPackScript(path, "LEVEL301"), "");
  StoreCloseStorage(writer);
}

TEST_F(PackTest, TheFirstPackThatOpensIsUsed) {
  const std::string first = MakePack("first.dat", {{"LEVEL103", "from the first"}});
  const std::string second =
      MakePack("second.dat", {{"LEVEL103", "from the second"}, {"LEVEL104", "only here"}});
  const std::string missing = dir_.File("missing.dat");
  const std::string damaged = dir_.File("damaged.dat");
  WriteFileBytes(damaged, Pattern(3000, 5));

  // A pack that is missing or can't be opened is passed over, and the next one is tried. With two
  // good packs, the order of the list decides.
  EXPECT_EQ(LoadPackScriptFromFirst(std::vector{missing, second}, "LEVEL103"), "from the second");
  EXPECT_EQ(LoadPackScriptFromFirst(std::vector{damaged, second}, "LEVEL103"), "from the second");
  EXPECT_EQ(LoadPackScriptFromFirst(std::vector{first, second}, "LEVEL103"), "from the first");
  // The choice falls on a pack, not on a script: once the first pack opens, a script it lacks is
  // not looked for in the second, although LEVEL104 is there.
  EXPECT_EQ(LoadPackScriptFromFirst(std::vector{first, second}, "LEVEL104"), "");
  EXPECT_EQ(LoadPackScriptFromFirst(std::vector{missing, damaged}, "LEVEL103"), "");
}

TEST_F(PackTest, TheGameLooksInTheWorkingDirectoryThenTheDataFolder) {
  EXPECT_EQ(MissionPackSearchPath(),
            (std::vector<std::string>{"levels.dat", DataDirectory() + "/levels.dat"}));
  MakePack("levels.dat", {{"LEVEL999", "here"}});
  // The working directory belongs to the whole process, and the first search entry is relative to
  // it. It is put back before the result is checked, so that later tests find it as it was.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  const std::string script = LoadMissionPackScript("LEVEL999");
  std::filesystem::current_path(before);
  EXPECT_EQ(script, "here");
}

// ---- flakton-pack levels ----------------------------------------------------------------

class PackTool : public PackTest {
 protected:
  // Puts the program's path in front of the arguments, so callers write only what a user would
  // type after the program name. The list is taken by value and can be changed freely.
  ProgramRun Run(std::vector<std::string> args) {
    args.insert(args.begin(), FLAKTON_PACK_PROGRAM);
    return RunProgram(args);
  }
  void WriteText(const std::string& name, const std::string& text) {
    WriteFileBytes(dir_.File("src/" + name), Bytes(text));
  }
};

TEST_F(PackTool, BuildListAndExtractRoundTrip) {
  std::filesystem::create_directory(dir_.File("src"));
  WriteText("LEVEL103.txt", "mission one oh three\n");
  WriteText("level402.TXT", std::string(3000, 'y'));
  WriteText("LEVEL105.txt", "");
  // A script file is named LEVEL, three digits and .txt, in either case. These names break that in
  // one way each: one digit, four digits, another word, a further suffix, and letters for digits.
  for (const char* ignored :
       {"LEVEL2.txt", "LEVEL1055.txt", "notes.txt", "LEVEL105.txt.bak", "LEVELabc.txt"})
    WriteText(ignored, "not a mission");

  const std::string pack = dir_.File("levels.dat");
  const ProgramRun build = Run({"levels", "build", dir_.File("src"), "-o", pack});
  ASSERT_EQ(build.exitCode, 0) << build.out;

  const ProgramRun list = Run({"levels", "list", pack});
  EXPECT_EQ(list.exitCode, 0);
  // The listing is sorted and in capitals, so level402.TXT appears as LEVEL402. The empty LEVEL105
  // is listed as well: an empty file is still a script.
  EXPECT_EQ(list.out, "LEVEL103\nLEVEL105\nLEVEL402\n");

  const struct {
    const char* stream;
    const char* file;
  } scripts[] = {
      {"LEVEL103", "LEVEL103.txt"}, {"level402", "level402.TXT"}, {"LEVEL105", "LEVEL105.txt"}};
  for (const auto& s : scripts) {
    const std::string out = dir_.File(std::string(s.stream) + ".out");
    EXPECT_EQ(Run({"levels", "extract", pack, s.stream, "-o", out}).exitCode, 0) << s.stream;
    const std::vector<std::uint8_t> original =
        ReadFileBytes(dir_.File(std::string("src/") + s.file));
    // Each script is compared by two routes, the tool's extract command and the game's own loader,
    // so a change that alters only one of them is noticed.
    EXPECT_EQ(ReadFileBytes(out), original) << s.stream;
    EXPECT_EQ(Bytes(LoadPackScript(pack, s.stream)), original) << s.stream;
  }
}

TEST_F(PackTool, FailuresExitNonZero) {
  std::filesystem::create_directory(dir_.File("src"));
  const std::string pack = MakePack("levels.dat", SampleScripts());
  const std::string noise = dir_.File("noise.dat");
  WriteFileBytes(noise, Pattern(2000, 9));
  // Exit code 2 means the command line itself was not usable: no command, missing arguments or an
  // unknown verb. Code 1 means a well-formed command that could not be carried out.
  const struct {
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {
      {{}, 2},
      {{"levels"}, 2},
      {{"levels", "build", dir_.File("src")}, 2},
      {{"levels", "unknown", pack}, 2},
      {{"levels", "build", dir_.File("src"), "-o", dir_.File("empty.dat")}, 1},  // no scripts
      {{"levels", "build", dir_.File("nowhere"), "-o", dir_.File("x.dat")}, 1},
      {{"levels", "list", noise}, 1},
      {{"levels", "list", dir_.File("missing.dat")}, 1},
      {{"levels", "extract", pack, "LEVEL999", "-o", dir_.File("x.txt")}, 1},
      {{"levels", "extract", noise, "LEVEL103", "-o", dir_.File("x.txt")}, 1},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    EXPECT_EQ(Run(c.args).exitCode, c.exitCode) << joined;
  }
  // A failed command must not leave an output file behind, since a later step could take it for a
  // good result.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("x.txt")));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("empty.dat")));
}

}  // namespace
