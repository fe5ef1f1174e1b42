// What the player's side of the world (the guns, their rounds and the views, built on top
// of the objects here) gives the rest of the world: where the player hears from, and the
// round an enemy gun fires, which is the same class as the player's own rounds. The guns
// fill g_PlayerHooks; until then the listener stands at the origin looking along +z and
// enemy guns flash and sound without a round.
#pragma once
#include "core/math.h"
#include "world/objects.h"

struct PlayerHooks {
  // The camera's view matrix (the listener is the player at the gun).
  Matrix (*ListenerView)();
  // A round of gun type gunType at pos flying at vel (units per second), its gun matrix
  // the firing aircraft's rotation; not yet in a list. Null when none is made.
  DisplayObject* (*NewGunBullet)(const Vector3& pos, const Vector3& vel, int gunType,
                                 const Matrix& gunMatrix);
};

extern PlayerHooks g_PlayerHooks;

// Puts the stand-ins back.
void ResetPlayerHooks();

// A world point as the sound table wants it: in the listener's frame.
Vector3 ListenerPosition(const Vector3& worldPoint);
