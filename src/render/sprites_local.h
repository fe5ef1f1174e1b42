// What the two sprite sources share: quads facing the camera and the pass states.
#pragma once
#include <array>

#include "render/vertex.h"
#include "world/objects.h"

using Quad = std::array<SpriteVertex, 4>;

// Corners at (x, y) in the camera's view plane around centre, in the corner order the
// quads use ((-a, -b), (-a, b), (a, -b), (a, b) for a plain quad).
struct PlaneCorner {
  float x, y;
};
Quad BillboardQuad(const Vector3& centre, const std::array<PlaneCorner, 4>& corners, std::uint32_t colour,
                   const C3DSprite& cell);
// A plain quad of half-sizes a and b.
std::array<PlaneCorner, 4> QuadCorners(float a, float b);

// Depth tested, no depth written, additive (or the blend given).
void SetBlendPass(std::uint32_t source, std::uint32_t destination);
