// Smoke puffs and missile smoke trails.
#include "mission/mission.h"
#include "world/effects.h"
#include "world/effects_local.h"

CSmoke::CSmoke(const Vector3& p, const Vector3& v, std::int32_t darkFlag, float puffSize)
    : C3DSprite(KIND_SMOKE, p.x, p.y, p.z, v.x, v.y, v.z), dark(darkFlag) {
  SetLook(*this, {4, 12, 5, puffSize, 0x0F505050u, 0, 0, 64, 64});
}

CSmokeTrace::CSmokeTrace(const Vector3& p, const Vector3& v, float traceSize)
    : C3DSprite(KIND_SMOKETRACE, p.x, p.y, p.z, v.x, v.y, v.z) {
  SetLook(*this, {4, 12, 5, traceSize, 0x0F505050u, 0, 0, 64, 64});
  // A strip 1.4 units wide across the flight, flat in the ground plane.
  const float sigma = 0.7f * InverseSqrtEstimate(v.x * v.x + v.z * v.z);
  const Vector3 w{-v.z * sigma, 0, v.x * sigma};
  constexpr std::uint32_t kTrail = 0x0FC8C8C8u;
  const Vector3 left = p + w, right = p - w;
  corners = {{{left.x, left.y, left.z, kTrail, 0.5f, 0.875f},
              {right.x, right.y, right.z, kTrail, 0.5f, 0.75f},
              {right.x, right.y, right.z, kTrail, 1.0f, 0.75f},
              {left.x, left.y, left.z, kTrail, 1.0f, 0.875f}}};
}

namespace {

void Shift(SpriteCorner& corner, const Vector3& by) {
  corner.x += by.x;
  corner.y += by.y;
  corner.z += by.z;
}

}  // namespace

std::int32_t CSmokeTrace::Move(float dt) {
  life -= dt;
  if (life <= 0) return 1;
  // The rear follows at 0.6 of the missile's speed, so the strip stretches.
  const Vector3 rear = 0.6f * dt * vel;
  Shift(corners[0], rear);
  Shift(corners[1], rear);
  if (corners[0].y <= 0) return 1;
  Shift(corners[2], dt * vel);
  Shift(corners[3], dt * vel);
  if (g_MissionInfo.globalMovementOn)
    for (SpriteCorner& corner : corners) Shift(corner, dt * g_MissionInfo.globalMovement);
  return 0;
}
