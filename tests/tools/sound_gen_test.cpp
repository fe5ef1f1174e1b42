// The sound generator's output as the game uses it: every effect a mono 16-bit PCM WAV of
// a sensible length and level, loops that join without a click, music tracks of one to
// three minutes; and the same bytes on every run.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> SoundNames() {
  std::vector<std::string> names;
  std::stringstream list(FLAK_SOUND_NAMES);
  for (std::string name; std::getline(list, name, ',');) names.push_back(name);
  return names;
}

// The effects played repeating.
const std::set<std::string> kLoops = {"RAIN1", "BOMBER", "MG_MED1", "MG_BIG1", "ABOUT", "ME109",
                                      "HELICOPT", "HELICOPT2", "ALIEN_FLY2", "SU25FLY"};

struct Audio {
  SF_INFO info{};
  std::vector<float> samples;  // interleaved
};

bool Read(const fs::path& path, Audio& audio) {
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &audio.info);
  if (!f) return false;
  audio.samples.resize(static_cast<std::size_t>(audio.info.frames * audio.info.channels));
  const sf_count_t got = sf_readf_float(f, audio.samples.data(), audio.info.frames);
  sf_close(f);
  return got == audio.info.frames;
}

double Db(double x) { return 20 * std::log10(std::max(x, 1e-9)); }

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(GeneratedSounds, EveryEffectIsMonoPcmOfASensibleLengthAndLevel) {
  const std::vector<std::string> names = SoundNames();
  ASSERT_EQ(names.size(), 28u);  // 17 segments and 13 positional sounds, two shared
  for (const std::string& name : names) {
    Audio audio;
    ASSERT_TRUE(Read(fs::path(FLAK_SOUND_DIR) / (name + ".wav"), audio)) << name;
    EXPECT_EQ(audio.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16) << name;
    EXPECT_EQ(audio.info.channels, 1) << name;
    EXPECT_EQ(audio.info.samplerate, 22050) << name;
    const double seconds = static_cast<double>(audio.info.frames) / audio.info.samplerate;
    EXPECT_GE(seconds, 0.05) << name;
    EXPECT_LE(seconds, name == "ABOUT" ? 60.0 : 6.0) << name;
    double peak = 0, energy = 0;
    for (float x : audio.samples) peak = std::max(peak, std::abs(static_cast<double>(x))), energy += x * x;
    const double rms = std::sqrt(energy / static_cast<double>(audio.samples.size()));
    EXPECT_LE(Db(peak), -0.4) << name;  // never clipped
    EXPECT_GE(Db(peak), -10.0) << name;
    EXPECT_GE(Db(rms), -30.0) << name;  // not an empty buffer
    if (kLoops.count(name)) {
      // The step from the last sample to the first is no bigger than the steps within.
      std::vector<double> steps;
      for (std::size_t i = 1; i < audio.samples.size(); ++i)
        steps.push_back(std::abs(static_cast<double>(audio.samples[i] - audio.samples[i - 1])));
      std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() * 999 / 1000), steps.end());
      const double typicalLargeStep = steps[steps.size() * 999 / 1000];
      EXPECT_LE(std::abs(static_cast<double>(audio.samples.front() - audio.samples.back())), typicalLargeStep) << name;
    } else {
      EXPECT_LT(std::abs(audio.samples.back()), 0.01) << name;  // one-shots end in silence
    }
  }
}

TEST(GeneratedSounds, TheMusicIsAFewStereoTracksOfOneToThreeMinutes) {
  std::vector<fs::path> tracks;
  for (const auto& entry : fs::directory_iterator(FLAK_MUSIC_DIR)) tracks.push_back(entry.path());
  ASSERT_GE(tracks.size(), 2u);
  ASSERT_LE(tracks.size(), 5u);
  for (const fs::path& track : tracks) {
    Audio audio;
    ASSERT_TRUE(Read(track, audio)) << track;
    EXPECT_EQ(audio.info.format, SF_FORMAT_OGG | SF_FORMAT_VORBIS) << track;
    EXPECT_EQ(audio.info.channels, 2) << track;
    const double seconds = static_cast<double>(audio.info.frames) / audio.info.samplerate;
    EXPECT_GE(seconds, 60) << track;
    EXPECT_LE(seconds, 180) << track;
    double peak = 0;
    for (float x : audio.samples) peak = std::max(peak, std::abs(static_cast<double>(x)));
    EXPECT_GE(Db(peak), -6) << track;
  }
}

TEST(SoundGenerator, RunsTheSameEveryTime) {
  char pattern[] = "/tmp/flak-sound-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const test_support::ProgramRun run = test_support::RunProgram(
      {FLAK_SOUND_PROGRAM, (dir / "wav").string(), (dir / "music").string(), (dir / "list").string()});
  ASSERT_TRUE(run.started);
  ASSERT_EQ(run.exitCode, 0);
  for (const char* sub : {"wav", "music"}) {
    const fs::path built = std::string(sub) == "wav" ? fs::path(FLAK_SOUND_DIR) : fs::path(FLAK_MUSIC_DIR);
    for (const auto& entry : fs::directory_iterator(dir / sub))
      EXPECT_EQ(Bytes(entry.path()), Bytes(built / entry.path().filename())) << entry.path().filename();
  }
  fs::remove_all(dir);
}

}  // namespace
