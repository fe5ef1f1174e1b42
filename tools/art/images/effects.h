// Pieces shared by the sprite atlases: where an animation cell lies, and the soft
// shapes the effects are built from. Internal to the generator.
#pragma once
#include "canvas.h"

// Cell n of an animation whose first cell is at (left, top), in rows of `frames` cells.
constexpr Rect Cell(int left, int top, int w, int h, int frames, int n) {
  return {left + (n % frames) * w, top + (n / frames) * h, w, h};
}

// Fades everything out towards the rim of a cell, so that filtering never pulls a
// neighbour's texels in (the sprite code reads cells up to a texel off).
inline float EdgeFade(float u, float v) {
  return SmoothStep(1.0f, 0.84f, std::max(std::abs(u), std::abs(v)));
}

// A glowing colour for additive sprites: alpha follows brightness.
inline Rgba Glow(Rgba c, float gain = 3.f) {
  const float r = Clamp01(c.r), g = Clamp01(c.g), b = Clamp01(c.b);
  return {r, g, b, Clamp01(std::max({r, g, b}) * gain)};
}

// A soft round light: 1 at the centre, falling like a Gaussian of the given radius.
inline float Blob(float r, float radius) { return std::exp(-(r * r) / (radius * radius)); }
