// Which projectiles of sprite list 3 struck something this frame: aircraft first, then
// buildings, then environment objects; the first target found takes the damage.
#include <algorithm>
#include <cmath>
#include <vector>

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
  MarchBound bound{p, s};
};

struct Target {
  Vector3 centre;
  float radius;
  float stepFactor;  // κ ÷ ρ
  int mesh;
  const Matrix* world;
  const Matrix* invWorld;
};

// The line and the march: cheap filters before the faces. A shot is near only when both
// pass; the bound on the march comes first because it rejects most shots for the least.
bool Near(const Shot& shot, const Target& t) {
  if (shot.bound.SurelyMisses(t.centre, t.radius)) return false;
  PointPair crossings;
  const Ellipsoid sphere{t.centre, {t.radius, t.radius, t.radius}};
  if (g_IntersectLineEllipsoid(shot.p, shot.p + shot.s, sphere, crossings) != kLineCrosses) return false;
  return MarchReaches(shot.p, shot.s, t.centre, t.radius, t.stepFactor);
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

// The aircraft of the mesh list in list order, taken once per ResolveHits: a hit changes
// only an aircraft's life, so places and sizes hold for every projectile of the frame, and
// the projectiles walk a short array instead of the whole list.
std::vector<CEnemyShip*> g_Aircraft;

void TakeAircraft() {
  g_Aircraft.clear();
  for (DisplayObject* o = g_pDisplayList[0]; o; o = o->next)
    if (o->kind >= KIND_AIRCRAFT_FIRST && o->kind <= KIND_AIRCRAFT_LAST) g_Aircraft.push_back(static_cast<CEnemyShip*>(o));
}

bool HitAircraft(const Shot& shot) {
  for (CEnemyShip* ship : g_Aircraft) {
    CEnemyShip& a = *ship;
    Target t{a.pos, a.size, 1.0f, g_AircraftModels[std::min<std::uint32_t>(a.type, AIRCRAFT_TYPE_COUNT - 1)].body,
             nullptr, nullptr};
    // The aircraft's matrices only for a shot that comes near it: most shots pass far off.
    if (!Near(shot, t)) continue;
    Matrix world, inverse;
    world = MatrixRotationX(a.pitch) * MatrixRotationY(a.yaw) * MatrixRotationZ(a.roll) *
            MatrixTranslation(a.pos.x, a.pos.y, a.pos.z);
    if (!MatrixInverse(inverse, nullptr, world)) continue;
    t.world = &world;
    t.invWorld = &inverse;
    Vector3 h;
    if (!FaceHit(shot, t, h)) continue;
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

// Its samples p + k × step lie on the ray from p along s, so the bound asks whether that
// ray passes farther from the centre than the radius plus a margin. Rounding moves a sample
// that the march would count as inside by less than 4 × 2⁻²⁴ times the magnitudes of p,
// of the centre and of twice their difference, and the radius by less than 3 × 2⁻²⁴ of
// itself; the margin is 1e-5 of each. Double precision, no division; a negative radius
// (whose steps run backwards) and non-finite values are never ruled out.
MarchBound::MarchBound(const Vector3& p, const Vector3& s)
    : px(p.x), py(p.y), pz(p.z), sx(s.x), sy(s.y), sz(s.z), ss(sx * sx + sy * sy + sz * sz),
      pSize(std::fabs(px) + std::fabs(py) + std::fabs(pz)) {}

bool MarchBound::SurelyMisses(const Vector3& centre, float radius) const {
  if (!(radius >= 0)) return false;
  const double ax = px - centre.x, ay = py - centre.y, az = pz - centre.z;
  const double magnitudes = pSize + std::fabs(centre.x) + std::fabs(centre.y) + std::fabs(centre.z) +
                            2 * (std::fabs(ax) + std::fabs(ay) + std::fabs(az));
  const double reach = double(radius) * (1 + 1e-5) + 1e-5 * (magnitudes + 1);
  const double aa = ax * ax + ay * ay + az * az;
  const double as = ax * sx + ay * sy + az * sz;
  // Moving away from the centre, or not moving: the start is the nearest point.
  if (as >= 0 || ss == 0) return aa > reach * reach;
  return aa * ss - as * as > reach * reach * ss;
}

bool MarchSurelyMisses(const Vector3& p, const Vector3& s, const Vector3& centre, float radius) {
  return MarchBound(p, s).SurelyMisses(centre, radius);
}

bool MarchReaches(const Vector3& p, const Vector3& s, const Vector3& centre, float radius, float stepFactor) {
  const float length = Vec3Length(s);
  const float kappa = stepFactor * radius;
  const int n = std::max(1, kappa > 0 ? int(std::lround(length / kappa)) : 1);
  const Vector3 step = length > radius && length > 0 ? (radius / length) * s : s;
  const float r2 = radius * radius;
  for (int k = 1; k <= n; ++k) {
    const Vector3 d = p + float(k) * step - centre;
    if (Vec3Dot(d, d) - r2 <= 0) return true;
  }
  return false;
}

bool FirstFaceHit(int slot, const Vector3& origin, const Vector3& direction, Vector3& point) {
  if (slot < 0 || slot >= kMeshSlotCount || !g_MeshRegistry[slot].systemMesh) return false;
  return g_MeshRegistry[slot].systemMesh->NextFaceHit(origin, direction, 0, point) != kNoFace;
}

void ResolveHits(float dt) {
  TakeAircraft();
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
