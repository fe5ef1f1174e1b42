// Grass tufts, snow flakes and rain drops scattered at mission start.
#include "world/weather.h"

#include <algorithm>
#include <cmath>

#include "assets/mesh.h"
#include "core/kernels.h"
#include "core/random.h"
#include "mission/mission.h"
#include "world/game_local.h"

WeatherQuads g_Grass;
WeatherQuads g_Snow;

namespace {

struct Corner {
  float lx, ly, u, v;
};
constexpr Corner kTuft[4] = {{-0.4f, 0, 0, 0.25f}, {-0.4f, 1.1f, 0, 0}, {0.4f, 0, 0.21484375f, 0.25f},
                             {0.4f, 1.1f, 0.21484375f, 0}};
constexpr Corner kFlake[4] = {{-0.04f, 0, 0, 1.0f}, {-0.04f, 0.08f, 0, 0.875f}, {0.04f, 0, 0.125f, 1.0f},
                              {0.04f, 0.08f, 0.125f, 0.875f}};
// Corners run bottom left, top left, bottom right, top right; the two triangles share the edge
// from 1 to 2.
constexpr std::uint16_t kQuadIndices[6] = {0, 1, 2, 2, 1, 3};

float U(const FloatPair& range) { return r(range[0], range[1]); }

// An upright quad at (x, y, z) turned about the vertical to face the origin.
void AddQuad(WeatherQuads& quads, const Corner (&corners)[4], float x, float y, float z) {
  const float length = std::sqrt(x * x + z * z);
  // The width lies across the line to the origin: at (0, 10) the corners spread along x, at (10,
  // 0) along z. A quad at the origin itself has no such line and spreads along x.
  const float rx = length > 0 ? x / length : 0, rz = length > 0 ? z / length : 1;
  // Indices are 16 bits wide, enough for 65536 vertices or 16384 quads.
  const auto first = std::uint16_t(quads.vertices.size());
  for (const Corner& c : corners)
    quads.vertices.push_back({{x + c.lx * rz, y + c.ly, z - c.lx * rx}, {0, 0, -1}, c.u, c.v});
  for (std::uint16_t i : kQuadIndices) quads.indices.push_back(std::uint16_t(first + i));
}

// Out of the column |x| < 1 round the gun.
float OutOfColumn(float x) {
  // Shifts outward by one: 0.3 becomes 1.3 and -0.3 becomes -1.3. Zero goes to 1.
  if (x >= 0 && x < 1) return x + 1;
  if (x > -1 && x <= 0) return x - 1;
  return x;
}

}  // namespace

void FreeWeather() {
  g_Grass = {};
  g_Snow = {};
}

void BuildGrass() {
  g_Grass = {};
  const MissionInfo& m = g_MissionInfo;
  if (m.grassCount <= 0) return;
  const int slot = m.landLayerCount > 0 ? m.landLayers[0].mesh : -1;
  // Kept between tufts: one whose ray misses the land takes the height of the last hit, or 0
  // before the first.
  float y = 0;
  g_Grass.vertices.reserve(std::size_t(m.grassCount) * 4);
  for (int i = 0; i < m.grassCount; ++i) {
    const float x = U(m.grassX), z = U(m.grassZ);
    Vector3 ground;
    // The ray starts high up at 500 and points straight down.
    if (FirstFaceHit(slot, {x, 500, z}, {0, -300, 0}, ground)) y = ground.y;
    AddQuad(g_Grass, kTuft, x, y, z);
  }
}

void BuildSnow() {
  g_Snow = {};
  const MissionInfo& m = g_MissionInfo;
  for (int i = 0; i < m.snowCount; ++i) {
    float x = U(m.snowX);
    const float y = U(m.snowY);
    float z = U(m.snowZ);
    // Both axes are shifted separately, so a flake within 1 of the gun on either axis moves.
    x = OutOfColumn(x);
    z = OutOfColumn(z);
    Random15();  // the flake's variant: both look the same
    AddQuad(g_Snow, kFlake, x, y, z);
  }
}

void SeedRain() {
  MissionInfo& m = g_MissionInfo;
  // A negative count becomes 0 before the cast, which would otherwise turn it into a huge size.
  m.rainPositions.resize(std::size_t(std::max(m.rainCount, 0)));
  for (Vector3& drop : m.rainPositions) {
    const float x = U(m.rainX), y = U(m.rainY), z = U(m.rainZ);
    drop = {x, y, z};
  }
}
