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

// Points taken from the campaign's score for each --nuke-at time that comes due.
constexpr std::int32_t kNukePenalty = 10000;

// Accepts text only when strtod uses all of it: "2.5" passes, "2.5s" stops at the s and fails.
// Empty text is refused first, because strtod would give 0 with end already at the terminator.
bool ParseNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it, so an old value would spoil the test
  // below. "inf" and "nan" set no error, which is why isfinite is asked too.
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  return errno == 0 && end && *end == '\0' && std::isfinite(value);
}

// Reads "LEVEL203", with the prefix in any letter case, as episode 2, mission 3. Both numbers are
// written even when the range test then fails, so they count only on true.
bool ParseMissionName(const std::string& name, int& episode, int& mission) {
  if (name.size() != 8 || strncasecmp(name.c_str(), "LEVEL", 5) != 0) return false;
  for (std::size_t i = 5; i < 8; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  episode = name[5] - '0';
  mission = (name[6] - '0') * 10 + (name[7] - '0');
  // The episode's range is tested first, so kEpisodes is not indexed with -1 for a name like
  // LEVEL001.
  return episode >= 1 && episode <= kEpisodeCount && mission >= 1 &&
         mission <= kEpisodes[std::size_t(episode - 1)].missionCount;
}

// One entry of the mission's log. The body starts with its own comma, or is empty, so MissionJson
// can append it straight after the type.
struct Event {
  double t;
  std::string body;  // the JSON members after t and type
  std::string type;
};

// Simulated seconds since the try began. The game reads it through the appTime hook, Log stamps
// events with it, and the reports print its last value.
double g_Time = 0;
// Null while no log is kept, as in a campaign.
std::vector<Event>* g_Events = nullptr;

// Does not test g_Events, so it must be set before the hooks of ConnectLog can fire; PlayTry tests
// it before its own call.
void Log(const char* type, std::string body) { g_Events->push_back({g_Time, std::move(body), type}); }

// Returns at most 255 characters, so longer texts are put together from several calls. The values
// go through C varargs, so strings must be passed as c_str().
std::string Format(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// Points the game's event hooks at Log. The lambdas capture nothing and find the clock and the
// list through the globals. ~SimWorld takes the hooks out again.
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

// A try whose time ran out is still Running, so "running" in a report means neither won nor lost.
const char* OutcomeName(MissionOutcome outcome) {
  return outcome == MissionOutcome::Won ? "won" : outcome == MissionOutcome::Lost ? "lost" : "running";
}

// Read by the missionSeed hook; StartTry sets it before each start.
unsigned g_Seed = 1;

// A retry starts the mission with another random sequence, as the shell's millisecond
// seed would; the first try of every mission plays the seed that --mission plays.
constexpr unsigned kRetrySeedStep = 1000003u;
// Seed 1 gives 1 for the first try, 1000004 for the second and 2000007 for the third. The sum is
// unsigned and wraps: seed 4294967295 gives 1000002 on the second try.
unsigned TrySeed(unsigned seed, int tryNumber) { return seed + unsigned(tryNumber - 1) * kRetrySeedStep; }

// The reverse of ParseMissionName: episode 1, mission 3 gives LEVEL103.
std::string MissionName(int episode, int mission) { return Format("LEVEL%01d%02d", episode, mission); }

// The recording device and the fixed models, for as long as the simulator plays.
class SimWorld {
 public:
  // The order matters: the registry gets the device before LoadFixedModels runs. The hooks then
  // tie the game to the simulated clock and seed, and cheats and input are cleared so that nothing
  // set earlier in the process affects the run.
  SimWorld() : device_(CreateRecordingDevice()) {
    SelectKernels(KernelsForThisProcessor());
    g_MeshRegistry.SetDevice(device_.get(), TextureParameters{});
    LoadFixedModels();
    g_Time = 0;
    g_WorldShell.appTime = [] { return g_Time; };
    g_WorldShell.missionSeed = [] { return std::uint32_t(g_Seed); };
    g_WorldShell.briefing = [] { return false; };
    g_CheatFlags.fill(0);
    g_InputValues = {};
  }
  SimWorld(const SimWorld&) = delete;
  SimWorld& operator=(const SimWorld&) = delete;
  // Undoes the constructor while device_ still exists, since members are destroyed after this
  // body: the meshes go first, then the registry lets go of the device. The event hooks stay in
  // until EndWorld is done, and g_Events is cleared last.
  ~SimWorld() {
    EndWorld();
    ReleaseEnemyModels();
    g_MeshRegistry.DestroyAll();
    g_MeshRegistry.SetDevice(nullptr, {});
    g_GameEventLog = {};
    ResetWorldShell();
    SetMissionScript({});
    g_Events = nullptr;
  }

 private:
  std::unique_ptr<RecordingDevice> device_;
};

// Starts a try of the current mission: the next one (advance 1) or the same one again (0),
// with the try's seed and the clock back at 0.
void StartTry(int advance, unsigned seed) {
  // Clock and seed are set before StartMission, so the hooks give this try's values if the start
  // asks for them.
  g_Time = 0;
  g_Seed = seed;
  StartMission(advance);
  if (g_Events) g_Events->clear();  // what the reader's births said before the briefing
}

// The defaults describe a try that has not ended; RunCampaign relies on that to enter its loop.
struct TryResult {
  MissionOutcome outcome = MissionOutcome::Running;
  MissionStatistics stats{};
};

// Plays the started mission from the end of its briefing until it is won or lost or the
// time runs out, then takes the end screen's statistics (which add the bonuses).
TryResult PlayTry(const SimOptions& o) {
  EndBriefing();
  // Lives outside the loop, so it carries over from frame to frame but starts afresh with each
  // try.
  AutoGunner gunner;
  // One flag for each requested time, so each fires once.
  std::vector<bool> nuked(o.nukeAt.size(), false);
  TryResult result;
  // Rounded, not cut: --dt 0.1 is stored as a float slightly above 0.1, so 10 seconds divide to
  // 99.9999985, which must still give 100 frames.
  const long frames = std::lround(double(o.seconds) / o.dt);
  for (long frame = 1; frame <= frames && result.outcome == MissionOutcome::Running; ++frame) {
    // Multiplied out instead of summed, so rounding errors do not pile up over a long run. The
    // first frame is at dt, not at 0.
    g_Time = double(frame) * o.dt;
    for (std::size_t i = 0; i < o.nukeAt.size(); ++i) {
      // Fires on the first frame at or after the time: with a step of 0.5, a nuke at 1.2 comes at
      // 1.5. The small margin lets a frame count that rounding left just short of the time.
      if (nuked[i] || g_Time + 1e-9 < o.nukeAt[i]) continue;
      nuked[i] = true;
      // Raised ahead of UpdateFrame, so this same frame can see it.
      g_CheatFlags[CHEAT_NUKE] = 1;
      // The score stops at 0: 12500 becomes 2500, and 8000 becomes 0.
      g_Campaign.score = g_Campaign.score > kNukePenalty ? g_Campaign.score - kNukePenalty : 0;
    }
    if (o.autoGunner) RunAutoGunner(gunner, o.dt);
    UpdateFrame();
    result.outcome = CheckMissionEnd();
    // Logged with the time of the frame that decided the mission, as the last event from inside
    // the loop.
    if (result.outcome != MissionOutcome::Running && g_Events) Log(OutcomeName(result.outcome), "");
  }
  // Taken once for each try, also when the time ran out. The campaign's score is read for the
  // reports only after this.
  result.stats = TakeMissionStatistics();
  return result;
}

// Reads the score and the clock from the globals, so it must run before another try starts and
// before the world is gone.
std::string MissionJson(const SimOptions& o, const std::string& name, MissionOutcome outcome,
                        const MissionStatistics& s, const std::vector<Event>& events) {
  std::string text;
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
    // A destroyed event at 3.5 s comes out as {"t": 3.50, "type": "destroyed", "seqNo": 7}; the
    // part after the type is the body that the hook built.
    text += Format("%s{\"t\": %.2f, \"type\": \"%s\"", i ? ", " : "", events[i].t, events[i].type.c_str());
    text += events[i].body + "}";
  }
  text += "]}\n";
  return text;
}

std::string MissionSummary(const SimOptions& o, const std::string& name, MissionOutcome outcome,
                           const MissionStatistics& s) {
  std::string text;
  text += Format("%s skill %d seed %u: %s at %.2f s\n", name.c_str(), o.skill, o.seed, OutcomeName(outcome), g_Time);
  text += Format("destroyed %d / %d, buildings %d / %d, shots %d, hits %d, accuracy %.2f%%\n", s.destroyed,
                 s.enemiesAtStart, s.buildingsLeft, s.buildingsAtStart, s.shots, s.hits, s.accuracy);
  text += Format("bonuses %d + %d, level score %d, total score %d\n", s.accuracyBonus, s.levelBonus, s.levelScore,
                 s.totalScore);
  return text;
}

// One mission of a campaign as the player ended it: the last try's values.
struct CampaignEntry {
  std::string mission;
  MissionOutcome outcome;
  int tries;
  // The last try's own time, not the sum over the tries.
  double time;
  std::int32_t score;  // the campaign's score after the mission's end screen
  float accuracy;
  std::int32_t buildingsSaved, buildingsAtStart;
};

std::string CampaignJson(const SimOptions& o, const std::vector<CampaignEntry>& entries) {
  std::string text = Format("{\"episode\": %d, \"skill\": %d, \"seed\": %u, \"missions\": [", o.campaign,
                            o.skill, o.seed);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const CampaignEntry& e = entries[i];
    text += Format("%s{\"mission\": \"%s\", \"outcome\": \"%s\", \"tries\": %d, \"time\": %.2f, ",
                   i ? ", " : "", e.mission.c_str(), OutcomeName(e.outcome), e.tries, e.time);
    text += Format("\"score\": %d, \"accuracy\": %.2f, \"buildingsSaved\": %d}", e.score, e.accuracy,
                   e.buildingsSaved);
  }
  text += "]}\n";
  return text;
}

