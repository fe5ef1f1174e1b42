// The sound system's cost per frame in a busy sky: 30 engine loops placed anew every frame
// and 10 explosions going off, plus the per-frame update; and the memory the loaded sounds
// hold. On OpenAL Soft's null output, so the mixing itself (on the device's thread) is
// not in the time, only what the game's thread pays.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <cmath>

#include "audio/sound_fx.h"
#include "world/sound_hooks.h"

namespace {

const bool kNullOutput = setenv("ALSOFT_DRIVERS", "null", 1) == 0;

struct Engine {
  int sound;
  std::int32_t copy;
};

void BM_SoundFrame(benchmark::State& state) {
  static std::int32_t soundOn = 1;
  if (!kNullOutput || FAILED(InitSound(&soundOn, 0))) {
    state.SkipWithError("no sound system");
    return;
  }
  constexpr std::array<int, 6> kEngineSounds = {SND_ME109, SND_HELICOPT, SND_HELICOPT2,
                                                SND_ALIEN_FLY2, SND_BOMBER, SND_SU25FLY};
  std::array<Engine, 30> engines{};
  for (std::size_t i = 0; i < engines.size(); ++i) {
    engines[i].sound = kEngineSounds[i % kEngineSounds.size()];
    if (!StartLoop3D(engines[i].sound, &engines[i].copy)) state.SkipWithError("no free copy");
  }
  float t = 0;
  int frame = 0;
  for (auto _ : state) {
    t += 0.016f;
    for (std::size_t i = 0; i < engines.size(); ++i) {
      const float a = t + static_cast<float>(i);
      SetLoopPosition3D(engines[i].sound, engines[i].copy, {300 * std::cos(a), 80, 300 * std::sin(a)});
    }
    // Ten explosions a second at 60 frames a second.
    if (++frame % 6 == 0) PlaySound3D(SND_EXPLODE1, {50 * std::sin(t), 0, 200});
    UpdateSound();
  }
  state.counters["loaded_sound_bytes"] = static_cast<double>(LoadedSoundBytes());
  ShutdownSound();
}
BENCHMARK(BM_SoundFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
