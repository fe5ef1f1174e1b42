// Any bytes as a mission script: the reader must not crash, hang or allocate without
// bound, and what it leaves must be safe for the game to index: counts within their
// tables, capacities kept, every aircraft filed once and the intruder numbers in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mission/mission.h"
#include "world/enemy/enemy.h"
#include "world/objects.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

class Sink : public MissionDiagnostics {
 public:
  void Problem(int line, const std::string& text) override { Check(line >= 1 && !text.empty()); }
};

// The game's maker, checking each entry the reader hands over.
class CheckingMaker : public EnemyMaker {
 public:
  bool Make(const IntruderEntry& e) override {
    Check(e.type < AIRCRAFT_TYPE_COUNT && e.seqNo == made++);
    Check(e.pathListLen >= 0 && e.pathListLen <= MAX_PATH_NUMBERS);
    return EnemyMaker::Make(e);
  }
  int made = 0;
};

int CountAircraft(DisplayObject* head) {
  int n = 0;
  for (DisplayObject* o = head; o; o = o->next) n += o->kind >= KIND_AIRCRAFT_FIRST && o->kind <= KIND_AIRCRAFT_LAST;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte picks the skill and whether the reader reports; the rest is the script.
  const int skill = size ? 1 + data[0] % 3 : SKILL_PRO;
  const bool report = size && (data[0] & 4);
  const char* text = size ? reinterpret_cast<const char*>(data + 1) : "";
  const std::size_t length = size ? size - 1 : 0;

  g_MissionInfo = MissionInfo{};
  CreateListStubs();
  Sink sink;
  CheckingMaker maker;
  ParseMission(text, length, skill, maker, report ? &sink : nullptr);

  const MissionInfo& mi = g_MissionInfo;
  Check(mi.landLayerCount <= MAX_LAND_LAYERS && mi.skyLayerCount <= MAX_SKY_LAYERS);
  Check(mi.sunCount >= 0 && mi.sunCount <= MAX_SUNS);
  Check(mi.buildingCount == mi.buildings.size());
  Check(mi.envCount >= 0 && static_cast<std::size_t>(mi.envCount) == mi.envObjects.size());
  Check(mi.alphaCount >= 0 && static_cast<std::size_t>(mi.alphaCount) == mi.alphaObjects.size());
  Check(mi.pathCount >= 0 && static_cast<std::size_t>(mi.pathCount) == mi.paths.size());
  for (const PathDesc& p : mi.paths) Check(p.count >= 0 && static_cast<std::size_t>(p.count) == p.points.size());
  for (const BuildingDesc& b : mi.buildings) Check(b.type >= 0 && b.type < BUILDING_TYPE_COUNT);
  for (std::uint32_t i = 0; i < mi.skyLayerCount; ++i)
    Check(mi.skyLayers[i].skyMesh >= 0 && mi.skyLayers[i].skyMesh < SKY_MESH_COUNT);
  Check(mi.rainCount >= 0 && mi.rainCount <= MAX_WEATHER_COUNT &&
        static_cast<std::size_t>(mi.rainCount) == mi.rainPositions.size());
  Check(mi.grassCount >= 0 && mi.grassCount <= MAX_WEATHER_COUNT);
  Check(mi.snowCount >= 0 && mi.snowCount <= MAX_WEATHER_COUNT);
  Check(mi.defaultGun >= 0 && mi.defaultGun < 9);
  Check(mi.name.size() <= MAX_NAME_LENGTH && mi.objective.size() <= MAX_OBJECTIVE_LENGTH);
  for (const LandLayer& l : mi.landLayers) Check(l.fileName.size() <= MAX_LAND_FILE_LENGTH);
  Check(mi.intruderCount >= 0 && mi.intruderCount <= MAX_INTRUDERS);
  Check(mi.enemyTotal >= mi.intruderCount);
  Check(maker.made == mi.intruderCount);
  const int filed = CountAircraft(g_pDisplayList[0]) + CountAircraft(g_pTimeObjects) + CountAircraft(g_pWaitObjects);
  Check(filed <= mi.intruderCount && mi.enemiesInAir == CountAircraft(g_pDisplayList[0]));

  ClearDisplayLists();
  FreeMission();
  return 0;
}
