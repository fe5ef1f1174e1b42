// The game's sound effects: the plain segments (one-shots and loops mixed over one
// another) and the thirteen positional sounds with ten copies each, placed relative to the
// listener. Sound numbers are those of world/sound_hooks.h; the functions below have the
// hooks' shapes, so the shell can put them straight into g_SoundHooks.
//
// Two gates: sound-system-up (the device opened and every positional sound loaded) and the
// player's "Sound: On". Nothing starts while either is closed, except that the looping
// engine copies need only the first (an aircraft stops its own engine while sound is off).
// All on the main thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "core/math.h"
#include "core/result.h"

// Where the sounds come from: the executable's "WAV" resources unless a test says otherwise.
using SoundResources = std::function<std::span<const std::byte>(std::string_view name)>;

// Opens the device and loads the segments (all but "ABOUT") and the positional sounds.
// soundOn is the player's setting, read in place at every play; volume the attenuation in
// hundredths of a decibel. No device: the one message box, and E_FAIL. A positional sound
// that is not mono PCM: silent, no message, E_FAIL. The game goes on either way.
HRESULT InitSound(const std::int32_t* soundOn, std::int32_t volume, SoundResources resources = {});
// Releases everything InitSound made, and the music stream with the device. Safe to repeat.
void ShutdownSound();
bool SoundSystemUp();
bool SoundOn();

void PlaySegment(int segment);
// Every instance of the segment stops at its next 1/8 s mark, with a short fade.
void StopSegment(int segment);
bool SegmentPlaying(int segment);
// Segments loaded on demand ("ABOUT"): loading is a no-op when loaded; a released segment
// goes once it has fallen silent.
void LoadSegment(int segment);
void ReleaseSegment(int segment);

void PlaySound3D(int sound, Vector3 position);
bool StartLoop3D(int sound, std::int32_t* copy);
void ResumeLoop3D(int sound, std::int32_t copy);
void StopLoop3D(int sound, std::int32_t copy);
void SetLoopPosition3D(int sound, std::int32_t copy, Vector3 position);

// -5000 .. 0 hundredths of a decibel, for every segment and every copy.
void SetSoundVolume(std::int32_t attenuation);
// After the player's "Sound: On" changed: off stops the rain loop, on brings it back
// when the mission has rain (it was started since the last stop).
void SoundSwitched(bool on);

// Once a frame: the fades of stopping segments and the release of silent ones.
void UpdateSound();

// Bytes of sound data the device holds for the loaded sounds.
std::size_t LoadedSoundBytes();

// The text and caption of the one message the sound system shows.
inline constexpr char kSoundErrorText[] = "Error initializing DirectSound.";
inline constexpr char kSoundErrorCaption[] = "Flakor";
