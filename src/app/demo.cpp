// The long switches, the frame statistics of --stats and the demo run.
#include "app/demo.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "app/settings.h"
#include "app/shell_local.h"
#include "core/random.h"
#include "mission/catalogue.h"
#include "platform/system.h"
#include "render/screenshot.h"
#include "world/autogunner.h"
#include "world/game.h"
#include "world/guns.h"

RunOptions g_RunOptions;
DeviceCounters g_FrameCounters;

namespace {

// The whole text as a number, nothing before or after it.
template <class Number>
bool ReadNumber(std::string_view text, Number& value) {
  // An empty text is refused here, before from_chars is handed pointers that may be null.
  if (text.empty()) return false;
  // from_chars takes no leading blank or plus sign and stops at the first character it can't use.
  // "12x" therefore gives 12 with end short of the text's end, and is refused although value has
  // already been written. A number too large for the type comes back as an error.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

bool ReadSeconds(std::string_view text, double& seconds) {
  // from_chars also reads "inf" and "nan" into a double, hence isfinite. Zero passes here because
  // a screenshot may be due at 0 s; --seconds refuses it on its own.
  return ReadNumber(text, seconds) && std::isfinite(seconds) && seconds >= 0;
}

// "LEVELeMM": episode e, mission MM, one the catalogue has.
bool ReadMissionName(std::string_view name, std::int32_t& episode, std::int32_t& mission) {
  constexpr std::string_view kPrefix = "LEVEL";
  // Exactly three characters must follow the prefix: "LEVEL203" gives episode 2 from "2" and
  // mission 3 from "03".
  if (name.size() != kPrefix.size() + 3 || !name.starts_with(kPrefix)) return false;
  int e = 0, m = 0;
  if (!ReadNumber(name.substr(kPrefix.size(), 1), e) || !ReadNumber(name.substr(kPrefix.size() + 1), m))
    return false;
  // The episode is checked before it indexes kEpisodes. The outputs are written only after every
  // check, so a refused name leaves them as they were.
  if (e < 1 || e > kEpisodeCount || m < 1 || m > kEpisodes[std::size_t(e - 1)].missionCount) return false;
  episode = e;
  mission = m;
  return true;
}

// ---- the demo run -----------------------------------------------------------------------

constexpr double kBriefingSeconds = 3.0;
// The auto-gunner's step before the first update has measured one.
constexpr float kFirstStepSeconds = 0.01f;
AutoGunner g_gunner;

// StartDemo resets this, DemoFrameDone adds each frame, and FinishDemo reads it after running has
// gone false. shotTaken runs parallel to g_RunOptions.shots, and briefingSince stays negative
// until a frame in the briefing has been seen.
struct DemoRun {
  bool running = false;
  double start = 0;         // wall clock
  double lastFrameEnd = 0;  // the end of the previous frame, screenshot time left out
  double briefingSince = -1;
  double elapsed = 0;       // the frames' seconds so far
  std::vector<double> frameSeconds;
  std::vector<bool> shotTaken;
};
DemoRun g_demo;

double WallClock() { return SystemClock().Now(); }

// A failed screenshot is reported on stderr and the run goes on. The first text of problem covers
// a missing device or an unread back buffer, where WritePngFile is never reached.
void TakeShot(const DemoShot& shot) {
  ScreenImage image;
  std::string problem = "cannot read the back buffer";
  if (g_pd3dDevice && ReadBackBuffer(*g_pd3dDevice, image) &&
      SUCCEEDED(WritePngFile(shot.file, image, &problem)))
    return;
  std::fprintf(stderr, "flakton: screenshot %s: %s\n", shot.file.c_str(), problem.c_str());
}

}  // namespace

bool ParseRunOptions(std::span<const std::string_view> args, RunOptions& options,
                     std::string& commandLine, std::string& error) {
  options = {};
  commandLine.clear();
  bool demoOnly = false;
  std::string_view demoOnlySwitch;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const bool takesValue =
        arg == "--demo" || arg == "--seconds" || arg == "--seed" || arg == "--view" || arg == "--shot";
    if (takesValue && i + 1 >= args.size()) {
      error = std::string(arg) + " needs a value";
      return false;
    }
    // The next argument is taken as the value whatever it looks like: "--seed --stats" tries to
    // read "--stats" as the seed and fails.
    const std::string_view value = takesValue ? args[++i] : std::string_view();
    if (arg == "--stats") {
      options.stats = true;
    } else if (arg == "--no-pacing") {
      options.unpaced = true;
    } else if (arg == "--demo") {
      if (!ReadMissionName(value, options.demoEpisode, options.demoMission)) {
        error = "--demo: no mission " + std::string(value) + " (LEVEL101 .. LEVEL405)";
        return false;
      }
      options.demo = true;
    } else if (arg == "--seconds") {
      if (!ReadSeconds(value, options.demoSeconds) || options.demoSeconds <= 0) {
        error = "--seconds: not a number of seconds: " + std::string(value);
        return false;
      }
    } else if (arg == "--seed") {
      // The seed is unsigned, so "-1" is refused just as 4294967296 is.
      if (!ReadNumber(value, options.seed)) {
        error = "--seed: not a number from 0 to 4294967295: " + std::string(value);
        return false;
      }
      options.seeded = true;
    } else if (arg == "--view") {
      // Counted from 1 for the player: 1 the gun sight, 2 the level sight, 3 beside the gun.
      std::int32_t view = 0;
      if (!ReadNumber(value, view) || view < 1 || view > 3) {
        error = "--view: not 1, 2 or 3: " + std::string(value);
        return false;
      }
      options.demoView = view - 1;
    } else if (arg == "--shot") {
      // The first colon divides the value, so the file name may hold further ones: "2.5:a:b.png"
      // is due at 2.5 s and goes to "a:b.png".
      const std::size_t colon = value.find(':');
      DemoShot shot;
      if (colon == std::string_view::npos || !ReadSeconds(value.substr(0, colon), shot.seconds) ||
          colon + 1 == value.size()) {
        error = "--shot: not TIME:FILE: " + std::string(value);
        return false;
      }
      shot.file = std::string(value.substr(colon + 1));
      options.shots.push_back(std::move(shot));
    } else {
      if (!commandLine.empty()) commandLine += ' ';
      commandLine += arg;
      continue;
    }
    if (arg == "--seconds" || arg == "--seed" || arg == "--view" || arg == "--shot") {
      demoOnly = true;
      demoOnlySwitch = arg;
    }
  }
  // Checked after the loop so that --demo may come before or after the switches that need it. The
  // message names the last of them given.
  if (demoOnly && !options.demo) {
    error = std::string(demoOnlySwitch) + " belongs to a demo run (--demo LEVELeMM)";
    return false;
  }
  return true;
}

