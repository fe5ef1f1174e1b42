// Texture3: the atlas of sprite list 3 (muzzle flashes, lens flares, impacts, blasts on
// the ground, water jets, fireballs, afterburner flames), which the HUD also reads for the
// radar disc, the target box, the crush medals and its plain white texels.
#include "art.h"
#include "effects.h"
#include "lettering.h"

namespace {

// ---- effects -------------------------------------------------------------------------------

// Muzzle flash seen from behind the gun: a hot core with `points` flame petals.
Rgba MuzzleFlash(float u, float v, int points, float spike, std::uint32_t seed) {
  const float r = Length({u, v});
  const float angle = std::atan2(v, u);
  const float jitter = 0.3f * Noise(std::cos(angle) * 1.5f + 3, std::sin(angle) * 1.5f + 3, seed);
  const float petal = std::pow(std::abs(std::cos(points * angle * 0.5f + jitter)), 3.f);
  const float reach = 0.3f + spike * petal * (0.75f + 0.25f * HashUnit(seed));
  const float flame = SmoothStep(reach, reach * 0.35f, r);
  const float heat = Clamp01(flame * (1.1f - r / std::max(reach, 0.01f) * 0.5f) + Blob(r, 0.18f));
  return Glow(Fire(0.45f + 0.55f * heat) * (flame + Blob(r, 0.2f)) * EdgeFade(u, v));
}

// Lens-flare discs, white; the flare's own colour tints them.
Rgba FlareDisc(float u, float v, int type) {
  const float r = Length({u, v});
  float value = 0;
  switch (type) {
    case 0: value = Blob(r, 0.35f) + 0.3f * Blob(r, 0.7f); break;                       // soft glow
    case 1: value = Blob(r - 0.68f, 0.06f) + 0.15f * Blob(r - 0.6f, 0.2f); break;       // thin halo
    case 2: value = SmoothStep(0.42f, 0.36f, r) * (0.7f + 0.3f * r / 0.42f); break;     // small disc
    case 3: {                                                                            // aperture
      float hex = 0;
      for (int k = 0; k < 3; ++k) {
        const float a = k * kTau / 6;
        hex = std::max(hex, std::abs(u * std::cos(a) + v * std::sin(a)));
      }
      value = SmoothStep(0.74f, 0.68f, hex) * (0.2f + 0.5f * SmoothStep(0.45f, 0.72f, hex));
      break;
    }
    default: value = SmoothStep(0.8f, 0.72f, r) * (0.12f + 0.75f * Blob(r - 0.74f, 0.09f)); break;  // rimmed disc
  }
  return Glow(Rgba{1, 1, 1, 0} * (value * EdgeFade(u, v)));
}

// Dirt and sparks kicked up by a bullet: a column standing on the bottom edge.
Rgba ImpactColumn(float u, float v, float) {
  const float up = (1 - v) / 2;  // 0 at the bottom, 1 at the top
  const float width = 0.25f + 0.55f * up;
  const float n = Fbm(u * 3 + 5, v * 2.5f, 301, 4);
  const float body = SmoothStep(width, width * 0.3f, std::abs(u) + 0.15f * n) * (1 - up) * (1 - up);
  const float value = body * (0.8f + 0.3f * n) + Blob(Length({u, v - 0.85f}), 0.25f);
  return Glow(Rgba{1.0f, 0.93f, 0.78f, 0} * (value * EdgeFade(u, v)));
}

// A puff of spray and grit: a short burst of rays.
Rgba ImpactBurst(float u, float v, float) {
  const float r = Length({u, v});
  const float angle = std::atan2(v, u);
  const float rays = std::pow(std::max(0.f, std::cos(5 * angle + 0.7f)), 8.f) * SmoothStep(0.9f, 0.2f, r);
  const float value = (Blob(r, 0.3f) + 0.7f * rays) * EdgeFade(u, v);
  return Glow(Rgba{1, 0.95f, 0.85f, 0} * value);
}

// Flat shock ring on the ground, with a faint glow inside.
Rgba ShockRing(float u, float v, float) {
  const float r = Length({u, v});
  const float n = Noise(u * 4 + 2, v * 4 + 2, 302);
  const float value = Blob(r - 0.72f, 0.1f) + 0.25f * SmoothStep(0.75f, 0.1f, r) * (0.8f + 0.2f * n);
  return Glow(Rgba{1, 1, 1, 0} * (value * EdgeFade(u, v)));
}

// Burning napalm spread on the ground: a ragged splash.
Rgba NapalmSplash(float u, float v, float) {
  const float r = Length({u, v});
  const float n = Fbm(u * 3 + 9, v * 3 + 4, 303, 5);
  const float density = SmoothStep(0.f, 0.25f, 0.7f - r + 0.35f * n);
  const float drops = SmoothStep(0.05f, 0.f, Length({std::fmod(u + 2.f, 0.4f) - 0.2f, std::fmod(v + 2.f, 0.4f) - 0.2f}) - 0.06f) *
                      SmoothStep(0.95f, 0.7f, r) * (n > 0.2f ? 1.f : 0.f);
  const float value = density * (0.7f + 0.3f * n) + 0.6f * drops;
  return Glow(Rgba{1, 0.97f, 0.9f, 0} * (value * EdgeFade(u, v)));
}

// A water jet: narrow at the foot (bottom), spraying out into droplets at the top.
Rgba WaterJet(float u, float v, float) {
  const float up = (1 - v) / 2;
  const float width = 0.3f + 0.65f * up;
  const float n = Fbm(u * 2 + 1, v * 4, 304, 4);
  const float column = SmoothStep(width, width * 0.2f, std::abs(u) + 0.25f * n * up);
  const float spray = up * SmoothStep(0.2f, 0.6f, Noise(u * 6, v * 10, 305)) * SmoothStep(1.f, 0.5f, std::abs(u));
  const float value = column * (0.55f + 0.45f * (1 - up)) + 0.5f * spray;
  return Glow(Rgba{0.85f, 0.93f, 1.0f, 0} * (value * EdgeFade(u, v)), 4.f);
}

// Ball of the alien mass gun: violet plasma with a white heart and crackling filaments.
Rgba PlasmaBall(float u, float v, float) {
  const float r = Length({u, v});
  const float filaments = 1 - std::abs(Fbm(u * 3 + 4, v * 3 + 8, 306, 4));
  const float shell = SmoothStep(0.62f, 0.45f, r);
  const float value = Blob(r, 0.22f) * 1.2f;
  const Rgba c = Rgba{1, 1, 1, 0} * value +
                 Rgba{0.75f, 0.3f, 1.0f, 0} * (shell * std::pow(filaments, 4.f) * 0.9f) +
                 Rgba{0.45f, 0.15f, 0.7f, 0} * (0.5f * Blob(r, 0.55f));
  return Glow(c * EdgeFade(u, v));
}

// A napalm drop in flight: white-hot core, flames round it.
Rgba NapalmBall(float u, float v, float) {
  const float r = Length({u, v});
  const float n = Fbm(u * 3, v * 3, 307, 3);
  const float flames = SmoothStep(0.75f, 0.3f, r + 0.2f * n);
  const Rgba c = Rgba{0.95f, 0.97f, 1.0f, 0} * Blob(r, 0.25f) + Fire(0.5f + 0.4f * flames) * (flames * 0.9f);
  return Glow(c * EdgeFade(u, v));
}

// Afterburner flame seen end-on: white-blue heart, blue ring, warm fringe.
Rgba Afterburner(float u, float v, float) {
  const float r = Length({u, v});
  const float shimmer = 0.9f + 0.1f * Noise(u * 6, v * 6, 308);
  const Rgba c = Rgba{1, 1, 1, 0} * Blob(r, 0.16f) + Rgba{0.35f, 0.55f, 1.0f, 0} * (0.8f * Blob(r - 0.25f, 0.13f)) +
                 Rgba{1.0f, 0.55f, 0.2f, 0} * (0.3f * Blob(r, 0.6f));
  return Glow(c * (shimmer * EdgeFade(u, v)));
}

// ---- HUD --------------------------------------------------------------------------------

// Radar disc. The HUD draws it so that a texel c gives c² + screen × (1 − c): dark green
// glass that dims the world, with bright range rings, cross and the gun's field of view.
Rgba RadarDisc(float u, float v, float px) {
  const float r = Length({u, v});
  if (r > 1.02f) return {};
  const float line = px * 0.9f;
  auto stroke = [&](float d) { return Cover(std::abs(d) - line, px); };
  float lines = 0;
  for (float ring : {0.31f, 0.62f}) lines = std::max(lines, 0.6f * stroke(r - ring));
  lines = std::max(lines, 0.45f * std::max(stroke(u), stroke(v)) * (r < 0.93f ? 1.f : 0.f));
  const float rim = Cover(std::abs(r - 0.95f) - px * 1.4f, px);
  // The field of view (45°) points up the screen.
  const float angle = std::atan2(u, -v);
  const float wedge = (std::abs(angle) < 0.3927f && r < 0.93f) ? 0.25f * (1 - r) : 0;
  const float glass = 0.32f + 0.1f * (1 - r);
  const float inside = Cover(r - 0.97f, px);
  const float level = Clamp01(glass + wedge + 0.55f * lines);
  Rgba c{0.25f + 0.3f * lines, 0.4f + 0.5f * (lines + wedge), 0.28f + 0.3f * lines, 1};
  c = c * (level / 0.72f) * inside;
  c = Mix(c, Rgba{0.55f, 0.95f, 0.6f, 1}, rim);
  c.a = std::max(inside, rim);
  return c;
}

// Target box: four corner brackets, white (the HUD colours them red).
Rgba TargetBox(float u, float v, float px) {
  const float edge = 0.86f, arm = 0.42f, half = 0.07f;
  const float au = std::abs(u), av = std::abs(v);
  const float horizontal = SdBox({au, av}, {edge - arm / 2, edge}, {arm / 2 + half, half});
  const float vertical = SdBox({au, av}, {edge, edge - arm / 2}, {half, arm / 2 + half});
  const float cover = Cover(std::min(horizontal, vertical), px);
  return {cover, cover, cover, cover};
}

// Crush medal: a struck disc with a rim and the number of crushes; grey, so that the HUD's
// gold, silver and bronze tints colour it. Near-black rather than black keeps the dark
// parts from turning transparent.
Rgba Medal(float u, float v, float px, char digit) {
  const P2 p{u, v};  // the cell is stretched back to a square on screen
  const float r = Length(p);
  const float disc = Cover(r - 0.9f, px);
  if (disc <= 0) return {};
  const float rim = SmoothStep(0.72f, 0.8f, r);
  const float light = Clamp01(0.75f - 0.35f * (p.x + p.y));
  const char text[2] = {digit, 0};
  const float size = 1.05f;
  const float w = TextWidth(text) * size;
  const P2 q{(p.x + w / 2) / size, (p.y + size / 2) / size};
  const float glyph = Cover(SdText(q, text, 0.11f), px / size);
  const float face = Mix(0.62f + 0.3f * light, 0.95f - 0.5f * (1 - light), rim);
  const float shade = Mix(face, 0.25f, glyph * (1 - rim));
  const float outline = Cover(std::abs(r - 0.88f) - 0.03f, px);
  const float value = std::max(4 / 255.f, Mix(shade, 0.12f, outline));
  return {value, value, value, disc};
}

Rgba White(float, float, float) { return {1, 1, 1, 1}; }

}  // namespace

