// The player's gun platform: aiming, the volleys of the nine guns, gun change.
#include "world/guns.h"

#include <algorithm>
#include <cmath>

#include "assets/model_set.h"
#include "core/random.h"
#include "world/enemy/ordnance.h"
#include "world/game.h"
#include "world/input_values.h"
#include "world/player_hooks.h"
#include "world/sound_hooks.h"

// Aims the player's gun platform and fires the gun in hand. AimAndFire turns input into yaw, pitch
// and gunMatrix, then calls FireGun, whose gun functions place muzzles and directions through that
// matrix, so the matrix has to be current first. They share g_Gun.fireCooldown: FireGun counts it
// down and each gun sets it again after a shot. NextGun changes the gun and clears up what the old
// one left behind. Nearly everything here uses g_pShip without a check, so the platform must exist
// before any call.
CShip* g_pShip = nullptr;
GunState g_Gun;
const std::array<const char*, 4> kAimTextures = {"Aim1.dds", "Aim2.dds", "Aim3.dds", "Aim4.dds"};

namespace {

// Radians. Negative pitch looks up, so the guns reach from about 74 degrees above level to about
// 11 below.
constexpr float kPitchLow = -1.3f, kPitchHigh = 0.2f;
constexpr float kRocketReloadCooldown = 0.4f;
constexpr Vector3 kLoadedRocketAt[2] = {{1.5f, 0, 4.5f}, {-1.5f, 0, 4.5f}};

// Rounds per minute into seconds between shots: a rate of 600 gives 0.1.
float Interval(int gun) { return 60.0f / kGuns[std::size_t(gun)].rate; }

// gunMatrix only rotates. The result is a world position because the platform stands at the
// origin, where ResetGunPlatform puts it.
Vector3 Turned(const Vector3& p) { return Vec3TransformCoord(p, g_pShip->gunMatrix); }
Vector3 Forward() { return Vec3TransformNormal({0, 0, 1}, g_pShip->gunMatrix); }

void Round(const Vector3& at, const Vector3& velocity, int gun) {
  auto* round = new (std::nothrow) CGunBullet2(at, velocity, gun, g_pShip->gunMatrix);
  if (round) AddToDisplayList(round, 3);
}

void Flash(const Vector3& at, int gun) {
  if (auto* flash = new (std::nothrow) CGunFire(at, {}, gun)) AddToDisplayList(flash, 3);
}

// Meant for guns 5 and 6 only; any other number would get the segment of gun 6.
int LoopSegment(int gun) { return gun == 5 ? SEG_MG_MED1 : SEG_MG_BIG1; }
int RunDownSegment(int gun) { return gun == 5 ? SEG_MG_MED2 : SEG_MG_BIG2; }

void TwinGun(int gun) {
  struct Twin {
    float b, z, zRandom, speed;
  };
  // Indexed by gun number. Row 0 is a filler, since FireGun handles gun 0 itself.
  static constexpr Twin kTwins[5] = {{}, {0.4f, 3.8f, 0.01f, 500}, {0.7f, 3.8f, 0.01f, 500},
                                     {0.45f, 3.9f, 0.01f, 650}, {0.5f, 4.0f, 0.02f, 750}};
  const Twin& t = kTwins[gun];
  g_Gun.fireCooldown = Interval(gun);
  g_SoundHooks.playSegment(SEG_GUNFIRE);
  const float dx = r(-0.01f, 0.01f), dy = r(-0.012f, 0.010f);
  const Vector3 forward = Forward();
  // Drawn once for the pair, so both rounds fly parallel.
  const Vector3 deviation = Vec3TransformNormal({dx, dy, 0}, g_pShip->gunMatrix);
  for (float side : {1.0f, -1.0f}) {
    const Vector3 muzzle = Turned({side * t.b, 0.05f, t.z + r(0, t.zRandom)});
    Round(muzzle, t.speed * (forward + deviation), gun);
    Flash(muzzle, gun);
  }
  DisplayObject* previous = nullptr;
  for (float side : {1.0f, -1.0f}) {
    const Vector3 at = Turned({side * 0.5f, 0.2f + r(0, 0.2f), 1.25f});
    const float vx = r(-0.5f, 0.5f), vy = 0.1f + r(0, 0.1f);
    auto* gilza = new (std::nothrow) CGilza(at, Vec3TransformNormal({vx, vy, 0}, g_pShip->gunMatrix));
    if (!gilza) continue;
    // The second case goes in right behind the first; if the first could not be made, the second
    // is added the ordinary way.
    if (previous)
      InsertAfter(previous, gilza);
    else
      AddMeshObject(gilza, 0);
    previous = gilza;
  }
  g_Rules.shots += 2;
}

void RotaryGun(int gun) {
  const float interval = Interval(gun);
  // Makes up for frames longer than the firing interval. With an interval of 0.02 and a cooldown
  // of -0.04, the overrun is 2 intervals and 3 rounds leave together. The other guns fire once per
  // call and drop the overrun.
  const int n = int(std::lround(-g_Gun.fireCooldown / interval)) + 1;
  g_Gun.fireCooldown = interval;
  const float speed = kGuns[std::size_t(gun)].speed;
  const Vector3 forward = Forward();
  for (int h = 0; h < n; ++h) {
    // Later rounds of a volley may start further ahead, the third up to 2.02 units, so they do not
    // all leave from one point.
    const Vector3 muzzle = Turned({0, 0.25f, 4 + r(0, float(h) + 0.02f)});
    // Used twice, to shift the start and to bend the direction. It is added in world axes, not
    // turned with the gun.
    const Vector3 d{r(-0.015f, 0.015f), r(-0.015f, 0.015f), r(-0.025f, 0.025f)};
    Round(muzzle + d, speed * (forward + d), gun);
    ++g_Rules.shots;
  }
  Flash(Turned({0, 0, (gun == 5 ? 3.8f : 4.8f) + r(0, 0.28f)}), gun);
  // Started only when silent, so that each volley does not restart the loop. loopPlaying tells
  // FireGun to end it when the trigger is let go.
  if (!g_SoundHooks.segmentPlaying(LoopSegment(gun))) g_SoundHooks.playSegment(LoopSegment(gun));
  g_Gun.loopPlaying = 1;
}

void MissileGun() {
  g_Gun.fireCooldown = Interval(7);
  g_SoundHooks.playSegment(SEG_CANNON1);
  const Vector3 muzzle = Turned({0, 0.25f, 4 + r(0, 0.02f)});
  const Vector3 d{r(-0.013f, 0.013f), r(-0.013f, 0.013f), r(-0.025f, 0.025f)};
  Round(muzzle, kGuns[7].speed * (Forward() + d), 7);
  Flash(Turned({0, 0.15f, 6 + r(0, 0.05f)}), 7);
  ++g_Rules.shots;
}

// The mesh list holds the rocket; callers keep only a pointer. Null when memory runs out, which is
// why RocketLauncher checks each slot before reading its mode.
CLauncherMissile* NewRocket(const Vector3& at, std::int32_t mode) {
  auto* rocket = new (std::nothrow) CLauncherMissile(at, mode);
  if (!rocket) return nullptr;
  rocket->platform = g_pShip;
  AddMeshObject(rocket, 1);
  return rocket;
}

// True when a loaded rocket went.
bool RocketLauncher() {
  int slot = -1;
  for (int s = 0; s < 2 && slot < 0; ++s)
    if (g_pShip->rocketSlots[std::size_t(s)] && g_pShip->rocketSlots[std::size_t(s)]->mode == ROCKET_LOADED) slot = s;
  // Both rockets are still loading or absent. FireGun then returns before it takes a point or sets
  // the recoil, and tries again next frame while the trigger is held.
  if (slot < 0) return false;
  g_Gun.fireCooldown = kRocketReloadCooldown;
  const float x = slot == 0 ? 1.5f : -1.5f;
  CLauncherMissile* rocket = g_pShip->rocketSlots[std::size_t(slot)];
  const Vector3 forward = Forward();
  // While loaded, the rocket's position was given relative to the platform; from launch on it is a
  // world position.
  rocket->pos = Turned({x, 0, 4.5f});
  rocket->vel = 10.0f * forward;
  rocket->mode = ROCKET_FLYING;
  rocket->guideDirection = forward;
  rocket->trail = {rocket->pos, rocket->pos};
  g_SoundHooks.playSound3D(SND_MISSILE, ListenerPosition(rocket->pos));
  // This round accompanies the rocket in list 3, whose projectiles are tested for hits. It takes
  // over the rocket's delay, base and acceleration so that the two can keep together.
  if (auto* guide = new (std::nothrow) CGunBullet2(rocket->pos, 10.0f * forward, GUN_ROCKETS, g_pShip->gunMatrix)) {
    guide->rocket = rocket;
    guide->guideDirection = forward;
    guide->guideDelay = rocket->accelDelay;
    guide->guideBase = rocket->accelBase;
    guide->guideAcceleration = rocket->acceleration;
    AddToDisplayList(guide, 3);
  } else {
    rocket->release = 1;
  }
  // The slot lets go of the fired rocket and takes a new one, which starts 1.5 lower and cannot be
  // fired until its mode becomes ROCKET_LOADED.
  g_pShip->rocketSlots[std::size_t(slot)] = NewRocket({x, -1.5f, 5}, ROCKET_LOADING);
  g_SoundHooks.playSound3D(SND_MISSILE_LOAD, ListenerPosition(Turned({x, 0, 4.5f})));
  ++g_Rules.shots;
  return true;
}

void TakeGunEffects() {
  g_WorldShell.aimTexture(AimGroup(g_Gun.current));
}

}  // namespace

