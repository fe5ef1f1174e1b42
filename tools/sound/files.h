// The generator's output formats.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "dsp.h"

namespace synth {

// Mono 16-bit PCM WAV.
std::string WavBytes(const Buffer& mono, int rate);
// Ogg Vorbis (quality 0.45) of one buffer per channel; empty when the encoder refuses.
std::string OggVorbisBytes(const std::vector<Buffer>& channels, int rate, std::uint32_t serial,
                           const std::string& title);

}  // namespace synth
