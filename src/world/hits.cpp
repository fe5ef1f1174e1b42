// Which projectiles of sprite list 3 struck something this frame: aircraft first, then
// buildings, then environment objects; the first target found takes the damage.
#include <algorithm>
#include <cmath>

#include "assets/mesh.h"
#include "assets/model_set.h"
#include "core/kernels.h"
#include "mission/mission.h"
#include "world/enemy/enemy.h"
#include "world/enemy/ordnance.h"
#include "world/game.h"
#include "world/game_local.h"
#include "world/guns.h"
#include "world/player_hooks.h"
#include "world/rules_hooks.h"
#include "world/sound_hooks.h"

namespace {

constexpr int kFireBallGunType = 11;
constexpr float kFireBallRange = 10000;

struct Shot {
  Vector3 p, s;  // the segment from p to p + s
  float damage, range;
  Vector3 p0;
  int gunType;
};

struct Target {
  Vector3 centre;
  float radius;
  float stepFactor;  // κ ÷ ρ
  int mesh;
  const Matrix* world;
  const Matrix* invWorld;
};

// The line and the march: cheap filters before the faces.
bool Near(const Shot& shot, const Target& t) {
  PointPair crossings;
  const Ellipsoid sphere{t.centre, {t.radius, t.radius, t.radius}};
  if (g_IntersectLineEllipsoid(shot.p, shot.p + shot.s, sphere, crossings) != kLineCrosses) return false;
  const float length = Vec3Length(shot.s);
  const float kappa = t.stepFactor * t.radius;
  const int n = std::max(1, kappa > 0 ? int(std::lround(length / kappa)) : 1);
  const Vector3 step = length > t.radius && length > 0 ? (t.radius / length) * shot.s : shot.s;
  const float r2 = t.radius * t.radius;
  for (int k = 1; k <= n; ++k) {
    const Vector3 d = shot.p + float(k) * step - t.centre;
    if (Vec3Dot(d, d) - r2 <= 0) return true;
  }
  return false;
}

// The hit point on the target's faces, in the world.
bool FaceHit(const Shot& shot, const Target& t, Vector3& h) {
  const Vector3 a = Vec3TransformCoord(shot.p, *t.invWorld);
  const Vector3 b = Vec3TransformCoord(shot.p + shot.s, *t.invWorld);
  Vector3 local;
  if (!FirstFaceHit(t.mesh, a, b - a, local)) return false;
  h = Vec3TransformCoord(local, *t.world);
  return true;
}

bool Strikes(const Shot& shot, const Target& t, Vector3& h) { return Near(shot, t) && FaceHit(shot, t, h); }

float Damage(const Shot& shot, const Vector3& h) {
  const float f = std::cos(Vec3Length(h - shot.p0) * kPi / 2 / shot.range);
  return std::max(f, 0.0f) * shot.damage;
}

void HitSprite(const Shot& shot, const Vector3& h) {
  const float size = shot.gunType == 7 ? 12 : shot.gunType == 8 ? 18 : shot.gunType == 6 ? 3 : 2;
  AddFire(h, size, 2, 0, {});
}

bool HitAircraft(const Shot& shot) {
  for (DisplayObject* o = g_pDisplayList[0]; o; o = o->next) {
    if (o->kind < KIND_AIRCRAFT_FIRST || o->kind > KIND_AIRCRAFT_LAST) continue;
    auto& a = static_cast<CEnemyShip&>(*o);
    const Matrix world = MatrixRotationX(a.pitch) * MatrixRotationY(a.yaw) * MatrixRotationZ(a.roll) *
                         MatrixTranslation(a.pos.x, a.pos.y, a.pos.z);
    Matrix inverse;
    if (!MatrixInverse(inverse, nullptr, world)) continue;
    const Target t{a.pos, a.size, 1.0f, g_AircraftModels[std::min<std::uint32_t>(a.type, AIRCRAFT_TYPE_COUNT - 1)].body,
                   &world, &inverse};
    Vector3 h;
    if (!Strikes(shot, t, h)) continue;
    const float d = shot.gunType == 7 || shot.gunType == 8 ? shot.damage : Damage(shot, h);
    if (a.life <= d) {
      a.life = -10;
    } else {
      a.life -= d;
      HitSprite(shot, h);
      a.hitFlash = 1;
    }
    return true;
  }
  return false;
}

bool HitBuilding(const Shot& shot) {
  MissionInfo& m = g_MissionInfo;
  const std::size_t count = std::min<std::size_t>(m.buildingCount, m.buildings.size());
  for (std::size_t i = 0; i < count; ++i) {
    BuildingDesc& b = m.buildings[i];
    if (b.life <= 0) continue;
    Vector3 h;
    if (!Strikes(shot, {b.pos, b.size, 0.5f, b.mesh, &b.world, &b.invWorld}, h)) continue;
    const float d = Damage(shot, h);
    if (d < b.life) {
      b.life -= d;
      HitSprite(shot, h);
      return true;
    }
    g_SoundHooks.playSound3D(SND_EXPLODE1, ListenerPosition(b.pos));
    AddFire(b.pos, 25, 2, 0, {0, 0.2f, 0});
    if (b.type != BUILDING_BOMBER1 && b.type != BUILDING_BOMBER2) AddFire(b.pos, 55, 4, 1, {0, 0.5f, 0});
    b.life = -10;
    g_RuleEvents.BuildingDestroyed(std::int32_t(i));
    return true;
  }
  return false;
}

bool HitScenery(const Shot& shot) {
  MissionInfo& m = g_MissionInfo;
  const std::size_t count = std::min<std::size_t>(std::size_t(std::max(m.envCount, 0)), m.envObjects.size());
  for (std::size_t i = 0; i < count; ++i) {
    SceneryDesc& e = m.envObjects[i];
    if (e.life <= 0) continue;
    Vector3 h;
    if (!Strikes(shot, {e.pos, e.size, 1.0f, e.mesh, &e.world, &e.invWorld}, h)) continue;
    const float d = Damage(shot, h);
    if (d < e.life) {
      e.life -= d;
      HitSprite(shot, h);
    } else {
      e.life = -10;
    }
    return true;
  }
  return false;
}

}  // namespace

