// The music player on a CUE/BIN image of an audio CD and on a music folder, written by the
// tests: which tracks there are, track by track and at random, damaged files.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "support/temp_dir.h"
#include "audio/music.h"
#include "audio/music_local.h"
#include "audio/sound_fx.h"
#include "core/random.h"
#include "platform/system.h"
#include "sound_files.h"

using test_support::TempDir;
using test_support::WriteFileBytes;

namespace {

// Set while the program's globals are initialised, before any test starts sound. SetUp checks the
// result, so a refused driver fails the tests instead of playing aloud.
const bool kNullOutput = sound_test::UseSoundDriver("null");

constexpr int kCdRate = 44100;
// A CD plays 75 sectors a second, and 44100 / 75 = 588. At 4 bytes a stereo frame that is 2352
// bytes a sector.
constexpr int kSectorFrames = 588;
// One tone per track, 441 Hz apart. Tests can tell which track they hear with a tolerance of 5 Hz.
constexpr std::array<double, 3> kTrackHz = {441, 882, 1323};

// Frames of a tone, interleaved stereo 16-bit.
std::vector<std::int16_t> ToneFrames(double hz, std::size_t frames, int rate) {
  // Holds two samples for each frame, both the same, so its size is twice the frame count.
  std::vector<std::int16_t> out;
  for (std::size_t i = 0; i < frames; ++i) {
    const auto v = static_cast<std::int16_t>(std::lround(8000 * std::sin(2 * 3.14159265358979 * hz * i / rate)));
    out.push_back(v);
    out.push_back(v);
  }
  return out;
}

// An audio CD image of the three tones, `sectors` long each, and its cue sheet.
std::string WriteDiscImage(const TempDir& dir, int tracks, int sectors) {
  std::ofstream bin(dir.File("disc.bin"), std::ios::binary);
  std::string cue = "FILE \"disc.bin\" BINARY\n";
  for (int t = 0; t < tracks; ++t) {
    const std::vector<std::int16_t> frames = ToneFrames(kTrackHz[static_cast<std::size_t>(t)],
                                                        static_cast<std::size_t>(sectors * kSectorFrames), kCdRate);
    bin.write(reinterpret_cast<const char*>(frames.data()), static_cast<std::streamsize>(frames.size() * 2));
    // With 40 sectors a track, the third starts at sector 80, written as 00:01:05: one second of
    // 75 sectors and 5 more.
    const int start = t * sectors;  // in sectors: mm:ss:ff at 75 a second
    char line[64];
    std::snprintf(line, sizeof line, "  TRACK %02d AUDIO\n    INDEX 01 %02d:%02d:%02d\n", t + 1, start / 75 / 60,
                  start / 75 % 60, start % 75);
    cue += line;
  }
  // This stream is a temporary and closes at the end of the statement, and bin closes on return,
  // so both files are complete when the caller opens them.
  std::ofstream(dir.File("disc.cue")) << cue;
  return dir.File("disc.cue");
}

// Returns void because ASSERT_NE needs that. A failed assertion leaves only this function, and the
// caller goes on to its next file.
void WriteSoundFile(const std::string& path, int format, int channels, double hz, double seconds) {
  SF_INFO info{};
  info.samplerate = kCdRate;
  info.channels = channels;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << path << ": " << sf_strerror(nullptr);
  const std::vector<std::int16_t> stereo = ToneFrames(hz, static_cast<std::size_t>(seconds * kCdRate), kCdRate);
  std::vector<std::int16_t> frames;
  // Steps over stereo pairs and repeats the left sample for each channel, so one tone serves mono
  // and stereo files.
  for (std::size_t i = 0; i < stereo.size(); i += 2)
    for (int c = 0; c < channels; ++c) frames.push_back(stereo[i]);
  // sf_writef_short counts frames, not samples, hence the division by the channels.
  sf_writef_short(f, frames.data(), static_cast<sf_count_t>(frames.size() / static_cast<std::size_t>(channels)));
  sf_close(f);
}

// Three good tracks of the three tones and three damaged files, among other files.
std::string WriteMusicFolder(const TempDir& dir) {
  const std::string folder = dir.File("music");
  std::filesystem::create_directory(folder);
  WriteSoundFile(folder + "/01 one.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kTrackHz[0], 0.3);
  WriteSoundFile(folder + "/02 two.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, kTrackHz[1], 0.3);
  WriteSoundFile(folder + "/03 three.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, kTrackHz[2], 0.3);
  std::vector<std::uint8_t> noise(3000);
  // A fixed pattern, the same on every run. It begins 0, 138, 25 and not with "OggS", so it cannot
  // pass for an Ogg stream.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 7919 % 251);
  WriteFileBytes(folder + "/04 broken.ogg", noise);
  // Ends two bytes into the four-byte size that follows "RIFF", so the type looks right but the
  // header is incomplete.
  WriteFileBytes(folder + "/05 cut.wav", std::vector<std::uint8_t>{'R', 'I', 'F', 'F', 9, 9});
  WriteFileBytes(folder + "/06 empty.flac", std::vector<std::uint8_t>{});
  WriteFileBytes(folder + "/cover.txt", std::vector<std::uint8_t>{'h', 'i'});
  return folder;
}

// The tone's frequency from its zero crossings.
double Frequency(PcmSource& source) {
  std::vector<std::int16_t> block(4096 * static_cast<std::size_t>(source.Channels()));
  std::size_t frames = 0, crossings = 0;
  std::int16_t last = 0;
  for (std::size_t got; (got = source.Read(block)) > 0; frames += got)
    for (std::size_t f = 0; f < got; ++f) {
      const std::int16_t x = block[f * static_cast<std::size_t>(source.Channels())];
      if ((x >= 0) != (last >= 0)) ++crossings;
      last = x;
    }
  return frames ? static_cast<double>(crossings) / 2 * source.SampleRate() / static_cast<double>(frames) : 0;
}

// Runs each test with sound started on the null driver and a window without a screen to receive
// the end notices.
class Music : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kNullOutput);
    SetMessageBoxesToStderr(true);
    ASSERT_EQ(InitSound(&soundOn, 0, sound_test::ToneResources()), S_OK);
  }
  void TearDown() override {
    // The music is closed while sound is still running, and both before the members, the window
    // among them, are destroyed.
    CloseCd();
    ShutdownSound();
  }

  // Waits for the track's end notice and hands it on, as the window procedure does.
  bool NextNotice(bool random) {
    // Tracks play in real time for about half a second at most, so five seconds is ample. A notice
    // that never comes makes the test fail instead of hang.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    Message msg;
    while (std::chrono::steady_clock::now() < end) {
      if (window->Peek(msg, true) && msg.message == MM_MCINOTIFY) {
        HandleMusicNotice(*window, msg.wParam, msg.lParam, random);
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  TempDir dir;
  // InitSound is given its address, so it is a member and lasts until after TearDown.
  std::int32_t soundOn = 1;
  std::unique_ptr<Window> window = CreateHeadlessWindow();
};

// The places come from a function because their files are written into the fixture's folder, which
// exists only once a test runs.
struct Source {
  const char* what;
  std::function<MusicPlaces(const TempDir&)> places;
};
// The second row names a cue sheet that does not exist and puts a missing folder before the real
// one, so opening has to pass over both to reach the music.
const Source kSources[] = {
    {"disc image", [](const TempDir& d) { return MusicPlaces{WriteDiscImage(d, 3, 40), {d.File("none")}}; }},
    {"music folder", [](const TempDir& d) { return MusicPlaces{d.File("no-disc.cue"), {d.File("none"), WriteMusicFolder(d)}}; }},
};

TEST_F(Music, TracksFollowOneByOneAndWrapToTheFirst) {
  for (const Source& source : kSources) {
    CloseCd();
    // The music folder's damaged files are reported here. The capture keeps those lines out of the
    // test output, and another test checks them.
    testing::internal::CaptureStderr();
    OpenCd(source.places(dir));
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(CdTrackCount(), 3) << source.what;
    ASSERT_EQ(PlayCdTrack(*window, 1, false), S_OK) << source.what;
    // Each notice has to start the next track by itself, and after the third comes the first
    // again.
    for (int expected : {2, 3, 1}) {
      ASSERT_TRUE(NextNotice(false)) << source.what;
      EXPECT_EQ(CurrentCdTrack(), expected) << source.what;
      EXPECT_TRUE(CdPlaying()) << source.what;
    }
  }
}

// Every random start must take exactly one draw from the shared generator. Twelve starts and one
// end notice are recorded, then the same seed is replayed: one draw too many or too few would
// shift all the tracks after it.
TEST_F(Music, RandomOrderDrawsFromTheGamesGenerator) {
  for (const Source& source : kSources) {
    CloseCd();
    testing::internal::CaptureStderr();
    OpenCd(source.places(dir));
    testing::internal::GetCapturedStderr();
    SeedRandom(99);
    std::vector<std::int32_t> played;
    for (int n = 0; n < 12; ++n) {
      // The track number 1 has no effect when random is set, as the expected tracks come from the
      // draws alone.
      ASSERT_EQ(PlayCdTrack(*window, 1, true), S_OK);
      played.push_back(CurrentCdTrack());
    }
    ASSERT_TRUE(NextNotice(true)) << source.what;
    played.push_back(CurrentCdTrack());
    SeedRandom(99);
    for (std::int32_t track : played) EXPECT_EQ(track, 1 + Random15() % 3) << source.what;
  }
}

TEST_F(Music, EachTrackStreamsItsOwnMusic) {
  const std::unique_ptr<Disc> disc = Disc::Open(WriteDiscImage(dir, 3, 40));
  ASSERT_TRUE(disc);
  ASSERT_EQ(disc->AudioTrackCount(), 3);
  testing::internal::CaptureStderr();
  const std::vector<std::string> files = ListMusicFiles(WriteMusicFolder(dir));
  testing::internal::GetCapturedStderr();
  // The folder holds seven files, but only the three that open are listed. They have to come in
  // name order, since the loop pairs file t - 1 with tone t.
  ASSERT_EQ(files.size(), 3u);
  for (int t = 1; t <= 3; ++t) {
    const double hz = kTrackHz[static_cast<std::size_t>(t - 1)];
    std::unique_ptr<PcmSource> fromDisc = disc->OpenTrack(t);
    ASSERT_TRUE(fromDisc);
    EXPECT_EQ(fromDisc->SampleRate(), 44100);
    EXPECT_NEAR(Frequency(*fromDisc), hz, 5) << t;
    std::unique_ptr<PcmSource> fromFile = OpenMusicFile(files[static_cast<std::size_t>(t - 1)]);
    ASSERT_TRUE(fromFile);
    // The frequency is measured instead of comparing samples, because Vorbis is lossy and does not
    // give back the same values.
    EXPECT_NEAR(Frequency(*fromFile), hz, 5) << t;
  }
  // Tracks count from 1, so 4 is the first number past the end and yields no source.
  EXPECT_FALSE(disc->OpenTrack(4));
}

TEST_F(Music, DamagedFilesAreSkippedWithALineEach) {
  const std::string folder = WriteMusicFolder(dir);
  testing::internal::CaptureStderr();
  OpenCd({dir.File("no-disc.cue"), {folder}});
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(CdTrackCount(), 3);
  for (const char* name : {"04 broken.ogg", "05 cut.wav", "06 empty.flac"})
    EXPECT_NE(said.find(std::string("skipping the music file ") + folder + "/" + name), std::string::npos) << said;
  // Exactly one line for each damaged file. The missing cue sheet and the text file add none.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 3) << said;
  EXPECT_EQ(said.find("cover.txt"), std::string::npos);
}

// A single audio track counts as no music at all. Playing then still returns S_OK, so callers need
// not treat a missing disc as an error.
TEST_F(Music, ADiscOfOneTrackOrNothingAtAllPlaysNothing) {
  OpenCd({WriteDiscImage(dir, 1, 40), {dir.File("none")}});
  EXPECT_EQ(CdTrackCount(), 0);
  EXPECT_EQ(PlayCdTrack(*window, 1, false), S_OK);
  EXPECT_FALSE(CdPlaying());
}

// The notice is taken from the queue before StopCd but handled after it, as can happen when a
// track ends just as the game stops it. Handling it must not start the next track, and the current
// one stays 2.
TEST_F(Music, AStoppedTracksNoticeIsIgnored) {
  OpenCd({WriteDiscImage(dir, 3, 40), {}});
  ASSERT_EQ(PlayCdTrack(*window, 2, false), S_OK);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  Message msg;
  while (!window->Peek(msg, true) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(msg.message, MM_MCINOTIFY);
  StopCd();
  HandleMusicNotice(*window, msg.wParam, msg.lParam, false);
  EXPECT_FALSE(CdPlaying());
  EXPECT_EQ(CurrentCdTrack(), 2);
}

// Each call returns the volume set before it, which shows the clamping one call later: 70000 is
// kept as 65535 and -5 as 0. The first result is not checked, as the test did not set what came
// before.
TEST_F(Music, TheVolumeIsTheMusicsOwn) {
  SetCdVolume(1000);
  EXPECT_EQ(SetCdVolume(70000), 1000);
  EXPECT_EQ(SetCdVolume(-5), 65535);
  EXPECT_EQ(SetCdVolume(32767), 0);
}

}  // namespace
