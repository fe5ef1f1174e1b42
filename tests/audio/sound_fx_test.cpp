// The sound system on OpenAL Soft's null output: gates, copies, loops and their stops, the
// rain rule, failures, and the game's own embedded sounds.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "audio/sound_fx.h"
#include "audio/sound_fx_local.h"
#include "core/random.h"
#include "platform/system.h"
#include "sound_files.h"
#include "world/sound_hooks.h"

namespace {

// Drives the sound system through its own calls with nothing audible and checks what it reports
// about copies, instances and playing state. The driver is chosen during static initialisation,
// because OpenAL Soft reads its settings once per process. Each test then opens its own session
// with InitSound, mostly on generated tones, and TearDown closes it. The on/off flag is shared by
// address, so a test changes the flag first and then announces the change through SoundSwitched.
const bool kNullOutput = sound_test::UseSoundDriver("null");

using namespace std::chrono_literals;

class SoundFx : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kNullOutput);
    SetMessageBoxesToStderr(true);
  }
  void TearDown() override { ShutdownSound(); }

  // Needs a session that came up, because each copy is used without a null check.
  static int CopiesPlaying(int sound) {
    int playing = 0;
    for (int c = 0; c < SOUND3D_COPIES; ++c) playing += Sound3DCopy(sound, c)->Playing();
    return playing;
  }
  // Frames for up to `limit`, until the segment has stopped.
  static bool StopsWithin(int segment, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      // Stands in for the game's frame: the sound system is updated before it is asked, then the
      // loop rests 5 ms, so a 250 ms limit allows at most about 50 passes.
      UpdateSound();
      if (!SegmentPlaying(segment)) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  // InitSound is given this flag's address, so it must outlive the session; TearDown shuts the
  // sound down before the fixture is destroyed.
  std::int32_t soundOn = 1;
};

TEST_F(SoundFx, TheGamesOwnSoundsAllLoad) {
  ASSERT_EQ(InitSound(&soundOn, 0), S_OK);
  EXPECT_TRUE(SoundSystemUp());
  for (int s = 0; s < SOUND3D_COUNT; ++s) EXPECT_NE(Sound3DCopy(s, 0), nullptr) << s;
  for (int s = 0; s < SEGMENT_COUNT; ++s) {
    if (s == SEG_ABOUT) continue;  // loaded when the about screen opens
    PlaySegment(s);
    EXPECT_EQ(SegmentInstances(s), 1) << s;
  }
  EXPECT_EQ(SegmentInstances(SEG_ABOUT), 0);
  LoadSegment(SEG_ABOUT);
  PlaySegment(SEG_ABOUT);
  EXPECT_EQ(SegmentInstances(SEG_ABOUT), 1);
  EXPECT_GT(LoadedSoundBytes(), 1000000u);
}

TEST_F(SoundFx, TenCopiesThenAnEleventhRestartsOneOfThem) {
  ASSERT_EQ(InitSound(&soundOn, 0, sound_test::ToneResources({.seconds = 2.0})), S_OK);
  // Makes the run repeatable. The checks below count restarted copies and name none, so they hold
  // whichever copy is picked.
  SeedRandom(7);
  for (int n = 0; n < SOUND3D_COPIES; ++n) PlaySound3D(SND_EXPLODE1, {0, 0, 50});
  EXPECT_EQ(CopiesPlaying(SND_EXPLODE1), 10);
  std::this_thread::sleep_for(200ms);
  PlaySound3D(SND_EXPLODE1, {0, 0, 50});
  EXPECT_EQ(CopiesPlaying(SND_EXPLODE1), 10);
  int restarted = 0;
  // After the 200 ms pause the older copies stand near 0.2 s and a restarted one near 0, so 0.1 s
  // tells them apart. The 2 s tone keeps the older ones from ending first.
  for (int c = 0; c < SOUND3D_COPIES; ++c) restarted += Sound3DCopy(SND_EXPLODE1, c)->Offset() < 0.1;
  EXPECT_EQ(restarted, 1);
}

TEST_F(SoundFx, EngineLoopsTakeFreeCopiesAndRunOut) {
  ASSERT_EQ(InitSound(&soundOn, 0, sound_test::ToneResources()), S_OK);
  std::int32_t copy = -1;
  ASSERT_TRUE(StartLoop3D(SND_ME109, &copy));
  EXPECT_EQ(copy, 0);
  ASSERT_TRUE(StartLoop3D(SND_ME109, &copy));
  EXPECT_EQ(copy, 1);
  // Frees copy 0 while copy 1 still sounds, so the next start must return 0 and not 2.
  StopLoop3D(SND_ME109, 0);
  ASSERT_TRUE(StartLoop3D(SND_ME109, &copy));
  EXPECT_EQ(copy, 0);
  // Copies 0 and 1 are taken, so counting from 2 fills exactly the rest.
  for (int n = 2; n < SOUND3D_COPIES; ++n) ASSERT_TRUE(StartLoop3D(SND_ME109, &copy));
  // A marker value: a refused start must leave the caller's copy number alone.
  copy = 77;
  EXPECT_FALSE(StartLoop3D(SND_ME109, &copy));
  EXPECT_EQ(copy, 77);
  // Looping: still sounding after the whole tone has gone by.
  std::this_thread::sleep_for(1200ms);
  EXPECT_EQ(CopiesPlaying(SND_ME109), 10);
  // One past the last valid sound number, which must be refused.
  EXPECT_FALSE(StartLoop3D(SOUND3D_COUNT, &copy));
}

