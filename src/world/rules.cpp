// The rules behind the world's events: kills and their crush chains, the score, the
// buildings lost, the end of a mission and its statistics.
#include <cmath>

#include "mission/mission.h"
#include "world/game.h"
#include "world/guns.h"
#include "world/player_hooks.h"
#include "world/rules_hooks.h"

GameRules g_Rules;
GameEventLog g_GameEventLog{};

// The row comes from CrushRow and the column from ChainResult. The texts below use the same
// indexes, so the two tables must change together; column 0 means no bonus.
const std::array<std::array<std::int32_t, 7>, 2> kCrushBonusTable{{
    {0, 500, 300, 150, 1500, 1000, 500},
    {0, 1000, 600, 300, 3000, 2000, 1000},
}};
const std::array<std::array<const char*, 7>, 2> kCrushBonusTexts{{
    {"", "BONUS: +500 (2 crushes in 10 sec.)", "BONUS: +300 (2 crushes in 20 sec.)",
     "BONUS: +150 (2 crushes in 30 sec.)", "BONUS: +1500 (3 crushes in 10 sec.)",
     "BONUS: +1000 (3 crushes in 20 sec.)", "BONUS: +500 (3 crushes in 30 sec.)"},
    {"", "BONUS: +1000 (2 crushes in 10 sec.)", "BONUS: +600 (2 crushes in 20 sec.)",
     "BONUS: +300 (2 crushes in 30 sec.)", "BONUS: +3000 (3 crushes in 10 sec.)",
     "BONUS: +2000 (3 crushes in 20 sec.)", "BONUS: +1000 (3 crushes in 30 sec.)"},
}};

int CrushRow(int skill) { return skill == SKILL_NOVICE ? 0 : 1; }

namespace {

constexpr float kChainMessageSeconds = 5.0f;
constexpr float kWinCountdown = 3.0f;

float AppTime() { return g_WorldShell.appTime ? float(g_WorldShell.appTime()) : 0.0f; }

bool NukeActing() { return g_CheatFlags[CHEAT_NUKE] != 0; }

// Result 1..3 for a second kill, 4..6 for a third, 0 when the chain took too long.
int ChainResult(float elapsed, int first) {
  // The limits are inclusive: a third kill at exactly 20 s, with first 4, returns 5.
  if (elapsed <= 10) return first;
  if (elapsed <= 20) return first + 1;
  if (elapsed <= 30) return first + 2;
  return 0;
}

// The first kill starts the clock, the second may pay and keeps the chain open, the third may pay
// and closes it. Time runs from the first kill throughout: kills at 100, 108 and 125 s give 8 s
// and result 1, then 25 s and result 6.
void AircraftShotDown(std::int32_t seqNo, std::int32_t killValue) {
  if (g_GameEventLog.shotDown) g_GameEventLog.shotDown(seqNo, killValue);
  CrushChain& c = g_Rules.crush;
  const float now = AppTime();
  // A startTime of 0 means no chain is open. Without a clock AppTime stays 0, so every kill counts
  // as a first one and no bonus is paid.
  if (c.startTime == 0) {
    c.startTime = now;
    c.count = 1;
    return;
  }
  ++c.count;
  const float elapsed = now - c.startTime;
  int result = 0;
  if (c.count == 2) {
    c.messageTimer = kChainMessageSeconds;
    result = ChainResult(elapsed, 1);
    // Also clears the message timer set just above.
    if (!result) c = {};
  } else {
    // The chain closes whether or not the third kill was in time, so the next kill opens a new
    // one.
    c.startTime = 0;
    c.count = 0;
    c.messageTimer = kChainMessageSeconds;
    result = ChainResult(elapsed, 4);
    if (!result) c.messageTimer = 0;
  }
  if (!result) return;
  const std::int32_t points = kCrushBonusTable[std::size_t(CrushRow(g_Campaign.skill))][std::size_t(result)];
  g_Campaign.score += points;
  c.message = result;
  if (g_GameEventLog.crushBonus) g_GameEventLog.crushBonus(result, points);
}

void AircraftDestroyed(std::int32_t seqNo, std::int32_t killValue) {
  if (g_GameEventLog.destroyed) g_GameEventLog.destroyed(seqNo);
  // Nuke kills earn no score or radio message, yet still lower the enemy count below, so they can
  // complete a mission.
  if (!NukeActing()) {
    QueueRadioChance(3, 8, 11);
    g_Campaign.score += killValue;
  }
  // Stops at 0, the value CheckMissionEnd tests for.
  if (g_MissionInfo.enemyTotal > 0) --g_MissionInfo.enemyTotal;
  ++g_Rules.destroyed;
}

void BuildingDestroyed(std::int32_t index) {
  if (g_GameEventLog.buildingDestroyed) g_GameEventLog.buildingDestroyed(index);
  MissionInfo& m = g_MissionInfo;
  --g_Rules.buildingsLeft;
  g_Rules.friendlyLossTimer = 5.0f;
  switch (m.failKind) {
    case 1:
      --m.failCount;
      break;
    case 2:
      // Here failCount is a one-based building number: 5 matches index 4. Setting it to 0 signals
      // the loss to CheckMissionEnd.
      if (index == m.failCount - 1) m.failCount = 0;
      break;
    case 3:
      // Any building lost fails a kind 3 mission; it is rewritten as kind 2 with its building
      // already gone, which CheckMissionEnd recognises.
      m.failKind = 2;
      m.failCount = 0;
      break;
    default:
      break;
  }
}

DisplayObject* NewGunBullet(const Vector3& p, const Vector3& v, int gunType, const Matrix& gunMatrix) {
  return new (std::nothrow) CGunBullet2(p, v, gunType, gunMatrix);
}

Matrix ListenerView() { return g_Gun.view; }

}  // namespace

