// Bombs, missiles and fireballs: their flight to the ground point and their blast.
#include "world/enemy/ordnance.h"

#include <array>
#include <new>

#include "assets/mesh.h"
#include "assets/model_set.h"
#include "core/kernels.h"
#include "core/random.h"
#include "mission/mission.h"
#include "world/effects.h"
#include "world/lights.h"
#include "world/player_hooks.h"
#include "world/rules_hooks.h"
#include "world/sound_hooks.h"

namespace {

constexpr float kOrdnanceSize = 0.0390625f;

struct MissileBlast {
  float radius, damage;
};
// By missile 1..5: Apache, Eurocopter, Ka-50, Mi-24, Su-25.
constexpr std::array<MissileBlast, 5> kMissileBlasts{{{17, 150}, {23, 200}, {25, 210}, {23, 210}, {20, 220}}};

// Missile 3 reads index 2, radius 25 and damage 210; a number outside 1 to 5 falls back to the
// first entry, 17 and 150.
const MissileBlast& BlastOf(std::int32_t missile) {
  return kMissileBlasts[missile >= 1 && missile <= 5 ? std::size_t(missile - 1) : 0];
}

// Fire, splashes and debris only where the ray met the terrain.
bool HasGround(const Vector3& g) { return g.x != 0 && g.y != 0 && g.z != 0; }

bool FirstLayerIs(std::int32_t landType) {
  return g_MissionInfo.landLayerCount > 0 && g_MissionInfo.landLayers[0].landType == landType;
}

void PlayExplosion(const Vector3& at) { g_SoundHooks.playSound3D(SND_EXPLODE1, ListenerPosition(at)); }

// A yellow flash of 0.05 s at g, when a light slot is free.
void FlashLight(const Vector3& g) { TakeLightSlot(PointLight({0.8f, 0.84f, 0}, g, 100), 0.05f, false, {}); }

// Fire of a ground blast: two short bursts, two big blasts and a burning patch.
void GroundFires(const Vector3& g, bool withFirstBurst) {
  if (withFirstBurst) AddFire(g, 10, 2, 0, {0, 0.2f, 0});
  AddFire(g, 15, 2, 0, {0, 0.2f, 0});
  AddFire(g, withFirstBurst ? 15 : 35, 4, 1, {0, 0.5f, 0});
  if (withFirstBurst) AddFire(g, 18, 4, 1, {0, 0.5f, 0});
  AddFire(g, 0, 5, 2, {0, 0.5f, 0});
}

// Debris thrown up from a blast: x and z within ±spread, y between rise.first and second.
Vector3 ThrowVelocity(float spread, float riseLow, float riseHigh) {
  const float x = r(-spread, spread);
  const float y = r(riseLow, riseHigh);
  const float z = r(-spread, spread);
  return {x, y, z};
}

}  // namespace

void AddFire(const Vector3& at, float size, int list, std::int32_t type, const Vector3& v) {
  auto* fire = new (std::nothrow) CFireBang(at, v, type);
  if (!fire) return;
  if (size > 0) fire->size = size;
  AddToDisplayList(fire, list);
}

// The loss fades along a quarter cosine. With radius 20 and damage 200, a building at distance 0
// loses 200, at 10 about 141, and from 20 on nothing.
void BlastDamage(const Vector3& g, float radius, float damage, bool burning) {
  MissionInfo& m = g_MissionInfo;
  const std::size_t count = std::min<std::size_t>(m.buildingCount, m.buildings.size());
  for (std::size_t j = 0; j < count; ++j) {
    BuildingDesc& building = m.buildings[j];
    // Buildings already down are passed over, so overlapping or later blasts do not raise their
    // destroyed event again.
    if (building.life <= 0) continue;
    const float d = Vec3Length(g - building.pos);
    const float f = d < radius ? std::cos(d * kPi / 2 / radius) : 0.0f;
    building.life -= damage * f;
    if (building.life >= 0) continue;
    g_RuleEvents.BuildingDestroyed(std::int32_t(j));
    // The event is raised before this test, so a blast without burning still destroys buildings
    // and only leaves out their own sound and fire.
    if (!burning) continue;
    PlayExplosion(building.pos);
    AddFire(building.pos, 25, 2, 0, {0, 0.2f, 0});
    AddFire(building.pos, 55, 4, 1, {0, 0.5f, 0});
  }
}

Vector3 GroundPoint(const Vector3& origin, const Vector3& direction) {
  const MissionInfo& m = g_MissionInfo;
  const std::uint32_t layers = std::min<std::uint32_t>(m.landLayerCount, MAX_LAND_LAYERS);
  for (std::uint32_t i = 0; i < layers; ++i) {
    const std::int32_t slot = m.landLayers[i].mesh;
    // The slot range is checked before the registry is indexed, and a layer without a system mesh
    // is skipped rather than ending the search.
    if (slot < 0 || slot >= kMeshSlotCount || !g_MeshRegistry[slot].systemMesh) continue;
    Vector3 hit;
    if (g_MeshRegistry[slot].systemMesh->NextFaceHit(origin, direction, 0, hit) != kNoFace) return hit;
  }
  return kNoGroundPoint;
}

COrdnance::COrdnance(std::uint32_t kind, const Vector3& p, const Vector3& v, std::int32_t meshSlot, float radius,
                     float blastDamage)
    : DisplayObject(kind, p.x, p.y, p.z, v.x, v.y, v.z), mesh(meshSlot), blastRadius(radius), damage(blastDamage) {
  size = kOrdnanceSize;
}