TEST_F(SoundFx, SoundOffStartsNothingButKeepsLoopsExceptTheRain) {
  ASSERT_EQ(InitSound(&soundOn, 0, sound_test::ToneResources()), S_OK);
  PlaySegment(SEG_RAIN1);
  PlaySegment(SEG_BOMBER);
  soundOn = 0;
  SoundSwitched(false);
  for (int s = 0; s < SEGMENT_COUNT; ++s) {
    // These two were started before the switch and may still have an instance, so the zero check
    // can't apply to them.
    if (s == SEG_RAIN1 || s == SEG_BOMBER) continue;
    PlaySegment(s);
    EXPECT_EQ(SegmentInstances(s), 0) << s;
  }
  for (int s = 0; s < SOUND3D_COUNT; ++s) PlaySound3D(s, {10, 0, 0});
  for (int s = 0; s < SOUND3D_COUNT; ++s) EXPECT_EQ(CopiesPlaying(s), 0) << s;
  EXPECT_TRUE(StopsWithin(SEG_RAIN1, 400ms));
  EXPECT_TRUE(SegmentPlaying(SEG_BOMBER));

  // No PlaySegment follows: the rain asked for at the start is remembered through the silence and
  // comes back with the switch.
  soundOn = 1;
  SoundSwitched(true);
  EXPECT_TRUE(SegmentPlaying(SEG_RAIN1));
  // A mission without rain stops the loop for good: switching comes back without it.
  StopSegment(SEG_RAIN1);
  ASSERT_TRUE(StopsWithin(SEG_RAIN1, 400ms));
  soundOn = 0;
  SoundSwitched(false);
  soundOn = 1;
  SoundSwitched(true);
  EXPECT_FALSE(SegmentPlaying(SEG_RAIN1));
}

TEST_F(SoundFx, RainStartedWhileSoundIsOffComesWithTheSound) {
  soundOn = 0;
  ASSERT_EQ(InitSound(&soundOn, 0, sound_test::ToneResources()), S_OK);
  PlaySegment(SEG_RAIN1);
  EXPECT_FALSE(SegmentPlaying(SEG_RAIN1));
  soundOn = 1;
  SoundSwitched(true);
  EXPECT_TRUE(SegmentPlaying(SEG_RAIN1));
}

TEST_F(SoundFx, StopRunsOnToTheNextBeatThenFades) {
  ASSERT_EQ(InitSound(&soundOn, 0, sound_test::ToneResources()), S_OK);
  PlaySegment(SEG_MG_MED1);
  PlaySegment(SEG_MG_MED1);
  EXPECT_EQ(SegmentInstances(SEG_MG_MED1), 2);
  // One stop call ends both overlapping instances.
  StopSegment(SEG_MG_MED1);
  UpdateSound();
  EXPECT_TRUE(SegmentPlaying(SEG_MG_MED1));  // not before the beat
  // The tone lasts 1 s, so silence within 250 ms comes from the stop and not from the tone running
  // out.
  EXPECT_TRUE(StopsWithin(SEG_MG_MED1, 250ms));
  EXPECT_EQ(SegmentInstances(SEG_MG_MED1), 0);
}

TEST_F(SoundFx, OneShotsOverlapAndAReleasedSegmentGoesWhenSilent) {
  ASSERT_EQ(InitSound(&soundOn, 0, sound_test::ToneResources()), S_OK);
  for (int n = 0; n < 3; ++n) PlaySegment(SEG_GUNFIRE);
  EXPECT_EQ(SegmentInstances(SEG_GUNFIRE), 3);
  LoadSegment(SEG_ABOUT);
  PlaySegment(SEG_ABOUT);
  StopSegment(SEG_ABOUT);
  // Released while the stop is still running out: the segment must stay usable until it is silent.
  ReleaseSegment(SEG_ABOUT);
  EXPECT_TRUE(StopsWithin(SEG_ABOUT, 250ms));
  UpdateSound();
  PlaySegment(SEG_ABOUT);  // released: nothing to play until loaded again
  EXPECT_EQ(SegmentInstances(SEG_ABOUT), 0);
}

TEST_F(SoundFx, AStereoPositionalSoundSilencesEverythingWithoutAMessage) {
  // SetUp sends message boxes to stderr, so a message would show up in the captured text.
  testing::internal::CaptureStderr();
  const HRESULT hr = InitSound(&soundOn, 0,
                               sound_test::ToneResources({}, {{"GROM1", sound_test::ToneWav({.channels = 2})}}));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_LT(hr, 0);
  EXPECT_FALSE(SoundSystemUp());
  EXPECT_EQ(said.find(kSoundErrorText), std::string::npos);
  // After a failed start the calls must still be harmless and simply play nothing.
  PlaySegment(SEG_BUTTON1);
  EXPECT_FALSE(SegmentPlaying(SEG_BUTTON1));
  std::int32_t copy = -1;
  EXPECT_FALSE(StartLoop3D(SND_ME109, &copy));
}

TEST_F(SoundFx, APositionalSoundThatIsNotPcmSilencesToo) {
  // Only the format tag differs from the good tone, 3 instead of 1; one such positional sound
  // fails the whole start.
  const HRESULT hr = InitSound(&soundOn, 0,
                               sound_test::ToneResources({}, {{"MISSILE", sound_test::ToneWav({.formatTag = 3})}}));
  EXPECT_LT(hr, 0);
  EXPECT_FALSE(SoundSystemUp());
}

TEST_F(SoundFx, AMissingSegmentIsSkipped) {
  // Empty bytes for one segment leave InitSound successful, unlike a bad positional sound.
  ASSERT_EQ(InitSound(&soundOn, 0, sound_test::ToneResources({}, {{"BUTTON2", {}}})), S_OK);
  PlaySegment(SEG_BUTTON2);
  EXPECT_EQ(SegmentInstances(SEG_BUTTON2), 0);
  PlaySegment(SEG_BUTTON1);
  EXPECT_EQ(SegmentInstances(SEG_BUTTON1), 1);
}

}  // namespace
