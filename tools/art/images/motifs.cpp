/*
 * Computes shared picture elements point by point, so a painter can call them for each sample at
 * any scale. Each function moves the point into the shape's own coordinates, measures it there and
 * returns a distance, a light level or a set of layers for the caller to blend. Nothing is kept
 * between calls, and equal arguments give equal results.
 */
#include "motifs.h"

#include "effects.h"
#include "lettering.h"

namespace {

constexpr const char* kTitle = "FLAKTON";
constexpr float kHalfStroke = 0.115f;
constexpr float kShear = 0.16f;  // the letters lean forward, top to the right

}  // namespace

// Adds the lean and a half stroke at each end: 6.27 + 0.16 + 0.23, about 6.66 text units.
float WordmarkWidth() { return TextWidth(kTitle) + kShear + 2 * kHalfStroke; }

Wordmark DrawWordmark(P2 p, float px) {
  // Undo the lean and the stroke margin, so that q is in plain text units.
  Wordmark w{};
  // At this margin the glow has fallen below 0.001, so the cut does not show.
  if (p.x < -1.5f || p.y < -1.5f || p.x > WordmarkWidth() + 1.5f || p.y > 2.5f) return w;
  // The baseline (y = 1) stays put and the top moves by the full 0.16: p = (0.275, 0) maps to q.x
  // = 0.
  const P2 q{p.x - kHalfStroke - kShear * (1 - p.y), p.y};
  const float d = SdText(q, kTitle, kHalfStroke);
  w.fill = Cover(d, px);
  w.outline = Cover(d - 0.055f, px);
  w.glow = std::exp(-std::max(d, 0.f) / 0.18f);
  // The outline is wider than the fill, so without it there is no face to colour and two more
  // SdText calls are saved.
  if (w.outline <= 0) return w;
  // The strokes are chiselled ridges: each side faces away from the centre line, lit from
  // the upper left.
  constexpr float e = 0.004f;
  // The slope of the distance, from two small steps, points away from the stroke's centre line. It
  // can be zero, hence the check before dividing.
  P2 n{SdText({q.x + e, q.y}, kTitle, kHalfStroke) - d, SdText({q.x, q.y + e}, kTitle, kHalfStroke) - d};
  const float len = Length(n);
  n = len > 0 ? n * (1 / len) : P2{};
  const float facing = n.x * -0.6f + n.y * -0.8f;
  // -d / kHalfStroke runs from 0 at the stroke's edge to 1 on its centre line, so only the inner
  // part is brightened.
  const float ridge = SmoothStep(0.6f, 1.f, Clamp01(-d / kHalfStroke));
  const Rgba metal = Ramp({{-0.1f, Rgb8(255, 246, 200)}, {0.45f, Rgb8(255, 166, 40)}, {1.1f, Rgb8(150, 30, 12)}}, q.y);
  const float shade = Clamp01(0.72f + 0.42f * facing + 0.25f * ridge + 0.3f * Blob(q.y - 0.28f, 0.07f));
  w.colour = metal * shade;
  w.colour.a = 1;
  return w;
}

float SdAircraft(P2 p, P2 centre, float span, float heading, int kind) {
  // Every part lies within 1.01 spans of the centre; well outside, that bound is near
  // enough for coverage and saves the shapes.
  const float bound = Length(p - centre) - 1.01f * span;
  if (bound > 0.1f * span) return bound;
  // From here on the shape has span 1 and its nose towards negative y; the result is scaled back
  // by `span` on return.
  const P2 q = Rotate(p - centre, -heading) * (1 / span);
  float d = SdSegment(q, {0, kind == 0 ? -0.8f : -0.95f}, {0, 0.85f}, kind == 0 ? 0.075f : 0.06f);
  if (kind == 0) {
    d = std::min(d, SdPolygon(q, {{-1, -0.1f}, {-0.15f, -0.24f}, {0.15f, -0.24f}, {1, -0.1f},
                                  {1, 0.0f}, {0.15f, 0.08f}, {-0.15f, 0.08f}, {-1, 0.0f}}));
    for (float x : {-0.58f, -0.3f, 0.3f, 0.58f}) d = std::min(d, SdSegment(q, {x, -0.38f}, {x, -0.08f}, 0.045f));
    d = std::min(d, SdPolygon(q, {{-0.38f, 0.7f}, {-0.1f, 0.64f}, {0.1f, 0.64f}, {0.38f, 0.7f},
                                  {0.38f, 0.8f}, {-0.38f, 0.8f}}));
  } else {
    d = std::min(d, SdPolygon(q, {{-1, 0.15f}, {-0.1f, -0.25f}, {0.1f, -0.25f}, {1, 0.15f},
                                  {1, 0.25f}, {0.1f, 0.12f}, {-0.1f, 0.12f}, {-1, 0.25f}}));
    d = std::min(d, SdPolygon(q, {{-0.35f, 0.78f}, {0, 0.6f}, {0.35f, 0.78f}, {0.35f, 0.86f}, {-0.35f, 0.86f}}));
  }
  return d * span;
}

float Beam(P2 p, P2 foot, float angle, float width, float reach) {
  const P2 dir{std::sin(angle), -std::cos(angle)};
  const P2 rel = p - foot;
  const float along = rel.x * dir.x + rel.y * dir.y;
  if (along <= 0) return 0;
  const float across = std::abs(rel.x * dir.y - rel.y * dir.x);
  // Widens from 0.12 × width at the lamp to 1.12 × width at full reach: 2.88 to 26.88 for a width
  // of 24.
  const float half = width * (0.12f + along / reach);
  const float fall = Clamp01(1 - along / reach);
  return std::exp(-(across * across) / (half * half)) * fall * fall * SmoothStep(0, reach * 0.04f, along);
}

Burst FlakBurst(P2 p, P2 centre, float radius, std::uint32_t seed, float heat) {
  const P2 q = (p - centre) * (1 / radius);
  const float r = Length(q);
  if (r > 1.6f) return {};
  // The seed also shifts the sampling place, so bursts differ in outline.
  const float n = Fbm(q.x * 1.6f + static_cast<float>(seed % 17), q.y * 1.6f, seed, 4);
  // Noise moves the rim: where n is 0 the smoke starts to thin at r = 0.7 and ends at 1, and a
  // positive n pushes it outwards.
  return {SmoothStep(0.f, 0.3f, 1 - r + 0.4f * n) * (0.75f + 0.25f * n),
          heat * std::exp(-(r * r) / 0.12f) * (0.7f + 0.3f * n)};
}
