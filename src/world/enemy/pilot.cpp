// The pilot of every enemy aircraft: orientation into the world matrix and velocity, then,
// while it lives, path following, attack runs, evasion, speed and steering. Steps that
// say "per frame" turn by a fixed amount per call, not per second.
#include <cmath>

#include "core/random.h"
#include "mission/mission.h"
#include "world/enemy/enemy.h"
#include "world/enemy/enemy_local.h"

namespace {

constexpr float kWaypointReach = 30.0f;
constexpr float kClosingTimeLimit = 5.0f;  // seconds near a waypoint that count as reaching it
constexpr float kAbandonedAttackDelay = 5.0f;
constexpr float kEvadeDistance = 1000.0f;

const PathDesc* CurrentPath(const CEnemyShip& s) {
  if (s.pathSlot < 0 || s.pathSlot >= MAX_PATH_NUMBERS) return nullptr;
  return MissionPath(s.pathList[std::size_t(s.pathSlot)]);
}

std::int32_t PointCount(const PathDesc* path) {
  return path ? std::min<std::int32_t>(path->count, std::int32_t(path->points.size())) : 0;
}

// The next path in the list, back to the first after the last.
void NextPathSlot(CEnemyShip& s) {
  s.pathPoint = 0;
  if (++s.pathSlot >= s.pathListLen) s.pathSlot = 0;
}

void AdvanceWaypoint(CEnemyShip& s) {
  if (++s.pathPoint >= PointCount(CurrentPath(s))) NextPathSlot(s);
}

BuildingDesc* Building(std::int32_t index) {
  MissionInfo& m = g_MissionInfo;
  if (index < 0 || std::uint32_t(index) >= m.buildingCount || std::size_t(index) >= m.buildings.size()) return nullptr;
  return &m.buildings[std::size_t(index)];
}

bool FirstLayerIsAir() {
  return g_MissionInfo.landLayerCount > 0 && g_MissionInfo.landLayers[0].landType == LAND_AIR;
}

// Life lost (percent) since the last check of this interval, and whether it reached limit.
bool LostAtLeast(float life, float& lifeMark, float limit) {
  const float loss = 100 - life * 100 / lifeMark;
  lifeMark = life;
  return loss >= limit;
}

void CheckEvasion(CEnemyShip& s, float dt) {
  s.evadeClock += dt;
  if (s.evadeClock < s.evadeInterval) return;
  s.evadeClock = 0;
  if (!LostAtLeast(s.life, s.evadeLifeMark, s.evadeDamage)) return;
  float turn = r(s.evadeTurnMin, s.evadeTurnMax);
  turn += turn <= 0 ? -s.evadeTurnAdd : s.evadeTurnAdd;
  const float climb = r(s.evadeClimbMin, s.evadeClimbMax);
  const Vector3 w = Vec3TransformNormal(Vec3TransformNormal({s.vel.x, 0, s.vel.z}, MatrixRotationY(turn)),
                                        MatrixRotationX(climb));
  // Far away, turned aside, and never below the aircraft.
  s.evadeTarget = s.pos + Vector3{kEvadeDistance * w.x, kEvadeDistance * std::abs(w.y), kEvadeDistance * w.z};
  s.evadeTime = 0;
  if (s.mode != 2) s.resumeMode = s.mode;
  s.mode = 2;
}

void CheckSkip(CEnemyShip& s, float dt) {
  s.skipClock += dt;
  if (s.skipClock < s.skipInterval) return;
  s.skipClock = 0;
  if (!LostAtLeast(s.life, s.skipLifeMark, s.skipDamage)) return;
  if (s.mode == 1) {
    s.mode = 0;
    s.attackDelay = kAbandonedAttackDelay;
    return;
  }
  s.pathPoint += 2;
  if (s.pathPoint >= PointCount(CurrentPath(s))) NextPathSlot(s);
}

// Starts an attack run on a random building, or on the first one standing when that one
// has fallen. A mission without buildings has nothing to attack.
void StartAttackRun(CEnemyShip& s) {
  s.mode = 1;
  s.closingIn = 0;
  s.closingPoint = s.pathPoint;
  const std::uint32_t count = std::min<std::uint32_t>(g_MissionInfo.buildingCount, std::uint32_t(g_MissionInfo.buildings.size()));
  s.targetBuilding = std::int32_t(std::uint32_t(Random15()) % count);
  if (Building(s.targetBuilding)->life > 0) return;
  s.mode = 0;
  s.attackDelay = kAbandonedAttackDelay;
  for (std::uint32_t j = 0; j < count; ++j) {
    if (g_MissionInfo.buildings[j].life <= 0) continue;
    s.targetBuilding = std::int32_t(j);
    s.mode = 1;
    s.attackDelay = -1;
    return;
  }
}

// Follows the path; returns the point flown to.
Vector3 FollowPath(CEnemyShip& s, float dt) {
  const PathDesc* path = CurrentPath(s);
  const bool hasPoint = s.pathPoint >= 0 && s.pathPoint < PointCount(path);
  // A path the script never drew: fly on along the heading.
  const Vector3 target = hasPoint ? path->points[std::size_t(s.pathPoint)] : s.pos + kEvadeDistance * Vec3Normalize(s.vel);
  const float dist = Vec3Length(target - s.pos);
  bool reached = false;
  if (!hasPoint) {
    AdvanceWaypoint(s);
  } else if (dist < kWaypointReach) {
    reached = true;
  } else if (dist >= s.attackRange) {
    reached = s.closingIn != 0 && s.pathPoint == s.closingPoint;
    s.closingTime = 0;
  } else {
    s.closingIn = 1;
    s.closingTime += dt;
    reached = s.closingTime >= kClosingTimeLimit;
  }
  s.attackDelay -= dt;
  if (!reached) return target;
  const bool anyBuilding = g_MissionInfo.buildingCount > 0 && !g_MissionInfo.buildings.empty();
  if (s.attackDelay >= 0 || !anyBuilding) {
    AdvanceWaypoint(s);
    s.closingIn = 0;
    s.closingPoint = s.pathPoint;
  } else {
    StartAttackRun(s);
  }
  return target;
}

Vector3 Evade(CEnemyShip& s, float dt) {
  s.evadeTime += dt;
  if (s.evadeTime >= s.evadeDuration && s.resumeMode != 2) s.mode = s.resumeMode;
  return s.evadeTarget;
}

Vector3 AttackRun(CEnemyShip& s, float dt, const Matrix& rotation) {
  s.fireDelay -= dt;
  const BuildingDesc* building = Building(s.targetBuilding);
  if (!building) {
    s.mode = 0;
    return s.pos + Vector3{0, 0, 1};
  }
  const Vector3 target = building->pos + Vector3{0, FirstLayerIsAir() ? 0.0f : s.aimHeight, 0};
  const float dist = Vec3Length(target - s.pos);
  if (dist < s.attackRange && s.fireDelay < 0) FireWeapon(s, rotation);
  if (dist < s.pullOutRange) {
    AdvanceWaypoint(s);
    s.attackDelay = 3 + float(Random15()) * 10 / float(RAND_MAX15);
    s.mode = 0;
    s.closingIn = 0;
    s.closingPoint = s.pathPoint;
  }
  return target;
}

void AdjustSpeed(CEnemyShip& s, float dist, float dt) {
  if (dist > 200 && s.speed < s.maxSpeed) s.speed += dt * s.accel;
  if (dist < 80 && s.speed > s.minSpeed) s.speed -= dt * s.decel;
}

// Moves angle towards target by step; near the target it swings about it by up to a step.
void Approach(float& angle, float target, float step) {
  if (angle < target) {
    angle += step;
  } else if (angle > target) {
    angle -= step;
  }
}

void Steer(CEnemyShip& s, const Vector3& d, float dist, const Vector3& forward, float dt) {
  const Vector3 u = Vec3Normalize(d);
  const float side = u.x * forward.z - u.z * forward.x;
  const float c = -u.y;
  const float g = u.x * forward.x + u.z * forward.z;  // how far ahead, in the ground plane

  float rollStep, yawOffset, yawStep;
  if (g < 0) {
    s.targetRoll = kPi / 2, rollStep = dt * kPi / 2, yawOffset = kPi / 3, yawStep = dt * kPi / 2;
  } else if (g < 0.5f) {
    s.targetRoll = (1 - g) * kPi / 2, rollStep = dt * kPi / 4, yawOffset = (1 - g) * kPi, yawStep = dt * kPi / 3;
  } else if (g < 0.9f) {
    s.targetRoll = (1 - g) * kPi / 4, rollStep = dt * kPi / 6, yawOffset = (1 - g) * kPi / 2, yawStep = dt * kPi / 4;
  } else if (g < 0.999f) {
    s.targetRoll = 0, rollStep = 0.05f, yawOffset = (1 - g) * kPi / 2, yawStep = dt * kPi / 5;
  } else {
    s.targetRoll = 0, rollStep = 0.05f, yawOffset = 0, yawStep = 0;
  }
  if (IsHelicopter(s.type)) {
    s.targetRoll *= 0.5f;
    yawStep *= 1.05f;
  } else if (s.type == 4 || s.type == 5) {
    s.targetRoll *= 0.7f;
  } else if (s.type == 16) {
    s.targetRoll *= 0.4f;
  }
  if (side > 0) {
    s.targetYaw = s.yaw + yawOffset;
  } else {
    s.targetYaw = s.yaw - yawOffset;
    s.targetRoll = -s.targetRoll;
  }

  s.targetPitch = c * kPi / 2;
  const float t = dist > 100 ? 2.0f : 1.0f;
  float pitchStep = dt * kPi / (2 * t);  // also straight above or below
  if (c == 0) {
    s.targetPitch = 0;
    pitchStep = 0;
  } else if (std::abs(c) < 0.1f) {
    pitchStep = dt * kPi / (4 * t);
  } else if (std::abs(c) < 0.5f) {
    pitchStep = dt * kPi / (3 * t);
  }

  Approach(s.yaw, s.targetYaw, yawStep);
  Approach(s.roll, s.targetRoll, rollStep);
  Approach(s.pitch, s.targetPitch, pitchStep);
  if (s.targetRoll == 0 && std::abs(s.roll) < 0.03f) s.roll = 0;
  if (s.targetPitch == 0 && std::abs(s.pitch) < 0.02f) s.pitch = 0;
}

}  // namespace

