// Filter coefficients and the whole-buffer operations.
#include "dsp.h"

#include <algorithm>

namespace synth {

namespace {

// Derives the filter coefficients and does the in-place work on finished buffers. Each filter
// maker calls Prepare for the shared cosine and alpha, then divides its terms by a0 so that the
// running filter needs no division. The returned filter starts with empty memory, which is why
// Retune copies only coefficients from it.
struct Coefficients {
  float cosw, alpha;
};

Coefficients Prepare(float rate, float hz, float q) {
  // Capping hz at 0.45 of the rate keeps w below pi, so the sine and alpha stay positive. q must
  // not be zero.
  const float w = kTwoPi * std::min(hz, rate * 0.45f) / rate;
  return {std::cos(w), std::sin(w) / (2 * q)};
}

}  // namespace

Biquad Biquad::LowPass(float rate, float hz, float q) {
  const auto [cosw, alpha] = Prepare(rate, hz, q);
  const float a0 = 1 + alpha;
  Biquad f;
  f.b0_ = (1 - cosw) / 2 / a0;
  f.b1_ = (1 - cosw) / a0;
  f.b2_ = f.b0_;
  f.a1_ = -2 * cosw / a0;
  f.a2_ = (1 - alpha) / a0;
  return f;
}

Biquad Biquad::HighPass(float rate, float hz, float q) {
  const auto [cosw, alpha] = Prepare(rate, hz, q);
  const float a0 = 1 + alpha;
  Biquad f;
  f.b0_ = (1 + cosw) / 2 / a0;
  f.b1_ = -(1 + cosw) / a0;
  f.b2_ = f.b0_;
  f.a1_ = -2 * cosw / a0;
  f.a2_ = (1 - alpha) / a0;
  return f;
}

Biquad Biquad::BandPass(float rate, float hz, float q) {
  const auto [cosw, alpha] = Prepare(rate, hz, q);
  const float a0 = 1 + alpha;
  Biquad f;
  f.b0_ = alpha / a0;
  f.b1_ = 0;
  f.b2_ = -alpha / a0;
  f.a1_ = -2 * cosw / a0;
  f.a2_ = (1 - alpha) / a0;
  return f;
}

void Mix(Buffer& dst, const Buffer& src, long at, float gain, bool wrap) {
  const long size = static_cast<long>(dst.size());
  if (size == 0) return;
  for (std::size_t i = 0; i < src.size(); ++i) {
    long j = at + static_cast<long>(i);
    if (wrap) {
      // C++ keeps the sign of a remainder: with size 100, position -4 stays -4 and becomes 96
      // below.
      j %= size;
      if (j < 0) j += size;
    } else if (j < 0 || j >= size) {
      continue;
    }
    dst[static_cast<std::size_t>(j)] += gain * src[i];
  }
}

void NormalizePeak(Buffer& buffer, float peakDb) {
  float peak = 0;
  for (float x : buffer) peak = std::max(peak, std::abs(x));
  if (peak <= 0) return;
  const float scale = std::pow(10.0f, peakDb / 20) / peak;
  for (float& x : buffer) x *= scale;
}

void FadeOut(Buffer& buffer, float rate, float seconds) {
  const auto n = std::min(buffer.size(), static_cast<std::size_t>(seconds * rate));
  for (std::size_t i = 0; i < n; ++i) {
    // i counts back from the end, so the last sample gets gain 0.
    const float g = static_cast<float>(i) / static_cast<float>(n);
    buffer[buffer.size() - 1 - i] *= g * g;
  }
}

}  // namespace synth
