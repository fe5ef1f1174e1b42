// The WAV reader of the embedded sounds on arbitrary bytes: what it returns stays inside
// the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "audio/wav_local.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
  if (const std::optional<WavData> wav = ReadWav(bytes)) {
    const std::byte* begin = wav->samples.data();
    if (!wav->samples.empty() && (begin < bytes.data() || begin + wav->samples.size() > bytes.data() + size)) std::abort();
  }
  return 0;
}