void CEnemyShip::FlightControl(float dt) {
  const Matrix rotation = MatrixRotationX(pitch) * MatrixRotationY(yaw);
  const Vector3 forward = Vec3TransformNormal({0, 0, 1}, rotation);
  const Vector3 up = Vec3TransformNormal({0, 1, 0}, rotation);
  vel = speed * forward;
  // A fast helicopter flies nose down.
  Vector3 facing = forward;
  if (IsHelicopter(type) && maxSpeed != 0) facing.y -= 0.5f * speed / maxSpeed;
  world = MatrixRotationZ(roll) * FacingFrame(pos, facing, up);
  // Shot down: it keeps flying along its tumbling heading at its last speed.
  if (life <= 0) return;

  CheckEvasion(*this, dt);
  CheckSkip(*this, dt);
  // Whenever the building last attacked has fallen, back to the path.
  if (const BuildingDesc* lost = Building(targetBuilding); lost && lost->life < 0) {
    mode = 0;
    closingIn = 0;
    closingPoint = pathPoint;
  }

  Vector3 target;
  switch (mode) {
    case 1: target = AttackRun(*this, dt, rotation); break;
    case 2: target = Evade(*this, dt); break;
    default: target = FollowPath(*this, dt); break;
  }
  const Vector3 d = target - pos;
  const float dist = Vec3Length(d);
  AdjustSpeed(*this, dist, dt);
  Steer(*this, d, dist, forward, dt);
}
