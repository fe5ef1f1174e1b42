// The campaign the player is in and the cheat switches: the menus and the shell set them,
// the mission start and the rules read and change them (the score above all).
#pragma once
#include <array>
#include <cstdint>

struct Campaign {
  std::int32_t episode = 1;  // 1..3, 4 the Xmas pack
  std::int32_t mission = 1;  // 1..10, 1..5 in the Xmas pack
  std::int32_t skill = 2;    // 1 Novice, 2 Pro, 3 Ace, taken from the menu's choice
  std::int32_t score = 0;
};
extern Campaign g_Campaign;

// Cheat codes typed during play, matched in this order.
enum CheatCode : int {
  CHEAT_NUKE,
  CHEAT_ALL_WEAPONS,       // guns 0..8
  CHEAT_EPISODE1_WEAPONS,  // guns 0..2
  CHEAT_EPISODE2_WEAPONS,  // guns 3..6
  CHEAT_EPISODE3_WEAPONS,  // guns 5..8
  CHEAT_COUNT,
};
// [CHEAT_NUKE]: every enemy in the air dies in the next update, which clears the flag.
// The weapon sets: on or off, at most one on; they act from the next mission start.
extern std::array<std::int32_t, CHEAT_COUNT> g_CheatFlags;
// Any of the four weapon sets is on.
bool WeaponCheatOn();

enum class MissionOutcome { Running, Won, Lost };
