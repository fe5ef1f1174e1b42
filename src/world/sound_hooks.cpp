// The silent sound table the world starts with.
#include "world/sound_hooks.h"

namespace {

bool No() { return false; }
void PlayNothing(int) {}
bool NothingPlaying(int) { return false; }
void PlayNothingAt(int, Vector3) {}
bool NoFreeCopy(int, std::int32_t*) { return false; }
void NoCopy(int, std::int32_t) {}
void NoCopyAt(int, std::int32_t, Vector3) {}
void NoVolume(std::int32_t) {}
void NoSwitch(bool) {}

constexpr SoundHooks kSilent = {No,         No,       PlayNothing, PlayNothing, NothingPlaying,
                                PlayNothingAt, NoFreeCopy, NoCopy,   NoCopy,      NoCopyAt,
                                NoVolume,   NoSwitch, NoSwitch,    NoVolume};

}  // namespace

// Constant-initialised, so it is usable before any other object of the program starts.
constinit SoundHooks g_SoundHooks = kSilent;

SoundHooks SilentSoundHooks() { return kSilent; }