CShip::CShip() : DisplayObject(KIND_SHIP, 0, 0, 0, 0, 0, 0) { visible = 0; }

int AimGroup(int gun) { return gun <= 3 ? 0 : gun == 4 ? 1 : gun <= 7 ? 2 : 3; }

// Leaves the current gun and the available ones as they are. The platform stays hidden until
// UpdateFrame has run hiddenTimer down, and until then it neither turns nor fires.
void ResetGunPlatform() {
  CShip& s = *g_pShip;
  s.pos = s.vel = {};
  s.visible = 0;
  s.hiddenTimer = 2.0f;
  s.yaw = s.pitch = s.barrelAngle = 0;
  s.gunMatrix = MatrixIdentity();
  g_Gun.fireCooldown = 0;
  g_Gun.recoil = 0;
  g_Gun.viewBlend = 0;
  g_Gun.switching = 0;
  g_Gun.loopPlaying = 0;
}

// Overwrites both slots without releasing what they held, so earlier rockets must be let go first,
// as NextGun does.
void LoadLauncherRockets() {
  for (int s = 0; s < 2; ++s) g_pShip->rocketSlots[std::size_t(s)] = NewRocket(kLoadedRocketAt[s], ROCKET_LOADED);
}

// Finds the segment from g_Gun.current, so it must be called before the gun number changes.
void StopGunLoop() {
  if (!g_Gun.loopPlaying) return;
  g_Gun.loopPlaying = 0;
  if (g_Gun.current == 5 || g_Gun.current == 6) g_SoundHooks.stopSegment(LoopSegment(g_Gun.current));
}

