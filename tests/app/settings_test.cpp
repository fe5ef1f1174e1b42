#include "app/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "support/temp_dir.h"

namespace {

using test_support::ReadFileBytes;
using test_support::TempDir;
using test_support::WriteFileBytes;

// The seventeen values in file order, as doubles, so whole records compare in one go.
std::array<double, 17> Values(const Settings& s) {
  return {double(s.fullScreen),       double(s.colorDepth),       double(s.displayMode),
          double(s.soundOn),          double(s.soundVolume),      double(s.cdMusicOn),
          double(s.musicVolume),      double(s.randomTrackOrder), double(s.menuSkill),
          double(s.showFrameRate),    double(s.showMakerCaption), double(s.refreshRate),
          double(s.mouseSensitivity), double(s.mouseInvert),      double(s.joystickSensitivity),
          double(s.forceFeedbackOn),  double(s.joystickInvert)};
}

// A record unlike the start values in every field.
Settings Stored() {
  Settings s;
  s.fullScreen = 0;
  s.colorDepth = 0;
  s.displayMode = 4;
  s.soundOn = 0;
  s.soundVolume = -2500;
  s.cdMusicOn = 1;
  s.musicVolume = 65535;
  s.randomTrackOrder = 0;
  s.menuSkill = 3;
  s.showFrameRate = 1;
  s.showMakerCaption = 0;
  s.refreshRate = 85;
  s.mouseSensitivity = 12.0f;
  s.mouseInvert = 1.0f;
  s.joystickSensitivity = 0.4f;
  s.forceFeedbackOn = 0;
  s.joystickInvert = -1.0f;
  return s;
}

void PutWord(std::vector<unsigned char>& bytes, std::size_t offset, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint32_t Word(const std::vector<unsigned char>& bytes, std::size_t offset) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t{bytes[offset + i]} << (8 * i);
  return v;
}

// The 68 bytes of Stored(), built by hand so the layout is checked, not assumed.
std::vector<unsigned char> StoredFile() {
  const Settings s = Stored();
  std::vector<unsigned char> bytes(68);
  const std::array<double, 17> v = Values(s);
  for (std::size_t i = 0; i < v.size(); ++i) {
    const bool isFloat = i == 12 || i == 13 || i == 14 || i == 16;
    PutWord(bytes, 4 * i,
            isFloat ? std::bit_cast<std::uint32_t>(static_cast<float>(v[i]))
                    : static_cast<std::uint32_t>(static_cast<std::int32_t>(v[i])));
  }
  return bytes;
}

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    g_Settings = {};
  }
  TempDir dir;
  const std::string path = dir.File(kSettingsFileName);
};

}  // namespace

TEST_F(SettingsFile, NoFileKeepsTheStartValuesAndSavingWrites68Bytes) {
  EXPECT_EQ(LoadSettings(path), S_FALSE);
  EXPECT_EQ(Values(g_Settings), Values(Settings{}));
  // Full screen, 32-bit, mode 1, sound on, CD music off, skill Pro, mouse 5.0.
  EXPECT_EQ(g_Settings.fullScreen, 1);
  EXPECT_EQ(g_Settings.colorDepth, 1);
  EXPECT_EQ(g_Settings.displayMode, 1);
  EXPECT_EQ(g_Settings.soundOn, 1);
  EXPECT_EQ(g_Settings.cdMusicOn, 0);
  EXPECT_EQ(g_Settings.menuSkill, 2);
  EXPECT_EQ(g_Settings.mouseSensitivity, 5.0f);

  ASSERT_EQ(SaveSettings(path), S_OK);
  EXPECT_EQ(ReadFileBytes(path).size(), 68u);
  EXPECT_FALSE(std::filesystem::exists(path + ".new"));
}

