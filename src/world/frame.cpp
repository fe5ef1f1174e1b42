// One frame of the world, in its order.
#include <chrono>

#include "mission/mission.h"
#include "world/enemy/enemy.h"
#include "world/game.h"
#include "world/game_local.h"
#include "world/guns.h"
#include "world/input_values.h"
#include "world/objects.h"

namespace {

// Advances the world by one frame and lets waiting aircraft into it. UpdateFrame works out the
// time step, stops early while paused or in the briefing, then runs aiming, movement, releases,
// hits and timers in an order the steps rely on. ReleaseWaiting goes through the two waiting lists
// and passes each aircraft that is due to Release, which unlinks it before Birth.
void Release(DisplayObject*& head, CEnemyShip* aircraft, float dt) {
  ReleaseFromWaitingList(head, aircraft);
  aircraft->StartSound();
  // Releases come after MoveDisplayObjects, so the newcomer gets this frame's step here.
  aircraft->Move(dt);
  Birth(aircraft);
  ++g_MissionInfo.enemiesInAir;
  if (g_GameEventLog.release) g_GameEventLog.release(aircraft->seqNo, aircraft->type);
}

// The waiting aircraft whose time or condition has come; true when any left.
bool ReleaseWaiting(float dt) {
  bool released = false;
  for (DisplayObject* o = g_pTimeObjects; o;) {
    // Read before Release, which takes o out of this list.
    DisplayObject* next = o->next;
    auto* a = static_cast<CEnemyShip*>(o);
    a->birthDelay -= dt;
    if (a->birthDelay < 0) {
      Release(g_pTimeObjects, a, dt);
      released = true;
    }
    o = next;
  }
  for (DisplayObject* o = g_pWaitObjects; o;) {
    DisplayObject* next = o->next;
    auto* a = static_cast<CEnemyShip*>(o);
    // Release raises enemiesInAir at once, so of several aircraft waiting for an empty sky only
    // the first goes in this pass.
    const bool emptySky = a->birthMode == BIRTH_EMPTY_SKY && g_MissionInfo.enemiesInAir < 1;
    const bool byRef = (a->birthMode == BIRTH_WHEN_BORN || a->birthMode == BIRTH_WHEN_DEAD) &&
                       IntruderState(a->birthRef) == a->birthMode;
    if (emptySky || byRef) {
      Release(g_pWaitObjects, a, dt);
      released = true;
    }
    o = next;
  }
  return released;
}

// Stops once below zero: 0.01 with a step of 0.02 becomes -0.01 and stays there.
void CountDown(float& timer, float dt) {
  if (timer >= 0) timer -= dt;
}

}  // namespace

void UpdateFrame() {
  const auto started = std::chrono::steady_clock::now();
  GameRules& rules = g_Rules;
  const float now = float(g_WorldShell.appTime());
  float dt = now - rules.lastUpdateTime;
  if (dt <= 0) dt = 0.01f;
  // Stored before the early returns, so frames spent paused or in the briefing do not add up to
  // one long step afterwards.
  rules.lastUpdateTime = now;
  rules.dt = dt;
  // Input has been read for this frame, and the shell runs the menu instead of this.
  if (g_InputValues.paused || !g_pShip) return;
  CShip& ship = *g_pShip;
  if (ship.hiddenTimer > 0) {
    ship.hiddenTimer -= dt;
    if (ship.hiddenTimer <= 0) {
      ship.visible = 1;
      ship.hiddenTimer = 0;
    }
  }
  if (g_WorldShell.briefing()) return;
  if (!rules.soundsStarted) {
    rules.soundsStarted = 1;
    StartMeshListSounds();
  }
  MissionInfo& m = g_MissionInfo;
  if (m.successKind == 3 && m.successTime > 0) m.successTime -= dt;
  AimAndFire(dt);
  AnimateScenery(dt);
  // Noted before the walk, which may end the bolt.
  const bool boltWasThere = g_pLightning != nullptr;
  MoveDisplayObjects(dt);
  MaybeStartLightning(boltWasThere);
  g_CheatFlags[CHEAT_NUKE] = 0;
  if (ReleaseWaiting(dt)) QueueRadioRange(3, 7);
  UpdateViews(dt);
  ResolveHits(dt);
  AdvanceRadio(dt);
  CountDown(rules.friendlyLossTimer, dt);
  CountDown(rules.hintTimer, dt);
  if (rules.crush.messageTimer > 0) {
    rules.crush.messageTimer -= dt;
    if (rules.crush.messageTimer <= 0) rules.crush.message = 0;
  }
  // Comes after firing and hits, so it also undoes the point FireGun takes per shot.
  if (WeaponCheatOn()) g_Campaign.score = rules.missionStartScore;
  const std::chrono::duration<float> spent = std::chrono::steady_clock::now() - started;
  // Measures the update alone, not the frame rate: 0.002 seconds spent gives 500.
  rules.updateRate = spent.count() > 0 ? 1 / spent.count() : 0;
}

void EndBriefing() {
  QueueRadioRange(3, 7);
  g_Rules.hintTimer = g_Campaign.mission == 1 ? 4.0f : 0.0f;
}

const char* AircraftTypeName(std::uint32_t type) {
  static constexpr const char* kNames[AIRCRAFT_TYPE_COUNT] = {
      "ZERO", "KI48", "ME109", "ME109_2", "BOMBER1", "BOMBER2", "AH64A", "AH64D", "EUROCOPTER", "EUROCOPTER2",
      "KA50", "KA50_2", "MI24", "SU25", "A_CRAFT1", "A_CRAFT2", "A_CRAFT3", "A_CRAFT4", "A_CRAFT5"};
  return type < AIRCRAFT_TYPE_COUNT ? kNames[type] : "ZERO";
}
