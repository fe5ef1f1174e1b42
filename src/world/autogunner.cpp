// The auto-gunner: target choice, lead, the turn towards the lead and the bursts.
#include "world/autogunner.h"

#include <algorithm>
#include <cmath>

#include "mission/mission.h"
#include "world/enemy/enemy.h"
#include "world/guns.h"
#include "world/input_values.h"

namespace {

constexpr float kAimScale = 0.008726646f;  // the guns' π/360
constexpr float kRocketMeanSpeed = 250.0f;

float RoundSpeed(int gun) { return gun == GUN_ROCKETS ? kRocketMeanSpeed : kGuns[std::size_t(gun)].speed; }

// The living aircraft to shoot within reach of the gun, and where to aim to meet it: the
// one the briefing marks as the mission's target whenever it is in reach (as a player who
// read the briefing would), else the nearest.
const CEnemyShip* Choose(int gun, Vector3& aimAt) {
  const float reach = 0.9f * kGuns[std::size_t(gun)].range;
  const float speed = RoundSpeed(gun);
  const CEnemyShip* best = nullptr;
  bool bestIsTarget = false;
  float bestDistance = reach;
  for (const DisplayObject* o = g_pDisplayList[0]; o; o = o->next) {
    if (o->kind < KIND_AIRCRAFT_FIRST || o->kind > KIND_AIRCRAFT_LAST || !o->visible) continue;
    const auto* a = static_cast<const CEnemyShip*>(o);
    if (a->life <= 0) continue;
    Vector3 v = a->vel;
    if (g_MissionInfo.globalMovementOn) v += g_MissionInfo.globalMovement;
    // Time t when a round from the gun meets it: |p + v t| = speed t.
    const float aa = Vec3Dot(v, v) - speed * speed;
    const float bb = 2 * Vec3Dot(a->pos, v);
    const float cc = Vec3Dot(a->pos, a->pos);
    float t = -1;
    if (std::fabs(aa) < 1e-6f) {
      t = bb < 0 ? -cc / bb : -1;
    } else {
      const float disc = bb * bb - 4 * aa * cc;
      if (disc >= 0) {
        const float s = std::sqrt(disc);
        const float t1 = (-bb - s) / (2 * aa), t2 = (-bb + s) / (2 * aa);
        t = t1 > 0 && (t1 < t2 || t2 <= 0) ? t1 : t2;
      }
    }
    if (t <= 0) continue;
    const Vector3 meet = a->pos + t * v;
    const float distance = Vec3Length(meet);
    if (distance >= reach || meet.y < -2) continue;
    const bool isTarget = a->isTarget != 0;
    if (bestIsTarget && !isTarget) continue;
    if (isTarget == bestIsTarget && distance >= bestDistance) continue;
    best = a;
    bestIsTarget = isTarget;
    bestDistance = distance;
    aimAt = meet;
  }
  return best;
}

// Aircraft this tough are worth a launcher's rockets or missiles.
constexpr float kHeavyLife = 1000;
// A gun change at most this often, as fast as a player would find the key again.
constexpr float kGunChangeSeconds = 4;

bool IsLauncher(int gun) { return gun == GUN_ROCKETS || gun == GUN_ROCKETS - 1; }

// The gun a player would take for the aircraft: with a launcher in hand and a light
// aircraft to shoot, the machine gun of the most damage a second; else the gun in hand.
int GunFor(const CEnemyShip& target, int current) {
  const bool heavy = kAircraftTypes[std::min<std::uint32_t>(target.type, AIRCRAFT_TYPE_COUNT - 1)].life >= kHeavyLife;
  if (heavy || !IsLauncher(current)) return current;
  int best = current;
  float bestRate = 0;
  for (int gun = 0; gun < GUN_ROCKETS - 1; ++gun) {
    const float rate = kGuns[std::size_t(gun)].damage * kGuns[std::size_t(gun)].rate;
    if (((g_Gun.available >> gun) & 1u) && rate > bestRate) best = gun, bestRate = rate;
  }
  return best;
}

float Wrap(float angle) {
  while (angle > kPi) angle -= 2 * kPi;
  while (angle < -kPi) angle += 2 * kPi;
  return angle;
}

}  // namespace

void RunAutoGunner(AutoGunner& g, float dt) {
  InputValues& in = g_InputValues;
  in.aimX = in.aimY = in.joystickX = in.joystickY = 0;
  in.fire = 0;
  if (!g_pShip || !g_pShip->visible) return;
  g.gunChangeTimer += dt;
  int gun = std::clamp(g_Gun.current, 0, GUN_COUNT - 1);
  Vector3 aimAt;
  const CEnemyShip* target = Choose(gun, aimAt);
  if (target && g.gunChangeTimer >= kGunChangeSeconds) {
    const int wanted = GunFor(*target, gun);
    if (wanted != gun) {
      // The change key steps through the offered guns in order.
      while (g_Gun.current != wanted) NextGun();
      g.gunChangeTimer = 0;
      gun = wanted;
      target = Choose(gun, aimAt);
    }
  }
  if (!target) {
    g.burstTimer = 0;
    g.pausing = false;
    return;
  }
  const float length = Vec3Length(aimAt);
  const float wantYaw = std::atan2(aimAt.x, aimAt.z);
  const float wantPitch = std::clamp(-std::asin(std::clamp(aimAt.y / length, -1.0f, 1.0f)), -1.3f, 0.2f);
  const float limit = g.turnRate * dt;
  const float dYaw = std::clamp(Wrap(wantYaw - g_pShip->yaw), -limit, limit);
  const float dPitch = std::clamp(wantPitch - g_pShip->pitch, -limit, limit);
  // The guns turn by atan of the aim amounts: yaw × 2.2, pitch × 2 (times the inversion).
  in.aimX = std::tan(dYaw / 2.2f) / kAimScale;
  in.aimY = std::tan(dPitch / 2.0f) / kAimScale / (in.mouseInvert != 0 ? in.mouseInvert : 1.0f);
  // On target when the remaining error is within the aircraft's size seen from the gun.
  const float errorYaw = std::fabs(Wrap(wantYaw - g_pShip->yaw - dYaw));
  const float errorPitch = std::fabs(wantPitch - g_pShip->pitch - dPitch);
  const float tolerance = std::max(0.004f, 0.7f * target->size / length);
  const bool onTarget = errorYaw < tolerance && errorPitch < tolerance;
  g.burstTimer += dt;
  if (g.pausing) {
    if (g.burstTimer >= g.pauseSeconds) g.pausing = false, g.burstTimer = 0;
    return;
  }
  if (!onTarget) return;
  in.fire = 1;
  if (g.burstTimer >= g.burstSeconds) g.pausing = true, g.burstTimer = 0;
}
