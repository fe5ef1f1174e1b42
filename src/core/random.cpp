/*
 * One shared linear congruential state feeds every draw, so seed and call order fix the sequence.
 */
#include "core/random.h"

namespace {
std::uint32_t g_randomState = 1;
bool g_seedHeld = false;
std::uint32_t g_heldSeed = 0;
}  // namespace

void SeedRandom(std::uint32_t seed) { g_randomState = g_seedHeld ? g_heldSeed : seed; }

void HoldRandomSeed(std::uint32_t seed) {
  g_seedHeld = true;
  g_heldSeed = seed;
  g_randomState = seed;
}

// The running state stays until the next SeedRandom.
void ReleaseRandomSeed() { g_seedHeld = false; }

int Random15() {
  // Unsigned overflow wraps modulo 2^32; state 1 becomes 2745024, which yields 41.
  g_randomState = g_randomState * 214013u + 2531011u;
  return static_cast<int>((g_randomState >> 16) & 0x7FFFu);
}

float r(float a, float b) {
  return a + static_cast<float>(Random15()) * (b - a) / static_cast<float>(RAND_MAX15);
}
