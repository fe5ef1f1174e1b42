/*
 * Defines the campaign state and cheat flags; the weapon test starts past CHEAT_NUKE.
 */
#include "world/campaign.h"

Campaign g_Campaign;
std::array<std::int32_t, CHEAT_COUNT> g_CheatFlags{};

bool WeaponCheatOn() {
  for (int set = CHEAT_ALL_WEAPONS; set < CHEAT_COUNT; ++set)
    if (g_CheatFlags[std::size_t(set)]) return true;
  return false;
}
