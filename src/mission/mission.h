// The mission record, filled by the script reader.
#pragma once
#include <cstdint>

#include "core/math.h"

struct MissionInfo {
  std::int32_t globalMovementOn = 0;  // non-zero when the scene drifts
  Vector3 globalMovement;             // drift added to sprite motion, units per second
};

extern MissionInfo g_MissionInfo;

// World matrix of building or environment object number index of the loaded mission;
// null when there is no such object.
const Matrix* MissionBuildingWorld(int index);
const Matrix* MissionEnvironmentWorld(int index);