FrameRateSummary SummariseFrameTimes(std::span<const double> frameSeconds, double seconds) {
  FrameRateSummary s;
  s.frames = frameSeconds.size();
  s.seconds = seconds;
  // Without frames or a positive duration the rates stay 0; the negated test also catches NaN.
  if (frameSeconds.empty() || !(seconds > 0)) return s;
  s.average = double(s.frames) / seconds;
  std::vector<double> slowest(frameSeconds.begin(), frameSeconds.end());
  // For 250 frames in 5 s the average is 50 and count is 2. If the two slowest took 0.05 s and
  // 0.03 s, minimum is 1 / 0.05 = 20 and low1 is 2 / 0.08 = 25. Below 200 frames count is 1 and
  // low1 equals minimum.
  const std::size_t count = std::max<std::size_t>(1, slowest.size() / 100);
  std::partial_sort(slowest.begin(), slowest.begin() + std::ptrdiff_t(count), slowest.end(),
                    std::greater<>());
  const double slowSeconds = std::accumulate(slowest.begin(), slowest.begin() + std::ptrdiff_t(count), 0.0);
  if (slowest[0] > 0) s.minimum = 1.0 / slowest[0];
  if (slowSeconds > 0) s.low1 = double(count) / slowSeconds;
  return s;
}

std::string FormatDemoLine(const FrameRateSummary& s, double peakRssMiB) {
  char line[160];
  std::snprintf(line, sizeof line, "frames %llu seconds %.2f fps %.1f min %.1f p1 %.1f rss %.1f\n",
                static_cast<unsigned long long>(s.frames), s.seconds, s.average, s.minimum, s.low1,
                peakRssMiB);
  return line;
}

std::string FormatStatsLine(const DeviceCounters& c) {
  const double frames = double(c.frames);
  const double draws = c.frames ? double(c.drawCalls) / frames : 0.0;
  const double states = c.frames ? double(c.stateChanges) / frames : 0.0;
  const double primitives = c.frames ? double(c.primitives) / frames : 0.0;
  char line[200];
  std::snprintf(line, sizeof line,
                "stats frames %llu draw calls per frame %.1f state changes per frame %.1f "
                "primitives per frame %.0f\n",
                static_cast<unsigned long long>(c.frames), draws, states, primitives);
  return line;
}

