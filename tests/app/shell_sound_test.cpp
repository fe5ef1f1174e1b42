// The shell's sounds with the game's own effects on OpenAL Soft's null output: the
// intro's booms, the mission-start jingle, the cheat chimes, the about music, the
// mission music and the world's sound table.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "app/settings.h"
#include "app/shell.h"
#include "app/shell_harness.h"
#include "audio/music.h"
#include "audio/sound_fx.h"
#include "support/temp_dir.h"
#include "world/sound_hooks.h"

using test_support::TempDir;

namespace {

// Runs during static initialisation, before a fixture builds its harness, so the variable is set
// before the sound system opens; the final 1 replaces a value already in the environment. SetUp
// asserts the result.
const bool kNullOutput = setenv("ALSOFT_DRIVERS", "null", 1) == 0;

MenuNode g_menuPage;
MenuNode* const kMainMenu = &g_menuPage;

class ShellSound : public ::testing::Test {
 protected:
  // The first step leaves loading for the intro start, the second enters the intro.
  void SetUp() override {
    ASSERT_TRUE(kNullOutput);
    harness.Run(2);
    ASSERT_EQ(g_GameState, GS_INTRO);
  }
  void ToMenu() {
    // Must be set before the key is handled, because ending the intro makes this page the current
    // menu.
    g_pMainMenu = kMainMenu;
    harness.PostKey(VK_SPACE);
    harness.Run(1);
    ASSERT_EQ(g_pCurrentMenu, kMainMenu);
  }

  // Declared before the harness, which takes its settings path from it; destruction runs in
  // reverse, so the harness is gone before the folder.
  TempDir dir;
  ShellHarness harness{dir.File(kSettingsFileName)};
};

TEST_F(ShellSound, TheWorldReachesTheSoundSystemWhileTheShellRuns) {
  EXPECT_TRUE(g_SoundHooks.soundUp());
  EXPECT_TRUE(g_SoundHooks.soundOn());
  // Starts at -1 so that the 0 expected below proves the hook wrote the copy's index.
  std::int32_t copy = -1;
  EXPECT_TRUE(g_SoundHooks.startLoop3D(SND_HELICOPT, &copy));
  EXPECT_EQ(copy, 0);
  g_SoundHooks.musicSwitched(true);
  EXPECT_TRUE(CdPlaying());
  g_SoundHooks.setMusicVolume(1000);
  EXPECT_EQ(SetCdVolume(1000), 1000);
  g_SoundHooks.musicSwitched(false);
  EXPECT_FALSE(CdPlaying());
  harness.Close();
  EXPECT_FALSE(g_SoundHooks.soundUp());
  EXPECT_FALSE(SoundSystemUp());
}

TEST_F(ShellSound, TheIntroBoomsAsItsCaptionsAndLogoComeIn) {
  harness.Run(1);
  EXPECT_TRUE(SegmentPlaying(SEG_BUM1));
  EXPECT_FALSE(SegmentPlaying(SEG_CANNON1));
  // Nine one-second steps reach the later boom yet stay short of the 15 seconds at which the intro
  // ends.
  harness.stepSeconds = 1.0;
  harness.Run(9);
  EXPECT_TRUE(SegmentPlaying(SEG_CANNON1));
}

TEST_F(ShellSound, TheMissionStartsWithItsJingleAndItsMusic) {
  // Set after the harness has started, since the start loads the settings and would overwrite it.
  g_Settings.cdMusicOn = 1;
  ToMenu();
  BeginMission(0);
  harness.Run(1);
  EXPECT_TRUE(SegmentPlaying(SEG_BEGINLEVEL));
  EXPECT_GE(CdTrackCount(), 1);  // the data folder's music
  EXPECT_TRUE(CdPlaying());
}

TEST_F(ShellSound, NoMusicWhenItIsSwitchedOff) {
  g_Settings.cdMusicOn = 0;
  ToMenu();
  BeginMission(0);
  harness.Run(1);
  EXPECT_FALSE(CdPlaying());
}

TEST_F(ShellSound, WeaponCheatsChimeOnAndOff) {
  ToMenu();
  // Weapon codes work only with a menu open, hence ToMenu; typing the same code again switches the
  // weapons off.
  for (char c : std::string_view("FKALLW")) harness.PostKey(static_cast<WPARAM>(c));
  harness.Run(1);
  EXPECT_TRUE(SegmentPlaying(SEG_CHEATACTIVE));
  EXPECT_FALSE(SegmentPlaying(SEG_CHEATDEACTIVE));
  for (char c : std::string_view("FKALLW")) harness.PostKey(static_cast<WPARAM>(c));
  harness.Run(1);
  EXPECT_TRUE(SegmentPlaying(SEG_CHEATDEACTIVE));
}

TEST_F(ShellSound, TheAboutMusicPlaysWhileTheScreenIsOpen) {
  ToMenu();
  OpenAboutScreen();
  harness.Run(1);
  EXPECT_TRUE(SegmentPlaying(SEG_ABOUT));
  harness.PostKey(VK_SPACE);
  harness.Run(1);
  EXPECT_EQ(g_GameState, GS_PLAY);
  // The sound keeps real time: it runs on to its next beat, fades, then goes.
  for (int frame = 0; frame < 50 && SegmentPlaying(SEG_ABOUT); ++frame) {
    // At most 50 passes of 10 ms or more, so the sound gets about half a second to end.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    harness.Run(1);
  }
  EXPECT_FALSE(SegmentPlaying(SEG_ABOUT));
}

}  // namespace
