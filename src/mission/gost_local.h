// The GOST 28147-89 block cipher and its feedback mode ("gamma with feedback"), in which
// the mission pack's scripts are enciphered.
#pragma once
#include <array>
#include <cstdint>
#include <span>

namespace gost {

using Key = std::array<std::uint8_t, 32>;  // eight little-endian words K1..K8
// Substitution boxes: byte 8j + k holds box j's outputs for the inputs 2k (high four
// bits) and 2k + 1 (low four bits). Box 0 substitutes the least significant four bits.
using SboxTable = std::array<std::uint8_t, 64>;

enum class KeySchedule {
  Standard,  // rounds 1-24 use K1..K8 three times, rounds 25-32 K8..K1
  Pack,      // as Standard, but rounds 25-32 take K8..K1 each with its bytes reversed
             // (the key's 32 bytes read backwards)
};

class BlockCipher {
 public:
  BlockCipher(const Key& key, const SboxTable& sboxes, KeySchedule schedule);
  // 32 rounds on the block (N1, N2); the last round leaves the halves unswapped.
  void Encrypt(std::uint32_t& n1, std::uint32_t& n2) const;

 private:
  std::uint32_t Round(std::uint32_t half, std::uint32_t key) const;

  std::array<std::uint32_t, 32> roundKeys_{};
  // Two boxes at a time: byte b of the round value goes through boxes 2b and 2b + 1.
  std::array<std::array<std::uint8_t, 256>, 4> byteBoxes_{};
};

// Feedback mode over consecutive 8-byte blocks, each two little-endian words: the block
// is XORed with the encryption of the previous enciphered block, which starts as zero.
// Only complete blocks change; a tail of fewer than 8 bytes stays as it is.
void Encipher(const BlockCipher& cipher, std::span<std::uint8_t> bytes);
void Decipher(const BlockCipher& cipher, std::span<std::uint8_t> bytes);

}  // namespace gost
