// No audio device at all: the one message, then the game runs silent.
#include <gtest/gtest.h>

#include "audio/music.h"
#include "audio/sound_fx.h"
#include "platform/system.h"
#include "sound_files.h"
#include "world/sound_hooks.h"

namespace {

// A driver list naming no driver OpenAL Soft has: it opens no device.
const bool kNoOutput = sound_test::UseSoundDriver("no-such-output");

TEST(NoSoundDevice, OneMessageThenSilence) {
  ASSERT_TRUE(kNoOutput);
  SetMessageBoxesToStderr(true);
  std::int32_t soundOn = 1;
  testing::internal::CaptureStderr();
  const HRESULT hr = InitSound(&soundOn, 0, sound_test::ToneResources());
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_LT(hr, 0);
  EXPECT_NE(said.find(kSoundErrorText), std::string::npos) << said;
  EXPECT_EQ(said.find(kSoundErrorText), said.rfind(kSoundErrorText));
  EXPECT_FALSE(SoundSystemUp());

  PlaySegment(SEG_BEGINLEVEL);
  EXPECT_FALSE(SegmentPlaying(SEG_BEGINLEVEL));
  PlaySound3D(SND_EXPLODE1, {0, 0, 10});
  std::int32_t copy = 5;
  EXPECT_FALSE(StartLoop3D(SND_ME109, &copy));
  EXPECT_EQ(copy, 5);
  SetLoopPosition3D(SND_ME109, 0, {1, 2, 3});
  StopLoop3D(SND_ME109, 0);
  SetSoundVolume(-5000);
  SoundSwitched(false);
  UpdateSound();
  ShutdownSound();
}

}  // namespace
