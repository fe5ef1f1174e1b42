// The eight dynamic light slots of explosions and napalm balls. Slot i drives device light
// i + 1 (light 0 is the sun). Takers fill a free slot and switch its light on; the scenery
// animation ages the slots (timer, moving lights) and frees them when their time is up.
// The world cannot reach the device, so the display fills g_LightDevice with the device's
// two light calls; until then the slots are kept but nothing is lit.
#pragma once
#include <array>
#include <cstdint>

#include "core/math.h"
#include "platform/device.h"

constexpr int DYNAMIC_LIGHT_SLOTS = 8;

struct DynamicLight {
  std::int32_t active = 0;
  float timer = 0;  // seconds left
  std::int32_t moving = 0;
  D3DLIGHT8 light;
  Vector3 velocity;  // of the light's position, units per second, while moving
};

extern std::array<DynamicLight, DYNAMIC_LIGHT_SLOTS> g_DynamicLights;

struct LightDevice {
  void (*SetLight)(std::uint32_t index, const D3DLIGHT8& light);
  void (*LightEnable)(std::uint32_t index, bool enable);
};
extern LightDevice g_LightDevice;
// Puts the stand-in (no device) back.
void DisconnectLightDevice();

// A point light of one colour (diffuse, specular and ambient, alpha 0) at
// position, reaching range, with the first attenuation 0.5.
D3DLIGHT8 PointLight(const Vector3& colour, const Vector3& position, float range);
// Takes the first free slot for the light and switches it on; -1 (nothing lit) when all
// eight are busy.
int TakeLightSlot(const D3DLIGHT8& light, float timer, bool moving, const Vector3& velocity);
// Frees the slot and switches its light off; slots outside 0..7 are ignored.
void ReleaseLightSlot(int slot);
// Every slot free, with nothing switched on the device (mission start, device restore).
void ClearLightSlots();
