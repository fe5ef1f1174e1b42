// The effect atlases that the sprite lists draw additively: smoke and bangs (Texture1),
// the three fire animations (Texture2, 4, 5) and the weather sheet (Texture6).
#include <array>

#include "art.h"
#include "effects.h"

namespace {

constexpr int kAtlas = 256;

// ---- Texture1 ----------------------------------------------------------------------------

// A smoke puff at progress t (0 = just made, 1 = gone): it swells, opens up and thins.
Rgba SmokePuff(float u, float v, float t) {
  const float grow = 1 - std::pow(1 - t, 2.2f);
  const float radius = 0.42f + 0.46f * grow;
  const P2 q{u / radius, v / radius};
  const float n = Fbm3(q.x * 1.7f + 11, q.y * 1.7f + 5, t * 1.3f, 101, 5);
  const float body = 1 - Length(q) + (0.35f + 0.25f * t) * n;
  const float density = SmoothStep(0.f, 0.5f - 0.15f * t, body);
  const float lumps = 0.62f + 0.38f * Fbm3(q.x * 3.4f, q.y * 3.4f, t * 1.6f + 3, 102, 4);
  const float light = Clamp01(0.85f - 0.25f * (q.x + q.y) * 0.5f);
  const float value = density * lumps * light * (1 - 0.55f * t) * EdgeFade(u, v);
  return Glow({value * 0.93f, value * 0.95f, value, 0});
}

// First flash of a flak burst: a hot core with ragged spikes.
Rgba BangFlash(float u, float v, float) {
  const float r = Length({u, v});
  const float angle = std::atan2(v, u);
  const float wobble = 0.25f * Noise(std::cos(angle) * 2 + 4, std::sin(angle) * 2 + 4, 111);
  const float spikes = std::pow(std::max(0.f, std::cos(7 * angle + 3 * wobble)), 6.f) * Blob(r, 0.75f);
  const float heat = Blob(r, 0.28f) + 0.55f * spikes + 0.35f * Blob(r, 0.6f);
  return Glow(Fire(Clamp01(heat)) * (Clamp01(heat * 1.4f) * EdgeFade(u, v)));
}

// The puff that follows the flash: a glowing, ragged ball.
Rgba BangPuff(float u, float v, float) {
  const float r = Length({u, v});
  const float n = Fbm(u * 2.5f + 7, v * 2.5f + 1, 112, 5);
  const float density = SmoothStep(0.f, 0.35f, 0.72f - r + 0.28f * n);
  const float heat = density * (0.55f + 0.3f * n) * (1.1f - 0.6f * r);
  Rgba c = Fire(Clamp01(heat)) * density + Rgba{0.22f, 0.2f, 0.18f, 0} * density;
  return Glow(c * EdgeFade(u, v));
}

// Smoke trail strip: u runs from the old end (-1) to the fresh end (1), v across.
Rgba TrailStrip(float u, float v, float) {
  const float along = (u + 1) / 2;
  const float wisps = Fbm(u * 5 + 3, v * 1.5f, 113, 5);
  const float width = 0.55f + 0.2f * wisps;
  const float profile = Blob(v, width);
  const float value = profile * (0.45f + 0.35f * along) * (0.75f + 0.3f * wisps) *
                      SmoothStep(1.0f, 0.8f, std::abs(v));
  return Glow({value, value, value, 0});
}

// A spark at progress t across its four cells: a star that shrinks and dims.
Rgba Spark(float u, float v, float t) {
  const float r = Length({u, v});
  const float size = 1 - 0.55f * t;
  const float core = Blob(r, 0.16f * size);
  const float halo = 0.45f * Blob(r, 0.45f * size);
  const float rays = (Blob(u, 0.05f) * Blob(v, 0.7f * size) + Blob(v, 0.05f) * Blob(u, 0.7f * size)) * 0.6f;
  const float value = (core + halo + rays) * (1 - 0.45f * t) * EdgeFade(u, v);
  return Glow({value, value * 0.97f, value * 0.9f, 0});
}

// ---- Texture2, Texture4, Texture5 ----------------------------------------------------------

// A burst of fire at progress t: it flares, rolls outwards and rises, cools and breaks up.
Rgba FireBurst(float u, float v, float t) {
  const P2 p{u, v + 0.22f * t};
  const float grow = 1 - std::pow(1 - t, 3.f);
  const float radius = 0.3f + 0.55f * grow;
  const P2 q = p * (1 / radius);
  const float r = Length(q);
  const float n = Fbm3(q.x * 2.1f, q.y * 2.1f, t * 2.4f, 201, 5);
  const float shape = 1 - r + (0.3f + 0.35f * t) * n;
  const float density = SmoothStep(0.f, 0.35f, shape);
  const float cool = std::pow(1 - t, 1.25f);
  const float billows = 0.7f + 0.3f * (1 - std::abs(Fbm3(q.x * 3.5f, q.y * 3.5f, t * 3.f + 5, 202, 4)));
  const float heat = (density * cool * (1.25f - 0.65f * r) + 0.25f * n * density * cool) * billows;
  const float flash = Blob(r, 0.45f) * std::pow(1 - t, 6.f);
  Rgba c = Fire(Clamp01(heat * 1.1f + flash)) * Clamp01(density * 1.3f);
  c = c + Rgba{0.16f, 0.12f, 0.1f, 0} * (density * t * (1 - t) * 2.5f);
  return Glow(c * EdgeFade(u, v));
}

// A large blast at progress t: white flash, shock ring and thrown streaks, then a
// boiling fireball that burns out into embers.
Rgba BigBlast(float u, float v, float t) {
  const float rCell = Length({u, v});
  const float grow = 1 - std::pow(1 - t, 2.5f);
  const float radius = 0.34f + 0.52f * grow;
  const P2 q{u / radius, (v + 0.12f * t) / radius};
  const float r = Length(q);
  const float n = Fbm3(q.x * 1.8f, q.y * 1.8f, t * 2.0f, 401, 5);
  const float ridges = 1 - std::abs(Fbm3(q.x * 3.2f, q.y * 3.2f, t * 2.6f + 9, 402, 4));
  const float density = SmoothStep(0.f, 0.3f, 1 - r + 0.38f * n);
  const float cool = std::pow(1 - t, 1.1f);
  const float heat = density * cool * (0.55f + 0.55f * ridges) * (1.3f - 0.6f * r);
  Rgba c = Fire(Clamp01(heat)) * Clamp01(density * 1.4f);

  const float flash = Blob(rCell, 0.5f) * std::pow(1 - t, 8.f) * 1.5f;
  const float ringRadius = 0.25f + 0.7f * std::sqrt(t);
  const float ring = Blob(rCell - ringRadius, 0.05f) * std::pow(Clamp01(1 - 2.2f * t), 2.f);
  c = c + Rgba{1, 0.95f, 0.85f, 0} * flash + Rgba{0.75f, 0.8f, 1.0f, 0} * ring;

  // Streaks of thrown debris, long early, gone by half time.
  if (t < 0.55f) {
    const float streakFade = std::pow(1 - t / 0.55f, 1.5f);
    for (std::uint32_t k = 0; k < 14; ++k) {
      const float angle = HashUnit(k, 403) * kTau;
      const float reach = (0.45f + 0.5f * HashUnit(k, 404)) * (0.35f + 0.65f * std::sqrt(t / 0.55f));
      const P2 dir{std::cos(angle), std::sin(angle)};
      const float along = u * dir.x + v * dir.y;
      const float across = -u * dir.y + v * dir.x;
      if (along < 0 || along > reach) continue;
      const float head = along / reach;
      const float streak = Blob(across, 0.012f + 0.02f * head) * head * head * streakFade;
      c = c + Fire(0.6f + 0.4f * head) * (streak * 1.4f);
    }
  }
  // Embers drifting outwards once the ball has burnt down.
  if (t > 0.4f) {
    const float emberFade = SmoothStep(0.4f, 0.6f, t) * (1 - t) * 2.5f;
    for (std::uint32_t k = 0; k < 18; ++k) {
      const float angle = HashUnit(k, 405) * kTau;
      const float dist = (0.25f + 0.45f * HashUnit(k, 406)) * (0.6f + 0.5f * t);
      const P2 e{std::cos(angle) * dist, std::sin(angle) * dist - 0.15f * t};
      c = c + Fire(0.75f) * (Blob(Length(P2{u, v} - e), 0.025f) * emberFade);
    }
  }
  return Glow(c * EdgeFade(u, v));
}

// Ground fire at loop phase 0..1: tongues of flame licking upwards from a burning base.
// The noise scrolls by exactly one period per loop, so the sixteenth cell leads back into
// the first.
Rgba GroundFire(float u, float v, float phase) {
  constexpr int kPeriod = 4;
  const float height = (0.8f - v) / 1.6f;  // 0 at the base, 1 at the tips
  if (height < -0.12f) return {};
  const float scroll = phase * kPeriod;
  const float sway = 0.18f * Noise(v * 1.2f + scroll, 3.5f, 501, kPeriod, 0) * Clamp01(height);
  const float x = u + sway;
  const float n = Fbm(x * 2.8f + 20, v * 1.6f + scroll, 502, 4, 0, kPeriod);
  const float n2 = Fbm(x * 5.5f + 40, v * 3.2f + 2 * scroll, 503, 3, 0, 2 * kPeriod);
  const float width = 0.78f * (1 - 0.85f * Clamp01(height)) + 0.05f;
  const float body = 1 - std::abs(x) / width - 1.25f * height + 0.45f * n + 0.2f * n2;
  const float base = SmoothStep(-0.12f, 0.05f, height);
  const float density = SmoothStep(0.f, 0.3f, body) * base;
  const float heat = density * (0.55f + 0.45f * body) * (1.05f - 0.5f * height);
  const Rgba c = Fire(Clamp01(heat)) * Clamp01(density * 1.6f);
  return Glow(c * EdgeFade(u, v));
}

// Sixteen cells at progress n / 16: the last cell still shows the fire's last wisps, and a
// looping animation's next step after the last is its first.
Levels FireSheet(Rgba (*frame)(float, float, float)) {
  Canvas c(kAtlas, kAtlas);
  for (int n = 0; n < 16; ++n) {
    const float t = n / 16.f;
    Paint(c, Cell(0, 0, 64, 64, 4, n), [&](float u, float v, float) { return frame(u, v, t); });
  }
  return {c};
}

// ---- Texture6 ------------------------------------------------------------------------------

struct Bolt {
  std::vector<std::array<P2, 2>> segments;
  std::vector<float> widths;
};

// Midpoint displacement: the bolt kinks at every level, a little less each time.
void Zigzag(Bolt& bolt, P2 a, P2 b, float width, int depth, std::uint32_t seed, int branchBudget) {
  if (depth == 0) {
    bolt.segments.push_back({a, b});
    bolt.widths.push_back(width);
    return;
  }
  const P2 d = b - a;
  const float len = Length(d);
  const P2 normal{-d.y / len, d.x / len};
  const float offset = (HashUnit(seed, 1) - 0.5f) * len * 0.45f;
  const P2 mid = (a + b) * 0.5f + normal * offset;
  Zigzag(bolt, a, mid, width, depth - 1, Hash(seed, 2), branchBudget);
  Zigzag(bolt, mid, b, width, depth - 1, Hash(seed, 3), branchBudget);
  if (branchBudget > 0 && depth >= 2 && HashUnit(seed, 4) < 0.45f) {
    const float side = HashUnit(seed, 5) < 0.5f ? -1.f : 1.f;
    const P2 end = mid + P2{side * len * 0.55f, len * 0.6f};
    Zigzag(bolt, mid, end, width * 0.5f, depth - 1, Hash(seed, 6), branchBudget - 1);
  }
}

Rgba Lightning(float u, float v, const Bolt& bolt) {
  float core = 0, glow = 0;
  for (std::size_t i = 0; i < bolt.segments.size(); ++i) {
    const float d = SdSegment({u, v}, bolt.segments[i][0], bolt.segments[i][1], 0);
    const float w = bolt.widths[i];
    core = std::max(core, SmoothStep(w * 1.6f, w * 0.4f, d));
    glow = std::max(glow, std::exp(-d / (w * 4.5f)) * (w / 0.02f));
  }
  const float fade = SmoothStep(1.0f, 0.9f, std::abs(u)) * SmoothStep(1.0f, 0.94f, std::abs(v));
  const Rgba c = Rgba{1, 1, 1, 0} * core + Rgba{0.45f, 0.55f, 1.0f, 0} * (0.55f * Clamp01(glow));
  return Glow(c * fade);
}

Bolt MakeBolt(std::uint32_t seed) {
  Bolt bolt;
  const P2 top{(HashUnit(seed, 10) - 0.5f) * 0.3f, -0.96f};
  const P2 bottom{(HashUnit(seed, 11) - 0.5f) * 0.6f, 0.94f};
  Zigzag(bolt, top, bottom, 0.022f, 7, seed, 3);
  return bolt;
}

// A tuft of grass blades rising from the bottom edge of its cell.
Rgba GrassTuft(float u, float v, float px) {
  Rgba out;
  for (std::uint32_t k = 0; k < 11; ++k) {
    const float baseX = -0.75f + 1.5f * (k + HashUnit(k, 601)) / 11.f;
    const float tipY = 0.98f - (1.05f + 0.85f * HashUnit(k, 602));
    const float lean = (HashUnit(k, 603) - 0.5f) * 0.9f;
    const float base = 0.06f + 0.03f * HashUnit(k, 604);
    float d = 1e9f, along = 0;
    constexpr int kSteps = 8;
    for (int s = 0; s < kSteps; ++s) {
      const float t0 = static_cast<float>(s) / kSteps, t1 = static_cast<float>(s + 1) / kSteps;
      const P2 a{baseX + lean * t0 * t0, Mix(0.98f, tipY, t0)};
      const P2 b{baseX + lean * t1 * t1, Mix(0.98f, tipY, t1)};
      const float ds = SdSegment({u, v}, a, b, base * (1 - t0 * 0.9f));
      if (ds < d) {
        d = ds;
        along = t0;
      }
    }
    const float cover = Cover(d, px * 1.5f);
    if (cover <= 0) continue;
    const Rgba colour = Mix(Rgba{0.07f, 0.2f, 0.04f, 1}, Rgba{0.32f, 0.5f, 0.12f, 1}, along) *
                        (0.8f + 0.4f * HashUnit(k, 605));
    out = Over(out, Rgba{colour.r, colour.g, colour.b, cover});
  }
  return out;
}

Rgba SnowFlake(float u, float v, float) {
  const float r = Length({u, v});
  const float angle = std::atan2(v, u);
  const float arms = std::pow(std::abs(std::cos(3 * angle)), 12.f) * Blob(r, 0.75f) * 0.5f;
  const float value = (Blob(r, 0.38f) + arms) * EdgeFade(u, v);
  return Glow({value, value, value, 0}, 2.5f);
}

Rgba FlashGlow(float u, float v, float) {
  const float r = Length({u, v});
  const float value = (Blob(r, 0.22f) + 0.5f * Blob(r, 0.6f)) * EdgeFade(u, v);
  return Glow({value * 0.85f, value * 0.9f, value, 0});
}

}  // namespace

