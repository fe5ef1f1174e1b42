// The radio queue: at most ten messages wait; the first one ages and leaves after 4 s.
#include "core/random.h"
#include "world/game.h"

RadioQueue g_Radio;

// Callers pick messages by index range, such as 8 to 11 for a kill and 12 to 15 for a win, so the
// order matters.
const std::array<RadioMessage, RADIO_MESSAGE_COUNT> kRadioMessages{{
    {"Incoming enemy fighter.", -0.3f},
    {"Incoming enemy bobmer.", -0.31f},
    {"Incoming enemy helicopter.", -0.35f},
    {"Incoming enemy.", -0.21f},
    {"Alert! Enemy craft in the area.", -0.35f},
    {"Intruder alert!", -0.2f},
    {"Enemies detected.", -0.2f},
    {"Prepare for attack!", -0.21f},
    {"Wow! Nice shoot!", -0.2f},
    {"Bang!", -0.12f},
    {"You are nightmare for enemies!", -0.35f},
    {"You are real craft crusher.", -0.35f},
    {"Good work flakor!", -0.25f},
    {"Excellent!", -0.2f},
    {"Good work! Enemies attack neutralised.", -0.4f},
    {"Congratulations!", -0.2f},
}};

namespace {

// Writes at count without checking it, so callers must first make sure that the queue has room.
void Append(int message) {
  g_Radio.entries[std::size_t(g_Radio.count++)] = {0.0f, message};
  if (g_GameEventLog.radio) g_GameEventLog.radio(message);
}

}  // namespace

void QueueRadioRange(int lo, int hi) {
  if (g_Radio.count >= RADIO_QUEUE_LENGTH) return;
  // Both ends are included: 12 and 15 give a remainder of 0 to 3, hence messages 12 to 15.
  Append(lo + Random15() % (hi - lo + 1));
}

void QueueRadioChance(int n, int lo, int hi) {
  if (g_Radio.count >= RADIO_QUEUE_LENGTH) return;
  // One remainder in n passes; n must be at least 2, as a remainder of 1 cannot occur below that.
  if (Random15() % n != 1) return;
  Append(lo + Random15() % (hi - lo + 1));
}

void AdvanceRadio(float dt) {
  if (g_Radio.count == 0) return;
  // Waiting messages stay at age 0, so each gets its full time once it reaches the front.
  g_Radio.entries[0].age += dt;
  if (g_Radio.entries[0].age <= 4.0f) return;
  for (int i = 1; i < g_Radio.count; ++i) g_Radio.entries[std::size_t(i - 1)] = g_Radio.entries[std::size_t(i)];
  --g_Radio.count;
}

void ClearRadio() { g_Radio = {}; }
