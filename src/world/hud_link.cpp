// The rules and the gun platform as the HUD reads them.
#include <algorithm>

#include "mission/mission.h"
#include "world/campaign.h"
#include "world/game.h"
#include "world/guns.h"
#include "world/hud_state.h"

namespace {

void ReadHudState(HudState& hud) {
  const CrushChain& crush = g_Rules.crush;
  hud.crushMessage = crush.message;
  hud.crushTimer = crush.messageTimer;
  // Text is looked up for results 1 to 6 only; with 0 or an out-of-range result the pointer is
  // null and the table is not indexed.
  hud.crushText = crush.message >= 1 && crush.message <= 6
                      ? kCrushBonusTexts[std::size_t(CrushRow(g_Campaign.skill))][std::size_t(crush.message)]
                      : nullptr;
  // Null marks an empty queue. radioX and radioAge then stay as the caller passed them, so
  // radioText has to be tested first.
  hud.radioText = nullptr;
  if (g_Radio.count > 0) {
    const RadioEntry& first = g_Radio.entries[0];
    // Clamped because it indexes kRadioMessages: -1 would show message 0.
    const auto message = std::size_t(std::clamp<std::int32_t>(first.message, 0, RADIO_MESSAGE_COUNT - 1));
    hud.radioText = kRadioMessages[message].text;
    hud.radioX = kRadioMessages[message].offset;
    hud.radioAge = first.age;
  }
  hud.friendlyLossTimer = g_Rules.friendlyLossTimer;
  hud.buildingsAtStart = g_Rules.buildingsAtStart;
  hud.buildingsLeft = g_Rules.buildingsLeft;
  hud.hintTimer = g_Rules.hintTimer;
  hud.countdownShown = g_MissionInfo.successKind == 3;
  hud.timeLeft = g_MissionInfo.successTime;
  hud.score = g_Campaign.score;
  // No platform exists before it is first made or after EndWorld; 0 then means no darkening.
  hud.hiddenTimer = g_pShip ? g_pShip->hiddenTimer : 0;
}

void ReadHudStatistics(HudStatistics& hud) {
  const MissionStatistics s = TakeMissionStatistics();
  // Filled by position, so the order here must match the members of HudStatistics. A bonus of 0
  // leaves out its line.
  hud = {s.destroyed, s.enemiesAtStart, s.buildingsLeft, s.buildingsAtStart, s.shots, s.hits, s.accuracy,
         s.bonusesShown ? s.accuracyBonus : 0, s.bonusesShown ? s.levelBonus : 0, s.levelScore, s.totalScore};
}

}  // namespace

void ConnectHudState() { g_HudHooks = {ReadHudState, ReadHudStatistics}; }
