// The simulator: the game's mission start and frame update at a fixed step on the
// recording device, the events the rules decide, and the end screen's statistics.
#include "sim.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "assets/mesh.h"
#include "assets/model_set.h"
#include "core/kernels.h"
#include "diag/processor.h"
#include "mission/catalogue.h"
#include "mission/mission.h"
#include "platform/device.h"
#include "world/autogunner.h"
#include "world/campaign.h"
#include "world/game.h"
#include "world/guns.h"
#include "world/input_values.h"
#include "world/sound_hooks.h"

namespace {

constexpr std::int32_t kNukePenalty = 10000;

bool ParseNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  return errno == 0 && end && *end == '\0' && std::isfinite(value);
}

bool ParseMissionName(const std::string& name, int& episode, int& mission) {
  if (name.size() != 8 || strncasecmp(name.c_str(), "LEVEL", 5) != 0) return false;
  for (std::size_t i = 5; i < 8; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  episode = name[5] - '0';
  mission = (name[6] - '0') * 10 + (name[7] - '0');
  return episode >= 1 && episode <= kEpisodeCount && mission >= 1 &&
         mission <= kEpisodes[std::size_t(episode - 1)].missionCount;
}

struct Event {
  double t;
  std::string body;  // the JSON members after t and type
  std::string type;
};

double g_Time = 0;
std::vector<Event>* g_Events = nullptr;

void Log(const char* type, std::string body) { g_Events->push_back({g_Time, std::move(body), type}); }

std::string Format(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

void ConnectLog() {
  g_GameEventLog.release = [](std::int32_t seq, std::uint32_t type) {
    Log("release", Format(", \"seqNo\": %d, \"aircraft\": \"%s\"", seq, AircraftTypeName(type)));
  };
  g_GameEventLog.shotDown = [](std::int32_t seq, std::int32_t kill) {
    Log("shotDown", Format(", \"seqNo\": %d, \"killValue\": %d", seq, kill));
  };
  g_GameEventLog.destroyed = [](std::int32_t seq) { Log("destroyed", Format(", \"seqNo\": %d", seq)); };
  g_GameEventLog.crushBonus = [](std::int32_t result, std::int32_t points) {
    Log("crushBonus", Format(", \"result\": %d, \"points\": %d", result, points));
  };
  g_GameEventLog.radio = [](std::int32_t message) { Log("radio", Format(", \"message\": %d", message)); };
  g_GameEventLog.buildingDestroyed = [](std::int32_t index) {
    Log("buildingDestroyed", Format(", \"index\": %d", index));
  };
}

const char* OutcomeName(MissionOutcome outcome) {
  return outcome == MissionOutcome::Won ? "won" : outcome == MissionOutcome::Lost ? "lost" : "running";
}

unsigned g_Seed = 1;

}  // namespace

bool ParseSimArguments(const std::vector<std::string>& args, SimOptions& o, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    auto number = [&](double& out) {
      std::string text;
      return value(text) && ParseNumber(text, out);
    };
    double n = 0;
    std::string text;
    if (a == "--json") {
      o.json = true;
    } else if (a == "--mission") {
      if (!value(o.mission)) return error = "--mission needs a name like LEVEL101", false;
    } else if (a == "--script") {
      if (!value(o.script)) return error = "--script needs a file", false;
    } else if (a == "--data") {
      if (!value(o.data)) return error = "--data needs a folder", false;
    } else if (a == "--skill") {
      if (!number(n) || (n != 1 && n != 2 && n != 3)) return error = "--skill must be 1, 2 or 3", false;
      o.skill = int(n);
    } else if (a == "--seed") {
      if (!number(n) || n < 0 || n > 4294967295.0 || n != std::floor(n))
        return error = "--seed must be a whole number from 0 to 4294967295", false;
      o.seed = unsigned(n);
    } else if (a == "--dt") {
      if (!number(n) || n <= 0 || n > 1) return error = "--dt must be above 0 and at most 1", false;
      o.dt = float(n);
    } else if (a == "--seconds") {
      if (!number(n) || n < 0) return error = "--seconds must be 0 or more", false;
      o.seconds = float(n);
    } else if (a == "--gunner") {
      if (!value(text) || (text != "none" && text != "auto")) return error = "--gunner must be none or auto", false;
      o.autoGunner = text == "auto";
    } else if (a == "--gun") {
      if (!number(n) || n < 1 || n > 9 || n != std::floor(n)) return error = "--gun must be 1 to 9", false;
      o.gun = int(n);
    } else if (a == "--nuke-at") {
      if (!number(n) || n < 0) return error = "--nuke-at needs a time of 0 or more", false;
      o.nukeAt.push_back(float(n));
    } else {
      return error = "unknown argument " + a, false;
    }
  }
  if (o.mission.empty() == o.script.empty()) return error = "give one of --mission LEVELeMM or --script FILE", false;
  int episode = 0, mission = 0;
  if (!o.mission.empty() && !ParseMissionName(o.mission, episode, mission))
    return error = "no mission " + o.mission, false;
  return true;
}

