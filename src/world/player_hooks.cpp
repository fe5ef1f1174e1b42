#include "world/player_hooks.h"

namespace {

const PlayerHooks kStandIns{
    [] { return MatrixIdentity(); },
    [](const Vector3&, const Vector3&, int, const Matrix&) -> DisplayObject* { return nullptr; },
};

}  // namespace

PlayerHooks g_PlayerHooks = kStandIns;

void ResetPlayerHooks() { g_PlayerHooks = kStandIns; }

Vector3 ListenerPosition(const Vector3& worldPoint) {
  return Vec3TransformCoord(worldPoint, g_PlayerHooks.ListenerView());
}
