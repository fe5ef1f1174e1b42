/*
 * Gives each entry of g_Sound a do-nothing function at start and on reset, so callers need no null
 * check.
 */
#include "world/sound.h"

namespace {

const WorldSound kSilence{
    [](int) {},
    [](int) {},
    [](int) { return false; },
    [](int, const Vector3&) {},
    [](int) { return -1; },
    [](int, int) {},
    [](int, int, const Vector3&) {},
};

}  // namespace

WorldSound g_Sound = kSilence;

void SilenceWorldSound() { g_Sound = kSilence; }
