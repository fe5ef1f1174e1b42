// Sky bodies and the shimmer map. The sky bodies are drawn with their own colour as the
// blend factor, so what shows is the texel squared: each is designed as the light it
// should add and stored as its square root.
#include "art.h"
#include "effects.h"

namespace {

constexpr int kBody = 128;

// Light direction for the lit side of moons and planets (from the upper left).
constexpr P2 kLight{-0.62f, -0.5f};

// Lambert shading of a sphere of the given radius at p, with a soft terminator.
float SphereLight(P2 p, float radius) {
  const P2 q = p * (1 / radius);
  const float z = std::sqrt(std::max(0.f, 1 - q.x * q.x - q.y * q.y));
  const float lz = std::sqrt(std::max(0.f, 1 - kLight.x * kLight.x - kLight.y * kLight.y));
  return Clamp01(q.x * kLight.x + q.y * kLight.y + z * lz);
}

Rgba Sun(float u, float v, float px) {
  const float r = Length({u, v});
  const float disc = Cover(r - 0.27f, px);
  const float limb = 1 - 0.25f * std::pow(Clamp01(r / 0.27f), 3.f);
  const float angle = std::atan2(v, u);
  const float rays = std::pow(std::abs(std::cos(4 * angle)), 30.f) * 0.25f + std::pow(std::abs(std::cos(4 * angle + 0.4f)), 40.f) * 0.12f;
  const float corona = 0.55f * std::exp(-(r - 0.27f) / 0.12f) + 0.2f * std::exp(-(r - 0.27f) / 0.35f);
  const float outside = (r > 0.27f ? corona + rays * SmoothStep(0.95f, 0.3f, r) : 0) * SmoothStep(1.f, 0.85f, r);
  return Rgba{1.0f, 0.97f, 0.86f, 0} * (disc * limb) + Rgba{1.0f, 0.8f, 0.45f, 0} * (outside * (1 - disc));
}

Rgba Moon(float u, float v, float px) {
  const float radius = 0.42f;
  const float r = Length({u, v});
  const float disc = Cover(r - radius, px);
  const float halo = 0.12f * std::exp(-(r - radius) / 0.12f) * SmoothStep(1.f, 0.8f, r) * (1 - disc);
  if (disc <= 0) return Rgba{0.7f, 0.75f, 0.85f, 0} * halo;
  const float maria = SmoothStep(-0.1f, 0.35f, Fbm(u * 2.2f + 3, v * 2.2f + 7, 801, 4));
  float craters = 0;
  for (std::uint32_t k = 0; k < 14; ++k) {
    const P2 c{(HashUnit(k, 802) - 0.5f) * 0.75f, (HashUnit(k, 803) - 0.5f) * 0.75f};
    const float cr = 0.025f + 0.06f * HashUnit(k, 804);
    const float d = Length(P2{u, v} - c);
    craters += 0.22f * SmoothStep(cr * 1.25f, cr, d) * SmoothStep(cr * 0.6f, cr, d) - 0.12f * SmoothStep(cr, cr * 0.5f, d);
  }
  const float albedo = Clamp01(0.8f - 0.3f * maria + craters + 0.06f * Fbm(u * 9, v * 9, 805, 3));
  const float light = 0.35f + 0.65f * SphereLight({u, v}, radius);
  return Rgba{0.9f, 0.92f, 1.0f, 0} * (albedo * light * disc) + Rgba{0.7f, 0.75f, 0.85f, 0} * halo;
}

// A ringed gas giant: banded body, tilted ring that passes behind it.
Rgba RingedPlanet(float u, float v, float px) {
  const float radius = 0.4f, tilt = -0.35f;
  const P2 p{u, v};
  const P2 rp = Rotate(p, -tilt);
  const P2 flat{rp.x, rp.y / 0.28f};  // the ring plane seen at a low angle
  const float rr = Length(flat);
  const float ringBand = SmoothStep(0.5f, 0.53f, rr) * SmoothStep(0.88f, 0.84f, rr);
  const float ringDetail = 0.6f + 0.4f * std::sin(rr * 70) * std::sin(rr * 23 + 1);
  const float ringCover = ringBand * Cover(std::max(std::abs(rp.x) - 0.88f, 0.f), px);
  const float r = Length(p);
  const float disc = Cover(r - radius, px);
  const bool ringInFront = rp.y > 0;
  const float latitude = rp.y / radius;
  const float bands = 0.5f + 0.5f * std::sin(latitude * 11 + 1.5f * Fbm(u * 4, v * 10, 811, 3));
  const Rgba body = Mix(Rgba{0.85f, 0.55f, 0.3f, 0}, Rgba{1.0f, 0.85f, 0.6f, 0}, bands) *
                    (0.2f + 0.8f * SphereLight(p, radius));
  // The planet's shadow falls across the ring behind it on the far side from the light.
  const float shadow = (rp.x > 0.05f && std::abs(rp.y) < radius) ? 0.35f : 1.f;
  const Rgba ring = Rgba{0.9f, 0.8f, 0.65f, 0} * (ringDetail * 0.75f * shadow);
  const float ringVisible = ringCover * (ringInFront ? 1.f : 1 - disc);
  const Rgba c = Mix(body * disc, ring, ringVisible);
  return c;
}

// An ocean world with continents, clouds and a blue rim of air.
Rgba BluePlanet(float u, float v, float px) {
  const float radius = 0.42f;
  const P2 p{u, v};
  const float r = Length(p);
  const float disc = Cover(r - radius, px);
  const float rim = 0.35f * std::exp(-std::abs(r - radius) / 0.04f) * SmoothStep(1.f, 0.8f, r);
  if (disc <= 0) return Rgba{0.35f, 0.6f, 1.0f, 0} * rim;
  const float land = SmoothStep(0.05f, 0.12f, Fbm(u * 3 + 1, v * 3 + 2, 821, 5));
  const float clouds = SmoothStep(0.15f, 0.55f, Fbm(u * 5 + 8, v * 2.5f + 3, 822, 5));
  Rgba surface = Mix(Rgba{0.08f, 0.22f, 0.55f, 0}, Rgba{0.3f, 0.5f, 0.22f, 0}, land);
  surface = Mix(surface, Rgba{0.95f, 0.97f, 1.0f, 0}, clouds * 0.85f);
  const float light = SphereLight(p, radius);
  return surface * (light * disc) + Rgba{0.35f, 0.6f, 1.0f, 0} * (rim * (0.3f + 0.7f * light));
}

// A red desert world, cratered, with a polar cap, seen as a fat crescent.
Rgba RedPlanet(float u, float v, float px) {
  const float radius = 0.36f;
  const P2 p{u, v};
  const float r = Length(p);
  const float disc = Cover(r - radius, px);
  if (disc <= 0) return {};
  const float n = Fbm(u * 4 + 5, v * 4 + 1, 831, 5);
  const float cap = SmoothStep(-0.24f, -0.3f, v + 0.03f * n);
  Rgba surface = Mix(Rgba{0.55f, 0.2f, 0.08f, 0}, Rgba{0.9f, 0.5f, 0.25f, 0}, 0.5f + 0.5f * n);
  surface = Mix(surface, Rgba{0.95f, 0.9f, 0.88f, 0}, cap);
  const float light = std::pow(SphereLight(p, radius), 1.3f);
  return surface * (light * disc);
}

// A far, hard star: a pin-point with long diffraction spikes.
Rgba Star(float u, float v, float) {
  const float r = Length({u, v});
  const float core = Blob(r, 0.07f) + 0.35f * Blob(r, 0.22f);
  const float spikes = (Blob(u, 0.012f) * Blob(v, 0.8f) + Blob(v, 0.012f) * Blob(u, 0.8f)) * 0.8f;
  const P2 d = Rotate({u, v}, kTau / 8);
  const float diagonals = (Blob(d.x, 0.01f) * Blob(d.y, 0.35f) + Blob(d.y, 0.01f) * Blob(d.x, 0.35f)) * 0.4f;
  const float value = (core + spikes + diagonals) * SmoothStep(1.f, 0.8f, std::max(std::abs(u), std::abs(v)));
  return Rgba{0.85f, 0.92f, 1.0f, 0} * value;
}

}  // namespace

