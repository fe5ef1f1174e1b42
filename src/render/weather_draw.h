// The weather passes of the world frame: grass tufts and snow flakes (quads of the ground
// cover texture) and the rain (short lines through the sprite buffers). The particles are
// the world's (world/weather.h, the mission's rain drops); the device buffers are made here.
#pragma once
#include "platform/device.h"

// At mission start, once the world has scattered the particles: the grass buffers filled
// once and the snow buffers made for refilling every frame (managed: they outlive resets).
void PrepareWeatherBuffers(Device& device);
// At the mission's end and at shutdown.
void ReleaseWeatherBuffers();

// Grass, then snow; a mission without them draws nothing.
void DrawGrassAndSnow(Device& device);
// One line per drop, dark at its top and grey at its bottom, 1000 lines a call.
void DrawRain(Device& device);
