// Sounds made by the tests: tones as WAV bytes, and resource tables of them for InitSound.
#pragma once
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/sound_fx.h"

namespace sound_test {

struct Tone {
  int channels = 1;
  double seconds = 1.0;
  double hz = 1000;
  double amplitude = 0.5;
  int rate = 22050;
  std::uint16_t formatTag = 1;
};

inline std::vector<std::byte> ToneWav(const Tone& tone) {
  const auto frames = static_cast<std::uint32_t>(tone.seconds * tone.rate);
  const std::uint32_t dataBytes = frames * 2 * static_cast<std::uint32_t>(tone.channels);
  std::vector<std::byte> out;
  auto put = [&out](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::byte>((v >> (8 * i)) & 0xFF));
  };
  auto tag = [&out](const char* id) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::byte>(id[i]));
  };
  tag("RIFF");
  put(36 + dataBytes, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(tone.formatTag, 2);
  put(static_cast<std::uint32_t>(tone.channels), 2);
  put(static_cast<std::uint32_t>(tone.rate), 4);
  put(static_cast<std::uint32_t>(tone.rate * 2 * tone.channels), 4);
  put(static_cast<std::uint32_t>(2 * tone.channels), 2);
  put(16, 2);
  tag("data");
  put(dataBytes, 4);
  for (std::uint32_t f = 0; f < frames; ++f) {
    const double x = tone.amplitude * std::sin(2 * 3.14159265358979 * tone.hz * f / tone.rate);
    for (int c = 0; c < tone.channels; ++c) put(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(x * 32767))), 2);
  }
  return out;
}

// Every sound the game loads is the tone, except those named in `others`.
inline SoundResources ToneResources(const Tone& tone = {}, std::map<std::string, std::vector<std::byte>> others = {}) {
  auto table = std::make_shared<std::map<std::string, std::vector<std::byte>>>(std::move(others));
  auto standard = std::make_shared<std::vector<std::byte>>(ToneWav(tone));
  return [table, standard](std::string_view name) -> std::span<const std::byte> {
    const auto found = table->find(std::string(name));
    return found != table->end() ? std::span<const std::byte>(found->second) : std::span<const std::byte>(*standard);
  };
}

// Chooses OpenAL Soft's output before the library first starts (it reads its settings
// once per process): put in a namespace-scope initialiser of the test program.
inline bool UseSoundDriver(const char* driver) {
  setenv("ALSOFT_DRIVERS", driver, 1);
  return true;
}

}  // namespace sound_test