bool FirstFaceHit(int slot, const Vector3& origin, const Vector3& direction, Vector3& point) {
  if (slot < 0 || slot >= kMeshSlotCount || !g_MeshRegistry[slot].systemMesh) return false;
  const SystemMesh& mesh = *g_MeshRegistry[slot].systemMesh;
  const std::uint32_t vertices = mesh.VertexCount();
  for (std::size_t f = 0; f + 2 < mesh.indices.size(); f += 3) {
    const std::uint16_t i0 = mesh.indices[f], i1 = mesh.indices[f + 1], i2 = mesh.indices[f + 2];
    if (i0 >= vertices || i1 >= vertices || i2 >= vertices) continue;
    float t = 0, u = 0, v = 0;
    if (g_IntersectRayTriangle(origin, direction, mesh.Position(i0), mesh.Position(i1), mesh.Position(i2), t, u, v,
                               point))
      return true;
  }
  return false;
}

void ResolveHits(float dt) {
  for (DisplayObject* o = g_pDisplayList[3]; o; o = o->next) {
    Shot shot;
    if (o->kind == KIND_GUNBULLET) {
      auto& b = static_cast<CGunBullet2&>(*o);
      if (b.hit) continue;
      shot = {b.pos, b.gunType == GUN_ROCKETS ? dt * b.vel : b.vel, b.damage, b.range, b.startPoint, b.gunType};
    } else if (o->kind == KIND_FIREBALL) {
      auto& f = static_cast<CFireBall&>(*o);
      if (f.timeLeft <= -10) continue;
      shot = {f.pos, f.vel, f.damage, kFireBallRange, f.launchPoint, kFireBallGunType};
    } else {
      continue;
    }
    bool struck = HitAircraft(shot);
    if (struck)
      ++g_Rules.hits;
    else
      struck = HitBuilding(shot) || HitScenery(shot);
    if (!struck) continue;
    if (o->kind == KIND_GUNBULLET)
      static_cast<CGunBullet2&>(*o).hit = 1;
    else
      static_cast<CFireBall&>(*o).timeLeft = -10;
  }
}
