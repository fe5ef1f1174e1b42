// The segments and the positional sounds on the platform's voices.
#include "audio/sound_fx.h"

#include <array>
#include <chrono>
#include <cmath>
#include <memory>

#include "audio/music_local.h"
#include "audio/sound_fx_local.h"
#include "audio/wav_local.h"
#include "core/random.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "world/sound_hooks.h"

namespace {

using Clock = std::chrono::steady_clock;

// The row's position in kSegments is the segment number, so rows cannot be reordered alone. A row
// without atStartUp stays silent until LoadSegment is called for it.
struct SegmentDesc {
  const char* resource;
  bool loops;
  bool atStartUp;
};
constexpr std::array<SegmentDesc, SEGMENT_COUNT> kSegments = {{
    {"BEGINLEVEL", false, true},
    {"BUM1", false, true},
    {"CHEATACTIVE", false, true},
    {"CHEATDEACTIVE", false, true},
    {"RAIN1", true, true},
    {"BOMBER", true, true},
    {"BUTTON1", false, true},
    {"BUTTON2", false, true},
    {"GUNFIRE", false, true},
    {"GUNFIRE2", false, true},
    {"GUNFIRE3", false, true},
    {"CANNON1", false, true},
    {"MG_MED1", true, true},
    {"MG_MED2", false, true},
    {"MG_BIG1", true, true},
    {"MG_BIG2", false, true},
    {"ABOUT", true, false},
}};

// The row's position in kSounds3D is the sound number. The distances are handed to each copy's
// voice when the sound is loaded.
struct Sound3DDesc {
  const char* resource;
  float minDistance, maxDistance;  // world units
};
constexpr std::array<Sound3DDesc, SOUND3D_COUNT> kSounds3D = {{
    {"EXPLODE1", 20, 600},
    {"ME109", 20, 1000},
    {"HELICOPT", 20, 1000},
    {"HELICOPT2", 20, 1000},
    {"ALIEN_FLY2", 10, 900},
    {"GUNFIRE", 2, 100},
    {"DROP_BOMB", 2, 100},
    {"BOMBER", 20, 1000},
    {"SU25FLY", 20, 1000},
    {"MISSILE", 2, 100},
    {"GROM1", 1, 100},
    {"GROM2", 1, 100},
    {"MISSILE_LOAD", 1, 10},
}};
constexpr float kRolloff = 0.1f;
constexpr float kDoppler = 1.0f;

// Enough voices for every segment to overlap itself a few times; beyond that the oldest
// one-shot gives way.
constexpr int kSegmentVoices = 32;
// "The next beat": stopping segments run on to their next 1/8 s mark, then fade this fast.
constexpr double kBeatSeconds = 0.125;
constexpr double kFadeSeconds = 0.03;

// An empty buffer means not loaded. releasing marks a segment that UpdateSound is to free once no
// voice plays it.
struct LoadedSegment {
  std::unique_ptr<SoundBuffer> buffer;
  bool releasing = false;
};

// segment keeps its number after a one-shot has run out, so it tells what sounds now only together
// with Playing(). fadeFrom has meaning only while stopping is set, and may lie in the future.
struct SegmentVoice {
  std::unique_ptr<Voice> voice;
  int segment = -1;
  bool stopping = false;
  Clock::time_point fadeFrom;
};

struct LoadedSound3D {
  std::unique_ptr<SoundBuffer> buffer;
  std::array<std::unique_ptr<Voice>, SOUND3D_COPIES> copies;
};

struct SoundSystem {
  bool up = false;
  const std::int32_t* soundOn = nullptr;
  float gain = 1;
  bool rainWanted = false;  // the rain loop was started and not stopped since
  SoundResources resources;
  std::array<LoadedSegment, SEGMENT_COUNT> segments;
  std::array<SegmentVoice, kSegmentVoices> segmentVoices;
  std::array<LoadedSound3D, SOUND3D_COUNT> sounds;
};
SoundSystem g_sound;

// Turns hundredths of a decibel into a linear factor: 0 gives 1, -600 about 0.5, -2000 gives 0.1.
float GainOf(std::int32_t attenuation) {
  return static_cast<float>(std::pow(10.0, attenuation / 2000.0));
}

bool ValidSegment(int s) { return s >= 0 && s < SEGMENT_COUNT; }
bool ValidSound(int s) { return s >= 0 && s < SOUND3D_COUNT; }
// Also requires the sound's buffer, since a sound whose resource was missing has no voices. Copy
// checks nothing itself, so its callers ask here first.
bool ValidCopy(int s, std::int32_t c) {
  return ValidSound(s) && c >= 0 && c < SOUND3D_COPIES && g_sound.sounds[static_cast<std::size_t>(s)].buffer;
}
Voice& Copy(int s, std::int32_t c) {
  return *g_sound.sounds[static_cast<std::size_t>(s)].copies[static_cast<std::size_t>(c)];
}

std::span<const std::byte> FindWav(const char* name) {
  return g_sound.resources ? g_sound.resources(name) : FindResource("WAV", name);
}

std::unique_ptr<SoundBuffer> MakeBuffer(const WavData& wav) {
  if (wav.formatTag != 1) return nullptr;
  return SoundBuffer::Create({wav.channels, static_cast<int>(wav.sampleRate), wav.bitsPerSample}, wav.samples);
}

// A segment that cannot be had stays empty and is skipped when played.
void LoadSegmentNow(int s) {
  LoadedSegment& segment = g_sound.segments[static_cast<std::size_t>(s)];
  // Loading a segment that still waits for its release cancels the release and keeps the buffer it
  // has.
  segment.releasing = false;
  if (segment.buffer) return;
  if (std::optional<WavData> wav = ReadWav(FindWav(kSegments[static_cast<std::size_t>(s)].resource)))
    segment.buffer = MakeBuffer(*wav);
}

// False when the sound is there but not mono PCM: that silences the whole system. One
// that is missing is skipped when played.
bool LoadSound3D(int s) {
  const Sound3DDesc& desc = kSounds3D[static_cast<std::size_t>(s)];
  LoadedSound3D& sound = g_sound.sounds[static_cast<std::size_t>(s)];
  const std::span<const std::byte> bytes = FindWav(desc.resource);
  // Success without a buffer: ValidCopy then refuses this sound, and the rest of the system still
  // comes up.
  if (bytes.empty()) return true;
  const std::optional<WavData> wav = ReadWav(bytes);
  if (!wav || wav->formatTag != 1 || wav->channels != 1) return false;
  sound.buffer = MakeBuffer(*wav);
  if (!sound.buffer) return false;
  for (auto& copy : sound.copies) {
    copy = Voice::Create();
    if (!copy) return false;
    copy->SetBuffer(sound.buffer.get());
    copy->MakePlaced(desc.minDistance, desc.maxDistance, kRolloff);
    copy->SetGain(g_sound.gain);
  }
  return true;
}

SegmentVoice* FreeSegmentVoice() {
  SegmentVoice* oldest = nullptr;
  double oldestOffset = -1;
  for (SegmentVoice& v : g_sound.segmentVoices) {
    if (!v.voice->Playing()) return &v;
    if (kSegments[static_cast<std::size_t>(v.segment)].loops) continue;
    const double offset = v.voice->Offset();
    if (offset > oldestOffset) oldestOffset = offset, oldest = &v;
  }
  return oldest;
}

// Also undoes a start that failed halfway, so it must cope with voices and sounds that were never
// made. The segment voices go before the segments whose buffers they play, and the device goes
// last.
void ReleaseAll() {
  StopMusicForShutdown();
  g_sound.up = false;
  for (SegmentVoice& v : g_sound.segmentVoices) v = {};
  for (LoadedSegment& s : g_sound.segments) s = {};
  for (LoadedSound3D& s : g_sound.sounds) s = {};
  CloseSoundDevice();
}

}  // namespace

