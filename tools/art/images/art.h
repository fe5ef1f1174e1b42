// Every picture the generator draws. Each producer returns the picture's levels: one
// canvas, or a whole mip chain when the picture draws its own smaller levels. The
// argument picks a variant (which weapon, which crosshair, which sky body, which skin).
#pragma once
#include <span>
#include <vector>

#include "canvas.h"

using Levels = std::vector<Canvas>;

// Effect sprite atlases, 256 × 256, cells at the texel rectangles the sprite code reads.
Levels MakeTexture1(int);  // smoke puffs, flak bangs, sparks, smoke trail
Levels MakeTexture2(int);  // fire burst
Levels MakeTexture3(int);  // muzzle flashes, flares, impacts, fireballs, and the HUD's radar,
                           // target box, crush medals and plain white texels
Levels MakeTexture4(int);  // large explosion
Levels MakeTexture5(int);  // looping ground fire
Levels MakeTexture6(int);  // lightning bolts, grass tuft, snow flake

// Sky bodies, 128 × 128: 0 sun, 1 moon, 2..4 planets, 5 distant star.
Levels MakeSkyBody(int kind);
// Shimmer bands of the teleport and the hit alien craft, tiling.
Levels MakeShimmerMap(int);

// Crosshairs 0..3 ("Aim1".."Aim4"), each level drawn at its own size.
Levels MakeCrosshair(int group);

// Front end.
Levels MakeLogo(int);
Levels MakeMenuBackground(int);
Levels MakeMenuSmoke(int);
Levels MakeMenuPanel(int);
Levels MakeMenuPicture(int);
Levels MakeWeaponIcon(int gun);  // guns 0..8
Levels MakePointer(int);         // 76 × 38: normal pointer left, hover pointer right
Levels MakeIcon(int);            // program icon, 128 × 128 with alpha

// Mesh skins: their file names, and each drawn by its index in that list.
std::span<const char* const> SkinFiles();
Levels MakeSkin(int skin);
