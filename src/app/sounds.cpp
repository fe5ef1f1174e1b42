// The shell's side of the sound: bringing the sound system up and down, filling the
// world's sound table with it, the music at mission start and the intro's booms.
#include <array>

#include "app/settings.h"
#include "app/shell_local.h"
#include "audio/music.h"
#include "audio/sound_fx.h"
#include "world/sound_hooks.h"

namespace {

// The intro's three captions each start a boom, the three bands of the logo each land
// with a cannon shot: app time in seconds and the segment.
struct IntroCue {
  double at;
  int segment;
};
constexpr std::array<IntroCue, 6> kIntroCues = {{
    {0, SEG_BUM1}, {3, SEG_BUM1}, {6, SEG_BUM1}, {9, SEG_CANNON1}, {10, SEG_CANNON1}, {11, SEG_CANNON1}}};
std::array<bool, kIntroCues.size()> g_introCuePlayed{};

// Stops the music, and with on plays the current track again in the player's order.
void SwitchMusic(bool on) {
  StopCd();
  if (on && g_pWindow) PlayCdTrack(*g_pWindow, CurrentCdTrack(), g_Settings.randomTrackOrder != 0);
}

}  // namespace

void BringUpSound() {
  // Failure leaves the game silent (the device failure has shown its box).
  InitSound(&g_Settings.soundOn, g_Settings.soundVolume);
  g_SoundHooks = {
      .soundUp = SoundSystemUp,
      .soundOn = SoundOn,
      .playSegment = PlaySegment,
      .stopSegment = StopSegment,
      .segmentPlaying = SegmentPlaying,
      .playSound3D = PlaySound3D,
      .startLoop3D = StartLoop3D,
      .resumeLoop3D = ResumeLoop3D,
      .stopLoop3D = StopLoop3D,
      .setLoopPosition3D = SetLoopPosition3D,
      .setSoundVolume = SetSoundVolume,
      .soundSwitched = SoundSwitched,
      .musicSwitched = SwitchMusic,
      .setMusicVolume = [](std::int32_t volume) { SetCdVolume(volume); },
  };
}

void ReleaseSound() {
  g_SoundHooks = SilentSoundHooks();
  ShutdownSound();
}

void StartIntroSounds() { g_introCuePlayed = {}; }

void PlayIntroSounds(double appTime) {
  for (std::size_t i = 0; i < kIntroCues.size(); ++i) {
    if (g_introCuePlayed[i] || appTime < kIntroCues[i].at) continue;
    g_introCuePlayed[i] = true;
    PlaySegment(kIntroCues[i].segment);
  }
}

void StartMissionMusic() {
  if (g_Settings.cdMusicOn && SoundSystemUp()) SwitchMusic(true);
}

void StopGunLoops() {
  for (int loop : {SEG_MG_MED1, SEG_MG_BIG1})
    if (SegmentPlaying(loop)) StopSegment(loop);
}

void PlayAboutMusic() {
  if (!SoundOn()) return;
  LoadSegment(SEG_ABOUT);
  PlaySegment(SEG_ABOUT);
}

void StopAboutMusic() {
  StopSegment(SEG_ABOUT);
  ReleaseSegment(SEG_ABOUT);
}
