// The long switches of a run, and the lines a demo run and --stats print.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "app/demo.h"
#include "app/settings.h"
#include "app/shell_harness.h"
#include "support/temp_dir.h"
#include "world/guns.h"

namespace {

RunOptions Parse(std::vector<std::string_view> args, std::string* commandLine = nullptr,
                 bool* ok = nullptr, std::string* error = nullptr) {
  RunOptions options;
  std::string line, why;
  const bool parsed = ParseRunOptions(args, options, line, why);
  if (commandLine) *commandLine = line;
  if (ok) *ok = parsed;
  if (error) *error = why;
  return options;
}

}  // namespace

TEST(RunOptions, TakesTheLongSwitchesOutAndLeavesTheLetterSwitches) {
  std::string commandLine;
  bool ok = false;
  const RunOptions o = Parse({"m2", "--demo", "LEVEL203", "--seconds", "12.5", "--seed", "77", "--shot",
                              "1.5:frame.png", "b16", "--view", "3", "--shot", "3:/tmp/m3b16.png", "--stats"},
                             &commandLine, &ok);
  ASSERT_TRUE(ok);
  // The shot's file name never reaches the letter switches (its m3 and b1 would set the mode).
  EXPECT_EQ(commandLine, "m2 b16");
  EXPECT_TRUE(o.demo);
  EXPECT_EQ(o.demoEpisode, 2);
  EXPECT_EQ(o.demoMission, 3);
  EXPECT_DOUBLE_EQ(o.demoSeconds, 12.5);
  EXPECT_TRUE(o.seeded);
  EXPECT_EQ(o.seed, 77u);
  ASSERT_EQ(o.shots.size(), 2u);
  EXPECT_DOUBLE_EQ(o.shots[0].seconds, 1.5);
  EXPECT_EQ(o.shots[0].file, "frame.png");
  EXPECT_EQ(o.shots[1].file, "/tmp/m3b16.png");
  EXPECT_TRUE(o.stats);
  EXPECT_FALSE(o.unpaced);
  EXPECT_EQ(o.demoView, 2);  // the third view, beside the gun

  const RunOptions plain = Parse({"m1", "--no-pacing"}, &commandLine, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(commandLine, "m1");
  EXPECT_TRUE(plain.unpaced);
  EXPECT_FALSE(plain.demo);
  EXPECT_DOUBLE_EQ(plain.demoSeconds, 60.0);  // the default
  EXPECT_EQ(plain.demoView, 0);                // the gun sight
}

TEST(RunOptions, RefusesWhatItCannotRead) {
  const struct {
    std::vector<std::string_view> args;
    const char* says;
  } cases[] = {
      {{"--demo"}, "--demo needs a value"},
      {{"--demo", "LEVEL111"}, "--demo: no mission LEVEL111"},   // episode 1 has 10
      {{"--demo", "LEVEL406"}, "--demo: no mission LEVEL406"},   // the Xmas pack has 5
      {{"--demo", "LEVEL501"}, "--demo: no mission LEVEL501"},
      {{"--demo", "LEVEL10"}, "--demo: no mission LEVEL10"},
      {{"--demo", "level101"}, "--demo: no mission level101"},
      {{"--demo", "LEVEL101", "--seconds", "0"}, "--seconds: not a number of seconds: 0"},
      {{"--demo", "LEVEL101", "--seconds", "5s"}, "--seconds: not a number of seconds: 5s"},
      {{"--demo", "LEVEL101", "--seconds", "nan"}, "--seconds: not a number of seconds: nan"},
      {{"--demo", "LEVEL101", "--seed", "-1"}, "--seed: not a number"},
      {{"--demo", "LEVEL101", "--seed", "4294967296"}, "--seed: not a number"},
      {{"--demo", "LEVEL101", "--shot", "shot.png"}, "--shot: not TIME:FILE: shot.png"},
      {{"--demo", "LEVEL101", "--shot", "2:"}, "--shot: not TIME:FILE: 2:"},
      {{"--demo", "LEVEL101", "--shot", "-1:a.png"}, "--shot: not TIME:FILE: -1:a.png"},
      {{"--demo", "LEVEL101", "--view", "0"}, "--view: not 1, 2 or 3: 0"},
      {{"--demo", "LEVEL101", "--view", "4"}, "--view: not 1, 2 or 3: 4"},
      {{"--demo", "LEVEL101", "--view"}, "--view needs a value"},
      {{"--view", "2"}, "--view belongs to a demo run"},
      {{"--seconds", "5"}, "--seconds belongs to a demo run"},
      {{"--shot", "1:a.png"}, "--shot belongs to a demo run"},
  };
  for (const auto& c : cases) {
    bool ok = true;
    std::string error;
    Parse(c.args, nullptr, &ok, &error);
    EXPECT_FALSE(ok) << c.says;
    EXPECT_EQ(error.rfind(c.says, 0), 0u) << error;
  }
}

TEST(FrameRates, AverageSlowestFrameAndSlowestPercent) {
  // 198 frames of 10 ms, one of 50 ms and one of 100 ms: 2.13 s.
  std::vector<double> frames(198, 0.010);
  frames.insert(frames.begin() + 50, 0.050);
  frames.push_back(0.100);
  const FrameRateSummary s = SummariseFrameTimes(frames, 2.13);
  EXPECT_EQ(s.frames, 200u);
  EXPECT_NEAR(s.average, 200 / 2.13, 1e-9);
  EXPECT_NEAR(s.minimum, 10.0, 1e-9);
  EXPECT_NEAR(s.low1, 2 / 0.150, 1e-9);  // the slowest two frames of two hundred

  // Fewer than a hundred frames: the slowest one is the slowest percent.
  const std::vector<double> few = {0.02, 0.04};
  EXPECT_NEAR(SummariseFrameTimes(few, 0.06).low1, 25.0, 1e-9);
  EXPECT_EQ(SummariseFrameTimes({}, 0).average, 0.0);
}

TEST(FrameRates, TheDemoAndStatsLines) {
  FrameRateSummary s;
  s.frames = 1234;
  s.seconds = 10.004;
  s.average = 123.35;
  s.minimum = 31.96;
  s.low1 = 58.04;
  EXPECT_EQ(FormatDemoLine(s, 97.26), "frames 1234 seconds 10.00 fps 123.3 min 32.0 p1 58.0 rss 97.3\n");

  DeviceCounters c;
  c.frames = 4;
  c.drawCalls = 10;
  c.stateChanges = 401;
  c.primitives = 12004;
  EXPECT_EQ(FormatStatsLine(c),
            "stats frames 4 draw calls per frame 2.5 state changes per frame 100.2 primitives per frame 3001\n");
  EXPECT_EQ(FormatStatsLine({}),
            "stats frames 0 draw calls per frame 0.0 state changes per frame 0.0 primitives per frame 0\n");
}

// The demo starts its mission at once, at the title card, without the intro or the menu,
// watched through the view it was given, and a key from the player ends it through the normal shutdown instead of reaching the
// game.
TEST(DemoRun, StartsAtTheMissionTitleAndAKeyEndsIt) {
  test_support::TempDir dir;
  g_RunOptions = {};
  g_RunOptions.demo = true;
  g_RunOptions.demoEpisode = 2;
  g_RunOptions.demoMission = 4;
  g_RunOptions.demoView = 1;
  {
    ShellHarness h(dir.File(kSettingsFileName));
    StartDemo(h.window());
    EXPECT_TRUE(DemoRunning());
    EXPECT_EQ(g_GameState, GS_MISSION_START);
    EXPECT_EQ(g_Campaign.episode, 2);
    EXPECT_EQ(g_Campaign.mission, 4);
    EXPECT_EQ(g_pCurrentMenu, nullptr);
    EXPECT_EQ(g_Gun.viewIndex, 1);
    h.Run(3);
    EXPECT_EQ(g_GameState, GS_MISSION_TITLE);
    h.PostKey(VK_SPACE);
    h.Run(3);
    EXPECT_TRUE(h.finished());
    EXPECT_EQ(h.exitCode(), 0);
    EXPECT_FALSE(DemoRunning());
    EXPECT_EQ(g_GameState, GS_MISSION_TITLE);  // the key went nowhere else
  }
  g_RunOptions = {};
  g_Gun.viewIndex = 0;
}
