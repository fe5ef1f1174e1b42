// The explosion of a destroyed aircraft.
#include <new>

#include "assets/model_set.h"
#include "core/random.h"
#include "world/effects.h"
#include "world/enemy/enemy.h"
#include "world/enemy/enemy_local.h"
#include "world/enemy/ordnance.h"
#include "world/player_hooks.h"
#include "world/sound_hooks.h"

namespace {

// Turns a destroyed aircraft into sounds, sparks, fire, debris and its own thrown parts. Explode
// runs the whole sequence once and only reads the aircraft, so taking it out of the world is left
// to the caller. Most pieces inherit a share of its velocity: a tenth for sparks, fire and debris,
// more for the parts and a broken-off rotor. The type decides how far things scatter and which
// extras appear.
struct Spread {
  float across, riseHigh;  // x and z within ±across, y within 0..riseHigh
};

// Sparks and debris fly far from the two big alien craft.
Spread SparkSpread(std::uint32_t type) {
  if (type == 16) return {100, 65};
  if (type == 18) return {120, 65};
  return {8, 5};
}
Spread DebrisSpread(std::uint32_t type) {
  if (type == 16) return {90, 55};
  if (type == 18) return {130, 55};
  return {20, 15};
}

// The three draws are separate statements in a fixed order; reordering them would change which
// random number goes to which axis. The rise is never negative, so the scatter itself adds no
// downward speed.
Vector3 Scatter(const Spread& spread) {
  const float x = r(-spread.across, spread.across);
  const float y = r(0, spread.riseHigh);
  const float z = r(-spread.across, spread.across);
  return {x, y, z};
}

// Where each part is thrown, in the aircraft's frame: wings out to their sides, the tail
// back and the front forward.
Vector3 PartLaunch(int part) {
  switch (part) {
    case PART_WING_L: {
      const float out = r(20, 30), u = r(-1, 1), w = r(-1, 1);
      return {out, u, w};
    }
    case PART_WING_R: {
      const float out = r(-30, -20), u = r(-1, 1), w = r(-1, 1);
      return {out, u, w};
    }
    case PART_TAIL: {
      const float u = r(-1, 1), w = r(-1, 1), back = r(20, 30);
      return {u, w, back};
    }
    default: {
      const float u = r(-1, 1), w = r(-1, 1), ahead = r(-30, -20);
      return {u, w, ahead};
    }
  }
}

// The part number ties together the offset, the mesh and the throw direction, so all three must
// keep the same order.
void ThrowParts(const CEnemyShip& s, const Matrix& rotation) {
  const AircraftModel& model = g_AircraftModels[s.type];
  const float carry = IsAlienCraft(s.type) ? 0.3f : 0.15f;
  MeshChain chain;
  for (int part = 0; part < AIRCRAFT_PART_COUNT; ++part) {
    const Vector3 at = s.pos + Vec3TransformNormal(model.partOffsets[std::size_t(part)], rotation);
    // Only the throw is turned by the rotation. The velocity is already in world axes and is added
    // afterwards: at speed 100 an alien craft's parts carry 30 of it, those of other types 15.
    const Vector3 launch = Vec3TransformNormal(PartLaunch(part), rotation) + carry * s.vel;
    auto* piece = new (std::nothrow) CFragment(at, launch, 0);
    // A part that could not be allocated is left out and the others still fly.
    if (!piece) continue;
    piece->mesh = model.parts[std::size_t(part)];
    const float a = r(-0.1f, 0.1f), b = r(-0.1f, 0.1f), c = r(-0.1f, 0.1f);
    piece->tumbleRate = {a, b, c};
    piece->trailFlag = 1;
    piece->partFlag = 1;
    piece->aircraftType = std::int32_t(s.type);
    piece->partNumber = part;
    piece->burnTime = r(3, 5);
    piece->startOrientation = rotation;
    chain.Add(piece);
  }
}

}  // namespace

void Explode(CEnemyShip& s) {
  const Vector3 b = 0.1f * s.vel;
  const int blasts = s.type == 16 ? 2 : 4;
  for (int i = 0; i < blasts; ++i) g_SoundHooks.playSound3D(SND_EXPLODE1, ListenerPosition(s.pos));

  // Gives 10 to 14 sparks; the debris count further down gives 8 to 15 in the same way.
  const int sparks = 10 + Random15() % 5;
  for (int i = 0; i < sparks; ++i)
    if (auto* spark = new (std::nothrow) CSpark(s.pos, b + Scatter(SparkSpread(s.type)), 0)) AddToDisplayList(spark, 1);

  {
    const float u = r(-1, 1), v = r(-1, 1);
    AddFire(s.pos, kAircraftTypes[s.type].explosionFireSize, 2, 0, b + Vector3{0.07f * u, 0.07f * v, 0});
  }
  {
    const float u = r(-1, 1), v = r(-1, 1);
    if (auto* bang = new (std::nothrow) CBang(s.pos, b + Vector3{0.05f * u, 0.05f * v, 0}, 0, std::int32_t(s.type)))
      AddToDisplayList(bang, 1);
  }

  MeshChain debris;
  const int pieces = 8 + Random15() % 8;
  constexpr FixedModel kJunk[3] = {FIXED_MUSOR1, FIXED_MUSOR2, FIXED_MUSOR3};
  for (int i = 0; i < pieces; ++i) {
    auto* piece = new (std::nothrow) CFragment(s.pos, b + Scatter(DebrisSpread(s.type)), 0);
    if (!piece) continue;
    piece->mesh = g_FixedModels[kJunk[Random15() % 3]];
    piece->trailFlag = Random15() % 2 == 1 ? 1 : 0;
    debris.Add(piece);
  }

  // The rotation without the translation.
  Matrix rotation = s.world;
  // The parts keep this matrix as their startOrientation, which would otherwise carry the
  // aircraft's position as well. Roll stays in, because s.world was built with it.
  rotation(3, 0) = rotation(3, 1) = rotation(3, 2) = 0;
  ThrowParts(s, rotation);

  // About one helicopter in three also loses its rotor, which keeps 0.7 of the velocity and so
  // flies on well ahead of the debris.
  if (IsHelicopter(s.type) && Random15() % 3 == 1) {
    const float x = r(-10, 10), y = r(0, 5), z = r(-10, 10);
    if (auto* rotor = new (std::nothrow) CFragment(s.pos, 0.7f * s.vel + Vector3{x, y, z}, 0)) {
      rotor->mesh = g_FixedModels[FIXED_ROTORCRUSH];
      rotor->tumbleRate = {0.02f, 0.3f, 0.02f};
      AddMeshObject(rotor, 1);
    }
  }

  // Types 16 and 18 pass 2 to the ring, other alien craft 1. It is given no velocity, unlike the
  // pieces above.
  if (IsAlienCraft(s.type))
    if (auto* ring = new (std::nothrow) CBang2(s.pos, {}, s.type == 16 || s.type == 18 ? 2 : 1, 0))
      AddToDisplayList(ring, 3);
}