std::string CampaignSummary(const SimOptions& o, const std::vector<CampaignEntry>& entries) {
  std::string text = Format("episode %d skill %d seed %u, at most %d tries a mission\n", o.campaign, o.skill, o.seed,
                            o.tries);
  int won = 0;
  for (const CampaignEntry& e : entries) {
    // The comparison adds 1 for a win and 0 otherwise.
    won += e.outcome == MissionOutcome::Won;
    // "try" is filled up to the five letters of "tries", so the columns after it stay in line.
    text += Format("%s  %-7s  %d %s  %7.2f s  score %7d  accuracy %6.2f%%  buildings %d / %d\n", e.mission.c_str(),
                   OutcomeName(e.outcome), e.tries, e.tries == 1 ? "try  " : "tries", e.time, e.score, e.accuracy,
                   e.buildingsSaved, e.buildingsAtStart);
  }
  // The count is that of the whole episode, not of the entries, so a campaign that stopped early
  // still shows how many missions there were.
  const int count = kEpisodes[std::size_t(o.campaign - 1)].missionCount;
  text += Format("%d of %d missions won, score %d\n", won, count, entries.empty() ? 0 : entries.back().score);
  return text;
}

// The episode from mission 1 as the shell plays it: the next mission after a win, the same
// one again after a loss with the score put back, until a mission is not won within the
// tries or the episode ends.
int RunCampaign(const SimOptions& o, std::string& out, std::string& error) {
  const int count = kEpisodes[std::size_t(o.campaign - 1)].missionCount;
  // The comma sets the message and then returns 2, the exit code for bad input. The folder is
  // entered before the lookup below, which then runs from there.
  if (!o.data.empty() && chdir(o.data.c_str()) != 0) return error = "cannot enter the folder " + o.data, 2;
  // Looks up every mission before the first one is played, so that a gap late in the episode shows
  // at once and not after a long run.
  for (int mission = 1; mission <= count; ++mission) {
    std::string found;
    FindMissionScript(o.campaign, mission, found);
    if (found.empty()) return error = "no mission " + MissionName(o.campaign, mission) + " built in or in levels.dat", 2;
  }
  SimWorld world;
  g_Campaign = {o.campaign, 1, o.skill, 0};
  g_Rules.missionStartScore = 0;
  std::vector<CampaignEntry> entries;
  // 0 for the first mission, because g_Campaign already stands at it. If mission 1 is lost once
  // and then won, the starts get 0, 0 and then 1 for mission 2.
  int advance = 0;
  for (int mission = 1; mission <= count; ++mission) {
    TryResult result;
    int tries = 0;
    // Running out of time uses up a try just as a loss does.
    while (tries < o.tries && result.outcome != MissionOutcome::Won) {
      StartTry(advance, TrySeed(o.seed, ++tries));
      // Only the first try after a win may move on; a retry must stay on the same mission.
      advance = 0;
      result = PlayTry(o);
    }
    // g_Time and the score still belong to the last try here, as the next StartTry has not run
    // yet.
    entries.push_back({MissionName(o.campaign, mission), result.outcome, tries, g_Time, g_Campaign.score,
                       result.stats.accuracy, result.stats.buildingsLeft, result.stats.buildingsAtStart});
    if (result.outcome != MissionOutcome::Won) break;
    advance = 1;
  }
  out = o.json ? CampaignJson(o, entries) : CampaignSummary(o, entries);
  return 0;
}

}  // namespace

