// Enemy aircraft: the nineteen aircraft types and CEnemyShip with its construction, birth,
// pilot, damage and explosion. The script reader constructs every aircraft at mission
// start; Birth brings one into the air (mesh list, rotors, flames); its Move flies it until
// it is destroyed. What it drops and throws off is in ordnance.h.
#pragma once
#include <array>
#include <cstdint>

#include "assets/model_set.h"
#include "core/math.h"
#include "mission/mission.h"
#include "world/effects.h"
#include "world/objects.h"
#include "world/sound_hooks.h"

struct AircraftType {
  std::uint32_t kind;     // display kind; kinds share behaviour code paths
  const char* bodyModel;  // body mesh in the mesh pack
  float hitRadius;        // also the radius the body model is scaled to
  float life;             // hit points at skill Pro
  std::int32_t engineSound;
  float explosionFireSize;
};

inline constexpr std::array<AircraftType, AIRCRAFT_TYPE_COUNT> kAircraftTypes{{
    {20, "a6m5.x", 11.0f, 45, 1, 10},  // sound 1 "ME109"
    {21, "ki48ii.x", 21.0f, 85, 1, 10},
    {22, "me109_1.x", 9.5f, 50, 1, 10},
    {23, "me109_2.x", 9.5f, 50, 1, 10},
    {24, "do217.x", 29.5f, 100, 7, 25},  // sound 7 "BOMBER"
    {25, "fw200.x", 32.0f, 150, 7, 32},
    {26, "ah64.x", 15.5f, 200, 2, 16},  // sound 2 "HELICOPT"
    {27, "ah64d.x", 15.5f, 200, 2, 10},
    {26, "Eurocopter.x", 14.0f, 250, 3, 16},  // sound 3 "HELICOPT2"
    {27, "Eurocopter_2.x", 14.0f, 250, 3, 10},
    {26, "ka50.x", 14.5f, 325, 3, 16},
    {27, "ka50_2.x", 14.5f, 325, 3, 10},
    {28, "mi24.x", 18.5f, 310, 2, 16},
    {29, "su25.x", 15.5f, 200, 8, 15.5f},  // sound 8 "SU25FLY"
    {30, "a_craft1.x", 20.5f, 450, 4, 10},  // sound 4 "ALIEN_FLY2"
    {31, "a_craft2.x", 25.0f, 400, 4, 10},
    {32, "a_craft3.x", 55.5f, 2500, 4, 65},
    {33, "a_craft4.x", 21.5f, 450, 4, 10},
    {32, "a_craft5.x", 110.0f, 15000, 4, 105},
}};

// The body meshes and their sizes, as the model set loads them.
inline constexpr std::array<AircraftBody, AIRCRAFT_TYPE_COUNT> kAircraftBodies = [] {
  std::array<AircraftBody, AIRCRAFT_TYPE_COUNT> bodies{};
  for (std::size_t type = 0; type < bodies.size(); ++type)
    bodies[type] = {kAircraftTypes[type].bodyModel, kAircraftTypes[type].hitRadius};
  return bodies;
}();

constexpr bool IsHelicopter(std::uint32_t type) { return type >= 6 && type <= 12; }
constexpr bool IsAlienCraft(std::uint32_t type) { return type >= 14 && type <= 18; }

constexpr int MAX_ROTORS = 4;
constexpr int MAX_BURNERS = 6;
class CAfterburning;

class CEnemyShip : public DisplayObject {
 public:
  // type 0..18 (others fall back to 0); s1, s2, s3 the script's speed triple: speed,
  // minimum and maximum speed. skill SKILL_NOVICE gives 0.65 of the hit points.
  CEnemyShip(float x, float y, float z, float vx, float vy, float vz, std::uint32_t type,
             float s1, float s2, float s3, int skill);

  // One frame in the air: drift, the pilot, the engine sound, damage smoke; once its hit
  // points are gone, the shot-down event, fire, tumble and fall, and at the end of the
  // fall the destroyed event and the explosion. 1 when it has been destroyed this frame.
  std::int32_t Move(float dt) override;
  // The pilot: turns the angles and the speed into world and vel and, while the aircraft
  // lives, follows its paths, attacks, evades and fires.
  void FlightControl(float dt);
  // Engine loop on the first free copy of its sound (g_SoundHooks); StopSound stops the
  // copy it took.
  void StartSound() override;
  void StopSound() override;
  const Matrix* WorldMatrix() const override { return &world; }

  float roll = 0, yaw = 0, pitch = 0;  // radians, about z, y and x
  float targetRoll = 0, targetYaw = 0, targetPitch = 0;
  float spinRoll = 0, spinYaw = 0, spinPitch = 0;  // tumble steps once shot down
  std::uint32_t type = 0;
  float life = 0;
  float smokeLife = 0;  // below it the aircraft trails smoke
  std::int32_t mode = 0;  // 0 follow the path, 1 attack run, 2 evade
  std::int32_t closingIn = 0;
  std::int32_t closingPoint = 0;
  float closingTime = 0;
  float evadeTime = 0;
  float evadeDuration = 0;
  std::int32_t resumeMode = 0;
  float evadeTurnMin = 0, evadeTurnMax = 0, evadeTurnAdd = 0, evadeClimbMin = 0, evadeClimbMax = 0;
  Vector3 evadeTarget;
  float speed = 0, minSpeed = 0, maxSpeed = 0;
  float accel = 0, decel = 0;  // units per second squared
  Matrix world = MatrixIdentity();
  std::int32_t pathPoint = 0, pathSlot = 0, pathListLen = 0;
  std::array<std::int32_t, MAX_PATH_NUMBERS> pathList{};  // zero-based path numbers
  std::int32_t targetBuilding = 0;
  float attackDelay = 0, fireDelay = 0;
  float aimHeight = 0, attackRange = 0, pullOutRange = 0;
  float hitFlash = 0;
  float evadeLifeMark = 0, evadeDamage = 0, evadeClock = 0, evadeInterval = 0;
  float skipLifeMark = 0, skipDamage = 0, skipClock = 0, skipInterval = 0;
  float smokeInterval = 0;
  float smokeTimer = 0;
  float fallTime = 0;  // seconds a shot-down aircraft burns
  std::int32_t birthMode = 0, birthRef = 0, seqNo = 0;
  std::int32_t rotorCount = 0;
  std::array<CRotate*, MAX_ROTORS> rotors{};  // owned by the mesh list
  std::int32_t burnerCount = 0;
  std::array<CAfterburning*, MAX_BURNERS> burners{};  // owned by sprite list 3
  float birthDelay = 0;
  std::int32_t isTarget = 0;
  std::int32_t enginePlaying = 0;
  std::int32_t engineSound = 0;
  std::int32_t engineCopy = 0;
  std::int32_t killValue = 0;
  std::int32_t shotDown = 0;
};

// The aircraft of an intruder entry as the reader read it, tuned for its type (drawing
// random numbers); null when out of memory.
CEnemyShip* NewIntruder(const IntruderEntry& entry);
// Files an aircraft by its placement: Birth, one of the waiting lists, or (placed nowhere)
// deleted.
void PlaceIntruder(CEnemyShip* aircraft, AircraftPlacement placement);

// The game's maker of the reader's aircraft: NewIntruder, then PlaceIntruder.
class EnemyMaker : public IntruderMaker {
 public:
  bool Make(const IntruderEntry& entry) override;
};

// Brings the aircraft into the air: rotors into the mesh list, afterburner flames into
// sprite list 3, intruder state "in the air", the aircraft itself into the mesh list.
void Birth(CEnemyShip* aircraft);
