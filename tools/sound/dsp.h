// The synthesiser's building blocks: a seeded noise source, filters, envelopes and the
// few whole-buffer operations the sounds share. Samples are floats in -1..1; a "loop" is
// a buffer meant to repeat, so whatever is added into it wraps round its end.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

namespace synth {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2 * kPi;

using Buffer = std::vector<float>;

// Noise and random choices from a fixed seed, so every build writes the same bytes.
class Rng {
 public:
  explicit Rng(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  float Uniform() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }  // 0..1
  float Noise() { return Uniform() * 2 - 1; }                                          // -1..1
  float Range(float a, float b) { return a + (b - a) * Uniform(); }

 private:
  std::uint32_t state_;
};

// Second-order sections from the usual cookbook formulas.
class Biquad {
 public:
  static Biquad LowPass(float rate, float hz, float q = 0.7071f);
  static Biquad HighPass(float rate, float hz, float q = 0.7071f);
  static Biquad BandPass(float rate, float hz, float q);
  float operator()(float x) {
    const float y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }
  // New coefficients, same memory: for sweeps.
  void Retune(const Biquad& other) {
    b0_ = other.b0_, b1_ = other.b1_, b2_ = other.b2_, a1_ = other.a1_, a2_ = other.a2_;
  }

 private:
  float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Gentle one-pole low pass.
class OnePole {
 public:
  OnePole(float rate, float hz) { SetCutoff(rate, hz); }
  void SetCutoff(float rate, float hz) { a_ = 1 - std::exp(-kTwoPi * hz / rate); }
  float operator()(float x) { return y_ += a_ * (x - y_); }

 private:
  float a_ = 1, y_ = 0;
};

inline float Decay(float t, float tau) { return t < 0 ? 0 : std::exp(-t / tau); }
// Attack then exponential decay.
inline float Strike(float t, float attack, float tau) {
  if (t < 0) return 0;
  return t < attack ? t / attack : std::exp(-(t - attack) / tau);
}
inline float Clamp01(float x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }
inline float MidiHz(float note) { return 440.0f * std::pow(2.0f, (note - 69) / 12.0f); }
// Soft saturation that keeps small signals as they are.
inline float Saturate(float x) { return std::tanh(x); }

// Runs a filter over a loop so that its memory carries across the seam: one pass to
// settle, the second kept.
template <class Filter>
void FilterLoop(Buffer& loop, Filter filter) {
  for (float x : loop) filter(x);
  for (float& x : loop) x = filter(x);
}
template <class Filter>
void FilterOnce(Buffer& buffer, Filter filter) {
  for (float& x : buffer) x = filter(x);
}

// Adds src into dst from sample `at` on; in a loop the part past the end wraps round.
void Mix(Buffer& dst, const Buffer& src, long at, float gain, bool wrap);
// Scales the buffer so that its largest magnitude is `peakDb` below full scale.
void NormalizePeak(Buffer& buffer, float peakDb);
// Fades the last `seconds` out to silence.
void FadeOut(Buffer& buffer, float rate, float seconds);

}  // namespace synth