TEST_F(SettingsFile, SavedBytesFollowTheLayoutAndReadBack) {
  g_Settings = Stored();
  ASSERT_EQ(SaveSettings(path), S_OK);
  EXPECT_EQ(ReadFileBytes(path), StoredFile());
  g_Settings = {};
  EXPECT_EQ(LoadSettings(path), S_OK);
  EXPECT_EQ(Values(g_Settings), Values(Stored()));
}

// A file that ends early: what it holds is taken, missing values up to the refresh rate
// stay as they were, later ones take their defaults. A value cut in the middle counts as
// missing.
TEST_F(SettingsFile, ShortFilesTakeWhatTheyHold) {
  const Settings start, stored = Stored();
  for (std::size_t size : {0u, 2u, 20u, 46u, 48u, 50u, 52u, 56u, 60u, 64u, 66u, 68u}) {
    SCOPED_TRACE(size);
    std::vector<unsigned char> bytes = StoredFile();
    bytes.resize(size);
    WriteFileBytes(path, bytes);
    g_Settings = {};
    ASSERT_EQ(LoadSettings(path), S_OK);

    std::array<double, 17> expected = Values(start);
    const std::array<double, 17> held = Values(stored);
    for (std::size_t i = 0; i < expected.size(); ++i)
      if (4 * (i + 1) <= size) expected[i] = held[i];
    if (size < 52) expected[12] = 10.0;  // mouse sensitivity
    // The later defaults equal the start values, except the mouse sensitivity.
    EXPECT_EQ(Values(g_Settings), expected);
  }
}

TEST_F(SettingsFile, FileOfTheOlderLayout) {
  std::vector<unsigned char> bytes = StoredFile();
  bytes.resize(48);
  WriteFileBytes(path, bytes);
  g_Settings = Stored();  // whatever the program held before does not leak through
  ASSERT_EQ(LoadSettings(path), S_OK);
  EXPECT_EQ(g_Settings.refreshRate, 85);
  EXPECT_EQ(g_Settings.mouseSensitivity, 10.0f);
  EXPECT_EQ(g_Settings.mouseInvert, -1.0f);
  EXPECT_EQ(g_Settings.joystickSensitivity, 0.2f);
  EXPECT_EQ(g_Settings.forceFeedbackOn, 1);
  EXPECT_EQ(g_Settings.joystickInvert, 1.0f);
}

TEST_F(SettingsFile, MouseSensitivityBelowFiveReadsAsTen) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float stored, expected;
  } cases[] = {{3.0f, 10.0f}, {4.99f, 10.0f}, {-7.0f, 10.0f}, {0.0f, 10.0f},
               {nan, 10.0f},  {5.0f, 5.0f},   {17.0f, 17.0f}, {9.5f, 9.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    std::vector<unsigned char> bytes = StoredFile();
    PutWord(bytes, 48, std::bit_cast<std::uint32_t>(c.stored));
    WriteFileBytes(path, bytes);
    ASSERT_EQ(LoadSettings(path), S_OK);
    EXPECT_EQ(g_Settings.mouseSensitivity, c.expected);
  }
}

// Values the game uses as indices or hands to devices are clamped into the menus' ranges
// when read; the mouse sensitivity keeps its own rule for low values (above).
TEST_F(SettingsFile, ValuesOutsideTheMenusRangesAreClampedWhenRead) {
  const auto asInt = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
  const auto asFloat = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    std::size_t offset;
    std::uint32_t stored;
    double expected;
  } cases[] = {
      {4, asInt(7), 1},          {4, asInt(-3), 0},            // colour depth
      {8, asInt(99), 5},         {8, asInt(-1), 0},            // display mode
      {16, asInt(100), 0},       {16, asInt(INT32_MIN), -5000}, // sound volume
      {24, asInt(-1), 0},        {24, asInt(70000), 65535},    // music volume
      {32, asInt(0), 1},         {32, asInt(9), 3},            // skill
      {48, asFloat(1e30f), 17},  {48, asFloat(inf), 17},       // mouse sensitivity
      {56, asFloat(0.0f), 0.05f}, {56, asFloat(7.0f), 0.5f},   // joystick sensitivity
      {56, asFloat(-inf), 0.05f}, {56, asFloat(nan), 0.2f},
      {44, asInt(-5), -5},                                      // the refresh rate is the display's to judge
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << " word " << c.stored);
    std::vector<unsigned char> bytes = StoredFile();
    PutWord(bytes, c.offset, c.stored);
    test_support::WriteFileBytes(path, bytes);
    ASSERT_EQ(LoadSettings(path), S_OK);
    EXPECT_EQ(Values(g_Settings)[c.offset / 4], static_cast<double>(static_cast<float>(c.expected)));
  }
}

