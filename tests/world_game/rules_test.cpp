// The rules: crush chains, the end bonuses, the end of a mission, releases and retries.
#include "game_fixture.h"

namespace {

using game_fixture::g_now;
using game_fixture::Game;
using game_fixture::ScriptParts;

// Checks how kills, losses, shots and time turn into score, mission outcome, releases and radio
// messages. Some tests raise events by calling g_RuleEvents directly, while others step whole
// frames and let the game raise them; CheckMissionEnd then gives the outcome. Tests set the
// campaign score after Start, because a start can put an older score back. The g_GameEventLog
// callbacks capture nothing and write to static vectors, so the tests using them clear the vector
// first and reset the log at the end.
struct ChainCase {
  int skill;
  std::vector<double> kills;  // app times
  std::vector<int> results;   // crush results in order
  std::int32_t score;
};

TEST_F(Game, CrushChainsEarnByTheirTimes) {
  // Times count from the first kill of a chain, not from the previous one. In the second row 10 -
  // 1 = 9 s gives result 1 and 13 - 1 = 12 s gives result 5. The first row shows that result 1
  // earns 1000, so the total of 3000 leaves 2000 for result 5.
  const ChainCase cases[] = {
      {SKILL_PRO, {1, 11}, {1}, 1000},               // exactly 10 s still earns result 1
      {SKILL_PRO, {1, 10, 13}, {1, 5}, 3000},        // 9 s, then 12 s after the first
      {SKILL_PRO, {1, 32, 33, 35}, {1}, 1000},       // 31 s earns nothing; a new chain starts
      {SKILL_NOVICE, {1, 21}, {2}, 300},             // the Novice row
      {SKILL_ACE, {1, 5, 31}, {1, 6}, 2000},         // Ace plays the Pro row; 30 s is still in
  };
  static std::vector<int> results;
  g_GameEventLog.crushBonus = [](std::int32_t result, std::int32_t) { results.push_back(result); };
  for (const ChainCase& c : cases) {
    Start();
    g_Campaign.score = 0;
    g_Campaign.skill = c.skill;
    results.clear();
    for (double t : c.kills) {
      g_now = t;
      g_RuleEvents.AircraftShotDown(0, 0);
    }
    EXPECT_EQ(results, c.results) << "first case kill " << c.kills[1];
    EXPECT_EQ(g_Campaign.score, c.score);
  }
  g_GameEventLog = {};
}

struct AccuracyCase {
  std::int32_t shots, hits, bonus;
};

TEST_F(Game, AccuracyBonusesByThreshold) {
  // 6 of 10 and 3 of 5 are both exactly 60% and earn the top bonus, while 59% falls to 7500. 40%
  // still earns 4000, but 399 of 1000 is 39.9% and earns nothing, so the ratio must not be rounded
  // up. No shots at all must give 0.
  const AccuracyCase cases[] = {{10, 6, 10000}, {5, 3, 10000}, {100, 59, 7500}, {10, 4, 4000}, {1000, 399, 0}, {0, 0, 0}};
  for (const AccuracyCase& c : cases) {
    Start();
    g_Campaign.score = 0;
    g_Rules.shots = c.shots;
    g_Rules.hits = c.hits;
    const MissionStatistics first = TakeMissionStatistics();
    EXPECT_EQ(first.accuracyBonus, c.bonus) << c.hits << "/" << c.shots;
    EXPECT_EQ(first.levelBonus, 1000);
    // Added once, however often the end screen is drawn.
    const MissionStatistics again = TakeMissionStatistics();
    EXPECT_EQ(again.totalScore, c.bonus + 1000);
    EXPECT_EQ(g_Campaign.score, c.bonus + 1000);
  }
}

TEST_F(Game, AWeaponCheatShowsNoBonusAndHoldsTheScore) {
  g_CheatFlags[CHEAT_ALL_WEAPONS] = 1;
  Start({.guns = "2", .defaultGun = 2});
  EXPECT_EQ(g_Gun.available, 0x1FFu);
  EXPECT_EQ(g_Gun.current, 0);
  g_Rules.shots = g_Rules.hits = 10;
  const MissionStatistics s = TakeMissionStatistics();
  EXPECT_FALSE(s.bonusesShown);
  EXPECT_EQ(g_Campaign.score, 0);
  g_Campaign.score = 900;
  Step();
  EXPECT_EQ(g_Campaign.score, 0);
}

TEST_F(Game, TheNukeCompletesTheMissionWithoutScore) {
  Start();
  Step();
  ASSERT_EQ(Aircraft().size(), 2u);
  g_CheatFlags[CHEAT_NUKE] = 1;
  MissionOutcome outcome = MissionOutcome::Running;
  double t = 0;
  for (; t < 10 && outcome == MissionOutcome::Running; t += 0.02) {
    Step();
    outcome = CheckMissionEnd();
  }
  EXPECT_EQ(outcome, MissionOutcome::Won);
  EXPECT_NEAR(t, 3.0, 0.1);  // the 3 s countdown after the last enemy
  EXPECT_EQ(g_Rules.destroyed, 2);
  EXPECT_EQ(g_Campaign.score, 0);
  EXPECT_EQ(g_CheatFlags[CHEAT_NUKE], 0);
}

TEST_F(Game, TheLastBuildingFallingInTheCountdownLoses) {
  Start({.buildings = 1});
  Step();
  g_CheatFlags[CHEAT_NUKE] = 1;
  Step();
  EXPECT_EQ(CheckMissionEnd(), MissionOutcome::Running);
  EXPECT_EQ(g_MissionInfo.successKind, 3);
  Run(1.5);
  g_RuleEvents.BuildingDestroyed(0);
  EXPECT_EQ(g_Rules.buildingsLeft, 0);
  EXPECT_EQ(CheckMissionEnd(), MissionOutcome::Lost);
}

TEST_F(Game, TheOneNamedBuildingLosesAndAnyBuildingLoses) {
  // The script counts buildings from 1 and the event counts from 0, so "DESTROYED 2" names index
  // 1.
  Start({.fail = "DESTROYED 2", .buildings = 3});
  g_RuleEvents.BuildingDestroyed(0);
  EXPECT_EQ(CheckMissionEnd(), MissionOutcome::Running);
  g_RuleEvents.BuildingDestroyed(1);
  EXPECT_EQ(CheckMissionEnd(), MissionOutcome::Lost);
  EXPECT_EQ(g_Rules.friendlyLossTimer, 5.0f);
}

TEST_F(Game, OnlyTheFirstOfSeveralWaitingForAnEmptySkyComes) {
  static std::vector<std::int32_t> released;
  released.clear();
  g_GameEventLog.release = [](std::int32_t seq, std::uint32_t) { released.push_back(seq); };
  Start({.births = "WAIT WAIT WAIT"});
  EXPECT_EQ(g_MissionInfo.enemiesInAir, 0);
  Step();
  EXPECT_EQ(released, std::vector<std::int32_t>{0});
  Run(1);
  EXPECT_EQ(released, std::vector<std::int32_t>{0});
  EXPECT_EQ(g_MissionInfo.enemiesInAir, 1);
  g_GameEventLog = {};
}

TEST_F(Game, ADelayRunDownToExactlyZeroWaitsAFrameMore) {
  Start({.births = "T1"});
  // Halves add up exactly in binary, so two steps bring the 1 s delay to precisely zero; steps of
  // 0.02 could miss it by rounding.
  Step(0.5);
  Step(0.5);
  EXPECT_EQ(g_MissionInfo.enemiesInAir, 0);
  Step(0.5);
  EXPECT_EQ(g_MissionInfo.enemiesInAir, 1);
  EXPECT_EQ(g_Radio.count, 1);  // the arrival's
}

TEST_F(Game, PausedTheWorldStandsStill) {
  Start({.births = "T1"});
  g_InputValues.paused = 1;
  Run(3);
  EXPECT_EQ(g_MissionInfo.enemiesInAir, 0);
  EXPECT_EQ(g_pShip->hiddenTimer, 2.0f);
}

TEST_F(Game, ARetryRestoresTheScoreAndAdvancingKeepsIt) {
  Start();
  g_Campaign.score = 500;
  Start({}, 0);
  EXPECT_EQ(g_Campaign.score, 0);
  EXPECT_EQ(g_Campaign.mission, 1);
  g_Campaign.score = 700;
  Start({}, 1);
  EXPECT_EQ(g_Campaign.score, 700);
  EXPECT_EQ(g_Rules.missionStartScore, 700);
  EXPECT_EQ(g_Campaign.mission, 2);
  g_Campaign.score = 900;
  Start({}, 0);
  EXPECT_EQ(g_Campaign.score, 700);
}

TEST_F(Game, DestroyedAircraftScoreTheirKillValue) {
  Start();
  Step();
  const std::vector<CEnemyShip*> aircraft = Aircraft();
  ASSERT_FALSE(aircraft.empty());
  // Read before the run, because the aircraft may be gone once it is destroyed.
  const std::int32_t value = aircraft[0]->killValue;
  aircraft[0]->life = -10;
  Run(20);
  EXPECT_EQ(g_Rules.destroyed, 1);
  EXPECT_EQ(g_Campaign.score, value);
  EXPECT_EQ(g_MissionInfo.enemyTotal, 1);
  EXPECT_EQ(g_MissionInfo.enemiesInAir, 1);
}

TEST_F(Game, RadioMessagesQueueAtMostTenAndAgeOut) {
  Start();
  ClearRadio();
  for (int i = 0; i < 12; ++i) QueueRadioRange(3, 7);
  EXPECT_EQ(g_Radio.count, RADIO_QUEUE_LENGTH);
  for (int i = 0; i < RADIO_QUEUE_LENGTH; ++i) {
    EXPECT_GE(g_Radio.entries[std::size_t(i)].message, 3);
    EXPECT_LE(g_Radio.entries[std::size_t(i)].message, 7);
  }
  // The messages were queued together, yet just past 4 s one leaves and the others stay, so they
  // take turns and do not age side by side.
  AdvanceRadio(4.0f);
  EXPECT_EQ(g_Radio.count, RADIO_QUEUE_LENGTH);
  AdvanceRadio(0.01f);
  EXPECT_EQ(g_Radio.count, RADIO_QUEUE_LENGTH - 1);
}

}  // namespace
