// What the sound generator makes: the game's effects (mono, 22050 Hz) and its music
// (stereo, 44100 Hz), each from a row of a table.
#pragma once
#include <string>
#include <vector>

#include "dsp.h"

namespace synth {

constexpr float kEffectRate = 22050;
constexpr float kMusicRate = 44100;

struct Effect {
  const char* name;  // the resource name, also the file name without ".wav"
  Buffer (*make)();
  float peakDb;  // loudest sample, below full scale
  bool loop;     // played repeating: must join its own start without a click
};
const std::vector<Effect>& Effects();

struct Track {
  std::string fileName;  // in the music folder
  std::string title;
  std::vector<Buffer> channels;
};
// The mission music, stereo.
std::vector<Track> MakeMusic();
// The about-screen tune: mono at the effect rate, a seamless loop.
Buffer MakeAboutTune();

}  // namespace synth
