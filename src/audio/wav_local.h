// Inside the sound layer (and its tests): the RIFF WAVE reader for the embedded sounds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

struct WavData {
  std::uint16_t formatTag = 0;  // 1 for PCM
  std::uint16_t channels = 0;
  std::uint32_t sampleRate = 0;
  std::uint16_t bitsPerSample = 0;
  std::span<const std::byte> samples;  // the data chunk, inside the bytes given
};

// The format and the samples of a RIFF WAVE file; nothing when the file is not one, or a
// chunk reaches past its end. A data chunk whose size overstates what follows is cut to
// the bytes present.
std::optional<WavData> ReadWav(std::span<const std::byte> bytes);
