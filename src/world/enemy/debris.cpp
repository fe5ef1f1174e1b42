// Debris, broken-off parts and cartridge cases: they fall and tumble, once per frame.
#include <new>

#include "assets/model_set.h"
#include "core/random.h"
#include "mission/mission.h"
#include "world/enemy/enemy.h"
#include "world/enemy/enemy_local.h"
#include "world/enemy/ordnance.h"

namespace {

constexpr float kDebrisSize = 0.0390625f;
constexpr float kDebrisGravity = 0.5f;  // per frame
constexpr float kCaseGravity = 0.05f;   // per frame

// The trail fire of a burning part, by its aircraft's type.
float PartFireSize(std::int32_t aircraftType) {
  // Types 16 and 18 must be tested first: both lie in the 14 to 18 range of IsAlienCraft and would
  // otherwise get 10.
  if (aircraftType == 16) return 20;
  if (aircraftType == 18) return 30;
  return IsAlienCraft(std::uint32_t(aircraftType)) ? 10.0f : 5.0f;
}

}  // namespace

// Only the first object goes through AddMeshObject; later ones link behind last_, which must still
// be in the list at that moment. Callers skip failed allocations, because a null here would lose
// the end of the chain.
void MeshChain::Add(DisplayObject* object) {
  if (last_) {
    InsertAfter(last_, object);
  } else {
    AddMeshObject(object, 1);
  }
  last_ = object;
}

CTumblingMesh::CTumblingMesh(const Vector3& p, const Vector3& v, std::int32_t meshSlot)
    : DisplayObject(KIND_FRAGMENT, p.x, p.y, p.z, v.x, v.y, v.z), mesh(meshSlot) {
  size = kDebrisSize;
}

CFragment::CFragment(const Vector3& p, const Vector3& v, std::int32_t style)
    : CTumblingMesh(p, v, g_FixedModels[FIXED_MUSOR2]), finalFire(style == 0 ? 1 : 0) {
  const float a = r(-0.1f, 0.1f);
  const float b = r(-0.2f, 0.2f);
  const float c = r(-0.5f, 0.5f);
  tumbleRate = {a, b, c};
  burnTime = r(1.5f, 2.5f);
}

std::int32_t CFragment::Move(float dt) {
  // The gravity and tumble steps below are not scaled by dt, so without this return a fragment
  // would go on accelerating and spinning while time stands still.
  if (dt <= 0) return 0;
  pos += dt * vel;
  if (g_MissionInfo.globalMovementOn) pos += dt * g_MissionInfo.globalMovement;
  world = MatrixRotationY(tumble.y) * MatrixRotationX(tumble.z);
  if (partFlag) {
    // The leftmost matrix acts first: the part tumbles about its own axes, then takes the
    // aircraft's rotation, and is moved to pos last.
    world = world * MatrixRotationX(tumble.x) * startOrientation * MatrixTranslation(pos.x, pos.y, pos.z);
  } else {
    world(3, 0) = pos.x;
    world(3, 1) = pos.y;
    world(3, 2) = pos.z;
  }
  vel.y -= kDebrisGravity;
  tumble += tumbleRate;
  if (trailFlag) {
    const float x = r(-1, 1), y = r(-1, 1), z = r(-1, 1);
    AddFire(pos + Vector3{x, y, z}, partFlag ? PartFireSize(aircraftType) : 2.0f, 2, 0, {});
  }
  burnTime -= dt;
  if (burnTime > 0) return 0;
  if (finalFire) AddFire(pos, 5, 2, 0, {});
  return 1;
}

CGilza::CGilza(const Vector3& p, const Vector3& v) : CTumblingMesh(p, v, g_FixedModels[FIXED_GILZA1]) {
  const float a = r(-0.01f, 0.01f);
  const float b = r(-0.001f, 0.001f);
  const float c = r(-0.5f, 0.5f);
  tumbleRate = {a, b, c};
}

std::int32_t CGilza::Move(float dt) {
  pos += dt * vel;
  const Matrix m = MatrixRotationX(tumble.z) * MatrixRotationY(tumble.y);
  // Forward and up come from the same rotation and so stay perpendicular, which keeps the look-at
  // inside FacingFrame invertible. The turn by tumble.x acts first, about the model's own z axis.
  world = MatrixRotationZ(tumble.x) *
          FacingFrame(pos, Vec3TransformNormal({0, 0, 1}, m), Vec3TransformNormal({0, 1, 0}, m));
  vel.y -= kCaseGravity;
  tumble += tumbleRate;
  timeLeft -= dt;
  return timeLeft <= 0 ? 1 : 0;
}