// Whatever 68 bytes a file holds, every clamped value reads inside its range.
TEST_F(SettingsFile, NonsenseNeverReadsOutOfRange) {
  std::uint32_t x = 2024;
  for (int round = 0; round < 200; ++round) {
    std::vector<unsigned char> bytes(68);
    for (unsigned char& b : bytes) {
      x = x * 1103515245u + 12345u;
      b = static_cast<unsigned char>(x >> 16);
    }
    test_support::WriteFileBytes(path, bytes);
    g_Settings = {};
    ASSERT_EQ(LoadSettings(path), S_OK);
    const Settings& s = g_Settings;
    EXPECT_TRUE(s.colorDepth >= 0 && s.colorDepth <= 1) << s.colorDepth;
    EXPECT_TRUE(s.displayMode >= 0 && s.displayMode <= 5) << s.displayMode;
    EXPECT_TRUE(s.soundVolume >= -5000 && s.soundVolume <= 0) << s.soundVolume;
    EXPECT_TRUE(s.musicVolume >= 0 && s.musicVolume <= 65535) << s.musicVolume;
    EXPECT_TRUE(s.menuSkill >= 1 && s.menuSkill <= 3) << s.menuSkill;
    EXPECT_TRUE(s.mouseSensitivity >= 5.0f && s.mouseSensitivity <= 17.0f) << s.mouseSensitivity;
    EXPECT_TRUE(s.joystickSensitivity >= 0.05f && s.joystickSensitivity <= 0.5f) << s.joystickSensitivity;
  }
}

// A settings file that is a link is read and written through it, and stays a link; one
// that is a pipe is neither read nor replaced; a new file left by a cut-off save goes.
TEST_F(SettingsFile, LinksPipesAndLeftoversUnderTheName) {
  const std::string target = dir.File("kept/FlaktonSetting.dat");
  std::filesystem::create_directory(dir.File("kept"));
  test_support::WriteFileBytes(target, StoredFile());
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
  ASSERT_EQ(LoadSettings(path), S_OK);
  EXPECT_EQ(Values(g_Settings), Values(Stored()));
  g_Settings.displayMode = 2;
  ASSERT_EQ(SaveSettings(path), S_OK);
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_EQ(test_support::ReadFileBytes(target)[8], 2);

  std::filesystem::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  g_Settings = {};
  EXPECT_EQ(LoadSettings(path), S_FALSE);
  std::string problem;
  EXPECT_LT(SaveSettings(path, &problem), 0);
  EXPECT_EQ(problem, "cannot write " + path + ": it is a pipe that no program reads from");
  EXPECT_EQ(std::filesystem::status(path).type(), std::filesystem::file_type::fifo);

  std::filesystem::remove(path);
  test_support::WriteFileBytes(path + ".new", std::vector<std::uint8_t>{1, 2, 3});
  ASSERT_EQ(SaveSettings(path), S_OK);
  EXPECT_FALSE(std::filesystem::exists(path + ".new"));
  EXPECT_EQ(test_support::ReadFileBytes(path).size(), 68u);
}