Levels MakeSkyBody(int kind) {
  using Body = Rgba (*)(float, float, float);
  constexpr Body kBodies[] = {Sun, Moon, RingedPlanet, BluePlanet, RedPlanet, Star};
  const Body body = kBodies[std::clamp(kind, 0, 5)];
  Canvas c(kBody, kBody);
  Paint(c, {0, 0, kBody, kBody}, [&](float u, float v, float px) {
    Rgba light = body(u, v, px);
    light.a = Clamp01(std::max({light.r, light.g, light.b}) * 8);
    if (light.a < 3.f / 255) return Rgba{};
    return SquareRootOf(light);
  }, Blend::Replace, 3);
  return {c};
}

// Interference bands that wander across the map; it tiles both ways because the game
// reads it at random offsets with wrapping coordinates.
Levels MakeShimmerMap(int) {
  constexpr int kSize = 256;
  Canvas c(kSize, kSize);
  PaintUnit(c, [](float u, float v, float) {
    const float warp = 0.35f * Fbm(u * 4, v * 4, 901, 4, 4, 4);
    const float bands = 0.5f + 0.5f * std::sin((v * 6 + warp) * kTau);
    const float fine = 0.5f + 0.5f * std::sin((v * 17 + 2 * warp + u) * kTau);
    const float hue = 0.5f + 0.5f * Fbm(u * 2 + 7, v * 2 + 3, 902, 3, 2, 2);
    const Rgba a{0.3f, 0.9f, 1.0f, 1}, b{0.75f, 0.35f, 1.0f, 1};
    const float level = std::pow(bands, 3.f) * 0.8f + 0.35f * std::pow(fine, 6.f);
    Rgba col = Mix(a, b, hue) * Clamp01(level) + Rgba{1, 1, 1, 0} * (0.25f * std::pow(bands * fine, 8.f));
    col.a = 1;
    return col;
  });
  return {c};
}
