// Grass, snow and rain of the mission: built at mission start from the mission values,
// snow and rain moved by the scenery step of the frame update. The drawing takes the
// arrays from here (the snow every frame, as it falls).
#pragma once
#include <cstdint>
#include <vector>

#include "core/math.h"

// Position, normal, u, v: 32 bytes, laid out as the renderer's weather vertex.
struct WeatherVertex {
  Vector3 pos;
  Vector3 normal;
  float u, v;
};
static_assert(sizeof(WeatherVertex) == 32);

struct WeatherQuads {
  std::vector<WeatherVertex> vertices;  // four per quad
  std::vector<std::uint16_t> indices;   // six per quad
};
extern WeatherQuads g_Grass;
extern WeatherQuads g_Snow;
// Rain drop positions are g_MissionInfo.rainPositions.
