// The rounds of every gun (CGunBullet2) and the launcher's rockets (CLauncherMissile).
#include <algorithm>
#include <cmath>

#include "assets/mesh.h"
#include "assets/model_set.h"
#include "core/kernels.h"
#include "core/random.h"
#include "mission/mission.h"
#include "world/enemy/ordnance.h"
#include "world/game_local.h"
#include "world/guns.h"
#include "world/player_hooks.h"
#include "world/sound_hooks.h"

namespace {

constexpr float kRoundSize = 0.015625f, kRocketSize = 0.01953125f;
constexpr float kGuideLifetime = 1.5f;

std::int32_t FirstLandType() {
  return g_MissionInfo.landLayerCount > 0 ? g_MissionInfo.landLayers[0].landType : LAND_AIR;
}

void Smoke(const Vector3& at) {
  if (auto* smoke = new (std::nothrow) CSmoke(at, {}, 0, 2)) AddToDisplayList(smoke, 1);
}

// Where the round's path from the gun meets the first land layer, ahead of the gun.
void FindGround(CGunBullet2& b) {
  // The early returns here and below, like a search without a hit, leave the ground fields at
  // their initial values.
  if (FirstLandType() == LAND_AIR || g_MissionInfo.landLayerCount == 0) return;
  const int slot = g_MissionInfo.landLayers[0].mesh;
  if (slot < 0 || slot >= kMeshSlotCount || !g_MeshRegistry[slot].systemMesh) return;
  const SystemMesh& mesh = *g_MeshRegistry[slot].systemMesh;
  Vector3 p;
  for (std::size_t f = mesh.NextFaceHit({0, 0, 0}, b.vel, 0, p); f != kNoFace;
       f = mesh.NextFaceHit({0, 0, 0}, b.vel, f + 3, p)) {
    // The search also reports faces behind the gun; a negative dot product tells them apart.
    if (Vec3Dot(p, b.vel) < 0) continue;
    b.groundPoint = p;
    // Kept squared, so that Move can compare without a square root: a hit 100 units away stores
    // 10000.
    b.groundDistance = Vec3Dot(p, p);
    return;
  }
}

}  // namespace

// The gun number is clamped before it indexes kGuns, so an out-of-range type takes the nearest
// valid gun's values.
CGunBullet2::CGunBullet2(const Vector3& p, const Vector3& v, std::int32_t gun, const Matrix& matrix)
    : CTracerRound(KIND_GUNBULLET, p.x, p.y, p.z, v.x, v.y, v.z), gunType(std::clamp(gun, 0, GUN_COUNT - 1)),
      gunMatrix(matrix), startPoint(p) {
  const GunSpec& spec = kGuns[std::size_t(gunType)];
  damage = spec.damage;
  range = spec.range;
  const float speed = Vec3Length(v);
  // A range of 2000 at speed 1000 gives 2 s. A round with no speed gets 0 and ends on its first
  // Move.
  lifetime = gunType == GUN_ROCKETS ? kGuideLifetime : speed > 0 ? range / speed : 0;
  size = gunType == GUN_ROCKETS ? kRocketSize : kRoundSize;
  // For the launcher this object only guides the rocket, so it draws no tracer and leaves no
  // bullet mark.
  if (gunType == GUN_ROCKETS) visible = 0;
  for (std::size_t i = 0; i < tracer.size(); ++i) {
    tracer[i] = {p.x, p.y, p.z, colours[i % 2], 0.999f, 0.08f};
  }
  FindGround(*this);
}