// Begins with a shutdown, so it can be called again to start afresh. The up flag is set only at
// the very end, which is why the segments are loaded through LoadSegmentNow: LoadSegment does
// nothing until then.
HRESULT InitSound(const std::int32_t* soundOn, std::int32_t volume, SoundResources resources) {
  ShutdownSound();
  g_sound.soundOn = soundOn;
  g_sound.resources = std::move(resources);
  g_sound.gain = GainOf(volume);
  g_sound.rainWanted = false;
  if (!OpenSoundDevice()) {
    ShowMessageBox(kSoundErrorCaption, kSoundErrorText);
    return E_FAIL;
  }
  for (SegmentVoice& v : g_sound.segmentVoices) {
    v.voice = Voice::Create();
    if (!v.voice) {
      ReleaseAll();
      ShowMessageBox(kSoundErrorCaption, kSoundErrorText);
      return E_FAIL;
    }
  }
  for (int s = 0; s < SEGMENT_COUNT; ++s)
    if (kSegments[static_cast<std::size_t>(s)].atStartUp) LoadSegmentNow(s);
  SetDopplerFactor(kDoppler);
  for (int s = 0; s < SOUND3D_COUNT; ++s) {
    if (!LoadSound3D(s)) {
      ReleaseAll();
      return E_FAIL;
    }
  }
  g_sound.up = true;
  return S_OK;
}