void AimAndFire(float dt) {
  CShip& s = *g_pShip;
  const InputValues& in = g_InputValues;
  if (s.visible) {
    // The aim values count per call, with atan limiting a single turn, while the joystick is a
    // rate and is multiplied by dt.
    s.yaw += std::atan(in.aimX * 0.008726646f) * 2.2f;
    s.pitch += std::atan(in.mouseInvert * in.aimY * 0.008726646f) * 2.0f;
    s.yaw += in.joystickX * dt;
    s.pitch += in.joystickInvert * in.joystickY * dt;
  }
  s.pitch = std::clamp(s.pitch, kPitchLow, kPitchHigh);
  // Pitch is applied before yaw, so the platform turns about the vertical axis whatever its
  // elevation. Rebuilt while hidden too.
  s.gunMatrix = MatrixRotationX(s.pitch) * MatrixRotationY(s.yaw);
  FireGun(dt);
}

void FireGun(float dt) {
  g_Gun.fireCooldown -= dt;
  const int gun = g_Gun.current;
  if (!g_InputValues.fire) {
    // Lets the next press fire at once, and keeps idle time from counting as overrun in RotaryGun.
    g_Gun.fireCooldown = 0;
    if (g_Gun.loopPlaying) {
      StopGunLoop();
      if (gun == 5 || gun == 6) g_SoundHooks.playSegment(RunDownSegment(gun));
    }
    return;
  }
  if (g_Gun.fireCooldown > 0 || !g_pShip->visible) return;
  if (gun == GUN_ROCKETS) {
    if (!RocketLauncher()) return;
  }
  // One point per trigger action, however many rounds leave, and never below zero. g_Rules.shots
  // counts the rounds themselves.
  if (g_Campaign.score > 0) --g_Campaign.score;
  g_Gun.recoil = 1;
  g_WorldInput.PlayForceEffect(kForceSetOfGun[std::size_t(gun)]);
  switch (gun) {
    case 0: {
      g_Gun.fireCooldown = Interval(0);
      g_SoundHooks.playSegment(SEG_GUNFIRE2);
      const float dx = r(-0.02f, 0.02f), dy = r(-0.02f, 0.02f);
      const Vector3 velocity = 400.0f * (Forward() + Vec3TransformNormal({dx, dy, 0}, g_pShip->gunMatrix));
      for (float side : {1.0f, -1.0f}) {
        const Vector3 muzzle = Turned({side * 0.78f, 0.05f, 3.54f + r(0, 0.01f)});
        Round(muzzle, velocity, 0);
        Flash(muzzle, 0);
      }
      g_Rules.shots += 2;
      break;
    }
    case 1: case 2: case 3: case 4:
      TwinGun(gun);
      break;
    case 5: case 6:
      RotaryGun(gun);
      break;
    case 7:
      MissileGun();
      break;
    // The rockets were already launched above and need nothing more here.
    default:
      break;
  }
}

