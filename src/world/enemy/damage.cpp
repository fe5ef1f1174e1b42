// An aircraft's frame: flight, engine sound, damage smoke, and once its hit points are
// gone the shot-down event, fire, tumble and fall, and finally its destruction.
#include <new>

#include "core/random.h"
#include "mission/mission.h"
#include "world/effects.h"
#include "world/enemy/enemy.h"
#include "world/enemy/enemy_local.h"
#include "world/enemy/ordnance.h"
#include "world/player_hooks.h"
#include "world/rules_hooks.h"
#include "world/sound_hooks.h"

namespace {

constexpr float kNukedLife = -100.0f;
constexpr float kCrashHeight = 4.0f;  // below this the fall ends at once

// A random point within ±spread of at on every axis.
Vector3 Around(const Vector3& at, float spread) {
  const float x = r(-spread, spread), y = r(-spread, spread), z = r(-spread, spread);
  return at + Vector3{x, y, z};
}

void AddSmoke(const Vector3& at, const Vector3& rise) {
  if (auto* puff = new (std::nothrow) CSmoke(at, rise, 1, 10)) AddToDisplayList(puff, 1);
}

// Every frame of the fall: the big alien craft burn all over, the others burn and smoke
// where they are.
void Burn(const CEnemyShip& s) {
  if (s.type == 16 || s.type == 18) {
    AddFire(Around(s.pos, 20), s.type == 16 ? 21.0f : 55.0f, 2, 0, {});
    return;
  }
  AddFire(Around(s.pos, 2), 6, 2, 0, {});
  AddSmoke(Around(s.pos, 2), {});
}

}  // namespace

std::int32_t CEnemyShip::Move(float dt) {
  pos += dt * vel;
  hitFlash -= dt;
  if (g_MissionInfo.globalMovementOn) pos += dt * g_MissionInfo.globalMovement;
  const bool nuke = g_RuleEvents.NukeActing();
  if (nuke) {
    life = kNukedLife;
    fallTime = kNukedLife;
  }

  FlightControl(dt);

  // Only the copy this aircraft plays: one that found none must not move another's engine.
  if (engineSound != -1 && enginePlaying) g_SoundHooks.setLoopPosition3D(engineSound, engineCopy, ListenerPosition(pos));

  if (life < smokeLife) {
    if (smokeTimer <= 0) {
      smokeTimer = smokeInterval;
      AddSmoke(pos, {0, 4, 0});
    } else {
      smokeTimer -= dt;
    }
  }
  if (life > 0) return 0;

  if (!shotDown && !nuke) {
    shotDown = 1;
    g_RuleEvents.AircraftShotDown(seqNo, killValue);
  }
  Burn(*this);
  // The tumble comes at the pace of the smoke timer, which the smoke above runs too.
  if (smokeTimer <= 0) {
    roll += spinRoll;
    yaw += spinYaw;
    pitch += spinPitch;
  } else {
    smokeTimer -= dt;
  }
  if (pos.y < kCrashHeight) fallTime = 0;
  fallTime -= dt;
  if (fallTime > 0) return 0;

  g_RuleEvents.AircraftDestroyed(seqNo, killValue);
  Explode(*this);
  for (int i = 0; i < rotorCount; ++i) rotors[std::size_t(i)]->detached = 1;
  for (int i = 0; i < burnerCount; ++i) burners[std::size_t(i)]->detached = 1;
  if (isTarget == 1) g_MissionInfo.successTarget = 0;
  if (seqNo >= 0 && seqNo < MAX_INTRUDERS) g_MissionInfo.intruderState[std::size_t(seqNo)] = INTRUDER_DESTROYED;
  --g_MissionInfo.enemiesInAir;
  return 1;
}