// Reads the words from left to right and checks how the options go together only after the loop,
// so their order is free. A repeated option replaces the earlier value, but --nuke-at adds a time.
// On false, o may be partly filled.
bool ParseSimArguments(const std::vector<std::string>& args, SimOptions& o, std::string& error) {
  bool triesGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i past the value, whatever it looks like: "--mission --json" takes --json as the name,
    // which ParseMissionName then refuses.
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
    } else if (a == "--campaign") {
      // The range is tested on the double, before the conversion to int, and floor refuses values
      // such as 1.5.
      if (!number(n) || n < 1 || n > kEpisodeCount || n != std::floor(n))
        return error = "--campaign needs an episode from 1 to 4", false;
      o.campaign = int(n);
    } else if (a == "--tries") {
      if (!number(n) || n < 1 || n > 10 || n != std::floor(n)) return error = "--tries must be 1 to 10", false;
      o.tries = int(n);
      // Remembers that the option was given, so the check below can tell it from the default.
      triesGiven = true;
    } else if (a == "--data") {
      if (!value(o.data)) return error = "--data needs a folder", false;
    } else if (a == "--skill") {
      if (!number(n) || (n != 1 && n != 2 && n != 3)) return error = "--skill must be 1, 2 or 3", false;
      o.skill = int(n);
    } else if (a == "--seed") {
      // The upper limit is the largest 32-bit unsigned number, which a double holds exactly.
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
  // Counts the sources given and wants exactly one: none adds up to 0, and --mission with
  // --campaign to 2.
  if (int(!o.mission.empty()) + int(!o.script.empty()) + int(o.campaign != 0) != 1)
    return error = "give one of --mission LEVELeMM, --script FILE or --campaign E", false;
  if (o.campaign && o.gun) return error = "--gun plays one mission; the episodes have their own guns", false;
  if (o.campaign && !o.nukeAt.empty()) return error = "--nuke-at plays one mission", false;
  if (!o.campaign && triesGiven) return error = "--tries goes with --campaign", false;
  int episode = 0, mission = 0;
  // The numbers are dropped here; the call only proves the name good, so RunSimulation can parse
  // it again without testing the result.
  if (!o.mission.empty() && !ParseMissionName(o.mission, episode, mission))
    return error = "no mission " + o.mission, false;
  return true;
}

