// Crosshairs. The HUD draws only the texels whose alpha is below 128, each as the square
// of its colour; everything else must stay opaque and never black (opaque black would be
// keyed to transparent and then drawn as a black hole). The alpha is a distance ramp that
// crosses 128 at the reticle's edge, so filtering keeps the lines crisp when magnified,
// and every mip level is drawn at its own size so that thin lines never vanish.
#include "art.h"

namespace {

constexpr int kSize = 256;

struct Reticle {
  float distance;  // in texture units (the texture spans -1..1), negative inside
  Rgba colour;
};

// Reticle lines with half-width w, which the level keeps at least `minHalf` wide.
struct Pen {
  float minHalf;
  float Half(float w) const { return std::max(w, minHalf); }
};

Reticle Nearest(std::initializer_list<Reticle> parts) {
  Reticle best{1e9f, {}};
  for (const Reticle& r : parts)
    if (r.distance < best.distance) best = r;
  return best;
}

float Ring(P2 p, float radius, float half) { return std::abs(Length(p) - radius) - half; }
// The nearer of a shape drawn in one quadrant's x and y directions, mirrored to all four.
template <class Part>
float Mirror4(P2 p, Part part) {
  const P2 a{std::abs(p.x), std::abs(p.y)};
  return std::min(part(a), part({a.y, a.x}));
}

// Guns 0-3: ring with four ticks reaching in, and a centre dot.
Reticle MachineGunSight(P2 p, Pen pen) {
  const Rgba green = Opaque(0.6f, 1.0f, 0.4f), red = Opaque(1.0f, 0.45f, 0.35f);
  const float w = pen.Half(0.009f);
  const float ticks = Mirror4(p, [w](P2 q) { return SdSegment(q, {0.12f, 0}, {0.42f, 0}, w); });
  return Nearest({{Ring(p, 0.42f, w), green}, {ticks, green}, {Length(p) - pen.Half(0.016f), red}});
}

// Gun 4: the old ring-and-bead flak sight, two rings joined by eight spokes.
Reticle FlakSight(P2 p, Pen pen) {
  const Rgba amber = Opaque(1.0f, 0.82f, 0.35f);
  const float w = pen.Half(0.008f);
  float spokes = 1e9f;
  for (int k = 0; k < 8; ++k) {
    const float a = k * kTau / 8;
    const P2 d{std::cos(a), std::sin(a)};
    spokes = std::min(spokes, SdSegment(p, d * 0.26f, d * 0.7f, w * 0.8f));
  }
  return Nearest({{Ring(p, 0.26f, w), amber}, {Ring(p, 0.7f, w), amber}, {spokes, amber},
                  {Length(p) - pen.Half(0.02f), amber}});
}

// Guns 5-7: four chevrons pointing in at a small circle, for spraying fire.
Reticle RotarySight(P2 p, Pen pen) {
  const Rgba cyan = Opaque(0.45f, 0.95f, 1.0f);
  const float w = pen.Half(0.01f);
  const P2 a{std::abs(p.x), std::abs(p.y)};
  const P2 q = a.x > a.y ? a : P2{a.y, a.x};  // folded onto the right-hand chevron
  const float chevron = SdSegment(q, {0.2f, 0}, {0.32f, 0.09f}, w);
  return Nearest({{chevron, cyan}, {Ring(p, 0.1f, w), cyan}, {Length(p) - pen.Half(0.012f), cyan}});
}

// Gun 8: a lock-on frame of corner brackets, a diamond and range ticks below.
Reticle RocketSight(P2 p, Pen pen) {
  const Rgba orange = Opaque(1.0f, 0.5f, 0.3f), yellow = Opaque(1.0f, 0.9f, 0.45f);
  const float w = pen.Half(0.01f);
  const P2 a{std::abs(p.x), std::abs(p.y)};
  const float corners = std::min(SdSegment(a, {0.34f, 0.5f}, {0.5f, 0.5f}, w), SdSegment(a, {0.5f, 0.34f}, {0.5f, 0.5f}, w));
  const float diamond = std::abs(a.x + a.y - 0.12f) / 1.4142f - w;
  float ticks = 1e9f;
  for (int k = 0; k < 5; ++k) {
    const float x = -0.2f + 0.1f * k;
    ticks = std::min(ticks, SdSegment(p, {x, 0.58f}, {x, k == 2 ? 0.66f : 0.62f}, w * 0.8f));
  }
  return Nearest({{corners, orange}, {diamond, yellow}, {ticks, orange}});
}

using Sight = Reticle (*)(P2, Pen);
constexpr Sight kSights[] = {MachineGunSight, FlakSight, RotarySight, RocketSight};

Canvas DrawLevel(Sight sight, int size) {
  Canvas c(size, size);
  const float texel = 2.f / size;
  const Pen pen{0.75f * texel};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const P2 p{(x + 0.5f) * texel - 1, (y + 0.5f) * texel - 1};
      const Reticle r = sight(p, pen);
      // Alpha 0.5 exactly at the edge, rising by a quarter per texel outside it.
      const float alpha = Clamp01(0.5f + 0.25f * r.distance / texel);
      c.at(x, y) = {r.colour.r, r.colour.g, r.colour.b, alpha};
    }
  }
  return c;
}

}  // namespace

Levels MakeCrosshair(int group) {
  const Sight sight = kSights[std::clamp(group, 0, 3)];
  Levels levels;
  for (int size = kSize; size >= 1; size /= 2) levels.push_back(DrawLevel(sight, size));
  return levels;
}
