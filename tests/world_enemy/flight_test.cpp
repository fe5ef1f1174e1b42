// The pilot: every type flies its paths and attacks with its own weapon; evasion, skips,
// lost targets, steering and the attack rules.
#include <cmath>
#include <set>

#include "world_fixture.h"

namespace {

using fixture::g_events;
using fixture::g_sounds;
using fixture::World;

// A square loop 1200 units across around the gun, 150 up.
void AddLoop() {
  // The leg from the last corner back to the first is not listed: the path wraps from its last
  // point to point 0.
  World::AddPath({{600, 150, 600}, {600, 150, -600}, {-600, 150, -600}, {-600, 150, 600}});
}

// Runs the same flight for each aircraft type, the parameter being the type number.
class EveryType : public World, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(EveryType, FliesItsPathInALoop) {
  AddLoop();
  CEnemyShip* ship = Launch(GetParam(), {-600, 150, 900}, kPi / 2);
  int advances = 0;
  std::int32_t lastPoint = ship->pathPoint;
  // At 0.02 s a frame this is 200 seconds of flight.
  for (int frame = 0; frame < 200 * 50; ++frame) {
    MoveDisplayObjects(0.02f);
    // Checked before the pointer is used again, because an aircraft that left the list would have
    // been deleted.
    ASSERT_TRUE(InList(0, ship));
    // Counts changes of the path point, not its value, since the number starts over at 0 on each
    // lap.
    if (ship->pathPoint != lastPoint) ++advances, lastPoint = ship->pathPoint;
    ASSERT_GT(ship->pos.y, 4.0f);
    ASSERT_LT(Vec3Length(ship->pos), 3000.0f);
  }
  // The loop has four points, so a fifth advance is possible only after the path has wrapped.
  EXPECT_GE(advances, 5);  // round the corner points and on into the next lap
  EXPECT_EQ(ship->mode, 0);  // no building, no attack run
  EXPECT_EQ(Count(0, KIND_BOMB) + Count(0, KIND_MISSILE) + Count(3, KIND_FIREBALL), 0);
  // The world matrix carries the aircraft where it is.
  EXPECT_NEAR(ship->world(3, 0), ship->pos.x, 1e-2f);
  EXPECT_NEAR(ship->world(3, 1), ship->pos.y, 1e-2f);
  EXPECT_NEAR(ship->world(3, 2), ship->pos.z, 1e-2f);
}

// Range leaves out its upper end, so the types run from 0 to AIRCRAFT_TYPE_COUNT - 1.
INSTANTIATE_TEST_SUITE_P(Types, EveryType, ::testing::Range(0u, std::uint32_t(AIRCRAFT_TYPE_COUNT)));

// Each weapon is a separate bit, so what was fired can be collected with OR and checked against a
// mask of what is allowed.
enum Weapon { GUNS = 1, BOMBS = 2, MISSILES = 4, BALLS = 8 };

// Rows with guns alone leave launchScale and launchDrop at 0, since those two describe bombs,
// missiles and fireballs. The test compares parameter for fireballs.
struct AttackCase {
  std::uint32_t type;
  int weapons;       // what it may fire
  float launchScale, launchDrop;  // projectile launch velocity
  float delay;       // between two projectiles of its main weapon
  std::int32_t parameter;  // missile or ball type
};

class Attack : public World, public ::testing::WithParamInterface<AttackCase> {};

// The bombs, missiles and fireballs in flight.
std::set<DisplayObject*> Projectiles() {
  // Bombs and missiles are meshes in list 0 and fireballs are sprites in list 3, so both lists
  // have to be searched.
  std::set<DisplayObject*> all;
  for (DisplayObject* o : World::List(0))
    if (o->kind == KIND_BOMB || o->kind == KIND_MISSILE) all.insert(o);
  for (DisplayObject* o : World::List(3))
    if (o->kind == KIND_FIREBALL) all.insert(o);
  return all;
}

TEST_P(Attack, RunsAtTheBuildingWithItsWeapon) {
  const AttackCase& c = GetParam();
  World::AddPath({{800, 250, 800}, {-800, 250, 800}});
  // The huge life keeps the building standing through all hits; a destroyed target would send the
  // aircraft back to its path before the second shot.
  AddBuilding({0, 0.5f, 0}, 1e9f);
  CEnemyShip* ship = Launch(c.type, {900, 250, 1200}, kPi);
  int fired = 0;
  std::vector<float> shotTimes;
  std::set<DisplayObject*> before;
  float t = 0;
  // Ends at the second shot of the main weapon, or after 90 simulated seconds without one.
  for (int frame = 0; frame < 90 * 100 && shotTimes.size() < 2; ++frame, t += 0.01f) {
    // Noted before the step, so that a longer list afterwards means guns were fired in this very
    // frame.
    const std::size_t roundsBefore = fixture::g_rounds.size();
    MoveDisplayObjects(0.01f);
    ASSERT_TRUE(InList(0, ship));
    // Read after the step, since shots fired during it carry the aircraft's new velocity.
    const Vector3 v = ship->vel;
    if (fixture::g_rounds.size() > roundsBefore) {
      fired |= GUNS;
      const fixture::RoundFired& round = fixture::g_rounds.back();
      EXPECT_EQ(round.gunType, IsHelicopter(c.type) ? 3 : 1);
      // Rounds leave along the flight direction at 1.2 times the aircraft's velocity, so 100 units
      // a second becomes 120.
      EXPECT_NEAR(Vec3Length(round.vel - 1.2f * v), 0, 1e-3f);
      EXPECT_GT(Count(3, KIND_GUNFIRE), 0);
      // Rounds count as the main weapon's shots for pure gun types alone; elsewhere the interval
      // is measured between projectiles.
      if (c.weapons == GUNS) shotTimes.push_back(t);
    }
    const std::set<DisplayObject*> now = Projectiles();
    for (DisplayObject* o : now) {
      if (before.count(o)) continue;
      fired |= o->kind == KIND_BOMB ? BOMBS : o->kind == KIND_MISSILE ? MISSILES : BALLS;
      shotTimes.push_back(t);
      // Launch velocity (a·v.x, a·v.y − b, a·v.z); the three fly without gravity.
      const Vector3 expected{c.launchScale * v.x, c.launchScale * v.y - c.launchDrop, c.launchScale * v.z};
      // For a bomb with scale 0.6 and drop 45, an aircraft velocity of (0, -10, 100) gives (0, -6
      // - 45, 60) = (0, -51, 60).
      EXPECT_NEAR(Vec3Length(o->vel - expected), 0, 1e-2f) << c.type;
      // The ground point lies on the flat ground.
      const Vector3 g = o->kind == KIND_FIREBALL ? static_cast<CFireBall*>(o)->groundPoint
                                                 : static_cast<COrdnance*>(o)->groundPoint;
      EXPECT_NEAR(g.y, 0.5f, 1e-3f);
      if (o->kind == KIND_FIREBALL) {
        EXPECT_EQ(static_cast<CFireBall*>(o)->ballType, c.parameter);
      }
    }
    // Keeping the whole set means each projectile is counted in the frame it first appears, and
    // ones that have gone drop out.
    before = now;
  }
  // At least one allowed weapon must have fired, and the next check admits no other. With guns and
  // missiles allowed the mask is 5; missiles alone give 4 & 5 = 4 here and 4 & ~5 = 0 there.
  EXPECT_NE(fired & c.weapons, 0) << "type " << c.type << " never fired";
  EXPECT_EQ(fired & ~c.weapons, 0) << "type " << c.type << " fired a weapon not its own";
  ASSERT_EQ(shotTimes.size(), 2u);
  // Helicopters may fire their guns between missiles.
  if (!IsHelicopter(c.type)) {
    // Shots fall on frame boundaries, so the tolerance is just over one 0.01 s frame. A gun delay
    // of 60 / 700 = 0.0857 s, for example, may show as 0.09 s.
    EXPECT_NEAR(shotTimes[1] - shotTimes[0], c.delay, 0.011f) << c.type;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Types, Attack,
    ::testing::Values(AttackCase{0, GUNS, 0, 0, 60.0f / 700, 0}, AttackCase{1, BOMBS, 0.6f, 45, 0.6f, 1},
                      AttackCase{2, GUNS, 0, 0, 60.0f / 700, 0}, AttackCase{3, GUNS, 0, 0, 60.0f / 700, 0},
                      AttackCase{4, BOMBS, 0.6f, 45, 0.5f, 1}, AttackCase{5, BOMBS, 0.6f, 45, 0.4f, 1},
                      AttackCase{6, GUNS | MISSILES, 1.5f, 10, 1.0f, 1}, AttackCase{7, GUNS | MISSILES, 1.5f, 10, 0.85f, 1},
                      AttackCase{8, GUNS | MISSILES, 1.5f, 10, 0.7f, 2}, AttackCase{9, GUNS | MISSILES, 1.5f, 10, 0.7f, 2},
                      AttackCase{10, GUNS | MISSILES, 1.5f, 10, 0.45f, 3},
                      AttackCase{11, GUNS | MISSILES, 1.5f, 10, 0.45f, 3},
                      AttackCase{12, GUNS | MISSILES, 1.5f, 10, 0.52f, 4}, AttackCase{13, MISSILES, 1.5f, 10, 0.4f, 5},
                      AttackCase{14, BALLS, 1.5f, 25, 0.7f, 2}, AttackCase{15, BALLS, 1.5f, 25, 0.5f, 2},
                      AttackCase{16, BALLS, 1.5f, 25, 2.0f, 3}, AttackCase{17, BALLS, 1.5f, 25, 0.4f, 2},
                      AttackCase{18, BALLS, 0.8f, 55, 1.0f, 3}));

TEST_F(World, HelicoptersMixGunsAndMissiles) {
  World::AddPath({{800, 200, 800}, {-800, 200, 800}});
  AddBuilding({0, 0.5f, 0}, 1e9f);
  Launch(10, {900, 200, 1200}, kPi);
  // Two minutes of flight leave time for several shots of both weapons, so that their numbers can
  // be compared.
  Run(120, 0.01f);
  EXPECT_GT(fixture::g_rounds.size(), 0u);
  EXPECT_GT(CountSounds(SND_MISSILE), int(fixture::g_rounds.size()));  // five missiles to one burst
  EXPECT_EQ(CountSounds(SND_GUNFIRE), int(fixture::g_rounds.size()));
}

TEST_F(World, MissilesLeaveASmokeTrailAndBombsASound) {
  World::AddPath({{800, 250, 800}, {-800, 250, 800}});
  AddBuilding({0, 0.5f, 0}, 1e9f);
  Launch(13, {900, 250, 1200}, kPi, 80, 160, 0);
  Launch(4, {-900, 250, 1200}, kPi, 60, 120, 1);
  // Stops as soon as both weapons have been heard, and gives up after 60 seconds, where the checks
  // below then fail.
  for (int frame = 0; frame < 6000 && (CountSounds(SND_MISSILE) == 0 || CountSounds(SND_DROP_BOMB) == 0); ++frame)
    MoveDisplayObjects(0.01f);
  EXPECT_GT(CountSounds(SND_MISSILE), 0);
  EXPECT_GT(CountSounds(SND_DROP_BOMB), 0);
  EXPECT_GT(Count(1, KIND_SMOKETRACE), 0);
}

TEST_F(World, TheFirstWaypointReachedStartsAnAttackRun) {
  World::AddPath({{0, 150, 300}, {0, 150, 2000}});
  AddBuilding({500, 0.5f, 500}, 1e9f);
  // Starts 20 units short of point 0, inside the 30 units at which a waypoint counts as reached.
  CEnemyShip* ship = Launch(0, {0, 150, 280});
  MoveDisplayObjects(0.02f);  // within 30 units of point 0, attackDelay already below 0
  EXPECT_EQ(ship->mode, 1);
  EXPECT_EQ(ship->targetBuilding, 0);
  EXPECT_EQ(ship->pathPoint, 0);  // the waypoint is not advanced
}

TEST_F(World, PullOutWaitsThreeToThirteenSeconds) {
  World::AddPath({{0, 150, 300}, {0, 150, 2000}});
  AddBuilding({0, 0.5f, 600}, 1e9f);
  CEnemyShip* ship = Launch(0, {0, 150, 280});
  // A pull-out shows as mode 0 with a positive attackDelay. Mode alone would not do, because the
  // aircraft also starts in mode 0, before its attack.
  for (int frame = 0; frame < 3000 && !(ship->mode == 0 && ship->attackDelay > 0); ++frame) MoveDisplayObjects(0.01f);
  EXPECT_EQ(ship->mode, 0);
  // The 0.01 allows for one frame of countdown.
  EXPECT_GE(ship->attackDelay, 3.0f - 0.01f);
  EXPECT_LE(ship->attackDelay, 13.0f);
  EXPECT_EQ(ship->pathPoint, 1);  // pull-out advances to the next waypoint
}

TEST_F(World, AMissionWithoutBuildingsNeverAttacks) {
  AddLoop();
  CEnemyShip* ship = Launch(4, {600, 150, 700});
  // One minute is enough to pass waypoints, where an attack would otherwise begin.
  for (int frame = 0; frame < 3000; ++frame) {
    MoveDisplayObjects(0.02f);
    ASSERT_EQ(ship->mode, 0);
  }
}

TEST_F(World, OverAnAirMissionTheBomberAimsAtTheBuildingItself) {
  // The land type is set before the aircraft is launched, so its whole attack is flown under the
  // rules for an air mission.
  g_MissionInfo.landLayers[0].landType = LAND_AIR;
  World::AddPath({{0, 300, 600}, {0, 300, -1500}});
  BuildingDesc& target = AddBuilding({0, 250, 0}, 1e9f);
  CEnemyShip* ship = Launch(4, {0, 300, 620}, kPi);
  bool pulledOut = false;
  for (int frame = 0; frame < 6000 && !pulledOut; ++frame) {
    const std::int32_t before = ship->mode;
    MoveDisplayObjects(0.01f);
    // Compares the mode on both sides of one step, so the distance is measured in the very frame
    // of the pull-out. The 2 units of slack cover the travel within that frame.
    if (before == 1 && ship->mode == 0) {
      pulledOut = true;
      // Within the pull-out range of the building, not of a point 200 above it.
      EXPECT_LT(Vec3Length(ship->pos - target.pos), ship->pullOutRange + 2);
    }
  }
  EXPECT_TRUE(pulledOut);
}

TEST_F(World, LosingTenPercentInHalfASecondMakesAZeroEvade) {
  AddLoop();
  CEnemyShip* ship = Launch(0, {600, 150, 900}, kPi);
  Run(1.0f);
  const Vector3 before = ship->pos;
  // The loss is 11 percent, just over this type's evadeDamage of 10: 45 x 0.89 = 40.05. The loop
  // below allows 0.6 s, a little more than its evadeInterval of 0.5 s.
  ship->life = 0.89f * ship->life;
  float t = 0;
  while (ship->mode != 2 && t < 0.6f) MoveDisplayObjects(0.02f), t += 0.02f;
  ASSERT_EQ(ship->mode, 2);
  // Evasion remembers what it interrupted, here following the path, and returns to it.
  EXPECT_EQ(ship->resumeMode, 0);
  // Far off to one side and never below the aircraft.
  EXPECT_GE(ship->evadeTarget.y, before.y);
  EXPECT_GT(Vec3Length(ship->evadeTarget - ship->pos), 500.0f);
  Run(1.05f);
  EXPECT_EQ(ship->mode, 0);  // back after its evade duration of 1 s
}

TEST_F(World, LosingThirtyPercentInASecondSkipsTwoPathPoints) {
  // The nearest point is 3000 units away, too far to reach in the second simulated, so a change of
  // path point can come only from the skip.
  World::AddPath({{0, 150, 3000}, {0, 150, 3100}, {0, 150, 3200}, {0, 150, 3300}, {0, 150, 3400}});
  CEnemyShip* ship = Launch(0, {0, 150, 0});
  ASSERT_EQ(ship->pathPoint, 0);
  // A loss of 31 percent passes the skipDamage of 30, and the run of 1.01 s just covers the
  // skipInterval of 1 s. The path point goes from 0 to 2.
  ship->life = 0.69f * ship->life;
  Run(1.01f);
  EXPECT_EQ(ship->pathPoint, 2);
}

TEST_F(World, ASkipAbandonsTheAttackRun) {
  World::AddPath({{0, 150, 300}, {0, 150, 3000}});
  // The building is 2220 units from the start, so the attack run is still under way when the skip
  // comes.
  AddBuilding({0, 0.5f, 2500}, 1e9f);
  CEnemyShip* ship = Launch(0, {0, 150, 280});
  MoveDisplayObjects(0.02f);
  ASSERT_EQ(ship->mode, 1);
  ship->evadeDamage = 100;  // no evasion first, which would make the skip skip points instead
  ship->life = 0.69f * ship->life;
  Run(1.01f);
  EXPECT_EQ(ship->mode, 0);
  // Abandoning the run sets a wait of 5 seconds before the next attack; the tolerance allows for
  // time already counted down.
  EXPECT_NEAR(ship->attackDelay, 5.0f, 0.1f);
}

TEST_F(World, AFallenTargetSendsTheAttackerBackToItsPath) {
  World::AddPath({{0, 150, 300}, {0, 150, 3000}});
  BuildingDesc& target = AddBuilding({0, 0.5f, 2500}, 1e9f);
  CEnemyShip* ship = Launch(0, {0, 150, 280});
  MoveDisplayObjects(0.02f);
  ASSERT_EQ(ship->mode, 1);
  // Any life below zero counts as fallen, and the pilot notices it in the next step.
  target.life = -10;
  MoveDisplayObjects(0.02f);
  EXPECT_EQ(ship->mode, 0);
  // The closing-in state is reset along with the mode, so nothing of the lost target influences
  // the flight along the path.
  EXPECT_EQ(ship->closingIn, 0);
  EXPECT_EQ(ship->closingPoint, ship->pathPoint);
}

TEST_F(World, WhenTheTargetIsStraightAheadTheRollComesBackByFiveHundredthsAFrame) {
  World::AddPath({{0, 150, 5000}});
  CEnemyShip* ship = Launch(0, {0, 150, 0});
  // The roll goes 0.2, 0.15, 0.1, 0.05 and then 0. The step is per frame, so it does not depend on
  // the 0.02 s passed in.
  ship->roll = 0.2f;
  MoveDisplayObjects(0.02f);
  EXPECT_FLOAT_EQ(ship->yaw, 0.0f);
  EXPECT_NEAR(ship->roll, 0.15f, 1e-6f);
  MoveDisplayObjects(0.02f);
  MoveDisplayObjects(0.02f);
  EXPECT_NEAR(ship->roll, 0.05f, 1e-6f);
  MoveDisplayObjects(0.02f);
  EXPECT_EQ(ship->roll, 0.0f);  // snapped once within 0.03
}

TEST_F(World, ATargetBehindTurnsAndRollsHard) {
  World::AddPath({{0, 150, -5000}});
  CEnemyShip* ship = Launch(0, {0, 150, 0});
  // One step of 0.1 s turns the yaw by 0.1 x π/2 = 0.157, while its target is already the full
  // π/3. Magnitudes are compared because the side of the turn is left open.
  MoveDisplayObjects(0.1f);
  // Behind: target roll ±π/2, yaw offset π/3, both stepping by dt·π/2.
  EXPECT_NEAR(std::abs(ship->targetRoll), kPi / 2, 1e-5f);
  EXPECT_NEAR(std::abs(ship->yaw), 0.1f * kPi / 2, 1e-5f);
  EXPECT_NEAR(std::abs(ship->targetYaw), kPi / 3, 1e-5f);
}

TEST_F(World, SpeedRisesFarFromTheTargetAndFallsNearIt) {
  World::AddPath({{0, 150, 5000}});
  CEnemyShip* ship = Launch(0, {0, 150, 0}, 0, 60, 120);
  MoveDisplayObjects(0.1f);
  EXPECT_FLOAT_EQ(ship->speed, 60 + 0.1f * 35);  // accel of the Zero
  // Fifty units short of the point lies within the 80 units for slowing down but outside the 30 at
  // which the point would count as reached. The speed goes 60, 63.5, 60.5.
  ship->pos = {0, 150, 4950};
  MoveDisplayObjects(0.1f);
  EXPECT_FLOAT_EQ(ship->speed, 63.5f - 0.1f * 30);  // decel within 80 units
}

TEST_F(World, AShotDownAircraftKeepsItsSpeedAndHeading) {
  AddLoop();
  CEnemyShip* ship = Launch(0, {0, 500, 0});
  ship->life = -1;
  // The drawn fall time can be as short as 0, so it is set well past the one second simulated to
  // keep the aircraft in the list while it is read.
  ship->fallTime = 100;
  const float speed = ship->speed;
  const std::int32_t mode = ship->mode;
  Run(1.0f);
  EXPECT_EQ(ship->speed, speed);
  EXPECT_EQ(ship->mode, mode);
  EXPECT_NEAR(Vec3Length(ship->vel), speed, 1e-3f);
}

TEST_F(World, AFastHelicopterFliesNoseDown) {
  World::AddPath({{0, 150, 5000}});
  // Starting and top speed are both 100, so the helicopter is at full speed at once, and the tiny
  // step leaves the flight almost unchanged.
  CEnemyShip* heli = Launch(6, {0, 150, 0}, 0, 100, 100);
  MoveDisplayObjects(0.001f);
  // The drawing frame's -z (the nose) points ahead and down; the flight stays level.
  const Vector3 nose = Vec3Normalize(Vec3TransformNormal({0, 0, -1}, heli->world));
  EXPECT_LT(nose.y, -0.3f);
  EXPECT_NEAR(heli->vel.y, 0, 1e-3f);
}

}  // namespace
