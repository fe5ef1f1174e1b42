// The run's long switches and what they do: --stats (draw calls, state changes and primitives per frame,
// printed at exit), --no-pacing (frames as fast as they come), and the demo run
// `--demo LEVELeMM [--seconds N] [--seed N] [--view V] [--shot T:FILE]...`, which plays that mission
// straight away unpaced, takes screenshots of the back buffer at the given times, and ends
// after N seconds or at the mission's end with one line of frame rates.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device.h"
#include "platform/window.h"

// A screenshot of the back buffer once the run is that many seconds old.
struct DemoShot {
  double seconds = 0;
  std::string file;  // PNG
};

struct RunOptions {
  bool stats = false;
  bool unpaced = false;
  bool demo = false;
  std::int32_t demoEpisode = 0, demoMission = 0;
  double demoSeconds = 60;
  bool seeded = false;
  std::uint32_t seed = 0;
  std::int32_t demoView = 0;  // the player's view the demo watches through, 0..2
  std::vector<DemoShot> shots;  // in the order given
};
extern RunOptions g_RunOptions;

inline constexpr int kExitBadArguments = 2;

// Takes the long switches out of the program's arguments; the others, joined with blanks,
// become the command line the game reads for its letter switches (so a file name after
// --shot never sets a display mode). False with the reason in error for a switch that is
// not understood: an unknown mission, a missing or malformed number, --seconds, --seed or
// --view other than 1, 2 or 3, --seconds, --seed, --view or --shot without --demo.
bool ParseRunOptions(std::span<const std::string_view> args, RunOptions& options,
                     std::string& commandLine, std::string& error);

// Frame rates of a run from the wall time of each frame.
struct FrameRateSummary {
  std::uint64_t frames = 0;
  double seconds = 0;
  double average = 0;  // frames / seconds
  double minimum = 0;  // the slowest frame's rate
  double low1 = 0;     // the rate over the slowest 1 % of frames (at least one)
};
FrameRateSummary SummariseFrameTimes(std::span<const double> frameSeconds, double seconds);
// "frames F seconds S fps AVG min MIN p1 P1 rss MB\n"
std::string FormatDemoLine(const FrameRateSummary& summary, double peakRssMiB);
// "stats frames F draw calls per frame D state changes per frame S primitives per frame P\n";
// counters of frames that drew and presented.
std::string FormatStatsLine(const DeviceCounters& counters);

// The frames' device counters, kept by the main loop for --stats.
extern DeviceCounters g_FrameCounters;

// The demo run inside the main loop (demo.cpp). StartDemo sets the campaign to the mission
// and starts it through its title card; DemoFrameDone follows each frame: it takes the
// screenshots that are due, leaves the briefing after its time, and asks the window to
// close when the run is over. DemoRunning is true while a demo runs: a key or a click then
// ends it (EndDemo) instead of reaching the game.
void StartDemo(Window& window);
void DemoFrameDone(Window& window);
bool DemoRunning();
void EndDemo(Window& window);
// At exit: the run's line on standard output.
void FinishDemo();
