// The game's frame update under load, and the simulator's pace on a whole mission.
//
// BM_UpdateFrame30AircraftRotaryFire: one UpdateFrame with 30 aircraft in the air while the
// rotary gun (gun 6) fires without pause; the mission starts again, outside the timing,
// every few hundred frames so that the sky stays full. Target: median under 0.25 ms.
// BM_SimulatorOnTheHeaviestMission: flakton-sim's run of LEVEL301 (of the seven built-in
// missions the most wall time per simulated second: its bullets meet the most aircraft
// faces) with the auto-gunner for up to 120 s; the counters are simulated seconds per wall
// second for the whole run and for the frames alone (less a run of 0 s, the mission start
// with its model loading). Target: at least 300.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "core/kernels.h"
#include "diag/processor.h"
#include "mission/mission.h"
#include "sim.h"
#include "world/campaign.h"
#include "world/game.h"
#include "world/guns.h"
#include "world/input_values.h"

namespace {

double g_now = 0;

std::string BusySky() {
  std::string s =
      "missionname { Busy Sky }\nmission end {\n success DESTROYED ALL\n fail DESTROYED ALL\n}\n"
      "guns {\n available guns 6\n default gun 6\n}\nbonusscores { 1000 }\n"
      "land {\n land_layers 0\n viewheight 0\n building count 4\n";
  for (int i = 0; i < 4; ++i)
    s += " building HOUSE1\n  pos " + std::to_string(i * 60 - 90) +
         " 0 250\n  size 9\n  scale 1 1 1\n  rotation 0 0 0\n  life 100000\n";
  s += "}\nsky {\n clouds_layers 0\n suncount 0\n raincount 0\n snowcount 0\n}\n"
       "path {\n pathcount 1\n pathpointcount 4\n 500 180 500  500 220 -500  -500 180 -500  -500 220 500\n}\n"
       "aircrafts {\n total on level 30\n";
  const char* types[] = {"ZERO", "ME109", "DO217", "AH64A", "SU25", "FW200"};
  for (int i = 0; i < 30; ++i)
    s += std::string(" intruder type ") + types[i % 6] + "\n  pos " + std::to_string(-900 + i * 60) +
         " 250 1400\n  vel 40 30 140\n  orient 0 3.0 0\n  paths 1\n  birth STARTUP\n";
  return s + "}\n";
}

void StartBusySky() {
  g_Campaign = {1, 1, SKILL_PRO, 0};
  StartMission(0);
  g_now += 2.5;  // past the 2 s the platform stays hidden
  UpdateFrame();
  g_InputValues.fire = 1;
}

void BM_UpdateFrame30AircraftRotaryFire(benchmark::State& state) {
  SelectKernels(KernelsForThisProcessor());
  g_WorldShell.appTime = [] { return g_now; };
  SetMissionScript(BusySky());
  StartBusySky();
  int frames = 0;
  for (auto _ : state) {
    g_now += 0.02;
    g_InputValues.aimX = (frames % 200 < 100) ? 0.02f : -0.02f;  // sweep the sky
    UpdateFrame();
    if (++frames % 300 == 0) {
      state.PauseTiming();
      StartBusySky();
      state.ResumeTiming();
    }
  }
  EndWorld();
  SetMissionScript({});
  ResetWorldShell();
}
BENCHMARK(BM_UpdateFrame30AircraftRotaryFire)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_SimulatorOnTheHeaviestMission(benchmark::State& state) {
  SimOptions options;
  options.mission = "LEVEL301";
  options.skill = 1;
  options.autoGunner = true;
  options.seconds = 120;
  options.json = true;
  SimOptions startOnly = options;
  startOnly.seconds = 0;
  double simulated = 0, wall = 0, starting = 0;
  std::string out, error;
  const auto timed = [&](const SimOptions& o) {
    const auto start = std::chrono::steady_clock::now();
    RunSimulation(o, out, error);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  for (auto _ : state) {
    wall += timed(options);
    // The run ends at the mission's end or at the time limit: the JSON says which.
    const std::size_t at = out.find("\"time\":");
    simulated += at == std::string::npos ? 0 : std::strtod(out.c_str() + at + 7, nullptr);
    state.PauseTiming();
    starting += timed(startOnly);
    state.ResumeTiming();
  }
  state.counters["sim_s_per_wall_s"] = wall > 0 ? simulated / wall : 0;
  state.counters["frames_sim_s_per_wall_s"] = wall > starting ? simulated / (wall - starting) : 0;
}
BENCHMARK(BM_SimulatorOnTheHeaviestMission)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