// Replaces the rule events and both player hooks. DropRuleEvents undoes only the first; the hooks
// need ResetPlayerHooks.
void ConnectRules() {
  g_RuleEvents = {AircraftShotDown, AircraftDestroyed, BuildingDestroyed, NukeActing};
  g_PlayerHooks.NewGunBullet = NewGunBullet;
  g_PlayerHooks.ListenerView = ListenerView;
}

MissionOutcome CheckMissionEnd() {
  MissionInfo& m = g_MissionInfo;
  MissionOutcome outcome = MissionOutcome::Running;
  // A mission whose one named intruder has fallen ends as one whose enemies are all down.
  const bool targetDown = m.successKind == 2 && m.successTarget == 0;
  if ((m.successKind == 1 && m.enemyTotal == 0) || targetDown) {
    // Kind 3 is the countdown state. Switching to it keeps this block from running again, so the
    // time is set and the radio message queued once; the win follows when successTime has run
    // down.
    m.successKind = 3;
    m.successTime = kWinCountdown;
    QueueRadioRange(12, 15);
  }
  if (m.successKind == 3 && m.successTime <= 0) outcome = MissionOutcome::Won;
  // Tested last, so a loss during the countdown, or in the same call as a win, takes precedence.
  if ((m.failKind == 1 || m.failKind == 2) && m.failCount == 0) outcome = MissionOutcome::Lost;
  return outcome;
}

// Adds the bonuses to the campaign score as well as reporting them. The two Added flags in g_Rules
// make repeated calls pay each bonus once while still showing it.
MissionStatistics TakeMissionStatistics() {
  MissionStatistics s{};
  s.destroyed = g_Rules.destroyed;
  s.enemiesAtStart = g_Rules.enemiesAtStart;
  s.buildingsLeft = g_Rules.buildingsLeft;
  s.buildingsAtStart = g_Rules.buildingsAtStart;
  s.shots = g_Rules.shots;
  s.hits = g_Rules.hits;
  s.accuracy = s.shots ? 100.0f * float(s.hits) / float(s.shots) : 0.0f;
  s.bonusesShown = !WeaponCheatOn();
  if (s.bonusesShown) {
    // 55 hits from 100 shots make 55 percent and earn 7500.
    s.accuracyBonus = s.accuracy >= 60 ? 10000 : s.accuracy >= 50 ? 7500 : s.accuracy >= 40 ? 4000 : 0;
    if (s.accuracyBonus && !g_Rules.accuracyBonusAdded) {
      g_Rules.accuracyBonusAdded = 1;
      g_Campaign.score += s.accuracyBonus;
    }
    s.levelBonus = g_MissionInfo.bonusScore;
    if (s.levelBonus && !g_Rules.levelBonusAdded) {
      g_Rules.levelBonusAdded = 1;
      g_Campaign.score += s.levelBonus;
    }
  }
  // Read after the bonuses were added, so the level score includes them.
  s.levelScore = g_Campaign.score - g_Rules.missionStartScore;
  s.totalScore = g_Campaign.score;
  return s;
}
