// The sounds the world makes, by number, and the table of sound functions the world calls
// them through. The sound engine sits above the world, so the application fills g_Sound
// with the engine's functions at start-up; until then (and in the tools and tests that
// leave it alone) every call is silent.
#pragma once
#include "core/math.h"

// Plain (non-positional) segments, in the order the sound engine loads them.
enum SoundSegment : int {
  SEG_BEGINLEVEL,     // mission-start jingle
  SEG_BUM1,           // intro boom
  SEG_CHEATACTIVE,    // a cheat switched on
  SEG_CHEATDEACTIVE,  // a cheat switched off
  SEG_RAIN1,          // rain loop
  SEG_BOMBER,         // bomber ambience loop over an air mission
  SEG_BUTTON1,        // menu item activated, menu left or opened
  SEG_BUTTON2,        // menu highlight moved
  SEG_GUNFIRE,        // a volley of guns 1 to 4
  SEG_GUNFIRE2,       // a volley of gun 0
  SEG_GUNFIRE3,       // loaded, never played
  SEG_CANNON1,        // a shot of gun 7; the intro
  SEG_MG_MED1,        // gun 5's firing loop
  SEG_MG_MED2,        // gun 5's run-down
  SEG_MG_BIG1,        // gun 6's firing loop
  SEG_MG_BIG2,        // gun 6's run-down
  SEG_ABOUT,          // the about screen's music, loaded while it is open
  SOUND_SEGMENT_COUNT
};

// Positional sounds; the number is the index other code passes.
enum Sound3D : int {
  SND_EXPLODE1,      // every explosion
  SND_ME109,         // engine loops ...
  SND_HELICOPT,
  SND_HELICOPT2,
  SND_ALIEN_FLY2,
  SND_GUNFIRE,       // enemy gunfire
  SND_DROP_BOMB,     // bomb release
  SND_BOMBER,        // engine loop
  SND_SU25FLY,       // engine loop
  SND_MISSILE,       // missile launch, enemy or player
  SND_GROM1,         // loaded, never played
  SND_GROM2,         // thunder after a lightning flash
  SND_MISSILE_LOAD,  // the player's launcher reloading
  SOUND_3D_COUNT
};

// Copies of each positional sound that can sound at once.
constexpr int SOUND_3D_COPIES = 10;

// Positions are relative to the listener (the player's gun), in world units.
struct WorldSound {
  void (*PlaySegment)(int segment);
  void (*StopSegment)(int segment);  // at the next beat
  bool (*SegmentPlaying)(int segment);
  void (*PlaySound3D)(int sound, const Vector3& position);
  // Loops one free copy of the sound: its copy number, or -1 when all copies are busy or
  // there is no sound.
  int (*StartLoop3D)(int sound);
  void (*StopLoop3D)(int sound, int copy);
  void (*SetLoopPosition3D)(int sound, int copy, const Vector3& position);
};

extern WorldSound g_Sound;

// Puts the silent functions back (the application's shutdown and the tests).
void SilenceWorldSound();
