// The recoil felt on a controller: five sets of effects, one per group of guns, made on the
// first device of the list that can push back.
#include <array>

#include "input/input_local.h"
#include "platform/system.h"
#include "world/input_values.h"

namespace {

constexpr ForceEffect Wave(ForceKind kind, std::uint16_t lengthMs, std::int16_t level, std::uint16_t periodMs,
                           std::uint16_t fadeMs, std::uint16_t delayMs = 0) {
  ForceEffect e;
  e.kind = kind;
  e.lengthMs = lengthMs;
  e.level = level;
  e.periodMs = periodMs;
  e.fadeMs = fadeMs;
  e.delayMs = delayMs;
  return e;
}

constexpr ForceEffect Push(ForceKind kind, std::uint16_t lengthMs, std::int16_t level, std::int16_t endLevel,
                           std::uint16_t fadeMs) {
  ForceEffect e;
  e.kind = kind;
  e.lengthMs = lengthMs;
  e.level = level;
  e.endLevel = endLevel;
  e.fadeMs = fadeMs;
  return e;
}

constexpr ForceEffect Swell(ForceEffect e, std::uint16_t attackMs, std::uint16_t attackLevel) {
  e.attackMs = attackMs;
  e.attackLevel = attackLevel;
  return e;
}

}  // namespace

// Every push comes from straight ahead, shoving the stick back at the player as a gun kicks.
// The light machine guns (620 and 700 shots a minute) give a short sharp buzz that has
// died before the next shot; the heavier twin guns a shove that builds over the shot; the
// two rotary guns, firing every frame, a short fine buzz each volley restarts, so that it
// hums while the trigger is held; the rapid missile launcher a deep thump; the rocket
// launcher a hard shove over two slow waves of nearly one period, which beat into a
// rolling rumble as the rocket leaves.
const std::array<RecoilSet, kForceSetCount> kRecoilSets = {{
    {{{{"SquareHigh17", Wave(ForceKind::Square, 60, 12000, 17, 30)}}}, 1, {0x3000, 0x7000, 60}},
    {{{{"RampUp24", Push(ForceKind::Ramp, 80, 8000, 22000, 0)}}}, 1, {0x7000, 0x4000, 80}},
    {{{{"SquareHigh17", Wave(ForceKind::Square, 40, 9000, 12, 0)}}}, 1, {0x2800, 0x9000, 40}},
    {{{{"Sine59", Wave(ForceKind::Sine, 160, 18000, 59, 100)}}}, 1, {0x9000, 0x5000, 160}},
    {{{{"Sine73", Wave(ForceKind::Sine, 350, 16000, 73, 250)},
       {"ConstantForce6", Push(ForceKind::Constant, 150, 28000, 0, 100)},
       {"Sine74", Swell(Wave(ForceKind::Sine, 500, 12000, 74, 350, 100), 50, 4000)}}},
     3, {0xFFFF, 0xA000, 500}},
}};

namespace {

struct ForceState {
  std::int32_t device = -1;
  ForceSupport support = ForceSupport::None;
  // The effects made of each set, in the set's order.
  std::array<std::array<int, 3>, kForceSetCount> effects{};
  std::array<int, kForceSetCount> counts{};
};
ForceState g_Force;

bool DeviceListed(std::int32_t id) {
  for (const InputDeviceInfo& d : InputDevices())
    if (d.id == id) return true;
  return false;
}

}  // namespace

void LoadForceEffects() {
  ReleaseForceEffects();
  for (const InputDeviceInfo& d : InputDevices()) {
    if (d.force == ForceSupport::None) continue;
    g_Force.device = d.id;
    g_Force.support = d.force;
    break;
  }
  if (g_Force.support != ForceSupport::Effects) return;
  for (int set = 0; set < kForceSetCount; ++set) {
    const RecoilSet& recoil = kRecoilSets[set];
    for (int i = 0; i < recoil.count; ++i) {
      const int effect = CreateDeviceEffect(g_Force.device, recoil.effects[i].effect);
      if (effect < 0) {
        DebugOutput("Could not create force feedback effect on this device.\n");
        continue;
      }
      g_Force.effects[set][g_Force.counts[set]++] = effect;
    }
  }
}

void PlayForceEffect(int set) {
  if (set < 0 || set >= kForceSetCount || g_Force.device < 0 || !ForceFeedbackOn()) return;
  if (g_Force.support == ForceSupport::Rumble) {
    const RecoilRumble& r = kRecoilSets[set].rumble;
    RumbleInputDevice(g_Force.device, r.low, r.high, r.lengthMs);
    return;
  }
  StopForceEffects();
  for (int i = 0; i < g_Force.counts[set]; ++i)
    if (!StartDeviceEffect(g_Force.device, g_Force.effects[set][i])) break;
}

void StopForceEffects() {
  if (g_Force.device >= 0) StopDeviceEffects(g_Force.device);
}

void ReleaseForceEffects() {
  if (g_Force.device >= 0 && DeviceListed(g_Force.device)) DestroyDeviceEffects(g_Force.device);
  g_Force = ForceState{};
}

std::int32_t ForceFeedbackDevice() { return g_Force.device; }

void FollowForceDevice() {
  if (g_Force.device >= 0 && DeviceListed(g_Force.device)) return;
  // The device went away with its effects; the sets move to the next one that can push.
  g_Force = ForceState{};
  LoadForceEffects();
}
