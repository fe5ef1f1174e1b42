/*
 * Expands a key and substitution boxes into lookup tables once, then transforms a buffer in place,
 * eight bytes at a time. Both directions run through Feedback and need only the forward Encrypt,
 * since XORing with the same gamma twice restores the text. Each call starts its feedback afresh,
 * so a message must be passed whole, not in pieces.
 */
#include "mission/gost_local.h"

#include <bit>

namespace gost {
namespace {

std::uint32_t LoadWord(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void StoreWord(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// 0x11223344 becomes 0x44332211.
std::uint32_t ByteSwap(std::uint32_t v) {
  return v >> 24 | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | v << 24;
}

// Runs the feedback over every complete block; `enciphering` says whether the stored
// (feedback) block is the result or the input.
void Feedback(const BlockCipher& cipher, std::span<std::uint8_t> bytes, bool enciphering) {
  std::uint32_t f1 = 0, f2 = 0;
  for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
    std::uint8_t* block = bytes.data() + at;
    std::uint32_t g1 = f1, g2 = f2;
    cipher.Encrypt(g1, g2);
    // Both words are loaded before the block is overwritten, because deciphering needs the
    // enciphered input as the next feedback.
    const std::uint32_t in1 = LoadWord(block), in2 = LoadWord(block + 4);
    const std::uint32_t out1 = in1 ^ g1, out2 = in2 ^ g2;
    StoreWord(block, out1);
    StoreWord(block + 4, out2);
    f1 = enciphering ? out1 : in1;
    f2 = enciphering ? out2 : in2;
  }
}

}  // namespace

BlockCipher::BlockCipher(const Key& key, const SboxTable& sboxes, KeySchedule schedule) {
  std::array<std::uint32_t, 8> k{};
  for (int i = 0; i < 8; ++i) k[i] = LoadWord(key.data() + 4 * i);
  for (int round = 0; round < 24; ++round) roundKeys_[round] = k[round % 8];
  for (int i = 0; i < 8; ++i)
    roundKeys_[24 + i] = schedule == KeySchedule::Pack ? ByteSwap(k[7 - i]) : k[7 - i];

  auto box = [&](int j, int input) {
    // Input 5 of box 1 is in byte 8 + 2 = 10; being odd, it takes the low four bits.
    const std::uint8_t byte = sboxes[8 * j + input / 2];
    return input % 2 == 0 ? byte >> 4 : byte & 0x0F;
  };
  // Box pairs are merged so that a round needs four lookups instead of eight. For b = 0 and v =
  // 0xA3, box 0 gets 3 and box 1 gets 0xA, whose output becomes the high four bits.
  for (int b = 0; b < 4; ++b)
    for (int v = 0; v < 256; ++v)
      byteBoxes_[b][v] =
          static_cast<std::uint8_t>(box(2 * b, v & 0x0F) | box(2 * b + 1, v >> 4) << 4);
}

std::uint32_t BlockCipher::Round(std::uint32_t half, std::uint32_t key) const {
  // The unsigned sum wraps modulo 2^32, as the cipher requires.
  const std::uint32_t sum = half + key;
  const std::uint32_t s = static_cast<std::uint32_t>(byteBoxes_[0][sum & 0xFF]) |
                          static_cast<std::uint32_t>(byteBoxes_[1][sum >> 8 & 0xFF]) << 8 |
                          static_cast<std::uint32_t>(byteBoxes_[2][sum >> 16 & 0xFF]) << 16 |
                          static_cast<std::uint32_t>(byteBoxes_[3][sum >> 24]) << 24;
  return std::rotl(s, 11);
}

void BlockCipher::Encrypt(std::uint32_t& n1, std::uint32_t& n2) const {
  for (int round = 0; round < 31; ++round) {
    const std::uint32_t next = Round(n1, roundKeys_[round]) ^ n2;
    n2 = n1;
    n1 = next;
  }
  // The 32nd round stays outside the loop because it changes n2 only and leaves n1 in place.
  n2 ^= Round(n1, roundKeys_[31]);
}

void Encipher(const BlockCipher& cipher, std::span<std::uint8_t> bytes) {
  Feedback(cipher, bytes, true);
}

void Decipher(const BlockCipher& cipher, std::span<std::uint8_t> bytes) {
  Feedback(cipher, bytes, false);
}

}  // namespace gost
