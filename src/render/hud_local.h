// Inside the HUD and the screens: the screen size, the screen-buffer quads and the texts
// with their shadows.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/device.h"
#include "render/font.h"
#include "render/vertex.h"

namespace hud {

inline constexpr float kTextDepth = 0.9f;
inline constexpr float kShadowOffset = 0.004f;

float ScreenW();
float ScreenH();

// Sets the blend factors.
void SetBlend(std::uint32_t source, std::uint32_t destination);
// Copies the vertices into g_pScreenVB (discarding it) and makes it stream 0 with the
// ScreenVertex format; false when the buffer is missing, too small or cannot be locked.
bool FillScreenBuffer(std::span<const ScreenVertex> vertices);
// The four corners of a quad as a triangle strip: (left, bottom), (left, top), (right,
// bottom), (right, top), with the texture's u0..u1 and v from vBottom to vTop.
void StripQuad(ScreenVertex (&quad)[4], float left, float top, float right, float bottom,
               std::uint32_t colour, float u0, float u1, float vTop, float vBottom);

// Queued text at depth 0.9; a missing font draws nothing.
void Text(Font* font, float x, float y, float sx, float sy, std::uint32_t colour, std::string_view text);
// First a black shadow with the text's alpha 0.004 right and down, then the text.
void ShadowedText(Font* font, float x, float y, float sx, float sy, std::uint32_t colour,
                  std::string_view text);

}  // namespace hud
