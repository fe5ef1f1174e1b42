// Inside the platform layer only: the SDL side of the input devices, for the tests of the
// effect translation. Game code uses input_devices.h.
#pragma once
#include <SDL.h>

#include "platform/input_devices.h"

// The haptic effect a force effect becomes. The system has no square wave; a square
// recoil plays as a falling sawtooth, whose sharp rise is the kick a square wave gives.
SDL_HapticEffect ToHapticEffect(const ForceEffect& effect);