void ShutdownSound() {
  if (!SoundDeviceOpen()) return;
  ReleaseAll();
}

bool SoundSystemUp() { return g_sound.up; }
// The setting is read through the caller's pointer, which must therefore stay valid. Without a
// pointer, sound counts as off.
bool SoundOn() { return g_sound.soundOn && *g_sound.soundOn; }

void PlaySegment(int s) {
  if (!ValidSegment(s)) return;
  // Noted ahead of the gates, so that rain asked for while the sound is off can be started later
  // by SoundSwitched.
  if (s == SEG_RAIN1) g_sound.rainWanted = true;
  const SoundBuffer* buffer = g_sound.segments[static_cast<std::size_t>(s)].buffer.get();
  if (!g_sound.up || !SoundOn() || !buffer) return;
  SegmentVoice* v = FreeSegmentVoice();
  if (!v) return;
  v->voice->SetBuffer(buffer);
  // A voice used before may have been left quiet by a fade, so its gain is set anew at each play.
  v->voice->SetGain(g_sound.gain);
  v->voice->Play(kSegments[static_cast<std::size_t>(s)].loops);
  v->segment = s;
  // A voice taken from a stopping instance would otherwise be faded out by the next UpdateSound.
  v->stopping = false;
}

// Only schedules the stop; UpdateSound does the fading and the stopping, so it has to keep being
// called. An instance that is already stopping keeps its first deadline.
void StopSegment(int s) {
  if (!ValidSegment(s)) return;
  if (s == SEG_RAIN1) g_sound.rainWanted = false;
  if (!g_sound.up) return;
  const Clock::time_point now = Clock::now();
  for (SegmentVoice& v : g_sound.segmentVoices) {
    if (v.segment != s || v.stopping || !v.voice->Playing()) continue;
    const double offset = v.voice->Offset();
    // Time to the next mark: at 0.30 s the floor is 2, the next mark is 3 × 0.125 = 0.375 s, and
    // 0.075 s remain. Exactly on a mark, a whole 0.125 s is waited.
    const double toBeat = (std::floor(offset / kBeatSeconds) + 1) * kBeatSeconds - offset;
    v.stopping = true;
    v.fadeFrom = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(toBeat));
  }
}

bool SegmentPlaying(int s) {
  if (!g_sound.up || !ValidSegment(s)) return false;
  for (const SegmentVoice& v : g_sound.segmentVoices)
    if (v.segment == s && v.voice->Playing()) return true;
  return false;
}

void LoadSegment(int s) {
  if (g_sound.up && ValidSegment(s)) LoadSegmentNow(s);
}

void ReleaseSegment(int s) {
  if (ValidSegment(s)) g_sound.segments[static_cast<std::size_t>(s)].releasing = true;
  // Frees the segment right away if it is silent; otherwise a later frame does.
  UpdateSound();
}

// Uses the first silent copy, or restarts a random one when all are busy. The position is set
// before playing, so that the sound does not begin at the copy's previous place.
void PlaySound3D(int s, Vector3 position) {
  if (!g_sound.up || !SoundOn() || !ValidCopy(s, 0)) return;
  int chosen = -1;
  for (int c = 0; c < SOUND3D_COPIES && chosen < 0; ++c)
    if (!Copy(s, c).Playing()) chosen = c;
  if (chosen < 0) chosen = Random15() % SOUND3D_COPIES;
  Voice& copy = Copy(s, chosen);
  copy.SetPosition(position);
  copy.Play(false);
}

