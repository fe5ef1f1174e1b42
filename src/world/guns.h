// The player's side: the gun platform with its aim, the nine guns and their volleys, the
// rounds they fire (CGunBullet2, also fired by enemy guns), the launcher's rockets
// (CLauncherMissile) and the three camera views. The guns read g_InputValues.
#pragma once
#include <array>
#include <cstdint>

#include "core/math.h"
#include "world/effects.h"
#include "world/objects.h"

constexpr int GUN_COUNT = 9;
constexpr int GUN_ROCKETS = 8;

struct GunSpec {
  const char* name;
  float speed;   // launch speed; the rocket guide's first speed
  float range;
  float damage;
  float rate;    // shots per minute
};
inline constexpr std::array<GunSpec, GUN_COUNT> kGuns{{
    {"Simple Machine Gun", 400, 800, 2.1f, 620},
    {"Advanced Machine Gun", 500, 1000, 4, 700},
    {"B17's Machine Gun", 500, 1000, 4, 720},
    {"Machine Gun", 650, 1200, 6, 600},
    {"Heavy Machine Gun", 750, 1300, 6.5f, 650},
    {"Super Machine Gun", 1037, 1800, 4, 6000},
    {"Heavy Super Machine Gun", 988, 1600, 8, 4200},
    {"Rapid Small Missile Launcher", 700, 1600, 120, 350},
    {"Rocket Launcher", 10, 1500, 1500, 150},
}};
// The launcher rockets' steady climb of speed once their guide delay is over.
inline constexpr float kRocketAccelDelay = 0.5f, kRocketAccelBase = 0.5f, kRocketAcceleration = 200.0f;

class CLauncherMissile;

class CShip : public DisplayObject {
 public:
  CShip();

  float barrelAngle = 0;
  float yaw = 0;
  float pitch = 0;  // kept in [-1.3, 0.2]
  Matrix gunMatrix = MatrixIdentity();
  float hiddenTimer = 2.0f;
  std::array<CLauncherMissile*, 2> rocketSlots{};  // left, right; owned by the mesh list
};
// The one platform, made when the game comes up (or by the first mission start).
extern CShip* g_pShip;

// Mode of a launcher rocket.
constexpr std::int32_t ROCKET_LOADING = 0, ROCKET_LOADED = 1, ROCKET_FLYING = 2;

class CLauncherMissile : public DisplayObject {
 public:
  CLauncherMissile(const Vector3& position, std::int32_t mode);
  std::int32_t Move(float dt) override;

  std::int32_t mode;
  std::int32_t release = 0;
  float lifetime = 0;
  std::int32_t explode = 0;
  std::int32_t airBurst = 0;
  CShip* platform = nullptr;
  Vector3 explosionPoint;
  float smokeInterval = 0.051f, smokeTimer = 0.05f;
  float accelDelay = kRocketAccelDelay, accelBase = kRocketAccelBase, acceleration = kRocketAcceleration;
  std::int32_t mesh = -1;
  Vector3 guideDirection;  // of the flight, set at launch
  std::array<Vector3, 2> trail{};  // the tail and head of the last step, for the trail
};

class CGunBullet2 : public CTracerRound {
 public:
  CGunBullet2(const Vector3& position, const Vector3& velocity, std::int32_t gunType, const Matrix& gunMatrix);
  std::int32_t Move(float dt) override;

  std::int32_t hit = 0;
  float lifetime;
  std::int32_t gunType;
  float damage;
  std::array<std::uint32_t, 2> colours{0xFFFFE080u, 0x00FF8000u};
  float range;
  float trailInterval = 0.01f, trailTimer = 0;
  float groundDistance = 1e9f;
  Vector3 groundPoint{1e8f, 1e8f, 1e8f};
  Matrix gunMatrix;
  Vector3 startPoint;
  Vector3 guideDirection;
  float guideBase = 0, guideDelay = 0, guideAcceleration = 0;
  CLauncherMissile* rocket = nullptr;
};

struct GunState {
  std::int32_t current = 0;
  std::uint32_t available = 1;  // bit n = gun n
  float fireCooldown = 0;
  std::int32_t recoil = 0;  // set on each volley, for the renderer
  std::int32_t viewIndex = 0;
  float viewBlend = 0;
  std::int32_t switching = 0;
  std::int32_t gunModelHidden = 0;  // view 1 hides the gun model
  std::int32_t loopPlaying = 0;     // the firing loop of gun 5 or 6 is sounding
  // The camera of this frame, as the views made it.
  Vector3 eye{0, 0.5f, 0}, target{0, 0.5f, 100}, up{0, 1, 0};
  Matrix view = MatrixIdentity();
};
extern GunState g_Gun;

// Crosshair group of a gun: 0 for guns 0..3, 1 gun 4, 2 guns 5..7, 3 gun 8.
int AimGroup(int gun);
extern const std::array<const char*, 4> kAimTextures;

// The platform back in place for a mission start: hidden for 2 s, aim cleared.
void ResetGunPlatform();
// Two loaded rockets in the slots (gun 8).
void LoadLauncherRockets();
// Aiming from g_InputValues, then FireGun (one update, dt seconds).
void AimAndFire(float dt);
void FireGun(float dt);
void NextGun();
// The views and the camera (one update).
void UpdateViews(float dt);
// Stops gun 5's or 6's firing loop when it sounds (mission end, gun change).
void StopGunLoop();