void StartDemo(Window&) {
  g_demo = {};
  g_demo.running = true;
  g_demo.shotTaken.assign(g_RunOptions.shots.size(), false);
  // Room for 65536 frames up front, so the list doesn't grow and copy itself within the frames
  // being timed until then.
  g_demo.frameSeconds.reserve(1 << 16);
  if (g_RunOptions.seeded) HoldRandomSeed(g_RunOptions.seed);
  g_Campaign.episode = g_RunOptions.demoEpisode;
  g_Campaign.mission = g_RunOptions.demoMission;
  g_Campaign.skill = g_Settings.menuSkill;
  g_Campaign.score = 0;
  g_pCurrentMenu = nullptr;
  // The auto-gunner plays: it aims and fires through the frame's input values, which the
  // shell has just read, before each update of play.
  g_gunner = {};
  g_Gun.viewIndex = g_RunOptions.demoView;
  g_Gun.viewBlend = 0;
  g_Gun.switching = 0;
  // The hook's present function is captured by value, so the new one calls it and not itself. If
  // no update hook is set, the auto-gunner isn't run.
  if (auto update = g_ShellHooks.updateFrame) {
    g_ShellHooks.updateFrame = [update] {
      if (g_GameState == GS_PLAY) RunAutoGunner(g_gunner, g_Rules.dt > 0 ? g_Rules.dt : kFirstStepSeconds);
      update();
    };
  }
  BeginMission(0);
  // The clock is read after BeginMission, so the time that call takes is not counted in the first
  // frame.
  g_demo.start = g_demo.lastFrameEnd = WallClock();
}

bool DemoRunning() { return g_demo.running; }

void EndDemo(Window& window) {
  if (!g_demo.running) return;
  // Cleared before the close is posted, so that further calls of EndDemo or DemoFrameDone return
  // at once and the run posts a single WM_CLOSE.
  g_demo.running = false;
  window.Post(WM_CLOSE);
}

void DemoFrameDone(Window& window) {
  if (!g_demo.running) return;
  double now = WallClock();
  g_demo.frameSeconds.push_back(now - g_demo.lastFrameEnd);
  // The run's age is the sum of its frames, not the time since start, so slow screenshots neither
  // use up --seconds nor lower the average.
  g_demo.elapsed += now - g_demo.lastFrameEnd;
  const double age = g_demo.elapsed;
  // The screenshots' own time is no frame's.
  for (std::size_t i = 0; i < g_RunOptions.shots.size(); ++i) {
    if (g_demo.shotTaken[i] || g_RunOptions.shots[i].seconds > age) continue;
    TakeShot(g_RunOptions.shots[i]);
    // Marked even when the shot failed, otherwise it would be tried again every frame.
    g_demo.shotTaken[i] = true;
    now = WallClock();
  }
  // If a frame ends at 10.00 and its screenshots last until 10.20, the next frame is counted from
  // 10.20.
  g_demo.lastFrameEnd = now;

  // The briefing is left after its time, as a key would leave it.
  if (g_GameState == GS_MISSION_BRIEF) {
    if (g_demo.briefingSince < 0) g_demo.briefingSince = age;
    // A briefing first seen at age 1.5 is left by the first frame at age 4.5 or later.
    if (age - g_demo.briefingSince >= kBriefingSeconds) HandleStateKey(0, false);
  }
  const bool missionOver = g_GameState == GS_MISSION_END || g_GameState == GS_EPISODE_END;
  // Tested after the screenshots, so one due exactly at the run's last second is still taken by
  // the frame that ends the run.
  if (missionOver || age >= g_RunOptions.demoSeconds) EndDemo(window);
}

void FinishDemo() {
  ReleaseRandomSeed();
  if (!g_RunOptions.demo) return;
  g_demo.running = false;
  for (std::size_t i = 0; i < g_RunOptions.shots.size(); ++i)
    if (i >= g_demo.shotTaken.size() || !g_demo.shotTaken[i])
      std::fprintf(stderr, "flakton: the run ended before the screenshot at %.2f s (%s)\n",
                   g_RunOptions.shots[i].seconds, g_RunOptions.shots[i].file.c_str());
  // The duration passed is the sum of the same frame times, so average, minimum and low1 all leave
  // screenshot time out.
  const std::string line =
      FormatDemoLine(SummariseFrameTimes(g_demo.frameSeconds, g_demo.elapsed), PeakResidentMiB());
  std::fputs(line.c_str(), stdout);
  g_demo.frameSeconds = {};
}
