/*
 * Builds a script name from episode and mission numbers, fetches the text under it from the
 * program's resources or the mission pack, and passes it to the parser.
 */
#include "mission/catalogue.h"

#include <cstdio>

#include "mission/mission.h"
#include "mission/pack.h"
#include "platform/system.h"

std::string MissionScriptName(int episode, int mission) {
  char name[32];
  std::snprintf(name, sizeof name, "LEVEL%01d%02d", episode, mission);
  return name;
}

bool IsBuiltInMission(int episode, int mission) {
  if (episode < 1 || episode > kEpisodeCount) return false;
  // Episodes count from 1 and the table from 0: episode 4 reads kEpisodes[3], where only mission 1
  // is built in.
  return mission >= 1 && mission <= kEpisodes[episode - 1].builtInMissionCount;
}

bool IsLastMissionOfEpisode(int episode, int mission) {
  if (episode < 1 || episode > kEpisodeCount) return false;
  return mission == kEpisodes[episode - 1].missionCount;
}

int FindMissionScript(int episode, int mission, std::string& script) {
  script.clear();
  const std::string name = MissionScriptName(episode, mission);
  if (IsBuiltInMission(episode, mission)) {
    // The catalogue alone picks the source. A built-in mission whose resource comes back empty
    // returns 0 with an empty script; the pack is not tried.
    std::span<const std::byte> bytes = FindResource("RCDATA", name);
    script.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return bytes.empty() ? 0 : 1;
  }
  script = LoadMissionPackScript(name);
  return 0;
}

int LoadMission(int episode, int mission, int skill, IntruderMaker& maker, MissionDiagnostics* diagnostics) {
  std::string script;
  const int builtIn = FindMissionScript(episode, mission, script);
  ParseMission(script.data(), script.size(), skill, maker, diagnostics);
  return builtIn;
}