TEST_F(SettingsFile, SavingKeepsTheTailOfALongerFile) {
  // Larger than one copy chunk, so the tail is copied in several pieces.
  std::vector<unsigned char> bytes = StoredFile();
  for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<unsigned char>(i * 7 + 3));
  WriteFileBytes(path, bytes);
  g_Settings = {};
  g_Settings.refreshRate = 60;
  ASSERT_EQ(SaveSettings(path), S_OK);

  const std::vector<unsigned char> saved = ReadFileBytes(path);
  ASSERT_EQ(saved.size(), bytes.size());
  EXPECT_EQ(Word(saved, 44), 60u);
  EXPECT_EQ(Word(saved, 0), 1u);
  EXPECT_TRUE(std::equal(saved.begin() + 68, saved.end(), bytes.begin() + 68));
}

TEST_F(SettingsFile, SavingAShortFileMakesItWhole) {
  std::vector<unsigned char> bytes = StoredFile();
  bytes.resize(48);
  WriteFileBytes(path, bytes);
  ASSERT_EQ(SaveSettings(path), S_OK);
  EXPECT_EQ(ReadFileBytes(path).size(), 68u);
}

TEST_F(SettingsFile, FailedSaveLeavesNothingBehind) {
  // The name is taken by a folder: it cannot be replaced, and it stays as it was.
  std::filesystem::create_directory(path);
  EXPECT_LT(SaveSettings(path), 0);
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_FALSE(std::filesystem::exists(path + ".new"));
  // A folder is not a settings file either: the start values stay.
  g_Settings.displayMode = 3;
  EXPECT_EQ(LoadSettings(path), S_FALSE);
  EXPECT_EQ(g_Settings.displayMode, 3);

  EXPECT_LT(SaveSettings(dir.File("missing/FlaktonSetting.dat")), 0);
}

TEST_F(SettingsFile, ReadOnlyFileIsReadAndLeftAlone) {
  WriteFileBytes(path, StoredFile());
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  ASSERT_EQ(LoadSettings(path), S_OK);
  EXPECT_EQ(Values(g_Settings), Values(Stored()));
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  g_Settings = {};
  EXPECT_LT(SaveSettings(path), 0);
  EXPECT_EQ(ReadFileBytes(path), StoredFile());
}

TEST(CommandLine, SwitchesOverTheStartValues) {
  const struct {
    const char* text;
    int displayMode, colorDepth, refreshRate;
  } cases[] = {
      {"", 1, 1, 0},
      {"m2 b16 r75", 2, 0, 75},
      {"b32", 1, 1, 0},
      {"b16 b24", 1, 0, 0},      // b24 changes nothing
      {"b16 b32", 1, 1, 0},      // later wins
      {"m0", 0, 1, 0},
      {"m9", 9, 1, 0},
      {"m34", 3, 1, 0},          // one digit only
      {"mx m", 1, 1, 0},         // no digit, no change
      {"mm5", 5, 1, 0},          // the scan goes on with the character after m
      {"m2 m7", 7, 1, 0},
      {"r60x", 1, 1, 60},        // leading digits
      {"rx60", 1, 1, 0},
      {"r75 r60", 1, 1, 60},
      {"r75 r", 1, 1, 0},        // a bare r reads as 0
      {"r75m2", 1, 1, 75},       // r takes the whole word
      {"r75\tm2", 2, 1, 75},
      {"r99999999999999", 1, 1, 2147483647},
      {"xm5y hib1", 5, 0, 0},    // inside other words
      {"r85 --mirror", 1, 1, 0}, // the r of "mirror" wins
      {"M2 B16 R75", 1, 1, 0},   // lower case only
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    g_Settings = {};
    ParseCommandLine(c.text);
    EXPECT_EQ(g_Settings.displayMode, c.displayMode);
    EXPECT_EQ(g_Settings.colorDepth, c.colorDepth);
    EXPECT_EQ(g_Settings.refreshRate, c.refreshRate);
    EXPECT_EQ(g_Settings.fullScreen, 1);
  }
}
