// Starting a mission: what every mission start resets before its script is read. The
// game's mission start, the tools and the tests all begin a mission here, so a value that
// must not leak from one mission into the next is reset in one place.
#pragma once

// Frees the previous mission's tables, empties the display and waiting lists (deleting
// their objects) and makes the list stubs anew; the parser's intruder numbering, the
// enemies in the air and the aircraft types used start from zero. Every other field of
// g_MissionInfo keeps its value, as the next script may leave it unset.
void ResetMissionState();
