#include "world/enemy/enemy.h"

#include <cassert>
#include <cmath>

#include "core/random.h"

namespace {

// The pilot's tuning per type. Speeds in units per second, times in seconds, damages in
// percent of life lost within one check interval.
struct AircraftBehaviour {
  float accel, decel;
  float firstFireDelay;
  float aimHeight;  // height above the target building an attack run aims at
  float attackRange, pullOutRange;
  float evadeDuration;
  float evadeTurnMax;  // evadeTurnMin is its negative
  float evadeClimbMax;
  float evadeDamage, evadeInterval;
  float skipDamage, skipInterval;
};

constexpr float kEvadeTurnAdd = 0.5f;  // an evasion turns at least this far either way
constexpr float kEvadeClimbMin = 0.0f;

constexpr std::array<AircraftBehaviour, AIRCRAFT_TYPE_COUNT> kBehaviour{{
    {35, 30, 0.1f, 70, 300, 150, 1.0f, 0.3f, 1.3f, 10, 0.5f, 30, 1.0f},
    {35, 30, 0.1f, 120, 300, 150, 1.0f, 0.3f, 1.3f, 10, 0.5f, 30, 1.0f},
    {33, 30, 0.1f, 20, 300, 150, 1.0f, 0.3f, 1.3f, 10, 0.5f, 30, 1.0f},
    {33, 30, 0.1f, 20, 300, 150, 1.0f, 0.3f, 1.3f, 10, 0.5f, 30, 1.0f},
    {20, 15, 1.0f, 200, 300, 100, 0.8f, 0.3f, 0.1f, 10, 1.0f, 30, 2.0f},
    {20, 15, 1.1f, 100, 300, 100, 0.8f, 0.3f, 0.1f, 10, 1.0f, 30, 2.0f},
    {20, 20, 1.0f, 50, 300, 100, 0.5f, 0.3f, 0.02f, 10, 1.0f, 20, 2.0f},
    {20, 20, 1.0f, 50, 300, 100, 0.5f, 0.3f, 0.02f, 10, 1.0f, 20, 2.0f},
    {23, 20, 1.0f, 50, 300, 100, 0.5f, 0.3f, 0.02f, 5, 0.8f, 10, 1.0f},
    {23, 20, 1.0f, 50, 300, 100, 0.5f, 0.3f, 0.02f, 5, 0.8f, 10, 1.0f},
    {45, 25, 0.8f, 50, 300, 100, 1.0f, 0.35f, 0.02f, 1, 0.1f, 10, 0.5f},
    {45, 25, 0.8f, 50, 300, 100, 1.0f, 0.35f, 0.02f, 1, 0.1f, 10, 0.5f},
    {40, 25, 0.9f, 50, 300, 100, 0.8f, 0.3f, 0.02f, 2, 0.5f, 15, 0.6f},
    {40, 100, 1.0f, 40, 800, 200, 0.5f, 0.5f, 0.2f, 3, 0.1f, 5, 0.3f},
    {30, 25, 1.0f, 50, 600, 100, 0.5f, 0.4f, 0.2f, 4, 0.1f, 5, 0.5f},
    {40, 40, 1.0f, 50, 650, 100, 0.5f, 0.3f, 0.2f, 10, 1.0f, 30, 2.0f},
    {10, 10, 1.0f, 160, 650, 100, 0.5f, 0.03f, 0.0f, 10, 0.3f, 20, 1.0f},
    {40, 40, 1.0f, 50, 700, 80, 0.5f, 0.3f, 0.2f, 2, 0.5f, 6, 1.0f},
    {10, 10, 1.0f, 160, 650, 100, 0.5f, 0.03f, 0.0f, 10, 0.3f, 20, 1.0f},
}};

constexpr double kNoviceLife = 0.65;

}  // namespace

CEnemyShip::CEnemyShip(float x, float y, float z, float vx, float vy, float vz,
                       std::uint32_t aircraftType, float s1, float s2, float s3, int skill)
    : DisplayObject(KIND_AIRCRAFT_FIRST, x, y, z, vx, vy, vz) {
  assert(aircraftType < AIRCRAFT_TYPE_COUNT);
  type = aircraftType < AIRCRAFT_TYPE_COUNT ? aircraftType : 0;
  const AircraftType& t = kAircraftTypes[type];
  kind = t.kind;

  if (IsHelicopter(type)) {
    spinRoll = r(-0.05f, 0.05f);
    spinYaw = r(-0.03f, 0.03f);
  } else {
    spinRoll = r(-0.2f, 0.2f);
    spinYaw = r(-0.02f, 0.02f);
  }
  spinPitch = r(0.01f, 0.05f);  // always positive: a falling aircraft noses down

  speed = s1;
  minSpeed = s2;
  maxSpeed = s3;
  const AircraftBehaviour& b = kBehaviour[type];
  accel = b.accel;
  decel = b.decel;
  fireDelay = b.firstFireDelay;
  aimHeight = b.aimHeight;
  attackRange = b.attackRange;
  pullOutRange = b.pullOutRange;
  evadeDuration = b.evadeDuration;
  evadeTurnMax = b.evadeTurnMax;
  evadeTurnMin = -b.evadeTurnMax;
  evadeTurnAdd = kEvadeTurnAdd;
  evadeClimbMin = kEvadeClimbMin;
  evadeClimbMax = b.evadeClimbMax;
  evadeDamage = b.evadeDamage;
  evadeInterval = b.evadeInterval;
  skipDamage = b.skipDamage;
  skipInterval = b.skipInterval;
  engineSound = t.engineSound;
  size = t.hitRadius;

  life = skill == SKILL_NOVICE ? static_cast<float>(t.life * kNoviceLife) : t.life;
  evadeLifeMark = life;
  skipLifeMark = life;
  smokeLife = static_cast<float>(0.6 * life);
  killValue = static_cast<std::int32_t>(std::lround(life));
  smokeInterval = 0.07f;
  fallTime = r(0.0f, 2.5f);
  shotDown = 0;
  isTarget = 0;
}

void CEnemyShip::StartSound() {
  if (!g_SoundHooks.soundUp() || engineSound < 0 || engineSound >= SOUND3D_COUNT) return;
  // All ten copies busy: no engine for this aircraft, engineCopy keeps its old value.
  if (g_SoundHooks.startLoop3D(engineSound, &engineCopy)) enginePlaying = 1;
}

void CEnemyShip::StopSound() {
  // An aircraft that found no free copy must not stop the copy another aircraft plays.
  if (!enginePlaying) return;
  g_SoundHooks.stopLoop3D(engineSound, engineCopy);
  enginePlaying = 0;
}
