// The world frame: DrawDisplayList draws the player's gun, the sky layers, the suns, the
// land layers, the buildings and scenery, the mesh list, the sprites and the weather, and
// hands the frame to the HUD, all between BeginScene and EndScene on g_pd3dDevice, every
// state through g_MeshRenderCache.
//
// What is drawn over the world (HUD, radar, crosshair, texts, menu pointer) and the
// weather passes belong to other parts of the renderer; they reach the frame through
// g_WorldFrameHooks, and an empty entry is a pass that is skipped.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/math.h"
#include "mission/mission.h"
#include "platform/device.h"
#include "render/sprites.h"

class CSun;
class TexturePack;

// The player's gun platform as the frame reads it and writes back: the barrel angle turns
// here, the recoil flag is taken here.
struct GunPlatformView {
  bool visible = false;    // the platform shows and the hide-gun rule does not hold
  std::int32_t gun = 0;    // 0..8; 8 has no model
  std::int32_t mesh = -1;  // the current gun's mesh slot
  Matrix gunMatrix = MatrixIdentity();
  float yaw = 0;
  float* barrelAngle = nullptr;  // kept by the platform
  bool trigger = false;          // the fire button
  bool* recoil = nullptr;        // raised by a shot, cleared by the frame
  Vector3 eyeOffset{0, 0, -1}, targetOffset{0, 0, 0};  // of the current gun
};

struct WorldFrameHooks {
  // Fills the gun platform of this frame; false while there is none.
  std::function<bool(GunPlatformView&)> gunPlatform;
  // The spin-down of a rotary gun (5 or 6) starts as its trigger is released.
  std::function<void(std::int32_t gun)> gunSpinDown;
  std::function<void(Device&)> grassAndSnow;
  std::function<void(Device&)> rain;
  // While an episode is played.
  std::function<void(Device&)> radar;
  std::function<void(Device&)> crosshair;
  // The HUD texts, the state texts, the pause text, the hit darkening, the menu overlay or
  // the score.
  std::function<void(Device&)> hud;
  // The frame-rate lines (when switched on).
  std::function<void(Device&)> frameRate;
  // Pointer tracking and the pointer, while a menu is current.
  std::function<void(Device&)> menuPointer;
  // The application timer in seconds; the system clock when empty.
  std::function<double()> now;
  // The current episode number (0: none is being played).
  std::function<std::int32_t()> episode;
};
extern WorldFrameHooks g_WorldFrameHooks;

// The suns' textures, one per sun, chosen by its type at mission start.
extern std::array<std::shared_ptr<Texture>, MAX_SUNS> g_pSunTextures;
// The texture pack name of a sun type's disc.
const char* SunTextureName(std::int32_t sunType);
// The texture of each sun in g_pSun, from the pack (a sun whose image is missing is drawn
// untextured); then ReleaseSunTextures when the mission ends.
void CreateSunTextures(Device& device, const TexturePack& pack);
void ReleaseSunTextures();

// One radar contact of this frame.
struct RadarContact {
  float x = 0, y = 0;  // projected, -1..1
  float depth = 0;     // view-space z
  float worldX = 0, worldZ = 0;
};
constexpr int kMaxRadarContacts = 20;

// What DrawDisplayList leaves for the passes over the world and for the next frame.
struct WorldFrameState {
  FlareLine flare;
  std::array<RadarContact, kMaxRadarContacts> contacts{};
  int contactCount = 0;
  Matrix gunWorld = MatrixIdentity();
  int teleportRoll = 0;
  // The gun platform of this frame, for the radar's turn and the crosshair.
  bool gunVisible = false;
  std::int32_t gun = 0;
  float gunYaw = 0;
  // Frame-rate bookkeeping.
  std::uint32_t frameCounter = 0;
  double sampleTime = 0;
  float averageRate = 0;
  float lastRenderRate = 0;
  bool frameRateLinesOn = false;
};
extern WorldFrameState g_WorldFrame;

// Draws one world frame (BeginScene to EndScene, no Present). A failed BeginScene draws
// nothing.
void DrawDisplayList();