Levels MakeTexture1(int) {
  Canvas c(kAtlas, kAtlas);
  for (int n = 0; n < 12; ++n) {
    const float t = n / 11.f;
    Paint(c, Cell(0, 0, 64, 64, 4, n), [t](float u, float v, float) { return SmokePuff(u, v, t); });
  }
  Paint(c, {0, 192, 64, 64}, BangPuff);
  Paint(c, {64, 192, 64, 64}, BangFlash);
  Paint(c, {128, 192, 128, 32}, TrailStrip);
  for (int n = 0; n < 4; ++n) {
    const float t = n / 3.f;
    Paint(c, Cell(128, 224, 32, 32, 4, n), [t](float u, float v, float) { return Spark(u, v, t); });
  }
  return {c};
}

Levels MakeTexture2(int) { return FireSheet(FireBurst); }
Levels MakeTexture4(int) { return FireSheet(BigBlast); }
Levels MakeTexture5(int) { return FireSheet(GroundFire); }

Levels MakeTexture6(int) {
  Canvas c(kAtlas, kAtlas);
  const Bolt first = MakeBolt(701), second = MakeBolt(702);
  Paint(c, {128, 0, 128, 128}, [&](float u, float v, float) { return Lightning(u, v, first); });
  Paint(c, {128, 128, 128, 128}, [&](float u, float v, float) { return Lightning(u, v, second); });
  Paint(c, {64, 1, 32, 32}, FlashGlow);
  // The tuft and the flake are read with plain texture coordinates, not cell arithmetic.
  Paint(c, {0, 0, 55, 64}, GrassTuft, Blend::Replace, 3);
  Paint(c, {0, 224, 32, 32}, SnowFlake);
  return {c};
}
