// The land layers of the built-in missions: ground, sea and lake sheets 6000 units across,
// so that they reach past the fog and the far plane all round the gun. Vertices crowd
// towards the centre, where the eye is close to the ground and water needs fine waves.
//
// The game shifts each layer so that its height under the gun becomes the ground under the
// eye; a layer without a face over the centre keeps its own heights instead. The lake and
// sea sheets with a hole in the middle use that: they lie below the ground at the gun and
// show only where the ground falls below them. Around the gun every ground is flat at 0
// (within 250 units), so scripts can give heights above the ground there.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "catalogue.h"

namespace {

constexpr int kCells = 72;
constexpr float kHalfExtent = 3000;
constexpr float kCrowding = 1.6f;  // grid coordinates go as |t|^1.6

float SmoothStep(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// 1 at the ridges of the noise, 0 in the valleys.
float Ridged(float x, float z, std::uint32_t seed) { return 1 - std::fabs(Fbm(x, z, 4, seed)); }

float Flat(float, float) { return 0; }

// Green coast: hills inland to +z, the ground falls under the sea level (−6) beyond a
// wavy shore some 700 units towards −z.
float Coast(float x, float z) {
  const float r = std::hypot(x, z);
  const float shore = z + 700 + 180 * std::sin(x / 430);
  const float inland = SmoothStep(-300, 100, shore);
  const float hills = 150 * (0.5f + 0.5f * Fbm(x / 700, z / 700, 4, 11)) * SmoothStep(500, 1800, r) +
                      6 * Fbm(x / 90, z / 90, 3, 12) * SmoothStep(250, 450, r);
  return -26 * (1 - inland) + inland * hills;
}

float Dunes(float x, float z) {
  const float r = std::hypot(x, z);
  const float waves = 0.5f + 0.5f * std::sin(x / 140 + 2.5f * Fbm(x / 500, z / 500, 3, 21));
  return 18 * waves * SmoothStep(300, 900, r) + 8 * Fbm(x / 200, z / 200, 3, 22) * SmoothStep(250, 600, r) +
         140 * std::max(0.0f, Fbm(x / 900 + 3, z / 900, 3, 23) - 0.15f) * SmoothStep(1200, 2200, r);
}

float Mountains(float x, float z) {
  const float r = std::hypot(x, z);
  const float ridges = Ridged(x / 1100, z / 1100, 31);
  return 520 * std::pow(ridges, 1.6f) * SmoothStep(700, 2100, r) + 8 * Fbm(x / 150, z / 150, 3, 32) * SmoothStep(250, 600, r);
}

// The alien world: sharp ridges, crater rims and acid basins below the acid level (−4).
float AlienGround(float x, float z) {
  static constexpr float kCraters[][3] = {{900, 600, 260},   {-1300, 400, 380}, {300, -1500, 320},
                                          {-800, -1100, 200}, {1800, -700, 450}, {-2000, 1700, 520}};
  const float r = std::hypot(x, z);
  float h = 70 * std::pow(Ridged(x / 600, z / 600, 41), 3.0f) * SmoothStep(400, 1500, r) +
            5 * Fbm(x / 80, z / 80, 3, 42) * SmoothStep(250, 450, r);
  for (const auto& c : kCraters) {
    const float d = std::hypot(x - c[0], z - c[1]) / c[2];
    h += 40 * std::exp(-(d - 1) * (d - 1) * 18) - 30 * SmoothStep(1.0f, 0.3f, d);
  }
  return h - 18 * SmoothStep(0.1f, 0.5f, Fbm(x / 900 + 7, z / 900, 3, 43)) * SmoothStep(450, 700, r);
}

// Snowfields with a frozen lake basin (under the ice level, −2) west of the gun.
float SnowHills(float x, float z) {
  const float r = std::hypot(x, z);
  const float lake = SmoothStep(520, 320, std::hypot(x + 900, z - 400));
  return 80 * (0.5f + 0.5f * Fbm(x / 800, z / 800, 4, 51)) * SmoothStep(400, 1600, r) * (1 - lake) +
         4 * Fbm(x / 100, z / 100, 3, 52) * SmoothStep(250, 500, r) - 8 * lake;
}

struct LandModel {
  std::string_view name;  // at most 15 characters: the script's field is that long
  Skin skin;
  float tile;        // world units per texture repeat
  float level;       // added to the height
  float holeRadius;  // no faces within this distance of the centre (0: none)
  float (*height)(float x, float z);
};

constexpr LandModel kLand[] = {
    {"e1_coast.x", Skin::Grass, 40, 0, 0, Coast},
    {"e1_sea.x", Skin::Sea, 60, 0, 0, Flat},
    {"e1_bay.x", Skin::Sea, 60, -6, 320, Flat},
    {"e1_cloudsea.x", Skin::Clouds, 500, 0, 0, Flat},
    {"e2_desert.x", Skin::Sand, 45, 0, 0, Dunes},
    {"e2_mounts.x", Skin::Sand, 45, 0, 0, Mountains},
    {"e3_land.x", Skin::AlienLand, 50, 0, 0, AlienGround},
    {"e3_acid.x", Skin::Sea, 50, -4, 300, Flat},
    {"x_snow.x", Skin::Snow, 40, 0, 0, SnowHills},
    {"x_ice.x", Skin::Sea, 90, -2, 260, Flat},
};

float GridCoordinate(int i) {
  const float t = -1 + 2 * static_cast<float>(i) / kCells;
  return kHalfExtent * std::copysign(std::pow(std::fabs(t), kCrowding), t);
}

Mesh Land(const LandModel& l) {
  Mesh m;
  m.skin = l.skin;
  m.material.specular[0] = m.material.specular[1] = m.material.specular[2] = 0.05f;
  auto point = [&](int i, int j) {
    const float x = GridCoordinate(j), z = GridCoordinate(i);
    return Vector3{x, l.level + l.height(x, z), z};
  };
  SurfaceSpec s;
  s.rows = s.cols = kCells + 1;
  s.at = point;
  s.uv = [&](int i, int j, int, int) {
    const Vector3 p = point(i, j);
    return Vector2{p.x / l.tile, p.z / l.tile};
  };
  if (l.holeRadius > 0)
    s.keep = [&](int fi, int fj) {
      const float x = 0.5f * (GridCoordinate(fj) + GridCoordinate(fj + 1));
      const float z = 0.5f * (GridCoordinate(fi) + GridCoordinate(fi + 1));
      return std::hypot(x, z) >= l.holeRadius;
    };
  s.outward = [](Vector3) { return Vector3{0, 1, 0}; };
  Surface(m, s);
  return m;
}

}  // namespace

void BuildLand(const MeshSink& sink) {
  for (const LandModel& l : kLand) sink(l.name, Land(l));
}
