// What the effect sprites share: setting a sprite's look, and the random age rate of the
// bangs and sparks.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/random.h"
#include "world/objects.h"

struct SpriteLook {
  std::int32_t frames;
  float lifetime, ageRate;
  float size;
  std::uint32_t color;
  std::int32_t texLeft, texTop, texWidth, texHeight;
};

inline void SetLook(C3DSprite& sprite, const SpriteLook& look) {
  sprite.frames = look.frames;
  sprite.age = 0;
  sprite.lifetime = look.lifetime;
  sprite.ageRate = look.ageRate;
  sprite.size = look.size;
  sprite.color = look.color;
  sprite.texLeft = look.texLeft;
  sprite.texTop = look.texTop;
  sprite.texWidth = look.texWidth;
  sprite.texHeight = look.texHeight;
}

// 1 to 3 cells per second; one random draw.
inline float RandomAgeRate() { return r(1.0f, 3.0f); }

// One ARGB byte from a channel value, 0 at or below 0.
inline std::uint32_t ChannelByte(float value) {
  return value <= 0 ? 0u : std::uint32_t(std::min(255L, std::lround(value)));
}
inline std::uint32_t PackColour(float a, float red, float green, float blue) {
  return ChannelByte(a) << 24 | ChannelByte(red) << 16 | ChannelByte(green) << 8 | ChannelByte(blue);
}
