// Damage, the fall and the explosion: smoke below the threshold, the two rule events once
// each, the ground strike and the fall time, the nuke, and what an explosion throws out.
#include <algorithm>
#include <cmath>

#include "world_fixture.h"

namespace {

using fixture::g_events;
using fixture::g_sounds;
using fixture::World;

class Damage : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    AddPath({{0, 500, 3000}, {0, 500, -3000}});
  }
};

TEST_F(Damage, SmokeTrailsBelowSixTenthsOfTheLife) {
  CEnemyShip* ship = Launch(0, {0, 500, 0});
  ship->life = ship->smokeLife;
  MoveDisplayObjects(0.02f);
  EXPECT_EQ(Count(1, KIND_SMOKE), 0);
  // At exactly smokeLife there is no smoke yet; only a value below it starts the trail.
  ship->life = ship->smokeLife - 0.01f;
  MoveDisplayObjects(0.02f);
  ASSERT_EQ(Count(1, KIND_SMOKE), 1);
  const auto* puff = static_cast<CSmoke*>(List(1)[0]);
  EXPECT_EQ(puff->dark, 1);
  EXPECT_EQ(puff->size, 10.0f);
  EXPECT_EQ(puff->vel, (Vector3{0, 4, 0}));
  // A puff every 0.07 s.
  Run(0.7f, 0.01f);
  // The middle is 1 + 8.75 = 9.75, so 8 to 11 puffs pass; the margin covers how the interval falls
  // on steps of 0.01 s.
  EXPECT_NEAR(Count(1, KIND_SMOKE), 1 + 0.7f / 0.08f, 2);
}

TEST_F(Damage, ShotDownAndDestroyedAreRaisedOnceEach) {
  CEnemyShip* ship = Launch(6, {0, 500, 0}, 0, 60, 120, 3);
  g_MissionInfo.intruderState[3] = INTRUDER_IN_AIR;
  ship->isTarget = 1;
  g_MissionInfo.successTarget = 4;
  // Copied while the ship still exists, because the explosion deletes it and the rotors can no
  // longer be read from it afterwards.
  const std::vector<DisplayObject*> parts{ship->rotors[0], ship->rotors[1]};
  // Several killing rounds in one frame.
  ship->life = -10;
  ship->life = -10;
  ship->fallTime = 0.5f;
  // 0.2 s is less than the fall time of 0.5 s, so only the shoot-down is raised yet. The further
  // second takes the wreck past the end of its fall, and the new hit in between must not raise 's'
  // again.
  Run(0.2f);
  EXPECT_EQ(g_events, (std::vector<fixture::RuleEvent>{{'s', 3}}));
  ship->life = -10;  // hit again while it falls
  Run(1.0f);
  EXPECT_EQ(g_events, (std::vector<fixture::RuleEvent>{{'s', 3}, {'d', 3}}));
  EXPECT_FALSE(InList(0, ship));
  for (DisplayObject* part : parts) EXPECT_FALSE(InList(0, part));
  EXPECT_EQ(Count(0, KIND_ROTATE), 0);
  EXPECT_EQ(g_MissionInfo.intruderState[3], INTRUDER_DESTROYED);
  EXPECT_EQ(g_MissionInfo.enemiesInAir, 0);
  EXPECT_EQ(g_MissionInfo.successTarget, 0);
}

TEST_F(Damage, ABurningAircraftRunsOutItsFallTime) {
  CEnemyShip* ship = Launch(0, {0, 2000, 0});
  ship->life = -1;
  ship->fallTime = 1.0f;
  // The wreck starts so high that the timer and not the ground ends the fall. The checks at 0.9 s
  // and 1.1 s leave a margin on both sides for the rounding of the summed steps.
  Run(0.9f, 0.01f);
  EXPECT_TRUE(InList(0, ship));
  EXPECT_GT(Count(2, KIND_FIREBANG), 0);  // it burns while it falls
  Run(0.2f, 0.01f);
  EXPECT_FALSE(InList(0, ship));
  EXPECT_EQ(CountEvents('d'), 1);
}

TEST_F(Damage, BelowFourUnitsItExplodesAtOnce) {
  CEnemyShip* ship = Launch(0, {0, 3.9f, 0});
  ship->life = -1;
  // The long fall time rules out the timer, so the height alone sets off the explosion, and both
  // events come in one frame with the shoot-down first.
  ship->fallTime = 100;
  MoveDisplayObjects(0.01f);
  EXPECT_FALSE(InList(0, ship));
  EXPECT_EQ(g_events, (std::vector<fixture::RuleEvent>{{'s', 0}, {'d', 0}}));
}

TEST_F(Damage, TheTumbleNosesTheWreckDown) {
  CEnemyShip* ship = Launch(2, {0, 2000, 0});
  ship->life = -1;
  ship->fallTime = 100;
  const float pitch = ship->pitch;
  Run(2.0f, 0.01f);
  EXPECT_GT(ship->pitch, pitch + 5 * ship->spinPitch);
}