// Returns 1 once the round has hit, run out of lifetime or reached the ground. Each of these
// endings also sets flags on the attached rocket, if there is one, and the rocket acts on them in
// its own Move.
std::int32_t CGunBullet2::Move(float dt) {
  if (hit) {
    if (rocket) {
      rocket->explode = 1;
      rocket->airBurst = 1;
      rocket->explosionPoint = pos;
    }
    return 1;
  }
  if (visible) {
    // Worked out before pos changes, so head is this frame's end point. At speed 1000 and dt 0.02
    // the round covers 20 units and the streak 19.6.
    const Vector3 head = pos + dt * vel, tail = head - 0.98f * dt * vel;
    for (std::size_t i = 0; i < tracer.size(); ++i) {
      const Vector3& at = i < 2 ? head : tail;
      tracer[i].x = at.x, tracer[i].y = at.y, tracer[i].z = at.z;
    }
  }
  pos += dt * vel;
  if (gunType == GUN_ROCKETS) {
    guideDelay -= dt;
    // guideDelay keeps falling below zero, so subtracting it adds the time since guiding began:
    // base 1 and delay -0.5 give 1.5 times the acceleration. The new velocity first moves the
    // round on the next call.
    if (guideDelay <= 0) vel = (guideBase - guideDelay) * guideAcceleration * guideDirection;
  }
  lifetime -= dt;
  if (gunType == 7) {
    trailTimer -= dt;
    if (trailTimer <= 0) {
      trailTimer = trailInterval;
      Smoke(pos);
    }
  }
  if (lifetime <= 0) {
    // Running out of lifetime removes the rocket without an explosion, unlike a hit or the ground.
    if (rocket) rocket->release = 1;
    return 1;
  }
  const Vector3 d = pos - startPoint;
  // Tested after the lifetime, so a round that expires in the same frame leaves no mark.
  if (Vec3Dot(d, d) > groundDistance) {
    if (visible) {
      if (auto* mark = new (std::nothrow) CBulletHit(groundPoint, {}, FirstLandType())) AddToDisplayList(mark, 3);
    }
    if (rocket) {
      rocket->explode = 1;
      rocket->airBurst = 0;
      rocket->explosionPoint = groundPoint;
    }
    return 1;
  }
  return 0;
}

CLauncherMissile::CLauncherMissile(const Vector3& p, std::int32_t startMode)
    : DisplayObject(KIND_LAUNCHERMISSILE, p.x, p.y, p.z, 0, 0, 0), mode(startMode) {
  size = kRocketSize;
  mesh = g_FixedModels[FIXED_MISSILE1_1];
}

std::int32_t CLauncherMissile::Move(float dt) {
  // Comes before the explosion code, so a released or hidden rocket vanishes silently even if
  // explode is set.
  if (release || !visible) return 1;
  if (mode == ROCKET_LOADING) {
    // Loading has two stages at one unit per second: up to y = 0, then back along z to 4.5. From y
    // -0.5 and z 5 each stage takes half a second.
    if (pos.y < 0) {
      pos.y = std::min(0.0f, pos.y + dt);
    } else {
      pos.z -= dt;
      if (pos.z <= 4.5f) {
        pos.z = 4.5f;
        mode = ROCKET_LOADED;
      }
    }
  } else if (mode == ROCKET_FLYING) {
    // The two trail points are the ends of this frame's step, so one is stored on either side of
    // the move.
    trail[0] = pos;
    pos += dt * vel;
    trail[1] = pos;
    accelDelay -= dt;
    if (accelDelay <= 0) vel = (accelBase - accelDelay) * acceleration * guideDirection;
    smokeTimer -= dt;
    if (smokeTimer <= 0) {
      smokeTimer = smokeInterval;
      Smoke(pos);
    }
  }
  if (!explode) return 0;
  g_SoundHooks.playSound3D(SND_EXPLODE1, ListenerPosition(explosionPoint));
  AddFire(explosionPoint, 15, 2, 0, {});
  // Gives 15 to 24 fragments.
  const int pieces = 15 + Random15() % 10;
  MeshChain chain;
  for (int i = 0; i < pieces; ++i) {
    const float x = r(-15, 15);
    // On the ground both vertical limits are positive, which throws the pieces up out of the land;
    // in the air they match the other axes.
    const float y = airBurst ? r(-15, 15) : r(15, 25);
    const float z = r(-15, 15);
    if (auto* piece = new (std::nothrow) CFragment(explosionPoint, {x, y, z}, 0)) chain.Add(piece);
  }
  return 1;
}
