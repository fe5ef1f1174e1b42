// The campaign as the Release simulator plays it with the auto-gunner: an episode goes on
// after a won mission with the score kept, and at Novice every mission of every episode is
// won within two tries (seed 1), so a script tuned too hard fails here.
#include <gtest/gtest.h>

#include "support/run_program.h"
#include "tools/sim_json.h"

namespace {

test_support::ProgramRun Campaign(std::vector<std::string> args) {
  args.insert(args.begin(), {FLAKTON_RELEASE_SIM, "--campaign"});
  args.insert(args.end(), {"--gunner", "auto", "--data", FLAKTON_RELEASE_DATA, "--json"});
  return test_support::RunProgram(args);
}

// Episode III at Novice, seed 4: the first mission is won within the 110 s each try has, so
// the second follows and adds to the score; it cannot be won that fast, so its one try
// ends there and the campaign with it.
TEST(Campaign, GoesOnAfterAWinWithTheScoreAndStopsAtAMissionNotWon) {
  const test_support::ProgramRun run = Campaign({"3", "--skill", "1", "--seed", "4", "--seconds", "110", "--tries", "1"});
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out.rfind("{\"episode\": 3, \"skill\": 1, \"seed\": 4, \"missions\": [", 0), 0u) << run.out;
  const std::vector<std::string> entries = test_support::CampaignEntries(run.out);
  ASSERT_EQ(entries.size(), 2u) << run.out;
  EXPECT_NE(entries[0].find("\"mission\": \"LEVEL301\", \"outcome\": \"won\", \"tries\": 1"), std::string::npos);
  EXPECT_EQ(test_support::JsonInteger(entries[0], "buildingsSaved"), 7);
  EXPECT_NE(entries[1].find("\"mission\": \"LEVEL302\", \"outcome\": \"running\", \"tries\": 1, \"time\": 110.00"),
            std::string::npos)
      << entries[1];
  EXPECT_GT(test_support::JsonInteger(entries[0], "score"), 0);
  EXPECT_GT(test_support::JsonInteger(entries[1], "score"), test_support::JsonInteger(entries[0], "score"));
}

class NoviceCampaign : public testing::TestWithParam<int> {};

TEST_P(NoviceCampaign, EveryMissionIsWonWithinTwoTries) {
  const int episode = GetParam();
  const test_support::ProgramRun run =
      Campaign({std::to_string(episode), "--skill", "1", "--seed", "1", "--tries", "2"});
  ASSERT_EQ(run.exitCode, 0);
  const std::vector<std::string> entries = test_support::CampaignEntries(run.out);
  for (const std::string& entry : entries) EXPECT_NE(entry.find("\"outcome\": \"won\""), std::string::npos) << entry;
  EXPECT_EQ(entries.size(), episode == 4 ? 5u : 10u) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Episodes, NoviceCampaign, testing::Values(1, 2, 3, 4),
                         [](const testing::TestParamInfo<int>& info) { return "Episode" + std::to_string(info.param); });

}  // namespace
