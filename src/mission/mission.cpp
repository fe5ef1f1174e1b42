/*
 * Holds the single mission record, releases its tables and gives bounds-checked access to their
 * entries. The pointers returned lead into the record's vectors, so they must not be kept across
 * FreeMission or anything else that resizes those vectors.
 */
#include "mission/mission.h"

MissionInfo g_MissionInfo;

void FreeMission() {
  MissionInfo& mi = g_MissionInfo;
  // swap with empty tables so the memory goes back, not just the sizes
  std::vector<BuildingDesc>().swap(mi.buildings);
  std::vector<SceneryDesc>().swap(mi.envObjects);
  std::vector<SceneryDesc>().swap(mi.alphaObjects);
  std::vector<PathDesc>().swap(mi.paths);
  std::vector<Vector3>().swap(mi.rainPositions);
  for (LandLayer& layer : mi.landLayers) std::vector<float>().swap(layer.waveSpeeds);
  // The counts are separate fields that do not follow the vectors, so they are cleared here; a
  // loop running to an old count would read past an empty table.
  mi.buildingCount = 0;
  mi.envCount = 0;
  mi.alphaCount = 0;
  mi.pathCount = 0;
  mi.rainCount = 0;
}

const Matrix* MissionBuildingWorld(int index) {
  const MissionInfo& mi = g_MissionInfo;
  if (index < 0 || static_cast<std::size_t>(index) >= mi.buildings.size()) return nullptr;
  return &mi.buildings[static_cast<std::size_t>(index)].world;
}

const Matrix* MissionEnvironmentWorld(int index) {
  const MissionInfo& mi = g_MissionInfo;
  if (index < 0 || static_cast<std::size_t>(index) >= mi.envObjects.size()) return nullptr;
  return &mi.envObjects[static_cast<std::size_t>(index)].world;
}

const PathDesc* MissionPath(int index) {
  const MissionInfo& mi = g_MissionInfo;
  if (index < 0 || static_cast<std::size_t>(index) >= mi.paths.size()) return nullptr;
  return &mi.paths[static_cast<std::size_t>(index)];
}

std::int32_t IntruderState(int index) {
  const MissionInfo& mi = g_MissionInfo;
  // Entries past intruderCount still hold the previous mission's states.
  if (index < 0 || index >= mi.intruderCount || index >= MAX_INTRUDERS) return INTRUDER_WAITING;
  // With intruderCount 3, indexes 0 to 2 reach the table and 3 has already returned as waiting.
  return mi.intruderState[static_cast<std::size_t>(index)];
}
