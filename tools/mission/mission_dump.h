// The dump of a parsed mission: every MissionInfo field under its own name, tables cut to
// their counts, and the aircraft the reader made.
#pragma once
#include <string>
#include <vector>

#include "mission/mission.h"
#include "world/enemy/enemy.h"

struct AircraftRecord {
  std::int32_t seqNo;
  std::uint32_t type, kind;
  Vector3 pos;
  float speed, minSpeed, maxSpeed;
  float roll, yaw, pitch;
  float life;
  std::int32_t killValue;
  std::vector<std::int32_t> pathList;
  std::int32_t birthMode, birthRef;
  float birthDelay;
  std::int32_t isTarget;
  AircraftPlacement list;
};

// Makes the game's aircraft and copies each one as it is made, before it is filed (those
// placed nowhere are deleted then).
class AircraftRecorder : public IntruderMaker {
 public:
  bool Make(const IntruderEntry& entry) override;
  std::vector<AircraftRecord> aircraft;
};

std::string MissionJson(const MissionInfo& mi, const std::vector<AircraftRecord>& aircraft);