// Plays a campaign or a single mission; only the single mission keeps an event log. Returns 0 with
// the report in out, or 2 with the reason in error.
int RunSimulation(const SimOptions& o, std::string& out, std::string& error) {
  if (o.campaign) return RunCampaign(o, out, error);
  // A script given as a file is played as episode 1, mission 1.
  int episode = 1, mission = 1;
  std::string scriptText;
  if (!o.script.empty()) {
    // Read before the change of folder below, so a relative path counts from where the simulator
    // was started.
    std::ifstream file(o.script, std::ios::binary);
    std::ostringstream bytes;
    if (!file || !(bytes << file.rdbuf())) return error = "cannot read the script " + o.script, 2;
    scriptText = bytes.str();
    if (scriptText.empty()) return error = "the script " + o.script + " is empty", 2;
  } else {
    ParseMissionName(o.mission, episode, mission);
  }
  if (!o.data.empty() && chdir(o.data.c_str()) != 0) return error = "cannot enter the folder " + o.data, 2;
  // The text is empty here only for --mission. found just proves that the mission exists;
  // SetMissionScript below still gets the empty text.
  if (scriptText.empty()) {
    std::string found;
    FindMissionScript(episode, mission, found);
    if (found.empty()) return error = "no mission " + o.mission + " built in or in levels.dat", 2;
  }

  std::vector<Event> events;  // outlives the world, whose end may still log
  g_Events = &events;
  ConnectLog();
  SimWorld world;
  g_Campaign = {episode, mission, o.skill, 0};
  g_Rules.missionStartScore = 0;
  SetMissionScript(scriptText);
  StartTry(0, o.seed);
  if (o.gun) {
    // Guns count from 1 and the bits from 0, so gun 3 is tested with 1 << 2, which is 4. The loop
    // below ends only when the wanted gun comes up, so one the mission lacks must be refused
    // first.
    if (!(g_Gun.available & (1u << (o.gun - 1)))) return error = Format("the mission offers no gun %d", o.gun), 2;
    while (g_Gun.current != o.gun - 1) NextGun();
  }
  const TryResult result = PlayTry(o);
  const std::string name = o.mission.empty() ? o.script : o.mission;
  // Built while world still lives, since both reports read the game's globals.
  out = o.json ? MissionJson(o, name, result.outcome, result.stats, events)
               : MissionSummary(o, name, result.outcome, result.stats);
  return 0;
}
