// The aircraft the script reader asks for: made from their entries, then filed.
#include <algorithm>
#include <new>

#include "world/enemy/enemy.h"

CEnemyShip* NewIntruder(const IntruderEntry& entry) {
  const Vector3& p = entry.position;
  auto* ship = new (std::nothrow)
      CEnemyShip(p.x, p.y, p.z, 0, 0, 0, entry.type, entry.speed, entry.minSpeed, entry.maxSpeed, entry.skill);
  if (!ship) return nullptr;
  ship->roll = entry.orient.x;
  ship->yaw = entry.orient.y;
  ship->pitch = entry.orient.z;
  ship->pathListLen = entry.pathListLen;
  std::copy(entry.pathList.begin(), entry.pathList.begin() + entry.pathListLen, ship->pathList.begin());
  ship->seqNo = entry.seqNo;
  ship->isTarget = entry.isTarget;
  ship->birthMode = entry.birthMode;
  ship->birthRef = entry.birthRef;
  ship->birthDelay = entry.birthDelay;
  return ship;
}

void PlaceIntruder(CEnemyShip* aircraft, AircraftPlacement placement) {
  switch (placement) {
    case AircraftPlacement::Air: Birth(aircraft); break;
    case AircraftPlacement::Wait: AddToWaitObjects(aircraft); break;
    case AircraftPlacement::Time: AddToTimeObjects(aircraft); break;
    // Nothing could ever release it and no list would own it: its number is all that stays.
    case AircraftPlacement::None: delete aircraft; break;
  }
}

bool EnemyMaker::Make(const IntruderEntry& entry) {
  CEnemyShip* aircraft = NewIntruder(entry);
  if (!aircraft) return false;
  PlaceIntruder(aircraft, entry.placement);
  return true;
}
