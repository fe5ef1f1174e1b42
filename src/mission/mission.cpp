#include "mission/mission.h"

MissionInfo g_MissionInfo;

const Matrix* MissionBuildingWorld(int) { return nullptr; }
const Matrix* MissionEnvironmentWorld(int) { return nullptr; }
