/*
 * Frees the mission tables, zeroes their counts, then empties the display lists before making new
 * stubs.
 */
#include "world/mission_start.h"

#include "mission/mission.h"
#include "world/objects.h"

void ResetMissionState() {
  FreeMission();
  g_MissionInfo.enemiesInAir = 0;
  g_MissionInfo.intruderCount = 0;
  g_MissionInfo.typesUsed.fill(0);
  ClearDisplayLists();
  CreateListStubs();
}
