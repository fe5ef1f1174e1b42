// Cheat codes typed during play. The buffer arms on the codes' first letter and stays
// armed only while what was typed is the start of some code.
#include <algorithm>

#include "app/shell_local.h"
#include "audio/sound_fx.h"
#include "world/sound_hooks.h"

CheatBuffer g_CheatBuffer;

namespace {

constexpr std::int32_t kNukePenalty = 10000;
// The buffer never holds more than the longest code: a longer text matches nothing.
static_assert(std::max({kCheatCodes[0].size(), kCheatCodes[1].size(), kCheatCodes[2].size(),
                        kCheatCodes[3].size(), kCheatCodes[4].size()}) <
              std::tuple_size_v<decltype(CheatBuffer::text)>);

// The nuke is for play, the weapon sets are chosen from a menu before a mission starts;
// a code typed in the other place is used up without effect.
void ApplyCheat(int code) {
  if (code == CHEAT_NUKE) {
    if (g_pCurrentMenu) return;
    g_CheatFlags[CHEAT_NUKE] = 1;
    g_Campaign.score = g_Campaign.score > kNukePenalty ? g_Campaign.score - kNukePenalty : 0;
    return;
  }
  if (!g_pCurrentMenu) return;
  if (g_CheatFlags[code]) {
    g_CheatFlags[code] = 0;
    PlaySegment(SEG_CHEATDEACTIVE);
    return;
  }
  PlaySegment(SEG_CHEATACTIVE);
  for (int set = CHEAT_ALL_WEAPONS; set < CHEAT_COUNT; ++set) g_CheatFlags[set] = set == code;
}

}  // namespace

void HandleCheatKey(WPARAM key) {
  CheatBuffer& buffer = g_CheatBuffer;
  if (!buffer.armed) {
    if (key == static_cast<WPARAM>(kCheatCodes[0][0])) {
      buffer.armed = 1;
      buffer.text[0] = kCheatCodes[0][0];
      buffer.length = 1;
    }
    return;
  }
  // Keys beyond ASCII match no letter of a code; none may alias one by truncation.
  buffer.text[buffer.length++] = key < 0x80 ? static_cast<char>(key) : '\0';
  const std::string_view typed(buffer.text.data(), static_cast<std::size_t>(buffer.length));
  for (int code = 0; code < CHEAT_COUNT; ++code) {
    if (!kCheatCodes[code].starts_with(typed)) continue;
    if (typed.size() == kCheatCodes[code].size()) {
      buffer = {};
      ApplyCheat(code);
    }
    return;
  }
  buffer = {};
}