// Sound, splashes and debris start at pos, while fires, damage and flash centre on groundPoint, so
// overshooting the ground within a frame does not shift the blast.
void COrdnance::Explode(std::int32_t debrisStyle, bool splashOverWater) {
  PlayExplosion(pos);
  if (HasGround(groundPoint)) {
    if (splashOverWater && FirstLayerIs(LAND_WATER)) {
      const int splashes = 15 + Random15() % 10;
      for (int i = 0; i < splashes; ++i) {
        // The same m and n serve as offset and sideways speed, so splashes spread outward: one
        // starting 5 units to the side also drifts that way at 5 units per second.
        const float m = r(-5, 5), o = r(0, 1), n = r(-5, 5);
        const float jet = r(10, 20) + o;
        if (auto* splash = new (std::nothrow) CWaterBang(pos + Vector3{m, o, n}, {m, jet, n}, 0, 4))
          AddToDisplayList(splash, 3);
      }
    } else {
      GroundFires(groundPoint, true);
      MeshChain chain;
      const int pieces = 10 + Random15() % 15;
      for (int i = 0; i < pieces; ++i) {
        auto* piece = new (std::nothrow) CFragment(pos, ThrowVelocity(10, 15, 21), debrisStyle);
        if (!piece) continue;
        piece->mesh = g_FixedModels[FIXED_MUSOR2];
        chain.Add(piece);
      }
    }
  }
  // Damage and flash stand outside the terrain test, so they also happen at kNoGroundPoint.
  BlastDamage(groundPoint, blastRadius, damage, true);
  FlashLight(groundPoint);
}

CBomb::CBomb(const Vector3& p, const Vector3& v, std::int32_t type)
    : COrdnance(KIND_BOMB, p, v, g_FixedModels[FIXED_BOMB1], 20, 200), bombType(type) {}

std::int32_t CBomb::Move(float dt) {
  pos += dt * vel;
  // Only the height is compared; x and z match because the launcher chose the ground point along
  // the straight flight line. It must be set before the first Move, or the bomb flies on down to
  // height -1.
  if (pos.y > groundPoint.y) return 0;
  Explode(5, true);
  return 1;
}

CMissile::CMissile(const Vector3& p, const Vector3& v, std::int32_t missile)
    : COrdnance(KIND_MISSILE, p, v, g_FixedModels[FIXED_MISSILE1], BlastOf(missile).radius, BlastOf(missile).damage) {}

std::int32_t CMissile::Move(float dt) {
  pos += dt * vel;
  timeLeft -= dt;
  // Time is tested before height, so a missile that runs out in the very frame it reaches the
  // ground vanishes without a blast.
  if (timeLeft <= 0) return 1;
  if (pos.y > groundPoint.y) return 0;
  Explode(1, false);
  return 1;
}

namespace {

constexpr std::int32_t kMassBall = 2;
constexpr std::int32_t kNapalmBall = 3;

}  // namespace

CFireBall::CFireBall(const Vector3& p, const Vector3& v, std::int32_t type)
    : C3DSprite(KIND_FIREBALL, p.x, p.y, p.z, v.x, v.y, v.z), ballType(type), launchPoint(p) {
  frames = 1;
  age = 0;
  lifetime = 10;
  ageRate = 0;
  color = 0xFFFFFFFFu;
  if (type == kNapalmBall) {
    texLeft = 182, texTop = 222, texWidth = texHeight = 28;
    size = 0.1f;
    blastRadius = 35;
    damage = 400;
    // The light is given 10 s, longer than the ball's 5 s, so Move has to release it. A negative
    // slot means none was free, and the ball then flies without a light.
    lightSlot = TakeLightSlot(PointLight({0, 0.2f, 0.8f}, p, 50), 10, true, v);
    hasLight = lightSlot >= 0 ? 1 : 0;
  } else {
    texLeft = 172, texTop = 162, texWidth = texHeight = 64;
    size = 2.5f;
    blastRadius = 20;
    damage = 200;
  }
}

std::int32_t CFireBall::Move(float dt) {
  timeLeft -= dt;
  pos += dt * vel;
  if (pos.y > groundPoint.y && timeLeft > 0) {
    if (ballType == kNapalmBall) {
      const float x = r(-1, 1), y = r(-1, 1), z = r(-1, 1);
      // The trail fire gets 0.8 of the ball's velocity and so drops behind: at speed 100 the gap
      // grows by 20 units per second.
      AddFire(pos + Vector3{x, y, z}, 6, 2, 0, 0.8f * vel);
    }
    return 0;
  }
  PlayExplosion(pos);
  const Vector3 g = groundPoint;
  if (HasGround(g)) {
    GroundFires(g, false);
    if (auto* mark = new (std::nothrow) CBang2(g + Vector3{0, 0.5f, 0}, {}, ballType == kNapalmBall ? 2 : 1, 0))
      AddToDisplayList(mark, 3);
    if (ballType == kNapalmBall) {
      MeshChain chain;
      const int pieces = 15 + Random15() % 10;
      for (int i = 0; i < pieces; ++i) {
        // Style 0 gives each piece a last fire when it burns out, and trailFlag adds a small fire
        // every frame until then.
        auto* piece = new (std::nothrow) CFragment(g, ThrowVelocity(15, 15, 25), 0);
        if (!piece) continue;
        piece->trailFlag = 1;
        chain.Add(piece);
      }
    } else {
      const int sparks = 25 + Random15() % 10;
      for (int i = 0; i < sparks; ++i)
        if (auto* spark = new (std::nothrow) CSpark(g, ThrowVelocity(15, 15, 25), 2)) AddToDisplayList(spark, 1);
    }
  }
  BlastDamage(g, blastRadius, damage, false);
  // hasLight guards against releasing slot -1, which a mass ball has, as does a napalm ball that
  // got no light.
  if (hasLight) ReleaseLightSlot(lightSlot);
  return 1;
}
