// The game's 15-bit random generator. Every formula in the game assumes values 0..32767,
// so the C library's generator (31 bits on glibc) is not used.
#pragma once
#include <cstdint>

constexpr int RAND_MAX15 = 32767;

void SeedRandom(std::uint32_t seed);
// While held, every SeedRandom seeds with this seed instead of its own (a demo run with a
// seed of its choosing plays the same missions whatever clock the mission start reads).
void HoldRandomSeed(std::uint32_t seed);
void ReleaseRandomSeed();
int Random15();  // 0..32767

// a + rand * (b - a) / 32767, drawing one value from the generator.
float r(float a, float b);
