/*
 * Hands out a fixed table of light slots and passes their lights to the device through two
 * replaceable functions. Taking a slot stores the light, then sets and enables it; releasing one
 * marks it free and disables it. Clearing the table sends nothing to the device.
 */
#include "world/lights.h"

std::array<DynamicLight, DYNAMIC_LIGHT_SLOTS> g_DynamicLights;

namespace {

// Callable functions instead of null pointers, so the slot code needs no test before calling them.
const LightDevice kNoDevice{
    [](std::uint32_t, const D3DLIGHT8&) {},
    [](std::uint32_t, bool) {},
};

std::uint32_t DeviceLight(int slot) { return std::uint32_t(slot) + 1; }

}  // namespace

LightDevice g_LightDevice = kNoDevice;

void DisconnectLightDevice() { g_LightDevice = kNoDevice; }

D3DLIGHT8 PointLight(const Vector3& colour, const Vector3& position, float range) {
  D3DLIGHT8 light;
  light.Type = D3DLIGHT_POINT;
  light.Diffuse = light.Specular = light.Ambient = {colour.x, colour.y, colour.z, 0};
  light.Position = position;
  light.Direction = {};
  light.Range = range;
  light.Attenuation0 = 0.5f;
  return light;
}

int TakeLightSlot(const D3DLIGHT8& light, float timer, bool moving, const Vector3& velocity) {
  for (int slot = 0; slot < DYNAMIC_LIGHT_SLOTS; ++slot) {
    DynamicLight& d = g_DynamicLights[std::size_t(slot)];
    if (d.active) continue;
    // The whole entry is overwritten, since a released slot still holds its old timer, light and
    // velocity.
    d = {1, timer, moving ? 1 : 0, light, velocity};
    g_LightDevice.SetLight(DeviceLight(slot), light);
    g_LightDevice.LightEnable(DeviceLight(slot), true);
    return slot;
  }
  return -1;
}

void ReleaseLightSlot(int slot) {
  if (slot < 0 || slot >= DYNAMIC_LIGHT_SLOTS) return;
  g_DynamicLights[std::size_t(slot)].active = 0;
  g_LightDevice.LightEnable(DeviceLight(slot), false);
}

void ClearLightSlots() { g_DynamicLights.fill({}); }