TEST_F(Damage, TheNukeDestroysEveryAircraftWithoutAShootDown) {
  CEnemyShip* a = Launch(0, {0, 500, 0}, 0, 60, 120, 0);
  CEnemyShip* b = Launch(18, {300, 500, 0}, 0, 60, 120, 1);
  // The test deals no damage to either aircraft, so it is the flag that destroys them, in a single
  // frame; the absence of 's' events shows that this does not count as a shoot-down.
  fixture::g_nuke = true;
  MoveDisplayObjects(0.02f);
  EXPECT_FALSE(InList(0, a));
  EXPECT_FALSE(InList(0, b));
  EXPECT_EQ(CountEvents('d'), 2);
  EXPECT_EQ(CountEvents('s'), 0);
  EXPECT_EQ(g_MissionInfo.enemiesInAir, 0);
}

TEST_F(Damage, TheEngineSoundFollowsTheAircraftOnlyOnItsOwnCopy) {
  // Static, so that a lambda without captures can reach it; it keeps its contents from one run to
  // the next and has to be emptied first.
  static std::vector<std::pair<int, Vector3>> placed;
  placed.clear();
  g_SoundHooks.setLoopPosition3D = [](int sound, std::int32_t copy, Vector3 at) { placed.push_back({sound * 100 + copy, at}); };
  CEnemyShip* ship = Launch(4, {10, 500, 20});
  MoveDisplayObjects(0.02f);
  EXPECT_TRUE(placed.empty());  // no copy found: it must not move another aircraft's engine
  ship->enginePlaying = 1;
  ship->engineCopy = 6;
  // This matrix lowers everything by 100, so a sound position given in the listener's space has a
  // y of pos.y - 100.
  g_PlayerHooks.ListenerView = [] { return MatrixTranslation(0, -100, 0); };
  MoveDisplayObjects(0.02f);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].first, SND_BOMBER * 100 + 6);
  EXPECT_NEAR(placed[0].second.y, ship->pos.y - 100, 1e-3f);
  EXPECT_NEAR(placed[0].second.x, ship->pos.x, 1e-3f);
}

struct ExplosionCase {
  std::uint32_t type;
  float fireSize;   // the explosion's fire sprite
  float bangSize;   // the flak bang's
  int blasts;       // explosion sounds
  int ring;         // CBang2 type left on the ground, 0 none
};

class Explosion : public Damage, public ::testing::WithParamInterface<ExplosionCase> {};

TEST_P(Explosion, ThrowsOutSparksFireTheBangDebrisAndItsParts) {
  const ExplosionCase& c = GetParam();
  // Part k gets mesh 100 + k and the broken rotor 90, so a fragment's mesh tells below where it
  // came from.
  for (int k = 0; k < AIRCRAFT_PART_COUNT; ++k) g_AircraftModels[c.type].parts[std::size_t(k)] = 100 + k;
  g_FixedModels[FIXED_ROTORCRUSH] = 90;
  CEnemyShip* ship = Launch(c.type, {0, 500, 0});
  ship->life = -1;
  ship->fallTime = 0;
  ship->shotDown = 1;
  MoveDisplayObjects(0.001f);
  ASSERT_FALSE(InList(0, ship));

  EXPECT_EQ(CountSounds(SND_EXPLODE1), c.blasts);
  int sparks = 0;
  for (DisplayObject* o : List(1))
    if (o->kind == KIND_SPARK) {
      ++sparks;
      EXPECT_EQ(static_cast<CSpark*>(o)->type, 0);
    }
  EXPECT_GE(sparks, 10);
  EXPECT_LE(sparks, 14);
  bool explosionFire = false;
  for (DisplayObject* o : List(2)) explosionFire |= o->kind == KIND_FIREBANG && o->size == c.fireSize;
  EXPECT_TRUE(explosionFire) << "no fire of size " << c.fireSize;
  ASSERT_EQ(Count(1, KIND_BANG), 1);
  for (DisplayObject* o : List(1)) {
    if (o->kind != KIND_BANG) continue;
    // The ship is in list 0, which is walked before list 1, so the new bang has its first Move in
    // the same frame: 12 becomes 14.4, and 40 becomes 48.
    EXPECT_NEAR(o->size, c.bangSize * 1.2f, 1e-3f);  // grown one frame
  }

  int debris = 0, rotor = 0;
  std::vector<std::int32_t> parts;
  for (DisplayObject* o : List(0)) {
    if (o->kind != KIND_FRAGMENT) continue;
    const auto* f = static_cast<CFragment*>(o);
    if (f->partFlag) {
      parts.push_back(f->partNumber);
      EXPECT_EQ(f->mesh, 100 + f->partNumber);
      EXPECT_EQ(f->aircraftType, std::int32_t(c.type));
      EXPECT_EQ(f->trailFlag, 1);
      // The range is 3 to 5 s; the slack at the lower end allows for a frame already taken off.
      EXPECT_GE(f->burnTime, 3.0f - 0.01f);
      EXPECT_LE(f->burnTime, 5.0f);
    } else if (f->mesh == 90) {
      ++rotor;
    } else {
      ++debris;
      EXPECT_EQ(f->finalFire, 1);
    }
  }
  // The order in the list depends on how the fragments were inserted, so the numbers are sorted
  // first; each part has to appear exactly once.
  std::sort(parts.begin(), parts.end());
  EXPECT_EQ(parts, (std::vector<std::int32_t>{0, 1, 2, 3}));
  EXPECT_GE(debris, 8);
  EXPECT_LE(debris, 15);
  // The rotor is a matter of chance, so a helicopter may have none here, while other types must
  // have none.
  EXPECT_LE(rotor, IsHelicopter(c.type) ? 1 : 0);
  int ring = 0;
  for (DisplayObject* o : List(3)) {
    if (o->kind == KIND_BANG2) ring = static_cast<CBang2*>(o)->type;
  }
  EXPECT_EQ(ring, c.ring);
  EXPECT_EQ(Count(3, KIND_AFTERBURNING), 0);
  for (auto& model : g_AircraftModels) model.parts.fill(-1);
  g_FixedModels.fill(-1);
}

