// Drawing the effect sprites: the five sprite lists and the lightning bolt, in the world
// frame after the meshes. Lists 1, 2, 4 and 5 are drawn in batches of indexed quads
// through the dynamic sprite buffers (list 1 in two batches, additive and darkening);
// list 3 holds the sprites that need their own geometry or states and is drawn one quad at
// a time through the single-quad buffer. Quads face the camera (g_Camera's billboard
// matrix), except the ground marks, which lie flat.
//
// Every state goes through g_MeshRenderCache, whose device must be the one given. The
// textures and buffers are the display's (render/display.h); a pass whose texture or
// buffer is missing draws nothing. Nothing here allocates.
#pragma once
#include "core/math.h"
#include "platform/device.h"
#include "world/objects.h"

// The lens-flare line of this frame: flares stand at start + t × axis with half-size
// scale × their size factor. Not visible: no flaring sun is on screen.
struct FlareLine {
  bool visible = false;
  Vector3 start, axis;
  float scale = 0;
};

// The texture coordinates of a sprite's current cell in a texture used as d texels wide
// (255 for the sprite textures, 128 for the suns).
struct CellCoords {
  float uL, uR, vT, vB;
};
CellCoords SpriteCell(const C3DSprite& sprite, float d);

// The states the sprites are drawn in (unlit, blended, alpha test at 8 or more, no fog,
// world identity), set once before the sprite passes.
void SetSpriteStates(Device& device);

// The lightning bolt, when there is one: additive, Texture6.
void DrawLightning(Device& device);
// Sprite list 1 (Texture1): smoke trails and light smoke additive, dark smoke darkening.
void DrawSpriteList1(Device& device);
// Sprite list n = 2, 4 or 5 (its own texture), additive.
void DrawSpriteList(Device& device, int n);
// Sprite list 3 (Texture3): impacts, tracers, ground marks, splashes, flares, fireballs,
// muzzle flashes and afterburners, one by one.
void DrawSpriteList3(Device& device, const FlareLine& flare);

// The sprite passes in the frame's order: the bolt, list 1, lists 2, 4 and 5, list 3.
void DrawSprites(Device& device, const FlareLine& flare);
