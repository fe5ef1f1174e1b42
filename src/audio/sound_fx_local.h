// Inside the sound layer and its tests: a look at the voices behind the sounds.
#pragma once
#include "platform/sound.h"

// Copy `copy` of positional sound `sound`; null when that sound is not loaded.
const Voice* Sound3DCopy(int sound, int copy);
// How many voices are sounding the segment.
int SegmentInstances(int segment);
