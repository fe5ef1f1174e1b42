// The vertex layouts the drawing code fills, each with its flexible vertex format.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/device.h"

// Sprites, suns, flares, smoke trails, rain: a world-space point with a colour.
struct SpriteVertex {
  static constexpr std::uint32_t kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
  float x, y, z;
  std::uint32_t color;  // ARGB
  float u, v;
};

// HUD, radar, menus, text: screen pixels (integer coordinates are pixel centres).
struct ScreenVertex {
  static constexpr std::uint32_t kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
  float x, y, z, rhw;
  std::uint32_t color;
  float u, v;
};

// Untextured screen quads: fades and menu backdrops.
struct ScreenColorVertex {
  static constexpr std::uint32_t kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
  float x, y, z, rhw;
  std::uint32_t color;
};

// Grass, snow, 3D text and the meshes drawn lit by their materials.
struct WeatherVertex {
  static constexpr std::uint32_t kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};

// Land and sky layers, whose vertex colours the game rewrites.
struct LayerVertex {
  static constexpr std::uint32_t kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;
  float x, y, z;
  float nx, ny, nz;
  std::uint32_t color;
  float u, v;
};

static_assert(sizeof(SpriteVertex) == 24 && SpriteVertex::kFvf == 0x142 &&
              FvfVertexSize(SpriteVertex::kFvf) == sizeof(SpriteVertex));
static_assert(sizeof(ScreenVertex) == 28 && ScreenVertex::kFvf == 0x144 &&
              FvfVertexSize(ScreenVertex::kFvf) == sizeof(ScreenVertex));
static_assert(sizeof(ScreenColorVertex) == 20 && ScreenColorVertex::kFvf == 0x044 &&
              FvfVertexSize(ScreenColorVertex::kFvf) == sizeof(ScreenColorVertex));
static_assert(sizeof(WeatherVertex) == 32 && WeatherVertex::kFvf == 0x112 &&
              FvfVertexSize(WeatherVertex::kFvf) == sizeof(WeatherVertex));
static_assert(sizeof(LayerVertex) == 36 && LayerVertex::kFvf == 0x152 &&
              FvfVertexSize(LayerVertex::kFvf) == sizeof(LayerVertex));
static_assert(offsetof(LayerVertex, u) == 28 && offsetof(LayerVertex, v) == 32);