// Reserves a copy by starting it, and the caller passes the returned number to the other loop
// functions. When it returns false, *copy is left as it was. The player's sound setting is not
// consulted here.
bool StartLoop3D(int s, std::int32_t* copy) {
  if (!g_sound.up || !ValidCopy(s, 0)) return false;
  for (int c = 0; c < SOUND3D_COPIES; ++c) {
    if (Copy(s, c).Playing()) continue;
    Copy(s, c).Play(true);
    *copy = c;
    return true;
  }
  return false;
}

void ResumeLoop3D(int s, std::int32_t c) {
  if (g_sound.up && ValidCopy(s, c)) Copy(s, c).Play(true);
}

void StopLoop3D(int s, std::int32_t c) {
  if (g_sound.up && ValidCopy(s, c)) Copy(s, c).Stop();
}

void SetLoopPosition3D(int s, std::int32_t c, Vector3 position) {
  if (g_sound.up && ValidCopy(s, c)) Copy(s, c).SetPosition(position);
}

void SetSoundVolume(std::int32_t attenuation) {
  g_sound.gain = GainOf(attenuation);
  if (!g_sound.up) return;
  for (SegmentVoice& v : g_sound.segmentVoices)
    if (!v.stopping) v.voice->SetGain(g_sound.gain);
  for (LoadedSound3D& sound : g_sound.sounds)
    for (auto& copy : sound.copies)
      if (copy) copy->SetGain(g_sound.gain);
}

void SoundSwitched(bool on) {
  if (!g_sound.up) return;
  // StopSegment clears rainWanted, and then nothing would know to bring the rain back. The wish is
  // saved here and restored at the end. The setting itself must already have changed before this
  // call, since PlaySegment checks it.
  const bool rain = g_sound.rainWanted;
  if (!on) {
    StopSegment(SEG_RAIN1);
  } else if (rain && !SegmentPlaying(SEG_RAIN1)) {
    PlaySegment(SEG_RAIN1);
  }
  g_sound.rainWanted = rain;
}

// Fades run before releases, so a voice that ends its fade here no longer holds its segment back
// in the same call.
void UpdateSound() {
  if (!g_sound.up) return;
  const Clock::time_point now = Clock::now();
  for (SegmentVoice& v : g_sound.segmentVoices) {
    if (!v.stopping) continue;
    // The fraction of the fade done: negative before the beat, when nothing happens yet; 0.5 after
    // 15 ms, which halves the gain; from 1 on, after 30 ms, the voice stops.
    const double faded = std::chrono::duration<double>(now - v.fadeFrom).count() / kFadeSeconds;
    if (faded >= 1 || !v.voice->Playing()) {
      v.voice->Stop();
      v.stopping = false;
      v.segment = -1;
    } else if (faded > 0) {
      v.voice->SetGain(g_sound.gain * static_cast<float>(1 - faded));
    }
  }
  for (int s = 0; s < SEGMENT_COUNT; ++s) {
    LoadedSegment& segment = g_sound.segments[static_cast<std::size_t>(s)];
    if (!segment.releasing || SegmentPlaying(s)) continue;
    // Voices that ran out by themselves still refer to the buffer, so they are detached before it
    // is freed.
    for (SegmentVoice& v : g_sound.segmentVoices)
      if (v.segment == s) v.voice->SetBuffer(nullptr), v.segment = -1;
    segment = {};
  }
}

// The copies of a positional sound share one buffer, so it is counted once.
std::size_t LoadedSoundBytes() {
  std::size_t bytes = 0;
  for (const LoadedSegment& s : g_sound.segments)
    if (s.buffer) bytes += s.buffer->Bytes();
  for (const LoadedSound3D& s : g_sound.sounds)
    if (s.buffer) bytes += s.buffer->Bytes();
  return bytes;
}

const Voice* Sound3DCopy(int sound, int copy) {
  if (!ValidCopy(sound, copy)) return nullptr;
  return &Copy(sound, copy);
}

// Does not ask whether the system is up, so it checks for voices that do not exist before the
// start or after a shutdown.
int SegmentInstances(int segment) {
  int count = 0;
  for (const SegmentVoice& v : g_sound.segmentVoices)
    if (v.segment == segment && v.voice && v.voice->Playing()) ++count;
  return count;
}