int RunSimulation(const SimOptions& o, std::string& out, std::string& error) {
  int episode = 1, mission = 1;
  std::string scriptText;
  if (!o.script.empty()) {
    std::ifstream file(o.script, std::ios::binary);
    std::ostringstream bytes;
    if (!file || !(bytes << file.rdbuf())) return error = "cannot read the script " + o.script, 2;
    scriptText = bytes.str();
    if (scriptText.empty()) return error = "the script " + o.script + " is empty", 2;
  } else {
    ParseMissionName(o.mission, episode, mission);
  }
  if (!o.data.empty() && chdir(o.data.c_str()) != 0) return error = "cannot enter the folder " + o.data, 2;
  if (scriptText.empty()) {
    std::string found;
    FindMissionScript(episode, mission, found);
    if (found.empty()) return error = "no mission " + o.mission + " built in or in levels.dat", 2;
  }

  const ProcessorInfo* cpu = g_ProcessorInfo.Identify();
  SelectKernels(cpu ? KernelChoiceFor(cpu->Has(kFeatureSse2), cpu->Has(kFeatureSse)) : KernelChoice::Plain);
  std::unique_ptr<RecordingDevice> device = CreateRecordingDevice();
  g_MeshRegistry.SetDevice(device.get(), TextureParameters{});
  LoadFixedModels();

  std::vector<Event> events;
  g_Events = &events;
  g_Time = 0;
  g_Seed = o.seed;
  ConnectLog();
  g_WorldShell.appTime = [] { return g_Time; };
  g_WorldShell.missionSeed = [] { return std::uint32_t(g_Seed); };
  g_WorldShell.briefing = [] { return false; };
  g_Campaign = {episode, mission, o.skill, 0};
  g_Rules.missionStartScore = 0;
  g_CheatFlags.fill(0);
  g_InputValues = {};
  SetMissionScript(scriptText);
  StartMission(0);
  events.clear();  // what the reader's births said before the briefing
  if (o.gun) {
    if (!(g_Gun.available & (1u << (o.gun - 1)))) {
      EndWorld();
      g_MeshRegistry.DestroyAll();
      g_MeshRegistry.SetDevice(nullptr, {});
      return error = Format("the mission offers no gun %d", o.gun), 2;
    }
    while (g_Gun.current != o.gun - 1) NextGun();
  }
  EndBriefing();

  AutoGunner gunner;
  std::vector<bool> nuked(o.nukeAt.size(), false);
  MissionOutcome outcome = MissionOutcome::Running;
  const long frames = std::lround(double(o.seconds) / o.dt);
  for (long frame = 1; frame <= frames && outcome == MissionOutcome::Running; ++frame) {
    g_Time = double(frame) * o.dt;
    for (std::size_t i = 0; i < o.nukeAt.size(); ++i) {
      if (nuked[i] || g_Time + 1e-9 < o.nukeAt[i]) continue;
      nuked[i] = true;
      g_CheatFlags[CHEAT_NUKE] = 1;
      g_Campaign.score = g_Campaign.score > kNukePenalty ? g_Campaign.score - kNukePenalty : 0;
    }
    if (o.autoGunner) RunAutoGunner(gunner, o.dt);
    UpdateFrame();
    outcome = CheckMissionEnd();
    if (outcome != MissionOutcome::Running) Log(OutcomeName(outcome), "");
  }
  const MissionStatistics s = TakeMissionStatistics();

  std::string text;
  const std::string name = o.mission.empty() ? o.script : o.mission;
  if (o.json) {
    text += Format("{\"mission\": \"%s\", \"skill\": %d, \"seed\": %u, \"outcome\": \"%s\", \"time\": %.2f, ",
                   name.c_str(), o.skill, o.seed, OutcomeName(outcome), g_Time);
    text += Format("\"score\": %d, \"missionStartScore\": %d, ", g_Campaign.score, g_Rules.missionStartScore);
    text += Format("\"stats\": {\"destroyed\": %d, \"enemiesAtStart\": %d, \"buildingsLeft\": %d, "
                   "\"buildingsAtStart\": %d, ",
                   s.destroyed, s.enemiesAtStart, s.buildingsLeft, s.buildingsAtStart);
    text += Format("\"shots\": %d, \"hits\": %d, \"accuracy\": %.2f, \"accuracyBonus\": %d, \"levelBonus\": %d, ",
                   s.shots, s.hits, s.accuracy, s.accuracyBonus, s.levelBonus);
    text += Format("\"levelScore\": %d, \"totalScore\": %d}, \"events\": [", s.levelScore, s.totalScore);
    for (std::size_t i = 0; i < events.size(); ++i) {
      text += Format("%s{\"t\": %.2f, \"type\": \"%s\"", i ? ", " : "", events[i].t, events[i].type.c_str());
      text += events[i].body + "}";
    }
    text += "]}\n";
  } else {
    text += Format("%s skill %d seed %u: %s at %.2f s\n", name.c_str(), o.skill, o.seed, OutcomeName(outcome), g_Time);
    text += Format("destroyed %d / %d, buildings %d / %d, shots %d, hits %d, accuracy %.2f%%\n", s.destroyed,
                   s.enemiesAtStart, s.buildingsLeft, s.buildingsAtStart, s.shots, s.hits, s.accuracy);
    text += Format("bonuses %d + %d, level score %d, total score %d\n", s.accuracyBonus, s.levelBonus, s.levelScore,
                   s.totalScore);
  }
  out = text;

  EndWorld();
  ReleaseEnemyModels();
  g_MeshRegistry.DestroyAll();
  g_MeshRegistry.SetDevice(nullptr, {});
  g_GameEventLog = {};
  ResetWorldShell();
  SetMissionScript({});
  g_Events = nullptr;
  return 0;
}
