// The catalogue of episodes and missions, and where each mission's script comes from: a
// few are built into the program, the rest come from the mission pack.
#pragma once
#include <array>
#include <string>

class IntruderMaker;
class MissionDiagnostics;

struct EpisodeInfo {
  const char* title;         // as the menus show it
  int missionCount;
  int builtInMissionCount;   // missions 1..n come from the program's own resources
};

inline constexpr int kEpisodeCount = 4;
inline constexpr std::array<EpisodeInfo, kEpisodeCount> kEpisodes = {{
    {"Episode I", 10, 2},
    {"Episode II", 10, 2},
    {"Episode III", 10, 2},
    {"Xmas Crazy Pack", 5, 1},
}};

// "LEVEL%01d%02d": episode 1 mission 2 is "LEVEL102". The same name identifies the
// built-in resource and the pack stream.
std::string MissionScriptName(int episode, int mission);
bool IsBuiltInMission(int episode, int mission);
// True when the mission is the last of its episode (10, or 5 in the Xmas pack).
bool IsLastMissionOfEpisode(int episode, int mission);

// The script's bytes; empty when there is none. Returns 1 when it came from a built-in
// resource, else 0 (also when the pack supplied it).
int FindMissionScript(int episode, int mission, std::string& script);

// Finds the mission's script and hands it to ParseMission exactly once (an empty text when
// none is found). The caller has prepared the mission record and the lists as ParseMission
// expects. Returns 1 when the script was built in, else 0.
int LoadMission(int episode, int mission, int skill, IntruderMaker& maker,
                MissionDiagnostics* diagnostics = nullptr);
