// The game's sounds as the world (and everything above it up to the shell) reaches them:
// the segment and 3D sound numbers and one table of functions. The sound layer sits above
// the world, so the world cannot call it; the shell fills g_SoundHooks with the sound
// layer's functions at start-up. Until then every entry is a no-op that reports no sound
// system, so the world plays silent in tools and tests.
#pragma once
#include <cstdint>

#include "core/math.h"

// Plain (non-positional) sounds, mixed over one another. Numbered in loading order.
enum Segment : int {
  SEG_BEGINLEVEL,     // mission-start jingle
  SEG_BUM1,           // intro boom
  SEG_CHEATACTIVE,    // a weapon cheat switched on
  SEG_CHEATDEACTIVE,  // ... and off
  SEG_RAIN1,          // rain, loops
  SEG_BOMBER,         // bomber ambience of missions in the air, loops
  SEG_BUTTON1,        // menu item activated, menu left or opened
  SEG_BUTTON2,        // menu highlight moved
  SEG_GUNFIRE,        // each volley of guns 1 to 4
  SEG_GUNFIRE2,       // each volley of gun 0
  SEG_GUNFIRE3,       // loaded; no gun plays it
  SEG_CANNON1,        // each shot of gun 7; also the intro
  SEG_MG_MED1,        // gun 5's firing loop
  SEG_MG_MED2,        // gun 5's run-down
  SEG_MG_BIG1,        // gun 6's firing loop
  SEG_MG_BIG2,        // gun 6's run-down
  SEG_ABOUT,          // about-screen music, loaded only while the screen is open
  SEGMENT_COUNT
};

// Positional sounds: the number other parts of the game use for each.
enum Sound3D : int {
  SND_EXPLODE1,      // explosions of every kind
  SND_ME109,         // engine loops 1..4, 7 and 8
  SND_HELICOPT,
  SND_HELICOPT2,
  SND_ALIEN_FLY2,
  SND_GUNFIRE,       // enemy gunfire
  SND_DROP_BOMB,     // bomb release
  SND_BOMBER,
  SND_SU25FLY,
  SND_MISSILE,       // missile launch, enemy and player
  SND_GROM1,         // loaded; nothing plays it
  SND_GROM2,         // thunder after a lightning flash
  SND_MISSILE_LOAD,  // the player's launcher reloading
  SOUND3D_COUNT
};
// Each positional sound has this many copies, so that rapid repeats overlap.
constexpr int SOUND3D_COPIES = 10;

// Positions of 3D sounds are relative to the listener (the player's gun), in the game's
// left-handed frame (x right, y up, z ahead); the listener's orientation plays no part.
struct SoundHooks {
  // The sound system started; false also when the device failed.
  bool (*soundUp)();
  // The player's "Sound: On".
  bool (*soundOn)();
  // Plays once or looping by the segment's nature, only while sound is up and on.
  void (*playSegment)(int segment);
  // Stops every instance of the segment on the next beat (a short fade).
  void (*stopSegment)(int segment);
  bool (*segmentPlaying)(int segment);
  // One-shot at a position, only while sound is up and on: a free copy, else a random
  // one restarted.
  void (*playSound3D)(int sound, Vector3 position);
  // Looping on the first copy that is not playing, while sound is up: true and *copy
  // set when one was free; false, *copy untouched, when all ten play.
  bool (*startLoop3D)(int sound, std::int32_t* copy);
  // Plays that copy looping again from its start (an engine coming back with the sound).
  void (*resumeLoop3D)(int sound, std::int32_t copy);
  void (*stopLoop3D)(int sound, std::int32_t copy);
  void (*setLoopPosition3D)(int sound, std::int32_t copy, Vector3 position);
  // Attenuation in hundredths of a decibel, -5000 (silent) to 0, for every sound.
  void (*setSoundVolume)(std::int32_t attenuation);
  // After "Sound: On" changed: the rain loop stops with the sound and comes back with it.
  void (*soundSwitched)(bool on);
  // The music: on plays the current track again (in the player's order), off stops it.
  void (*musicSwitched)(bool on);
  // The music's own volume, 0..65535.
  void (*setMusicVolume)(std::int32_t volume);
};

// Filled by the shell; no-ops before that and after the sound system is released.
extern SoundHooks g_SoundHooks;
// The no-op table g_SoundHooks starts with.
SoundHooks SilentSoundHooks();
