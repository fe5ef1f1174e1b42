// The ten sky meshes: cloud ceilings, a horizon cloud band, star domes and nebula
// patches around the eye, all well inside the far plane (3000) even after the game lowers
// them by the eye height. Their textures tile; the game colours their vertices with the
// layer colour and draws them unlit, so the normals only face the eye.
#include <cmath>
#include <string_view>

#include "catalogue.h"

namespace {

constexpr int kRings = 10, kSegments = 32;

Mesh SkyMesh(Skin skin) {
  Mesh m;
  m.skin = skin;
  return m;
}

// A ceiling over the whole sky: height yTop overhead, falling to yRim at radius `radius`.
struct Ceiling {
  float radius, yTop, yRim, tile, turn;
};

Mesh CloudCeiling(const Ceiling& c) {
  Mesh m = SkyMesh(Skin::Clouds);
  SurfaceSpec s;
  s.rows = kRings + 1;
  s.cols = kSegments;
  s.wrap = true;
  auto point = [&](int i, int j) {
    const float r = c.radius * static_cast<float>(i) / kRings;
    const float a = c.turn + 2 * kPi * static_cast<float>(j) / kSegments;
    const float f = r / c.radius;
    return Vector3{r * std::cos(a), c.yTop + (c.yRim - c.yTop) * f * f, r * std::sin(a)};
  };
  s.at = point;
  s.uv = [&](int i, int j, int, int) {
    const Vector3 p = point(i, j);
    return Vector2{p.x / c.tile, p.z / c.tile};
  };
  s.outward = [](Vector3) { return Vector3{0, -1, 0}; };
  Surface(m, s);
  return m;
}

// A ring of clouds standing on the horizon.
Mesh HorizonBand() {
  Mesh m = SkyMesh(Skin::Clouds);
  constexpr float kRadius = 2500, kLow = -60, kHigh = 340;
  constexpr int kRows = 4;
  SurfaceSpec s;
  s.rows = kRows;
  s.cols = kSegments * 2;
  s.wrap = true;
  auto point = [&](int i, int j) {
    const float a = 2 * kPi * static_cast<float>(j) / static_cast<float>(s.cols);
    const float y = kLow + (kHigh - kLow) * static_cast<float>(i) / (kRows - 1);
    // Leaning in a little at the top, like a wall of cumulus seen from below.
    const float r = kRadius - 0.4f * (y - kLow);
    return Vector3{r * std::cos(a), y, r * std::sin(a)};
  };
  s.at = point;
  s.uv = [&](int i, int j, int, int) {
    return Vector2{6.0f * static_cast<float>(j) / static_cast<float>(s.cols),
                   1.0f - static_cast<float>(i) / (kRows - 1)};
  };
  s.outward = [](Vector3 p) { return Vector3{-p.x, 0, -p.z}; };
  Surface(m, s);
  return m;
}

// Part of a sphere around the eye: azimuth a0..a1, elevation e0..e1 (radians), the
// texture repeated tilesU times around and tilesV times up.
struct Patch {
  float radius, a0, a1, e0, e1, tilesU, tilesV;
};

Mesh SpherePatch(Skin skin, const Patch& p) {
  Mesh m = SkyMesh(skin);
  const bool whole = p.a1 - p.a0 >= 2 * kPi - 1e-4f;
  const int cols = whole ? kSegments : kSegments / 2 + 1;
  const int rows = kRings + 1;
  SurfaceSpec s;
  s.rows = rows;
  s.cols = cols;
  s.wrap = whole;
  auto angles = [&](int i, int j) {
    const float a = p.a0 + (p.a1 - p.a0) * static_cast<float>(j) / static_cast<float>(whole ? cols : cols - 1);
    const float e = p.e0 + (p.e1 - p.e0) * static_cast<float>(i) / (rows - 1);
    return Vector2{a, e};
  };
  s.at = [&](int i, int j) {
    const Vector2 ae = angles(i, j);
    return Vector3{std::cos(ae.y) * std::cos(ae.x), std::sin(ae.y), std::cos(ae.y) * std::sin(ae.x)} * p.radius;
  };
  s.uv = [&](int i, int j, int, int) {
    return Vector2{p.tilesU * static_cast<float>(j) / static_cast<float>(whole ? cols : cols - 1),
                   p.tilesV * (1.0f - static_cast<float>(i) / (rows - 1))};
  };
  s.outward = [](Vector3 q) { return -q; };
  Surface(m, s);
  return m;
}

struct SkyModel {
  std::string_view name;
  Mesh (*build)();
};

constexpr SkyModel kSky[] = {
    {"CloudsL1_1.x", [] { return CloudCeiling({2600, 420, 120, 700, 0}); }},
    {"CloudsL2_1.x", [] { return CloudCeiling({2600, 260, 60, 450, 0.7f}); }},
    {"CloudsL1_2.x", [] { return CloudCeiling({2650, 650, 180, 1100, 1.3f}); }},
    {"CloudsL1_3.x", [] { return CloudCeiling({2500, 180, 40, 320, 2.1f}); }},
    {"Stars.x", [] { return SpherePatch(Skin::Stars, {2700, 0, 2 * kPi, -0.08f, kPi / 2, 8, 2}); }},
    {"CloudsL1_4.x", HorizonBand},
    {"StarsSphera.x", [] { return SpherePatch(Skin::Stars, {2700, 0, 2 * kPi, -kPi / 2, kPi / 2, 10, 4}); }},
    {"Nebula1.x", [] { return SpherePatch(Skin::Nebula, {2600, 0.3f, 2.4f, 0.15f, 1.1f, 1, 1}); }},
    {"Nebula2.x", [] { return SpherePatch(Skin::Nebula, {2600, 3.5f, 5.2f, 0.35f, 1.3f, 1, 1}); }},
    {"CloudsL1_5.x", [] { return CloudCeiling({2600, 520, 150, 260, 0.4f}); }},
};

}  // namespace

void BuildSky(const MeshSink& sink) {
  for (const SkyModel& s : kSky) sink(s.name, s.build());
}
