// The weapons of the aircraft types: guns, bombs, missiles and fireballs, with their
// launch velocities and the delay before the next shot.
#include <array>
#include <new>

#include "core/random.h"
#include "world/effects.h"
#include "world/enemy/enemy.h"
#include "world/enemy/enemy_local.h"
#include "world/enemy/ordnance.h"
#include "world/player_hooks.h"
#include "world/sound_hooks.h"

namespace {

// Picks and launches what an enemy aircraft fires. FireWeapon takes the row of kWeapons for the
// aircraft's type, then either hands over to FireGuns or builds a launch velocity from the
// aircraft's own and lets Launch make the projectile. Each path ends by setting fireDelay, which
// AttackRun counts down and tests before it calls again. The launch uses s.vel, so the pilot must
// have worked out this frame's velocity first.
enum class Weapon { Guns, Bomb, Missile, FireBall };

struct WeaponChoice {
  Weapon weapon;
  std::int32_t gunsOneIn;   // helicopters: guns when rand mod this is 0, else the weapon
  std::int32_t parameter;   // bomb type, missile or ball type
  float launchScale, launchDrop;  // launch velocity: scale × v, dropped by launchDrop
  float delay;              // seconds to the next shot
};

constexpr float kGunDelay = 60.0f / 700.0f;  // 700 rounds a minute
constexpr std::int32_t kFighterGun = 1;
constexpr std::int32_t kHelicopterGun = 3;

constexpr WeaponChoice Guns() { return {Weapon::Guns, 0, 0, 0, 0, kGunDelay}; }
constexpr WeaponChoice Bomb(float delay) { return {Weapon::Bomb, 0, 1, 0.6f, 45, delay}; }
constexpr WeaponChoice Missiles(std::int32_t gunsOneIn, std::int32_t missile, float delay) {
  return {Weapon::Missile, gunsOneIn, missile, 1.5f, 10, delay};
}
constexpr WeaponChoice Balls(std::int32_t ball, float delay, float scale = 1.5f, float drop = 25) {
  return {Weapon::FireBall, 0, ball, scale, drop, delay};
}

// Indexed by aircraft type, so the row order is the type order. A row left out at the end would
// still compile: it would be zero-filled, which reads as Weapon::Guns.
constexpr std::array<WeaponChoice, AIRCRAFT_TYPE_COUNT> kWeapons{{
    Guns(),
    Bomb(0.6f),
    Guns(),
    Guns(),
    Bomb(0.5f),
    Bomb(0.4f),
    Missiles(3, 1, 1.0f),
    Missiles(3, 1, 0.85f),
    Missiles(4, 2, 0.7f),
    Missiles(4, 2, 0.7f),
    Missiles(6, 3, 0.45f),
    Missiles(6, 3, 0.45f),
    Missiles(5, 4, 0.52f),
    Missiles(0, 5, 0.4f),
    Balls(2, 0.7f),
    Balls(2, 0.5f),
    Balls(3, 2.0f),
    Balls(2, 0.4f),
    Balls(3, 1.0f, 0.8f, 55),
}};

void PlayAt(int sound, const Vector3& at) { g_SoundHooks.playSound3D(sound, ListenerPosition(at)); }

void FireGuns(CEnemyShip& s, const Matrix& rotation, std::int32_t gunType) {
  PlayAt(SND_GUNFIRE, s.pos);
  // The round starts 1.2 × vel ahead of the aircraft, while the flash below sits a fixed 6 units
  // ahead, whatever the speed.
  if (DisplayObject* round = g_PlayerHooks.NewGunBullet(s.pos + 1.2f * s.vel, 1.2f * s.vel, gunType, rotation))
    AddToDisplayList(round, 3);
  const Vector3 muzzle = s.pos + 6.0f * Vec3Normalize(s.vel) + Vector3{0, 0.2f, 0};
  if (auto* flash = new (std::nothrow) CGunFire(muzzle, {}, kFighterGun)) AddToDisplayList(flash, 3);
  s.fireDelay = kGunDelay;
}

// Returns null when memory runs out. The projectile is in no list yet, so the caller must add it
// to one.
template <class Projectile>
Projectile* Launch(const CEnemyShip& s, const Vector3& launch, std::int32_t parameter) {
  auto* projectile = new (std::nothrow) Projectile(s.pos, launch, parameter);
  if (projectile) projectile->groundPoint = GroundPoint(s.pos, launch);
  return projectile;
}

}  // namespace

void FireWeapon(CEnemyShip& s, const Matrix& rotation) {
  const WeaponChoice& choice = kWeapons[s.type];
  if (choice.weapon == Weapon::Guns) {
    FireGuns(s, rotation, kFighterGun);
    return;
  }
  // The test for 0 comes first because it also guards the modulo. With 3, about one shot in three
  // is a gun round, and the next shot then follows after kGunDelay instead of the row's delay.
  if (choice.gunsOneIn > 0 && Random15() % choice.gunsOneIn == 0) {
    FireGuns(s, rotation, kHelicopterGun);
    return;
  }
  // At a velocity of (0, 0, 100) a bomb leaves with (0, -45, 60) and a missile with (0, -10, 150).
  const Vector3 launch{choice.launchScale * s.vel.x, choice.launchScale * s.vel.y - choice.launchDrop,
                       choice.launchScale * s.vel.z};
  switch (choice.weapon) {
    case Weapon::Bomb:
      if (CBomb* bomb = Launch<CBomb>(s, launch, choice.parameter)) {
        bomb->orientation = rotation;
        AddMeshObject(bomb, 1);
      }
      PlayAt(SND_DROP_BOMB, s.pos);
      break;
    case Weapon::Missile:
      // The smoke gets the same start and velocity as the missile, but is made on its own: either
      // can fail without the other.
      if (auto* trail = new (std::nothrow) CSmokeTrace(s.pos, launch, 0)) AddToDisplayList(trail, 1);
      if (CMissile* missile = Launch<CMissile>(s, launch, choice.parameter)) {
        missile->orientation = rotation;
        AddMeshObject(missile, 1);
      }
      PlayAt(SND_MISSILE, s.pos);
      break;
    case Weapon::FireBall:
      if (CFireBall* ball = Launch<CFireBall>(s, launch, choice.parameter)) AddToDisplayList(ball, 3);
      break;
    case Weapon::Guns: break;
  }
  // Runs even when no projectile could be made, so a failed shot waits its full delay too.
  s.fireDelay = choice.delay;
}