Levels MakeTexture3(int) {
  Canvas c(256, 256);
  const auto cell = [&](Rect rect, const Shader& shader, Blend blend = Blend::Max) { Paint(c, rect, shader, blend); };
  // Muzzle flashes, by gun type.
  cell({0, 80, 88, 88}, [](float u, float v, float) { return MuzzleFlash(u, v, 4, 0.62f, 311); });
  cell({88, 80, 64, 64}, [](float u, float v, float) { return MuzzleFlash(u, v, 8, 0.35f, 312); });
  cell({158, 80, 88, 88}, [](float u, float v, float) { return MuzzleFlash(u, v, 6, 0.6f, 313); });
  // Lens flares: five cells in a row.
  for (int type = 0; type < 5; ++type)
    cell(Cell(0, 32, 48, 48, 5, type), [type](float u, float v, float) { return FlareDisc(u, v, type); });
  cell({1, 1, 15, 31}, ImpactColumn);
  cell({16, 1, 31, 31}, ImpactBurst);
  cell({64, 168, 64, 64}, Afterburner);
  cell({128, 168, 48, 48}, ShockRing);
  cell({133, 216, 40, 40}, NapalmSplash);
  cell({238, 176, 16, 42}, WaterJet);
  cell({172, 162, 64, 64}, PlasmaBall);
  cell({182, 222, 28, 28}, NapalmBall);

  // HUD pieces, read with plain texture coordinates.
  cell({0, 168, 64, 64}, RadarDisc, Blend::Replace);
  cell({49, 0, 31, 31}, TargetBox, Blend::Replace);
  cell({85, 0, 35, 32}, [](float u, float v, float px) { return Medal(u, v, px, '2'); }, Blend::Replace);
  cell({120, 0, 34, 32}, [](float u, float v, float px) { return Medal(u, v, px, '3'); }, Blend::Replace);
  // White texels for the radar blips (the texture's corners, where filtering wraps), the
  // rain streaks and the tracers.
  cell({232, 0, 24, 31}, White, Blend::Replace);
  for (const Rect corner : {Rect{0, 0, 1, 1}, Rect{0, 255, 1, 1}, Rect{255, 255, 1, 1}}) cell(corner, White, Blend::Replace);
  return {c};
}
