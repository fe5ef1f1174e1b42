// The menus' setting commands change the player's settings, and the settings file written
// at shutdown holds them.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "app/settings.h"
#include "app/shell_local.h"
#include "support/temp_dir.h"
#include "world/input_values.h"

namespace {

using test_support::ReadFileBytes;
using test_support::TempDir;

// One press on one menu item, and the 32-bit word it must leave in the settings file.
struct SettingCase {
  const char* name;
  int menu;      // the command of the menu holding the item
  int item;      // the item's command
  MenuFlags flags;
  std::size_t offset;  // in the settings file
  std::uint32_t expected;
};

// Floats are compared bit for bit, so a step that rounds differently fails even when the value is
// very close.
std::uint32_t FloatBits(float v) { return std::bit_cast<std::uint32_t>(v); }

class MenuSettings : public ::testing::TestWithParam<SettingCase> {
 protected:
  void SetUp() override {
    // g_Settings is global and outlives a test: without the reset, a volume step would start from
    // what the previous case left.
    g_Settings = {};
    g_Settings.fullScreen = 0;
    ConnectShellMenus();
  }
  // googletest runs this even after an ASSERT in the test body fails, so a failing case does not
  // leave the menus connected.
  void TearDown() override { DisconnectShellMenus(); }
  TempDir dir;
};

TEST_P(MenuSettings, CommandIsWrittenToTheSettingsFile) {
  const SettingCase& c = GetParam();
  MenuNode* menu = MainMenuItem(c.menu);
  ASSERT_NE(menu, nullptr);
  g_pCurrentMenu = menu;
  for (int i = 0; i < menu->ChildCount(); ++i)
    if (menu->Child(i)->command == c.item) menu->selected = i;
  // When no child has the command, the loop leaves the old selection; this stops the press from
  // going to another item.
  ASSERT_EQ(menu->Child(menu->selected)->command, c.item);
  g_InputValues.menu = c.flags;
  UpdateMenu();
  const std::string path = dir.File(kSettingsFileName);
  ASSERT_EQ(SaveSettings(path), S_OK);
  const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  // The size is checked before the copy, which takes 4 bytes at an offset of up to 64 and so needs
  // at least 68.
  ASSERT_EQ(bytes.size(), kSettingsFileSize);
  std::uint32_t value;
  std::memcpy(&value, bytes.data() + c.offset, 4);
  EXPECT_EQ(value, c.expected);
}

// Signed values are given as their unsigned bits: -500 is expected as 0xFFFFFE0C. The expected
// numbers are results of one step from the default settings, so changing a default or a step size
// changes them too.
INSTANTIATE_TEST_SUITE_P(
    Commands, MenuSettings,
    ::testing::Values(
        SettingCase{"SoundOff", 8, 25, {.select = 1}, 12, 0},
        SettingCase{"SoundVolumeDown", 8, 56, {.left = 1}, 16, std::uint32_t(-500)},
        SettingCase{"CdMusicOn", 8, 26, {.select = 1}, 20, 1},
        SettingCase{"MusicVolumeUp", 8, 57, {.right = 1}, 24, 32767 + 6553},
        SettingCase{"TrackOrderOneByOne", 8, 58, {.select = 1}, 28, 0},
        SettingCase{"SkillNovice", 2, 55, {.select = 1}, 32, 1},
        SettingCase{"MouseSensitivityUp", 10, 59, {.right = 1}, 48, FloatBits(6.0f)},
        SettingCase{"MouseInvertOn", 10, 31, {.select = 1}, 52, FloatBits(1.0f)},
        SettingCase{"JoystickStronger", 10, 67, {.right = 1}, 56, FloatBits(0.15f)},
        SettingCase{"ForceFeedbackOff", 10, 68, {.select = 1}, 60, 0},
        SettingCase{"JoystickInvertOff", 10, 69, {.select = 1}, 64, FloatBits(-1.0f)},
        SettingCase{"ColourDepth16InAWindow", 9, 54, {.select = 1}, 4, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
