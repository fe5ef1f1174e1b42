// The rule events the world raises and the rules (score, crush chains, radio, counts and
// the mission's end) answer. The rules are built on top of the objects that raise these,
// so they fill g_RuleEvents when a mission is played; until then every event is dropped
// and the nuke never acts, which is what the tools and most tests want.
//
// Each event is raised exactly once per aircraft or building, by the object that decides
// it happened: an aircraft's Move (shot down, destroyed), a blast or a hit (building
// destroyed).
#pragma once
#include <cstdint>

struct RuleEvents {
  // An aircraft's hit points first fell to 0 or below; never raised while the nuke acts.
  void (*AircraftShotDown)(std::int32_t seqNo, std::int32_t killValue);
  // Its wreck has ended, the nuke's kills included. Raised before its explosion; the
  // aircraft itself then marks its intruder state destroyed and leaves the enemies in the
  // air, so the rules count only what is theirs (enemies left, destroyed, score, radio).
  void (*AircraftDestroyed)(std::int32_t seqNo, std::int32_t killValue);
  // Building number index (zero-based) has just been destroyed.
  void (*BuildingDestroyed)(std::int32_t index);
  // True during the frame update that carries out the player's nuke request.
  bool (*NukeActing)();
};

extern RuleEvents g_RuleEvents;

// Puts the do-nothing events back (the tests, and the rules when a mission ends).
void DropRuleEvents();
