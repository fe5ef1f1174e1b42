// What the aircraft's sources share.
#pragma once
#include "core/math.h"
#include "world/enemy/enemy.h"

// The frame of a model whose nose points along -z, standing at pos and facing along
// forward with up: the inverse of the look-at from pos towards pos - forward.
inline Matrix FacingFrame(const Vector3& pos, const Vector3& forward, const Vector3& up) {
  Matrix frame = MatrixIdentity();
  MatrixInverse(frame, nullptr, MatrixLookAtLH(pos, pos - forward, up));
  return frame;
}

// Fires the aircraft's weapon of the moment at its building; M its rotation this frame.
void FireWeapon(CEnemyShip& aircraft, const Matrix& rotation);
// The explosion of a destroyed aircraft: sound, sparks, fire, the bang, debris, its four
// parts, a broken rotor now and then, and the alien craft's ground ring.
void Explode(CEnemyShip& aircraft);
