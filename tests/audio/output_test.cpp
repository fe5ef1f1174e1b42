// What comes out of the speakers: OpenAL Soft's wave output writes the mix to a file,
// which is read back after each session (closing the device finishes the file).
#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/temp_dir.h"
#include "audio/sound_fx.h"
#include "platform/system.h"
#include "sound_files.h"
#include "world/sound_hooks.h"

using test_support::TempDir;

namespace {

// OpenAL Soft reads its settings once per process, so one output file serves every test
// of this program; each session rewrites it.
struct WaveOutput {
  WaveOutput() {
    std::ofstream(dir.File("alsoft.conf")) << "[general]\ndrivers=wave\nchannels=stereo\nsample-type=int16\n"
                                              "frequency=22050\nhrtf=false\n[wave]\nfile="
                                           << file << "\n";
    setenv("ALSOFT_CONF", dir.File("alsoft.conf").c_str(), 1);
    sound_test::UseSoundDriver("wave");
  }
  TempDir dir;
  std::string file = dir.File("mix.wav");
};
const WaveOutput g_output;

struct Mix {
  std::vector<float> left, right;
};

Mix ReadMix() {
  SF_INFO info{};
  SNDFILE* f = sf_open(g_output.file.c_str(), SFM_READ, &info);
  Mix mix;
  if (!f || info.channels != 2) {
    if (f) sf_close(f);
    return mix;
  }
  std::vector<float> frames(static_cast<std::size_t>(info.frames) * 2);
  const sf_count_t got = sf_readf_float(f, frames.data(), info.frames);
  sf_close(f);
  for (sf_count_t i = 0; i < got; ++i) {
    mix.left.push_back(frames[static_cast<std::size_t>(2 * i)]);
    mix.right.push_back(frames[static_cast<std::size_t>(2 * i + 1)]);
  }
  return mix;
}

// Root mean square of both channels over 0.15 s, from shortly after the sound began.
struct Loudness {
  double left = 0, right = 0;
  double Both() const { return std::sqrt((left * left + right * right) / 2); }
};
Loudness Measure(const Mix& mix) {
  std::size_t onset = 0;
  while (onset < mix.left.size() && std::abs(mix.left[onset]) < 1e-3f && std::abs(mix.right[onset]) < 1e-3f) ++onset;
  const std::size_t from = onset + 441, to = from + 3300;  // 20 ms on, 0.15 s long at 22050 Hz
  Loudness out;
  if (to > mix.left.size()) return out;
  for (std::size_t i = from; i < to; ++i) {
    out.left += mix.left[i] * mix.left[i];
    out.right += mix.right[i] * mix.right[i];
  }
  out.left = std::sqrt(out.left / static_cast<double>(to - from));
  out.right = std::sqrt(out.right / static_cast<double>(to - from));
  return out;
}

// One session: the sound system up, `play` run, 0.4 s of sound, the device closed.
template <class Play>
Loudness Session(std::int32_t volume, Play play) {
  static std::int32_t soundOn = 1;
  if (FAILED(InitSound(&soundOn, volume, sound_test::ToneResources({.seconds = 2.0})))) return {};
  play();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  ShutdownSound();
  return Measure(ReadMix());
}

class SoundOutput : public ::testing::Test {
 protected:
  void SetUp() override { SetMessageBoxesToStderr(true); }
};

TEST_F(SoundOutput, ASoundToTheRightIsLouderOnTheRight) {
  const Loudness right = Session(0, [] { PlaySound3D(SND_EXPLODE1, {30, 0, 0}); });
  const Loudness left = Session(0, [] { PlaySound3D(SND_EXPLODE1, {-30, 0, 0}); });
  ASSERT_GT(right.Both(), 0.01);
  EXPECT_GT(right.right, 2 * right.left);
  EXPECT_GT(left.left, 2 * left.right);
}

// Full loudness up to the minimum distance (20 for explosions), then
// min / (min + 0.1 × (d − min)), and no quieter beyond the maximum (600).
TEST_F(SoundOutput, LoudnessFallsWithDistanceByTheRolloff) {
  const Loudness near = Session(0, [] { PlaySound3D(SND_EXPLODE1, {0, 0, 20}); });
  ASSERT_GT(near.Both(), 0.01);
  struct Case {
    float distance;
    double gain;
  };
  for (const Case c : {Case{10, 1.0}, Case{220, 20.0 / (20 + 0.1 * 200)}, Case{2000, 20.0 / (20 + 0.1 * 580)}}) {
    const Loudness far = Session(0, [&] { PlaySound3D(SND_EXPLODE1, {0, 0, c.distance}); });
    EXPECT_NEAR(far.Both() / near.Both(), c.gain, 0.1 * c.gain) << c.distance;
  }
}

TEST_F(SoundOutput, TheVolumeScalesSegmentsAndPositionalSounds) {
  struct Case {
    const char* what;
    void (*play)();
  };
  for (const Case c : {Case{"segment", [] { PlaySegment(SEG_BUTTON1); }},
                       Case{"positional", [] { PlaySound3D(SND_GUNFIRE, {0, 0, 1}); }}}) {
    const Loudness full = Session(0, c.play);
    const Loudness quieter = Session(-2000, c.play);  // -20 dB
    ASSERT_GT(full.Both(), 0.01) << c.what;
    EXPECT_NEAR(quieter.Both() / full.Both(), 0.1, 0.015) << c.what;
  }
}

TEST_F(SoundOutput, TheVolumeChangedWhilePlayingAppliesAtOnce) {
  const Loudness full = Session(0, [] { PlaySegment(SEG_BOMBER); });
  const Loudness lowered = Session(0, [] {
    PlaySegment(SEG_BOMBER);
    SetSoundVolume(-2000);
  });
  ASSERT_GT(full.Both(), 0.01);
  EXPECT_NEAR(lowered.Both() / full.Both(), 0.1, 0.015);
}

}  // namespace
