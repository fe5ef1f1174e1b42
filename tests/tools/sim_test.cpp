// flakton-sim: bad arguments and missing missions end with one line and exit 2; the same
// arguments give the same bytes; a campaign goes on after a win and puts the score back
// for a retry.
#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/temp_dir.h"
#include "tools/sim_json.h"

namespace {

std::vector<std::string> Sim(std::vector<std::string> args) {
  args.insert(args.begin(), FLAKTON_SIM);
  return args;
}

TEST(Sim, RefusesBadArgumentsWithExitTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--mission", "LEVEL101", "--script", "x.txt"},
      {"--mission", "LEVEL111"},
      {"--mission", "LEVEL101", "--skill", "4"},
      {"--mission", "LEVEL101", "--dt", "0"},
      {"--mission", "LEVEL101", "--gunner", "smart"},
      {"--mission", "LEVEL101", "--gun", "10"},
      {"--mission", "LEVEL101", "--seed", "-1"},
      {"--mission", "LEVEL101", "--bogus"},
      {"--script", "/nonexistent/script.txt"},
      {"--mission", "LEVEL101", "--data", FLAKTON_DATA, "--gun", "9"},  // the mission offers guns 1 and 2
      {"--campaign", "5"},
      {"--campaign", "1.5"},
      {"--campaign", "1", "--mission", "LEVEL101"},
      {"--campaign", "1", "--gun", "1"},
      {"--campaign", "1", "--nuke-at", "5"},
      {"--campaign", "1", "--tries", "0"},
      {"--mission", "LEVEL101", "--tries", "2"},
  };
  for (const auto& args : cases) {
    const test_support::ProgramRun run = test_support::RunProgram(Sim(args));
    EXPECT_EQ(run.exitCode, 2) << (args.empty() ? "no arguments" : args.back());
    EXPECT_TRUE(run.out.empty());
  }
}

TEST(Sim, TheSameSeedGivesTheSameBytes) {
  const std::vector<std::string> args = {"--mission", "LEVEL101", "--data", FLAKTON_DATA, "--seconds", "25",
                                         "--gunner", "auto", "--json", "--seed", "3", "--nuke-at", "6"};
  const test_support::ProgramRun first = test_support::RunProgram(Sim(args));
  const test_support::ProgramRun second = test_support::RunProgram(Sim(args));
  ASSERT_EQ(first.exitCode, 0);
  EXPECT_EQ(first.out, second.out);
  EXPECT_NE(first.out.find("\"outcome\": "), std::string::npos);
  EXPECT_NE(first.out.find("\"type\": \"release\""), std::string::npos);
  EXPECT_NE(first.out.find("\"type\": \"destroyed\""), std::string::npos);
  EXPECT_NE(first.out.find("\"seed\": 3"), std::string::npos);
}

// Every try of a mission not won starts from the score the mission began with. Tries of
// 2 s score nothing but the level bonus of the end screen (1000 for the first mission), so
// after two tries the score is still 1000, not 2000.
TEST(SimCampaign, ARetryPutsTheScoreBack) {
  const test_support::ProgramRun run = test_support::RunProgram(
      Sim({"--campaign", "1", "--seed", "3", "--seconds", "2", "--tries", "2", "--gunner", "auto", "--data",
           FLAKTON_DATA, "--json"}));
  ASSERT_EQ(run.exitCode, 0);
  const std::vector<std::string> entries = test_support::CampaignEntries(run.out);
  ASSERT_EQ(entries.size(), 1u) << run.out;
  EXPECT_NE(entries[0].find("\"mission\": \"LEVEL101\", \"outcome\": \"running\", \"tries\": 2, \"time\": 2.00"),
            std::string::npos)
      << entries[0];
  EXPECT_EQ(test_support::JsonInteger(entries[0], "score"), 1000);
  EXPECT_EQ(test_support::JsonInteger(entries[0], "buildingsSaved"), 7);
}

}  // namespace
