/*
 * Checks where a mission's script comes from and what loading it does to the game state. Some
 * missions are built into the program; other scripts are looked up by stream name in "levels.dat"
 * in the current folder. The fixture therefore moves into a scratch folder, each test writes its
 * pack there, and only then looks up or loads a mission. Both calls return 1 for a built-in
 * mission and 0 otherwise, even when the pack has no such stream. Loading fills the global mission
 * record and the display lists, which the fixture clears afterwards.
 */
#include "mission/catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mission/mission.h"
#include "mission/pack.h"
#include "support/temp_dir.h"
#include "world/enemy/enemy.h"
#include "world/objects.h"

using test_support::TempDir;

namespace {

// Reads the script from the source tree. FLAK_SOURCE_DIR has to be an absolute path, because the
// fixture has already changed the current folder.
std::string ShippedScript(const std::string& name) {
  return test_support::ReadFileText(std::string(FLAK_SOURCE_DIR) + "/data/missions/" + name + ".txt");
}

// Runs the test inside a scratch folder, so "levels.dat" means the pack the test wrote.
class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    before_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  // The old folder is restored first, while dir_ still exists, so later tests don't start inside a
  // scratch folder that belongs to this one.
  void TearDown() override {
    std::filesystem::current_path(before_);
    ClearDisplayLists();
    FreeMission();
  }
  // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
  void WritePack(const std::vector<PackScript>& scripts) {
    ASSERT_EQ(BuildLevelPack("levels.dat", scripts), S_OK);
  }

  TempDir dir_;
  std::filesystem::path before_;
  EnemyMaker maker;
};

}  // namespace

TEST(MissionCatalogue, ScriptNamesAndEpisodeShapes) {
  EXPECT_EQ(MissionScriptName(1, 2), "LEVEL102");
  EXPECT_EQ(MissionScriptName(4, 1), "LEVEL401");
  EXPECT_EQ(MissionScriptName(3, 10), "LEVEL310");
  struct Case {
    int episode, mission;
    bool builtIn, last;
  } cases[] = {
      {1, 1, true, false},  {1, 2, true, false},  {1, 3, false, false}, {1, 10, false, true},
      {2, 10, false, true}, {3, 2, true, false},  {4, 1, true, false},  {4, 2, false, false},
      {4, 5, false, true},  {4, 10, false, false}, {0, 1, false, false}, {5, 1, false, false},
  };
  // Episode 4 ends with mission 5 where episodes 1 and 2 end with 10, so (4, 10) is not a last
  // mission. Episodes 0 and 5 match neither question.
  for (const Case& c : cases) {
    SCOPED_TRACE(MissionScriptName(c.episode, c.mission));
    EXPECT_EQ(IsBuiltInMission(c.episode, c.mission), c.builtIn);
    EXPECT_EQ(IsLastMissionOfEpisode(c.episode, c.mission), c.last);
  }
}

TEST_F(CatalogueTest, BuiltInMissionsComeFromTheProgramEvenWithAPackPresent) {
  WritePack({{"LEVEL102", "from the pack"}, {"LEVEL401", "from the pack"}});
  for (const char* name : {"LEVEL101", "LEVEL102", "LEVEL201", "LEVEL202", "LEVEL301", "LEVEL302", "LEVEL401"}) {
    SCOPED_TRACE(name);
    // Picks the digits out of names such as LEVEL102: index 5 is the episode, index 7 the last
    // digit of the mission. This works only for missions below 10.
    const int episode = name[5] - '0', mission = name[7] - '0';
    std::string script;
    EXPECT_EQ(FindMissionScript(episode, mission, script), 1);
    EXPECT_EQ(script, ShippedScript(name));
    EXPECT_FALSE(script.empty());
  }
}

TEST_F(CatalogueTest, LaterMissionsComeFromThePack) {
  WritePack({{"LEVEL103", "mission three"}, {"LEVEL402", "xmas two"}});
  std::string script;
  EXPECT_EQ(FindMissionScript(1, 3, script), 0);
  EXPECT_EQ(script, "mission three");
  EXPECT_EQ(FindMissionScript(4, 2, script), 0);
  EXPECT_EQ(script, "xmas two");
  // A stream the pack lacks gives an empty script.
  EXPECT_EQ(FindMissionScript(2, 7, script), 0);
  // The string still held "xmas two" from the lookup before, so this also shows that a missing
  // stream clears the output.
  EXPECT_EQ(script, "");
}

TEST_F(CatalogueTest, LoadingParsesTheScriptOnceAndAnEmptyOneClearsOnlyWhatItMust) {
  WritePack({{"LEVEL105", "globalmovement { 1 2 3 }\nbonusscores { 700 }\n"}});
  // The fixture does not prepare the lists, so the test creates the stubs itself before loading.
  ClearDisplayLists();
  CreateListStubs();
  EXPECT_EQ(LoadMission(1, 5, SKILL_PRO, maker), 0);
  EXPECT_EQ(g_MissionInfo.globalMovementOn, 1);
  EXPECT_EQ(g_MissionInfo.bonusScore, 700);

  // No such stream: an empty parse turns global movement off and the bonus to 0.
  EXPECT_EQ(LoadMission(1, 6, SKILL_PRO, maker), 0);
  EXPECT_EQ(g_MissionInfo.globalMovementOn, 0);
  EXPECT_EQ(g_MissionInfo.bonusScore, 0);

  EXPECT_EQ(LoadMission(1, 1, SKILL_PRO, maker), 1);
  EXPECT_GT(g_MissionInfo.enemyTotal, 0);
}
