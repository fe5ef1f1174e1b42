// A mission as a running game: the mission start, the frame update in its order, and the
// rules: releases from the waiting lists, score, crush chains, the radio queue, the end of
// a mission and its statistics with their bonuses.
//
// The world sits below the shell, so what it needs from above (the app time, whether the
// briefing is up, the textures of the suns and the crosshair, closing the window) comes
// through g_WorldShell, which the shell (or the simulator) fills. Until then time stands
// at 0 and every texture is there.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "core/result.h"
#include "world/campaign.h"
#include "world/effects.h"

struct WorldShell {
  double (*appTime)();
  std::uint32_t (*missionSeed)();  // the random seed of a mission start: the millisecond clock
  bool (*briefing)();           // GS_MISSION_BRIEF: the world stays frozen
  HRESULT (*aimTexture)(int group);    // the crosshair of a gun group
  void (*closeWindow)();               // the gun model could not be loaded
  void (*showError)(int code);
};
extern WorldShell g_WorldShell;
void ResetWorldShell();

constexpr int RADIO_QUEUE_LENGTH = 10;
constexpr int RADIO_MESSAGE_COUNT = 16;
struct RadioMessage {
  const char* text;
  float offset;
};
extern const std::array<RadioMessage, RADIO_MESSAGE_COUNT> kRadioMessages;
struct RadioEntry {
  float age = 0;
  std::int32_t message = 0;
};
struct RadioQueue {
  std::int32_t count = 0;
  std::array<RadioEntry, RADIO_QUEUE_LENGTH> entries{};
};
extern RadioQueue g_Radio;
void QueueRadioRange(int lo, int hi);
void QueueRadioChance(int n, int lo, int hi);
void AdvanceRadio(float dt);
void ClearRadio();

// Crush bonus points by row (0 Novice, 1 Pro and Ace) and result 1..6 (index 0 unused).
extern const std::array<std::array<std::int32_t, 7>, 2> kCrushBonusTable;
extern const std::array<std::array<const char*, 7>, 2> kCrushBonusTexts;
// The table row of a skill: Ace plays the Pro row.
int CrushRow(int skill);

struct CrushChain {
  float startTime = 0;  // 0: no chain runs
  std::int32_t count = 0;
  std::int32_t message = 0;  // 1..6 while shown
  float messageTimer = 0;
};

struct GameRules {
  float lastUpdateTime = 0;
  float dt = 0;
  std::int32_t missionStartScore = 0;
  std::int32_t shots = 0, hits = 0;
  std::int32_t enemiesAtStart = 0, destroyed = 0;
  std::int32_t buildingsAtStart = 0, buildingsLeft = 0;
  CrushChain crush;
  std::int32_t accuracyBonusAdded = 0, levelBonusAdded = 0;
  float friendlyLossTimer = 0;
  float hintTimer = 0;
  std::int32_t soundsStarted = 0;  // the mesh list's sounds, at the first update after the briefing
  float updateRate = 0;
};
extern GameRules g_Rules;

// What the rules decided, as they decide it, for whoever records a mission (the
// simulator). Entries may stay null.
struct GameEventLog {
  void (*release)(std::int32_t seqNo, std::uint32_t type);
  void (*shotDown)(std::int32_t seqNo, std::int32_t killValue);
  void (*destroyed)(std::int32_t seqNo);
  void (*crushBonus)(std::int32_t result, std::int32_t points);
  void (*radio)(std::int32_t message);
  void (*buildingDestroyed)(std::int32_t index);
};
extern GameEventLog g_GameEventLog;

// The first script name of each aircraft type.
const char* AircraftTypeName(std::uint32_t type);

// Builds the next mission of the episode (advance 1) or the current one again (0) in its
// order. Negative when a sun texture could not be made (error 3 is shown).
HRESULT StartMission(int advance);
// A script of the caller's instead of the catalogue's for the mission starts that follow
// (the simulator's --script); an empty text goes back to the catalogue.
void SetMissionScript(std::string text);
// Frees what the mission start made (shutdown): lists, models, tables, the bolt.
void EndWorld();
// The briefing was dismissed: a radio message 3..7 and the hint timer.
void EndBriefing();
// One frame of the world.
void UpdateFrame();
// The mission's end rules, asked after each update of play.
MissionOutcome CheckMissionEnd();

struct MissionStatistics {
  std::int32_t destroyed, enemiesAtStart, buildingsLeft, buildingsAtStart, shots, hits;
  float accuracy;  // percent
  bool bonusesShown;  // no weapon cheat on
  std::int32_t accuracyBonus;  // 0: no bonus line
  std::int32_t levelBonus;     // 0: no bonus line
  std::int32_t levelScore, totalScore;
};
// The end screen's values; each bonus goes into the score the first time only.
MissionStatistics TakeMissionStatistics();

// The rules and the gun platform into the HUD's table (world/hud_state.h).
void ConnectHudState();

// The rule events and the player's round maker into their tables (the mission start does
// it too).
void ConnectRules();
