// RIFF WAVE: "RIFF" size "WAVE", then chunks of a four-letter id, a 32-bit size and the
// body padded to an even length. Only "fmt " and "data" matter here.
#include <cstring>

#include "audio/wav_local.h"

namespace {

// RIFF numbers are little-endian, so the bytes 10 01 00 00 (hex) give 272 on any processor. There
// is no bounds check; the caller ensures that four bytes follow.
std::uint32_t Read32(std::span<const std::byte> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t Read16(std::span<const std::byte> b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned>(b[at]) | static_cast<unsigned>(b[at + 1]) << 8);
}
bool Is(std::span<const std::byte> b, std::size_t at, const char (&id)[5]) {
  return std::memcmp(b.data() + at, id, 4) == 0;
}

}  // namespace

std::optional<WavData> ReadWav(std::span<const std::byte> bytes) {
  if (bytes.size() < 12 || !Is(bytes, 0, "RIFF") || !Is(bytes, 8, "WAVE")) return std::nullopt;
  WavData wav;
  bool haveFormat = false;
  std::size_t at = 12;
  // at never passes the end, so this unsigned subtraction cannot wrap; the check at the foot of
  // the loop keeps it so.
  while (bytes.size() - at >= 8) {
    const std::size_t size = Read32(bytes, at + 4);
    const std::size_t body = at + 8;
    const std::size_t left = bytes.size() - body;
    if (Is(bytes, at, "fmt ")) {
      if (size < 16 || size > left) return std::nullopt;
      wav.formatTag = Read16(bytes, body);
      wav.channels = Read16(bytes, body + 2);
      wav.sampleRate = Read32(bytes, body + 4);
      wav.bitsPerSample = Read16(bytes, body + 14);
      haveFormat = true;
    } else if (Is(bytes, at, "data")) {
      if (!haveFormat) return std::nullopt;
      // A view, not a copy: the caller's bytes must outlive the result's use.
      wav.samples = bytes.subspan(body, size < left ? size : left);
      return wav;
    } else if (size > left) {
      return std::nullopt;
    }
    // An odd body is followed by a pad byte: size 5 moves on by 6. A chunk reaching the end leaves
    // no room for another.
    if (size + (size & 1) >= left) break;
    at = body + size + (size & 1);
  }
  return std::nullopt;
}
