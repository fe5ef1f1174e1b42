// The dump of a parsed mission: every MissionInfo field under its own name, tables cut to
// their counts, and the aircraft the reader made.
#pragma once
#include <string>
#include <vector>

#include "mission/mission.h"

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

// Copies each aircraft as the reader files it (those placed nowhere are deleted after).
class AircraftRecorder : public MissionDiagnostics {
 public:
  void Problem(int, const std::string&) override {}
  void AircraftMade(const CEnemyShip& aircraft, AircraftPlacement where) override;
  std::vector<AircraftRecord> aircraft;
};

std::string MissionJson(const MissionInfo& mi, const std::vector<AircraftRecord>& aircraft);
