// The three camera views and the blend between them.
#include <algorithm>
#include <cmath>

#include "world/guns.h"
#include "world/input_values.h"

namespace {

struct Sight {
  Vector3 eye, target;
};
// Eye and target by gun number, in the gun's own frame with z along the barrel; ViewSight turns
// them with the gun.
constexpr std::array<Sight, GUN_COUNT> kSights{{
    {{0, 0.505f, 0}, {0, 0.505f, 100}},
    {{0, 0.5f, 0}, {0, 0, 100}},
    {{0, 0.5f, 0}, {0, 0, 100}},
    {{0, 0.6f, 0}, {0, 0, 100}},
    {{0, 0.6f, 0}, {0, 0, 100}},
    {{0, 0.547f, 0}, {0, 0.6f, 100}},
    {{0, 0.7f, 0}, {0, 0.7f, 100}},
    {{0, 0.85f, 0}, {0, 0.7f, 100}},
    {{0, 1.2f, 0}, {0, 0.7f, 100}},
}};

Sight ViewSight(int index) {
  const CShip& s = *g_pShip;
  switch (index) {
    case 0: {
      const Sight& g = kSights[std::size_t(std::clamp(g_Gun.current, 0, GUN_COUNT - 1))];
      return {Vec3TransformCoord(g.eye, s.gunMatrix), Vec3TransformCoord(g.target, s.gunMatrix)};
    }
    case 1:
      // Only the yaw counts here, so this view stays level when the gun is raised.
      return {{0, 0.1f, 0}, {std::sin(s.yaw), 0.1f, std::cos(s.yaw)}};
    default:
      return {{0.5f, 0.5f, 0.5f}, {0, 0, 0}};
  }
}

Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return (1 - t) * a + t * b; }

}  // namespace

void UpdateViews(float dt) {
  if (g_InputValues.viewSwitch) {
    // Clearing the request makes one press one step. A press during a blend neither restarts it
    // nor queues another.
    g_InputValues.viewSwitch = 0;
    g_Gun.switching = 1;
  }
  if (g_Gun.switching) {
    g_Gun.viewBlend += dt;
    if (g_Gun.viewBlend >= 1.0f) {
      // A full blend already shows the next view, so moving the index on and zeroing the blend
      // together causes no jump.
      g_Gun.viewIndex = (g_Gun.viewIndex + 1) % 3;
      g_Gun.viewBlend = 0;
      g_Gun.switching = 0;
    }
  }
  g_Gun.gunModelHidden = g_Gun.viewIndex == 1 && g_Gun.viewBlend < 0.2f;
  CShip& s = *g_pShip;
  // ViewSight reads this matrix, so it must be set first.
  s.gunMatrix = MatrixRotationX(s.pitch) * MatrixRotationY(s.yaw);
  const Sight from = ViewSight(g_Gun.viewIndex), to = ViewSight((g_Gun.viewIndex + 1) % 3);
  const float t = g_Gun.viewBlend;
  g_Gun.eye = Lerp(from.eye, to.eye, t);
  g_Gun.target = Lerp(from.target, to.target, t);
  // The blended target stands as the up direction in the sights; beside the gun (whose
  // target is the origin) the world's up does.
  Vector3 up = g_Gun.target;
  const Vector3 look = g_Gun.target - g_Gun.eye;
  const Vector3 across = Vec3Cross(up, look);
  // An up direction that is zero or along the line of sight gives no sideways axis. Gun 0's sight,
  // level at 0.505 with the target 100 ahead, gives a cross product of length 50.5 and passes.
  if (Vec3Dot(across, across) < 1e-8f) up = {0, 1, 0};
  g_Gun.up = up;
  g_Gun.view = MatrixLookAtLH(g_Gun.eye, g_Gun.target, g_Gun.up);
}