void NextGun() {
  const int old = g_Gun.current;
  int gun = old;
  // Begins after the gun in hand and can come round to it again. With only guns 0 and 5 available
  // and 5 in hand, it wraps past the last gun to 0. When none is available, the check below keeps
  // the old gun.
  for (int i = 0; i < GUN_COUNT; ++i) {
    gun = (gun + 1) % GUN_COUNT;
    if (g_Gun.available & (1u << gun)) break;
  }
  if (!(g_Gun.available & (1u << gun))) gun = old;
  if (old == 5 || old == 6) StopGunLoop();
  if (old == GUN_ROCKETS && gun != GUN_ROCKETS) {
    // The loop variable is a reference, so the slot itself is cleared and no pointer to a released
    // rocket remains.
    for (CLauncherMissile*& rocket : g_pShip->rocketSlots) {
      if (rocket) rocket->release = 1;
      rocket = nullptr;
    }
  }
  g_Gun.current = gun;
  if (AimGroup(old) != AimGroup(gun)) TakeGunEffects();
  // Only on a real change to the rockets; if they were already in hand, the slots still hold
  // theirs.
  if (gun == GUN_ROCKETS && old != GUN_ROCKETS) LoadLauncherRockets();
  g_pShip->barrelAngle = 0;
  if (FAILED(LoadGunModel(gun))) g_WorldShell.closeWindow();
}