// The explosion fire sizes of the type table; the bang of the big alien craft is 40.
INSTANTIATE_TEST_SUITE_P(
    Types, Explosion,
    ::testing::Values(ExplosionCase{0, 10, 12, 4, 0}, ExplosionCase{1, 10, 12, 4, 0}, ExplosionCase{4, 25, 12, 4, 0},
                      ExplosionCase{5, 32, 12, 4, 0}, ExplosionCase{6, 16, 12, 4, 0}, ExplosionCase{7, 10, 12, 4, 0},
                      ExplosionCase{8, 16, 12, 4, 0}, ExplosionCase{10, 16, 12, 4, 0}, ExplosionCase{12, 16, 12, 4, 0},
                      ExplosionCase{13, 15.5f, 12, 4, 0}, ExplosionCase{14, 10, 12, 4, 1},
                      ExplosionCase{15, 10, 12, 4, 1}, ExplosionCase{16, 65, 40, 2, 2}, ExplosionCase{17, 10, 12, 4, 1},
                      ExplosionCase{18, 105, 12, 4, 2}));

TEST_F(Damage, AHelicopterLeavesABrokenRotorAboutOnceInThree) {
  g_FixedModels[FIXED_ROTORCRUSH] = 90;
  int broken = 0;
  constexpr int kExplosions = 300;
  for (int i = 0; i < kExplosions; ++i) {
    CEnemyShip* ship = Launch(8, {0, 500, 0});
    ship->life = -1;
    ship->fallTime = 0;
    MoveDisplayObjects(0.001f);
    for (DisplayObject* o : List(0)) broken += o->kind == KIND_FRAGMENT && static_cast<CFragment*>(o)->mesh == 90;
    // Emptied after each round, so that a broken rotor is counted only once; fresh stubs give the
    // next ship's lists their heads.
    ClearDisplayLists();
    CreateListStubs();
  }
  // One in three would be 100 of 300; 61 to 149 passes, which leaves wide room for chance.
  EXPECT_GT(broken, kExplosions / 5);
  EXPECT_LT(broken, kExplosions / 2);
  g_FixedModels.fill(-1);
}

TEST_F(Damage, PartsStartAtTheirAttachPointsTurnedWithTheAircraft) {
  g_AircraftModels[0].partOffsets = {{{-5, 0, 0}, {5, 0, 0}, {0, 1, 6}, {0, 0, -4}}};
  CEnemyShip* ship = Launch(0, {100, 500, 0}, kPi / 2);  // heading along +x
  // One frame while the ship is whole brings its world matrix up to date; matrix and position are
  // then copied, because the explosion deletes the ship.
  MoveDisplayObjects(0.001f);
  ship->life = -1;
  ship->fallTime = 0;
  const Matrix world = ship->world;
  const Vector3 at = ship->pos;
  MoveDisplayObjects(0.001f);
  for (DisplayObject* o : List(0)) {
    if (o->kind != KIND_FRAGMENT || !static_cast<CFragment*>(o)->partFlag) continue;
    const auto* part = static_cast<CFragment*>(o);
    Matrix rotation = world;
    rotation(3, 0) = rotation(3, 1) = rotation(3, 2) = 0;
    const Vector3 expected = at + Vec3TransformNormal(g_AircraftModels[0].partOffsets[std::size_t(part->partNumber)], rotation);
    EXPECT_NEAR(Vec3Length(part->pos - expected), 0, 0.2f) << part->partNumber;
  }
  g_AircraftModels[0].partOffsets = {};
}

TEST_F(Damage, AWaitingAircraftNeverFlies) {
  auto* ship = new CEnemyShip(0, 500, 0, 0, 0, 0, 0, 60, 30, 120, SKILL_PRO);
  // The aircraft is in the time list and in no display list, so the frames that follow must leave
  // both its position and its matrix untouched.
  AddToTimeObjects(ship);
  Run(1.0f);
  EXPECT_EQ(ship->pos, (Vector3{0, 500, 0}));
  EXPECT_EQ(ship->world, MatrixIdentity());
}

}  // namespace
